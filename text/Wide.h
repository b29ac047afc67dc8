// Windows' wide text (UTF-16 in wchar_t) to and from UTF-8, by the one decoder (Utf8.h), for the
// programs' Windows calls: their command line, the console, the system's messages, paths given to
// wide calls. A surrogate without its pair becomes U+FFFD, as WideCharToMultiByte makes it; so
// does a broken UTF-8 sequence, once for the whole of it, where MultiByteToWideChar gives one for
// each maximal part.
#pragma once

#if defined(_WIN32)

#include <string>
#include <string_view>

#include "text/Utf16.h"

namespace text {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

inline std::wstring Wide(std::string_view utf8) {
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

inline std::string Utf8OfWide(std::wstring_view wide) {
    return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace text

#endif
