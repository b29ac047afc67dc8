// Text shown to a person as it is, whatever bytes it holds: what would not show as itself on a
// terminal is escaped.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The text with whatever would not show as itself on a terminal escaped (\t, \xNN): control
// characters other than the line end, and bytes that are not UTF-8.
std::string Printable(std::string_view text);
// A text in double quotes, with bytes that would not show as themselves escaped: "1,5 ;\t\xA0".
std::string Quoted(std::string_view text);

// A byte as two hex digits after prefix: Hex(0xA0, "\\x") is \xA0.
std::string Hex(unsigned char byte, const char* prefix);

}  // namespace text
