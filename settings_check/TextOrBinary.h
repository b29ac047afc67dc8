// Telling a settings file from other files: a program, an archive, a picture. A file with a NUL
// in it, or UTF-16 text without its byte order mark, is text still: the plugin reads it, and the
// check tells what it makes of it.
#pragma once

#include <string>
#include <string_view>

namespace settings_check {

// Why contents is no text file the plugin could read settings from, or empty.
std::string WhyNotText(const std::string& contents);

// Whether contents is UTF-16 text without a byte order mark: a zero byte in every other place.
// bigEndian: whether the zero comes first.
bool IsUtf16WithoutMark(const std::string& contents, bool* bigEndian);

// Whether contents is UTF-32 text, with or without a byte order mark: every character four bytes,
// none beyond U+10FFFF. bigEndian: whether the high byte comes first.
bool IsUtf32(std::string_view contents, bool* bigEndian);

}  // namespace settings_check
