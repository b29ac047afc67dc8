/*
 * Reads the plugin's INI file and turns its text into the three lower times and the logging flag.
 * ReloadSettings checks that the file exists, then fetches one key at a time through ReadSetting
 * and ReadIniValue and hands each time text to ParseTimeEntry. Text that gives no number is
 * replaced by a default, so a reload stores all three times whatever the file holds. It then logs
 * the stored times, and only after that switches the logging flag.
 */
#include "SFSEPlugin/settings/Settings.h"

#include <cstring>

#include "SFSEPlugin/log/Log.h"
#include "platform/Platform.h"

namespace settings {

// The start values equal what a reload stores when the file is missing. The three are independent:
// a reader during a reload can see one new time beside an old one.
std::atomic<float> fNonMeleeGunLowerTime{0.5f};
std::atomic<float> fFirstPersonMeleeGunLowerTime{2.0f};
std::atomic<float> fThirdPersonMeleeGunLowerTime{3.0f};

namespace {

constexpr std::string_view kDefaultFolder = ".\\Data\\SFSE\\Plugins\\";
constexpr std::string_view kBaseName = "Holvane";
constexpr std::string_view kSection = "Settings";

constexpr float kNonMeleeDefault = 0.5f;
constexpr float kFirstPersonMeleeDefault = 2.0f;
constexpr float kFirstPersonMeleeMinimum = 2.0f;
constexpr float kThirdPersonMeleeDefault = 3.0f;   // the file is missing
constexpr float kThirdPersonMeleeFallback = 2.0f;  // the file holds no usable entry

constexpr std::size_t kPathCapacity = 255;  // a path of at most 254 characters
constexpr unsigned kValueCapacity = 10000;  // a value of at most 9999 characters

struct IniPath {
    char text[kPathCapacity];
};

// folder + name + ".ini" and a terminating zero; false when it would not fit.
bool ComposePath(std::string_view name, std::string_view folder, IniPath* path) {
    if (folder.empty()) {
        folder = kDefaultFolder;
    }
    constexpr std::string_view kExtension = ".ini";
    // Must come before the copies, which check nothing. The >= keeps a byte for the terminating
    // zero: the default folder (20 characters), "Holvane" (7) and the extension (4) make 31, so
    // the zero lands in text[31]. A sum of 254 still fits, 255 is refused.
    if (folder.size() + name.size() + kExtension.size() >= kPathCapacity) {
        return false;
    }
    // One copy per part: where the parts are constants, each becomes a few moves.
    char* out = path->text;
    std::memcpy(out, folder.data(), folder.size());
    out += folder.size();
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    std::memcpy(out, kExtension.data(), kExtension.size());
    out += kExtension.size();
    *out = '\0';
    return true;
}

// Whether folder + name + ".ini" exists; an empty folder means the default one. Any file-system
// error counts as "no". Of this file alone: the reload asks it once.
bool IniFileExists(std::string_view name, std::string_view folder) {
    IniPath path;  // only the reader's copy needs the zero fill
    // When ComposePath refuses, path stays uninitialised, so nothing may read it on this way out.
    if (name.empty() || !ComposePath(name, folder, &path)) {
        return false;
    }
    return platform::PathExists(path.text);
}

std::string ReadSetting(std::string_view key) {
    return ReadIniValue(kBaseName, kSection, key, {});
}

}  // namespace

std::string ReadIniValue(std::string_view name, std::string_view section, std::string_view key,
                         std::string_view folder) {
    if (name.empty() || section.empty() || key.empty()) {
        return {};
    }
    IniPath path{};
    if (!ComposePath(name, folder, &path) || !platform::PathExists(path.text)) {
        return {};
    }
    // The reader wants C strings.
    char sectionText[256] = {};
    char keyText[256] = {};
    // At most 255 characters pass: the copies below write no terminator and rely on the last zero
    // of the fill staying in place.
    if (section.size() >= sizeof sectionText || key.size() >= sizeof keyText) {
        return {};
    }
    std::memcpy(sectionText, section.data(), section.size());
    std::memcpy(keyText, key.data(), key.size());

    char value[kValueCapacity] = {};
    // The "" default makes an absent key look the same as an empty value. A value too long for the
    // buffer is cut to 9999 characters without a report.
    GetPrivateProfileStringA(sectionText, keyText, "", value, kValueCapacity, path.text);
    value[kValueCapacity - 1] = '\0';
    return std::string(value);
}

TimeEntry ParseTimeEntry(const std::string& text, float* seconds) {
    if (text.empty()) {
        return TimeEntry::kEmpty;
    }
    // Runs before std::stof, which would itself take signs, exponents, "inf" and "nan". So "-1"
    // and "1e3" are rejected here, and a converted time is never negative.
    if (text.find_first_not_of(".0123456789") != std::string::npos) {
        return TimeEntry::kRejected;
    }
    // std::stof converts the leading number and ignores the rest, so "1.2.3" gives 1.2. It throws
    // for "." and for a number too large for a float; *seconds then keeps its old value.
    try {
        *seconds = std::stof(text);
        return TimeEntry::kConverted;
    } catch (...) {
        return TimeEntry::kConversionFailed;
    }
}

void ReloadSettings() {
    std::uint8_t loggingSwitch = 0;

    if (IniFileExists(kBaseName, {})) {
        // Only the exact text "1" switches logging on; "true", "01" or an absent key leave the
        // switch at 0.
        if (ReadSetting("bLogging") == "1") {
            loggingSwitch = 1;
        }

        // Shared by the three blocks and not reset between them, so it may still hold the previous
        // entry's time. Read it only after kConverted.
        float seconds = 0.0f;
        {
            const std::string text = ReadSetting("fNonMeleeGunLowerTime");
            const TimeEntry entry = ParseTimeEntry(text, &seconds);
            if (entry == TimeEntry::kConversionFailed) {
                LOG_ERROR("std::stof exception at fNonMeleeGunLowerTime for input string: ", text);
            }
            // An empty or rejected entry takes the default without a log line; only a failed
            // conversion is reported. No minimum applies to this time: "0" stores 0.0.
            fNonMeleeGunLowerTime.store(entry == TimeEntry::kConverted ? seconds : kNonMeleeDefault,
                                        std::memory_order_relaxed);
        }
        {
            const std::string text = ReadSetting("fFirstPersonMeleeGunLowerTime");
            const TimeEntry entry = ParseTimeEntry(text, &seconds);
            if (entry == TimeEntry::kConverted) {
                // Raised to the minimum before it is stored: an event on another thread must
                // never see a smaller time.
                if (seconds < kFirstPersonMeleeMinimum) {
                    // Logged before seconds is overwritten, so the line shows the time from the
                    // file: an entry of 1.5 is logged as such and stored as 2.0.
                    LOG_WARNING(
                        "fFirstPersonMeleeGunLowerTime is set to ", seconds,
                        " in the INI. Minimum value is 2.00f. Ignoring setting and will use "
                        "value 2.00f.");
                    seconds = kFirstPersonMeleeMinimum;
                }
                fFirstPersonMeleeGunLowerTime.store(seconds, std::memory_order_relaxed);
            } else {
                if (entry == TimeEntry::kConversionFailed) {
                    LOG_ERROR(
                        "std::stof exception at fFirstPersonMeleeGunLowerTime for input string: ",
                        text);
                }
                fFirstPersonMeleeGunLowerTime.store(kFirstPersonMeleeDefault,
                                                    std::memory_order_relaxed);
            }
        }
        {
            const std::string text = ReadSetting("fThirdPersonMeleeGunLowerTime");
            const TimeEntry entry = ParseTimeEntry(text, &seconds);
            if (entry == TimeEntry::kConversionFailed) {
                LOG_ERROR("std::stof exception at fThirdPersonMeleeGunLowerTime for input string: ",
                          text);
            }
            fThirdPersonMeleeGunLowerTime.store(
                entry == TimeEntry::kConverted ? seconds : kThirdPersonMeleeFallback,
                std::memory_order_relaxed);
        }
    } else {
        // loggingSwitch is still 0 on this path, so a missing file also turns logging off.
        LOG_INFO("Holvane.ini couldn't be found, will use the default settings");
        fNonMeleeGunLowerTime.store(kNonMeleeDefault, std::memory_order_relaxed);
        fFirstPersonMeleeGunLowerTime.store(kFirstPersonMeleeDefault, std::memory_order_relaxed);
        fThirdPersonMeleeGunLowerTime.store(kThirdPersonMeleeDefault, std::memory_order_relaxed);
    }

    // The report goes out under the flag as it stood before this reload.
    LOG_INFO("current settings --------> ");
    LOG_INFO("fNonMeleeGunLowerTime = ", fNonMeleeGunLowerTime.load(std::memory_order_relaxed));
    LOG_INFO("fFirstPersonMeleeGunLowerTime = ",
             fFirstPersonMeleeGunLowerTime.load(std::memory_order_relaxed));
    LOG_INFO("fThirdPersonMeleeGunLowerTime = ",
             fThirdPersonMeleeGunLowerTime.load(std::memory_order_relaxed));
    LOG_INFO("bLogging = ", static_cast<std::int32_t>(loggingSwitch));
    // logging::format holds this text, the opening line, the bLogging line and the name
    // ReloadSettings for the tools that read the log; a change to any of them must be made there
    // too.
    LOG_INFO("<-------- current settings");

    const std::uint8_t flag = logging::loggingFlag.load(std::memory_order_relaxed);
    if (loggingSwitch == flag) {
        return;
    }
    // The order differs on purpose: the flag is raised before its message and lowered after it, so
    // both lines are written while logging is on.
    if (loggingSwitch == 1) {
        logging::loggingFlag.store(1, std::memory_order_relaxed);
        LOG_INFO("logging is on");
    } else {
        LOG_INFO("turning off logging...");
        logging::loggingFlag.store(0, std::memory_order_relaxed);
    }
}

}  // namespace settings
