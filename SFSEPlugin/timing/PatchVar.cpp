#include "SFSEPlugin/timing/PatchVar.h"

#include <atomic>

#include "SFSEPlugin/log/Log.h"
#include "SFSEPlugin/settings/Settings.h"

namespace timing {

namespace {

constexpr const char* kRelaxedWaitTime = "fGunPlayerRelaxedWaitTime";

// Set by the first call that reaches the comparison, whatever the logging flag says; that
// comparison writes no value line.
std::atomic<bool> firstComparisonDone{false};

// The host string is given back before the result is looked at. Out of line: the lookup by the
// collection, which finds the setting, keeps no host string on its stack (and pays no
// stack-protector check).
[[gnu::noinline]] host::GameSetting* FindRelaxedWaitTimeByHostString() {
    host::GameSetting* setting;
    {
        host::ScopedHostString name(kRelaxedWaitTime);
        setting = host::FindSettingByHostString(name.get());
    }
    return setting;
}

// The collection first, then by host string. A null collection counts as a miss of the first
// step.
host::GameSetting* FindRelaxedWaitTime() {
    if (host::SettingCollection* const collection = host::SettingCollectionSingleton();
        collection != nullptr) {
        if (host::GameSetting* const setting = host::FindGameSetting(collection, kRelaxedWaitTime);
            setting != nullptr) {
            return setting;
        }
    }
    return FindRelaxedWaitTimeByHostString();
}

bool IsFloatSetting(const host::GameSetting* setting) {
    return setting != nullptr && SettingTypeOf(setting) == kFloatSetting;
}

bool UsesUpFirstComparison() {
    return !firstComparisonDone.load(std::memory_order_relaxed) &&
           !firstComparisonDone.exchange(true, std::memory_order_relaxed);
}

}  // namespace

std::int32_t SettingTypeOf(const host::GameSetting* setting) {
    const char* const name = setting->name;
    if (name == nullptr) {
        return 9;
    }
    switch (name[0]) {
        case 'b':
            return 0;
        case 'c':
            return 1;
        case 'h':
            return 2;
        case 'i':
            return 3;
        case 'u':
            return 4;
        case 'f':
            return 5;
        case 'S':
        case 's':
            return 6;
        case 'r':
            return 7;
        case 'a':
            return 8;
        default:
            return 9;
    }
}

std::int32_t PatchVar(bool firstPerson, bool melee) {
    const float newTime =
        !melee        ? settings::fNonMeleeGunLowerTime.load(std::memory_order_relaxed)
        : firstPerson ? settings::fFirstPersonMeleeGunLowerTime.load(std::memory_order_relaxed)
                      : settings::fThirdPersonMeleeGunLowerTime.load(std::memory_order_relaxed);

    host::GameSetting* setting = FindRelaxedWaitTime();
    if (!IsFloatSetting(setting)) {
        LOG_ERROR("var couldn't be patched 01!");
        return kNotPatched;
    }
    // Other game threads may touch the value too; a relaxed access is still one plain move.
    const float currentTime =
        std::atomic_ref<float>(setting->value).load(std::memory_order_relaxed);
    if (!UsesUpFirstComparison()) {
        LOG_INFO("sCurrentLowerTime = ", currentTime, " | sTime = ", newTime);
    }
    if (currentTime == newTime) {  // false for a NaN; true for -0 against +0
        LOG_INFO("sCurrentLowerTime == sTime; skipping patching var");
        return kAlreadyEqual;
    }
    LOG_INFO("sCurrentLowerTime != sTime; patching var");
    setting = FindRelaxedWaitTime();
    if (!IsFloatSetting(setting)) {
        LOG_ERROR("var couldn't be patched 02!");
        return kNotPatched;
    }
    std::atomic_ref<float>(setting->value).store(newTime, std::memory_order_relaxed);
    LOG_INFO("Success: var patched!");
    return kPatched;
}

}  // namespace timing
