#include "benchmarks/Floors.h"

#include <benchmark/benchmark.h>

#include <array>

#include "SFSEPlugin/host/HostGame.h"
#include "platform/Platform.h"

namespace bench {

namespace {

// Addresses are worked out once, so no event pays for the arithmetic. The three cells are pointers
// to the game's own pointers and are read anew at each event, so a player removed after binding is
// noticed.
struct HostCalls {
    host::FindFormByIdFn* findFormById;
    host::MakeHostStringFn* makeHostString;
    host::ReleaseHostStringFn* releaseHostString;
    host::FindGameSettingFn* findGameSetting;
    host::QueryMenuOpenFn* queryMenuOpen;
    host::TestWeaponKeywordFn* testWeaponKeyword;
    host::SettingCollection* const* settingCollectionCell;
    host::PlayerCharacter* const* playerCharacterCell;
    host::UI* const* uiCell;
};
HostCalls hostCalls{};

template <class Fn>
Fn* At(std::uintptr_t base, host::Function<Fn> row) {
    return reinterpret_cast<Fn*>(base + row.offset);
}
// Yields the address of the cell, not the object it points to; the caller dereferences it when the
// event runs.
template <class T>
T* const* CellAt(std::uintptr_t base, host::PointerCell<T> row) {
    return reinterpret_cast<T* const*>(base + row.offset);
}

constexpr const char* kRelaxedWaitTime = "fGunPlayerRelaxedWaitTime";
constexpr const char* kIniPath = ".\\Data\\SFSE\\Plugins\\Holvane.ini";
constexpr std::array<const char*, 4> kKeys = {"bLogging", "fNonMeleeGunLowerTime",
                                              "fFirstPersonMeleeGunLowerTime",
                                              "fThirdPersonMeleeGunLowerTime"};

// One query costs three game calls: the name is made into a host string, used, and released again.
// The release must follow the query, which reads the string through its address.
void MenuQuery(host::UI* ui, const char* menu) {
    const HostCalls& h = hostCalls;
    host::HostString name{0};
    h.makeHostString(&name, menu, 0);
    const std::uint8_t open = h.queryMenuOpen(ui, &name);
    h.releaseHostString(&name);
    benchmark::DoNotOptimize(open);
}

// A player with a gun: the three keyword forms, the player and its cell, the loading-menu query,
// three keyword tests, the setting, and the second lookup and the store of a patch.
template <Outcome outcome>
void Reevaluation() {
    const HostCalls& h = hostCalls;
    host::Form* const melee1H = h.findFormById(0x0004A0A4);
    host::Form* const melee2H = h.findFormById(0x0004A0A5);
    host::Form* const unarmed = h.findFormById(0x0005240E);
    host::PlayerCharacter* const player = *h.playerCharacterCell;
    // The rig takes the player away for this outcome, so the floor has to end before player is
    // dereferenced below.
    if constexpr (outcome == Outcome::kOneLogLine) {
        benchmark::DoNotOptimize(player);
        return;
    }
    host::Cell* const cell = player->parentCell;
    // Only the view switch and the weapon state change end here. A save/load with this outcome has
    // already returned from Handler, after the main-menu query.
    if constexpr (outcome == Outcome::kEarlyExit) {
        benchmark::DoNotOptimize(cell);
        return;
    }
    MenuQuery(*h.uiCell, "LoadingMenu");
    h.testWeaponKeyword(player, melee1H);
    h.testWeaponKeyword(player, melee2H);
    h.testWeaponKeyword(player, unarmed);
    host::GameSetting* const setting =
        h.findGameSetting(*h.settingCollectionCell, kRelaxedWaitTime);
    const float current = setting->value;
    benchmark::DoNotOptimize(current);
    // With kAlreadyEqual the work ends at the read above. With kPatched the setting is looked up a
    // second time, not taken from the pointer at hand, because that call is part of the floor too.
    if constexpr (outcome == Outcome::kPatched) {
        h.findGameSetting(*h.settingCollectionCell, kRelaxedWaitTime)->value = kGunTime;
    }
}

// The platform's own existence test, as the DLL asks Windows: the stand-in's conversion of the
// Windows path is the platform's cost, in the floor as in the plugin.
bool SettingsFileExists() {
    return GetFileAttributesA(kIniPath) != INVALID_FILE_ATTRIBUTES;
}

// The existence test, and with a file each key's own test and read of the whole file.
template <Event event>
void SettingsReload() {
    // Without a file this one test is the whole cost. With a file the four keys add a test and a
    // read each, making 1 + 4 = 5 tests and 4 reads.
    benchmark::DoNotOptimize(SettingsFileExists());
    if constexpr (event == Event::kSaveLoadWithFile) {
        for (const char* const key : kKeys) {
            benchmark::DoNotOptimize(SettingsFileExists());
            char value[10000];
            GetPrivateProfileStringA("Settings", key, "", value, sizeof value, kIniPath);
            benchmark::DoNotOptimize(value[0]);
        }
    }
}

// A save/load first rereads the settings and asks for the main menu, then goes on like the other
// events. The arguments are unused, since everything needed comes from hostCalls.
template <Event event, Outcome outcome>
std::int32_t Handler(void* /*sink*/, const void* /*event*/, void* /*source*/) {
    if constexpr (IsSaveLoad(event)) {
        SettingsReload<event>();
        MenuQuery(*hostCalls.uiCell, "MainMenu");
        if constexpr (outcome == Outcome::kEarlyExit) {
            return 0;  // the main menu is open
        }
    }
    Reevaluation<outcome>();
    return 0;
}

// Frees nothing, because the sinks are static objects.
void* Destructor(void* sink, std::uint32_t /*flags*/) {
    return sink;
}

// The table pointer is the first member, where the game looks for an object's virtual table.
struct Sink {
    const void* const* table;
};

// Each pair of event and outcome has its own table and sink, 4 x 4 = 16 in all. They last until
// the program ends, and repeated calls return the same pointer.
template <Event event, Outcome outcome>
void* SinkOf() {
    // Slot 0 the destructor, slot 1 the handler, as the game calls them.
    static const void* const table[] = {reinterpret_cast<const void*>(&Destructor),
                                        reinterpret_cast<const void*>(&Handler<event, outcome>)};
    static Sink sink{table};
    return &sink;
}

template <Event event>
void* SinkOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::kPatched:
            return SinkOf<event, Outcome::kPatched>();
        case Outcome::kAlreadyEqual:
            return SinkOf<event, Outcome::kAlreadyEqual>();
        case Outcome::kEarlyExit:
            return SinkOf<event, Outcome::kEarlyExit>();
        case Outcome::kOneLogLine:
            return SinkOf<event, Outcome::kOneLogLine>();
    }
    // Reached only by a value outside the cases above.
    return nullptr;
}

}  // namespace

void BindFloors(std::uintptr_t base) {
    using namespace host::offsets;
    // The list fills HostCalls by position, so a new field needs its initializer at the same
    // place.
    hostCalls = {At(base, FindFormById),
                 At(base, MakeHostString),
                 At(base, ReleaseHostString),
                 At(base, FindGameSetting),
                 At(base, QueryMenuOpen),
                 At(base, TestWeaponKeyword),
                 CellAt(base, SettingCollectionSingleton),
                 CellAt(base, PlayerCharacterSingleton),
                 CellAt(base, UISingleton)};
}

void* FloorSink(Event event, Outcome outcome) {
    switch (event) {
        case Event::kViewSwitch:
            return SinkOf<Event::kViewSwitch>(outcome);
        case Event::kWeaponStateChange:
            return SinkOf<Event::kWeaponStateChange>(outcome);
        case Event::kSaveLoadWithoutFile:
            return SinkOf<Event::kSaveLoadWithoutFile>(outcome);
        case Event::kSaveLoadWithFile:
            return SinkOf<Event::kSaveLoadWithFile>(outcome);
    }
    return nullptr;
}

}  // namespace bench
