// Paths held as UTF-8 text, the same on both targets. On Windows, std::filesystem::path reads a
// plain std::string in the ANSI code page but gives UTF-8 back from string(), so a path with a
// non-ASCII letter does not survive the round trip; these two convert through char8_t instead.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sim::files {

inline std::filesystem::path Utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace sim::files
