/*
 * Escapes text for display. Printable keeps well-formed UTF-8 characters unless IsHidden picks
 * them out, while Quoted works byte by byte and so escapes everything outside ASCII. Both build
 * their escapes with Hex.
 */
#include "text/Escape.h"

#include "text/Utf8.h"

namespace text {

std::string Hex(unsigned char byte, const char* prefix) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string(prefix) + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

// Only the low 16 bits are written, which is enough for every character IsHidden accepts: U+202E
// becomes 20, then 2E.
std::string Unicode(char32_t c) {
    return Hex(static_cast<unsigned char>(c >> 8), "\\u") + Hex(static_cast<unsigned char>(c), "");
}

std::string Printable(std::string_view text) {
    std::string printable;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte >= 0x80 ? Utf8Length(text, i) : 0;
        if (length != 0) {
            std::size_t at = i;
            const char32_t c = DecodeUtf8At(text, &at);
            printable += IsHidden(c) ? Unicode(c) : std::string(text.substr(i, length));
            i += length;
            continue;
        }
        if (byte == '\t') {
            printable += "\\t";
        } else if ((byte < 0x20 && byte != '\n') || byte >= 0x7F) {
            printable += Hex(byte, "\\x");
        } else {
            printable += static_cast<char>(byte);
        }
        ++i;
    }
    return printable;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20 || byte >= 0x7F) {
            quoted += Hex(byte, "\\x");
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace text
