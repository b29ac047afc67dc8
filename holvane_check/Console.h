// HolvaneCheck's text in the window it runs in. Started by a double-click or by a file dropped
// onto it, the program has a console window of its own, which closes the moment it ends: then it
// waits for Enter, so the report can be read. Run from a console (cmd, PowerShell), or with its
// input redirected, it never waits.
#pragma once

#include <cstddef>
#include <string>

namespace holvane_check {

struct ConsoleInfo {
    bool ownWindow = false;  // the console is this program's alone: wait before it closes
    std::size_t width = 79;  // where text wraps: one less than the window's width
};

ConsoleInfo InspectConsole();

// UTF-8 text with \n line ends. To a console: as UTF-16 whatever its code page; otherwise (a file,
// a pipe) as UTF-8 bytes. Either way with Windows line ends.
void WriteOut(const std::string& text);
void WriteErr(const std::string& text);

// Each line longer than width broken at blanks, the rest indented as the line; a line that is
// a path stays whole.
std::string Wrapped(const std::string& text, std::size_t width);

// "Press Enter to close this window." and the wait.
void WaitForEnter();

}  // namespace holvane_check
