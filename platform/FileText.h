// A whole file's bytes, for the Linux stand-ins' INI reader, and for the programs above them
// (holvane-run, HolvaneCheck, the tests, the benchmarks, the fuzzer).
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace platform {

namespace detail {
template <class Name>
std::optional<std::string> ReadWholeFile(const Name& name) {
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return std::move(text).str();
}
}  // namespace detail

// Nothing when the file cannot be opened for reading. A folder may open and read as nothing:
// callers that must tell the two apart ask first.
inline std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    return detail::ReadWholeFile(path);
}
// The same for a path as the system takes it, in a C string: no path object is made, so that the
// stand-in's INI reader, asked at every save load, costs only the file's own reading.
inline std::optional<std::string> ReadWholeFile(const char* nativePath) {
    return detail::ReadWholeFile(nativePath);
}

}  // namespace platform
