// One answer for the system the check runs on. Windows' INI reader and Wine's (Proton's) read a
// file otherwise only by its first bytes: a UTF-8 byte order mark (EF BB BF), which Windows takes
// for text of line 1 (public reports, Windows 7 to 10) and Wine skips (measured, Wine 8), and
// UTF-16 big endian's mark (FE FF), which Windows does not take for Unicode (the Tera Term
// developers' notes on Windows 10 and 11) and Wine does (measured). Windows reads both files as
// ANSI text, as a Wine-like reader reads the same bytes after a blank line; Wine reads them as
// Unicode, as Windows reads the same text after the little-endian mark, which both take.
#pragma once

#include <string>

#include "settings_check/SettingsFile.h"

namespace settings_check {

// Whose answer the check gives.
enum class System {
    kBoth,     // holvane-run: where the two differ, what each does; Windows, the target, first
    kWindows,  // HolvaneCheck on Windows
    kWine,     // HolvaneCheck under Wine or Proton
};

// Whether the two systems read contents otherwise.
bool ReadOtherwiseByTheSystems(const std::string& contents);

// Bytes that a Wine-like reader reads as Windows reads contents.
std::string AsWindowsReadsIt(const std::string& contents);
// Bytes that Windows' reader reads as Wine reads contents.
std::string AsWineReadsIt(const std::string& contents);

// The file line by line as Windows' reader sees it, in the player's line numbers: after a UTF-8
// byte order mark, whose bytes are text of line 1 there; otherwise as the player wrote it.
FileModel WindowsModelOf(const std::string& contents);

// "on Windows", "under Proton or Wine".
const char* OnThe(System system);

}  // namespace settings_check
