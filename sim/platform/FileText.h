// A whole file's bytes, for the simulated platform, holvane-run, HolvaneCheck and the tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace sim::platform {

// Nothing when the file cannot be opened for reading. A folder may open and read as nothing:
// callers that must tell the two apart ask first.
inline std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return std::move(text).str();
}

}  // namespace sim::platform
