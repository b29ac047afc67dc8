// A whole file's bytes, for the simulated platform, holvane-run, HolvaneCheck, the tests, the
// benchmarks and the fuzzer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace sim::platform {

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

// A file a person names, read whole, or why not.
struct FileBytes {
    std::optional<std::string> bytes;
    std::string why;  // "there is no such file", "it is a folder", "it is a device, not a file"...
    // Windows: another program holds the file open and lets no one else read it.
    bool held = false;
};

// The bytes of a regular file of at most limit bytes, from one opening of it. Anything else is
// refused before a byte of it is read, with why: what does not exist, a folder, a device (NUL,
// CON, COM1, /dev/zero, also through a link), a pipe or a socket, and a file larger than limit,
// so that nothing hangs or fills memory. path is as the system takes it.
FileBytes ReadRegularFile(const std::filesystem::path& path, std::uintmax_t limit);

}  // namespace sim::platform
