// Text shown to a person as it is, whatever bytes it holds: what would not show as itself on a
// terminal is escaped.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The text with whatever would not show as itself on a terminal escaped (\t, \xNN, \uNNNN):
// control characters other than the line end, bytes that are not UTF-8, and the characters that
// change what a terminal shows next (IsHidden).
std::string Printable(std::string_view text);
// A text in double quotes, with bytes that would not show as themselves escaped: "1,5 ;\t\xA0".
std::string Quoted(std::string_view text);

// Whether c is a C1 control character (U+0080 to U+009F: U+009B begins an escape sequence, as
// ESC [ does) or a bidirectional control (U+202A to U+202E, U+2066 to U+2069, which show the text
// after them in another order): text shown as it is never holds one as it is.
constexpr bool IsHidden(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A character as \u and four hex digits: \u202E.
std::string Unicode(char32_t c);

// A byte as two hex digits after prefix: Hex(0xA0, "\\x") is \xA0.
std::string Hex(unsigned char byte, const char* prefix);

}  // namespace text
