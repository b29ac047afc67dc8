#include "holvane_check/Console.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "text/Columns.h"
#include "text/Wide.h"

namespace holvane_check {

namespace {

constexpr std::size_t kNarrowest = 40;
constexpr std::size_t kWidest = 100;

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

std::string WindowsLineEnds(const std::string& text) {
    std::string result;
    result.reserve(text.size() + text.size() / 40);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            result += '\r';
        }
        result += text[i];
    }
    return result;
}

void Write(DWORD which, const std::string& text) {
    std::fflush(stdout);
    std::fflush(stderr);
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) {
        return;
    }
    const std::string lines = WindowsLineEnds(text);
    DWORD written = 0;
    if (IsConsole(handle)) {
        // The console's code page is the OEM one (437, 850, ...), which knows few of the letters
        // a path may hold; UTF-16 shows them all.
        const std::wstring wide = text::Wide(lines);
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteFile(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    }
}

}  // namespace

ConsoleInfo InspectConsole() {
    ConsoleInfo info;
    // Redirected input (a file, a pipe, NUL) is no console, so the program never waits on it.
    // GetFileType cannot tell: NUL is a character device, like a console.
    if (IsConsole(GetStdHandle(STD_INPUT_HANDLE))) {
        DWORD processes[2] = {};
        info.ownWindow = GetConsoleProcessList(processes, 2) == 1;
    }
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &screen)) {
        // Writing into the last column makes some consoles add an empty line.
        const int columns = screen.srWindow.Right - screen.srWindow.Left;
        info.width = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(columns, 0)),
                                             kNarrowest, kWidest);
    }
    return info;
}

std::string Wrapped(const std::string& text, std::size_t width) {
    using text::Columns;
    std::string result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // A path on a line of its own stays whole, to be copied.
        const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
        const std::string_view words = std::string_view(line).substr(lead);
        const bool path = words.substr(std::min<std::size_t>(1, words.size())).starts_with(":\\") ||
                          words.starts_with("\\\\");
        // The report's lines come wrapped at this width already (text::Hanging): a line
        // wider only holds a word too long for any line. Others go on at their hanging indent:
        // after a label of a few columns ("  why:   ", "note: "), else at their own.
        const std::size_t colon = line.find(": ");
        const std::size_t indent =
            colon != std::string::npos && colon < 12
                ? std::min(line.find_first_not_of(' ', colon + 1), line.size())
                : lead;
        const std::string margin(indent, ' ');
        while (!path && Columns(line) > width) {
            // The last blank that leaves the line within width, past the indent.
            std::size_t blank = std::string::npos;
            for (std::size_t at = line.find(' ', indent); at != std::string::npos;
                 at = line.find(' ', at + 1)) {
                if (Columns(std::string_view(line).substr(0, at)) > width) {
                    break;
                }
                blank = at;
            }
            if (blank == std::string::npos || blank <= indent) {
                // A word too long for the line keeps a line of its own.
                blank = line.find(' ', indent + 1);
            }
            if (blank == std::string::npos) {
                break;
            }
            result += line.substr(0, blank) + "\n";
            line = margin + line.substr(blank + 1);
        }
        result += line + (end < text.size() ? "\n" : "");
    }
    return result;
}

void WriteOut(const std::string& text) {
    Write(STD_OUTPUT_HANDLE, text);
}

void WriteErr(const std::string& text) {
    Write(STD_ERROR_HANDLE, text);
}

void WaitForEnter() {
    WriteOut("\nPress Enter to close this window.\n");
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Keys pressed while the check ran do not count.
    FlushConsoleInputBuffer(input);
    wchar_t buffer[64];
    DWORD read = 0;
    while (ReadConsoleW(input, buffer, 64, &read, nullptr) && read > 0) {
        if (std::find(buffer, buffer + read, L'\n') != buffer + read ||
            std::find(buffer, buffer + read, L'\r') != buffer + read) {
            return;
        }
    }
}

}  // namespace holvane_check
