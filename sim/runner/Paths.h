// Paths as holvane-run takes and shows them: UTF-8 text on both targets. On Windows a
// std::filesystem path made from a narrow string takes it byte by byte, not as UTF-8, so every
// conversion between a path and text goes through these two.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace runner {

namespace fs = std::filesystem;

fs::path PathOf(std::string_view utf8);
std::string TextOf(const fs::path& path);

}  // namespace runner
