/*
 * Words Windows error codes as UTF-8 text for messages, and narrows the process's DLL search to
 * System32.
 */
#include "checker/SystemLibrary.h"

namespace checker {

// The number comes first, so a code without a system message still gives text: "error " and the
// number alone.
std::string WindowsError(DWORD code) {
    std::string text = "error " + std::to_string(code);
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length > 0 && message != nullptr) {
        // The first call only measures. Because length leaves out the terminator, the string gets
        // no trailing null.
        const int size = WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), nullptr,
                                             0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), utf8.data(), size,
                            nullptr, nullptr);
        // System messages end in a line break, which would split the caller's sentence.
        while (!utf8.empty() &&
               (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) {
            utf8.pop_back();
        }
        text += ": " + utf8;
    }
    // FormatMessageW allocated this buffer; after a failure the pointer is null, which LocalFree
    // accepts.
    LocalFree(message);
    return text;
}

bool SearchSystem32Only() {
    // The second keeps the current folder out of the one search the first does not replace,
    // that of LoadLibraryEx with LOAD_WITH_ALTERED_SEARCH_PATH.
    return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) && SetDllDirectoryW(L"");
}

}  // namespace checker
