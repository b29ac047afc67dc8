/*
 * Brings the console up to date with the report file, puts the question below it and turns the
 * typed line into a yes or no. Anything but y or yes is a no, also an empty line or a failed read.
 */
#include "holvane_check/MendQuestion.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "holvane_check/Console.h"
#include "platform/FileText.h"

namespace holvane_check {

namespace {

// The line typed, without its end; empty when the console gives none.
std::wstring ReadLine() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Keys pressed while the check ran do not count.
    FlushConsoleInputBuffer(input);
    std::wstring line;
    wchar_t buffer[64];
    DWORD read = 0;
    // One read brings at most 64 characters, so a longer line is joined from several until its end
    // shows up.
    while (ReadConsoleW(input, buffer, 64, &read, nullptr) && read > 0) {
        line.append(buffer, read);
        const std::size_t end = line.find_first_of(L"\r\n");
        if (end != std::wstring::npos) {
            line.resize(end);
            return line;
        }
    }
    return line;
}

bool IsYes(std::wstring answer) {
    while (!answer.empty() && (answer.back() == L' ' || answer.back() == L'\t')) {
        answer.pop_back();
    }
    while (!answer.empty() && (answer.front() == L' ' || answer.front() == L'\t')) {
        answer.erase(answer.begin());
    }
    for (wchar_t& c : answer) {
        // Folds A to Z only, whatever the locale: " YES " has lost its blanks by now and becomes
        // yes.
        c = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
    return answer == L"y" || answer == L"yes";
}

}  // namespace

std::function<bool(const std::string&)> MendQuestion(const std::filesystem::path& report,
                                                     std::size_t width, std::size_t* shown) {
    // report and width are copied into the function, but shown is kept as a pointer: the counter
    // must outlive the function returned.
    return [report, width, shown](const std::string& question) {
        const std::string text = platform::ReadWholeFile(report).value_or("");
        // The min keeps substr within the text, as a start beyond its end would throw.
        WriteOut(Wrapped(text.substr(std::min(*shown, text.size())), width));
        *shown = text.size();
        WriteOut("\n" + Wrapped(question, width) + " ");
        return IsYes(ReadLine());
    };
}

}  // namespace holvane_check
