// Text laid out in columns on a terminal: how wide it is, and wrapped beside a label.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The columns UTF-8 text takes on a terminal: two for a wide character of East Asian scripts and
// full-width forms, none for a combining mark or a character of no width, one for any other.
std::size_t Columns(std::string_view text);

// left, then text beside it from column indent on, wrapped at width (in columns); the lines after
// the first begin at indent too. A left too wide for its column stands on a line of its own; an
// empty left takes no room.
std::string Hanging(const std::string& left, const std::string& text, std::size_t indent,
                    std::size_t width = 100);

}  // namespace text
