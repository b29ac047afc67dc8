// Telling a settings file from other files: a program, an archive, a picture, or UTF-16 text
// without its byte order mark, which the plugin cannot read as the player wrote it.
#pragma once

#include <string>

namespace check {

// Why the plugin cannot read contents as text, or empty.
std::string WhyNotText(const std::string& contents);

}  // namespace check
