// UTF-16 text, as Notepad's "Unicode" files hold it and Windows' wide calls take it, to and from
// UTF-8 (Utf8.h).
#pragma once

#include <string>
#include <string_view>

#include "text/Utf8.h"

namespace text {

// The whole 16-bit units of bytes (without a byte order mark), in the given byte order.
inline std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(
            static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return units;
}

inline bool IsSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xE000;
}

// Whether text[i] and text[i + 1] are the two halves of one character beyond 16 bits.
inline bool IsPairAt(std::u16string_view text, std::size_t i) {
    return i + 1 < text.size() && text[i] >= 0xD800 && text[i] < 0xDC00 && text[i + 1] >= 0xDC00 &&
           text[i + 1] < 0xE000;
}

// How many UTF-16 units utf8 takes, counted without converting it.
inline std::size_t Utf16Length(std::string_view utf8) {
    std::size_t length = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        length += DecodeUtf8At(utf8, &at) < 0x10000 ? 1 : 2;
    }
    return length;
}

// UTF-16 to UTF-8; a surrogate without its pair becomes U+FFFD.
inline std::string Utf16ToUtf8(std::u16string_view text) {
    std::string utf8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (IsPairAt(text, i)) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (IsSurrogate(text[i])) {
            c = 0xFFFD;
        }
        AppendUtf8(utf8, c);
    }
    return utf8;
}

// One character, c, as UTF-16: a surrogate pair beyond 16 bits.
inline void AppendUtf16(std::u16string& utf16, char32_t c) {
    if (c < 0x10000) {
        utf16.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        utf16.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        utf16.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// UTF-8 to UTF-16; what is not UTF-8 becomes U+FFFD, one for each broken sequence.
inline std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string utf16;
    for (std::size_t at = 0; at < utf8.size();) {
        AppendUtf16(utf16, DecodeUtf8At(utf8, &at));
    }
    return utf16;
}

}  // namespace text
