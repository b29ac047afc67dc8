// The Settings record and its one writer, ReloadSettings, which reads
// .\Data\SFSE\Plugins\Holvane.ini each time the player loads a save.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace settings {

// Lower times in seconds. Relaxed atomics: written by a reload on one game thread while events
// on other threads may read them; each load and store is still a plain move.
extern std::atomic<float> fNonMeleeGunLowerTime;          // 0.5 at load
extern std::atomic<float> fFirstPersonMeleeGunLowerTime;  // 2.0 at load
extern std::atomic<float> fThirdPersonMeleeGunLowerTime;  // 3.0 at load
// The fourth value, the logging flag, is logging::loggingFlag.

// Reads the four keys, publishes them, writes the settings report and sets the logging flag
// from bLogging. Nothing is reported to the caller.
void ReloadSettings();

// The value text of key in section of folder + name + ".ini" (an empty folder means
// ".\Data\SFSE\Plugins\"), as the platform's INI reader gives it; empty when an argument is
// empty, the file is missing or the key is absent. Reads the file afresh on every call.
std::string ReadIniValue(std::string_view name, std::string_view section, std::string_view key,
                         std::string_view folder);

// How a time entry reads. Only ".0123456789" are accepted; the number is what std::stof makes
// of the text.
enum class TimeEntry { kEmpty, kRejected, kConverted, kConversionFailed };
TimeEntry ParseTimeEntry(const std::string& text, float* seconds);

}  // namespace settings
