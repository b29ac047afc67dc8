// UTF-16 text, as Notepad's "Unicode" files hold it, and UTF-8 characters, for the readers of the
// simulated platform and of the settings check.
#pragma once

#include <string>
#include <string_view>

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

// One character, c, as UTF-8.
inline void AppendUtf8(std::string& utf8, char32_t c) {
    if (c < 0x80) {
        utf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | c >> 6));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | c >> 12));
        utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        utf8.push_back(static_cast<char>(0xF0 | c >> 18));
        utf8.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The UTF-8 character at *at, which moves past it; U+FFFD for a broken sequence, which it passes
// as a whole (an overlong form, a surrogate or a lead byte without its continuation bytes).
inline char32_t DecodeUtf8At(std::string_view text, std::size_t* at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*at);
    if (lead < 0x80) {
        ++*at;
        return lead;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    }
    std::size_t taken = 1;
    while (length != 0 && taken < length && *at + taken < text.size() &&
           (byte(*at + taken) & 0xC0) == 0x80) {
        c = c << 6 | (byte(*at + taken) & 0x3F);
        ++taken;
    }
    *at += taken;
    const bool valid = length != 0 && taken == length && c >= minimum && c <= 0x10FFFF &&
                       (c < 0xD800 || c > 0xDFFF);
    return valid ? c : 0xFFFD;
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

}  // namespace text
