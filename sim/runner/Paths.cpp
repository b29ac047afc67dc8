/*
 * Copies bytes into or out of a std::u8string, whose type tells std::filesystem they are UTF-8.
 */
#include "Paths.h"

namespace runner {

fs::path PathOf(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string TextOf(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace runner
