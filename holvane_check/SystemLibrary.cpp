/*
 * Wraps the Windows calls for error texts, the library search and module file names. WindowsError
 * falls back to the bare number when Windows has no message for the code.
 */
#include "holvane_check/SystemLibrary.h"

#include "text/Wide.h"

namespace holvane_check {

std::string WindowsError(DWORD code) {
    std::string text = "error " + std::to_string(code);
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length > 0 && message != nullptr) {
        std::string utf8 = text::Utf8OfWide(std::wstring_view(message, length));
        // System messages usually end in a line break, which would split the sentence a caller
        // builds around the text.
        while (!utf8.empty() &&
               (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) {
            utf8.pop_back();
        }
        text += ": " + utf8;
    }
    LocalFree(message);
    return text;
}

bool SearchSystem32Only() {
    // The second keeps the current folder out of the one search the first does not replace,
    // that of LoadLibraryEx with LOAD_WITH_ALTERED_SEARCH_PATH.
    return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) && SetDllDirectoryW(L"");
}

std::filesystem::path ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer's size means the path was cut, so the buffer doubles, 260
        // to 520 and on; a failure returns 0 and gives an empty path.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace holvane_check
