// UTF-8, decoded and encoded in one place: every reader of the project's text (the INI reader,
// the settings check, the terminal's columns, escaping, JSON, Windows' wide text) takes its
// characters from DecodeUtf8At.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The UTF-8 character at *at, which moves past it; U+FFFD for a broken sequence, which it passes
// as a whole (an overlong form, a surrogate, a code point past U+10FFFF, or a lead byte without
// its continuation bytes).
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

// The length of the well-formed UTF-8 character at text[i], or 0 when the bytes there are none.
inline std::size_t Utf8Length(std::string_view text, std::size_t i) {
    std::size_t end = i;
    const char32_t c = DecodeUtf8At(text, &end);
    // What is not UTF-8 reads as U+FFFD, which written out is these three bytes.
    return c != 0xFFFD || text.substr(i, end - i) == "\xEF\xBF\xBD" ? end - i : 0;
}

// Whether the bytes are UTF-8 text.
inline bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Length(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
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

inline std::string Utf8Of(char32_t c) {
    std::string utf8;
    AppendUtf8(utf8, c);
    return utf8;
}

}  // namespace text
