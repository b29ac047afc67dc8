// A file a person names (a settings file, a scenario), read whole only when it is a regular file
// of bounded size, so that nothing hangs or fills memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sim::files {

// A file a person names, read whole, or why not.
struct FileBytes {
    std::optional<std::string> bytes;
    std::string why;  // "there is no such file", "it is a folder", "it is a device, not a file"...
    // Windows: another program holds the file open and lets no one else read it.
    bool held = false;
    // The file is there, but its permissions let the user not read it.
    bool denied = false;
};

// The bytes of a regular file of at most limit bytes, from one opening of it. Anything else is
// refused before a byte of it is read, with why: what does not exist, a folder, a device (NUL,
// CON, COM1, /dev/zero, also through a link), a pipe or a socket, and a file larger than limit,
// so that nothing hangs or fills memory. path is as the system takes it.
FileBytes ReadRegularFile(const std::filesystem::path& path, std::uintmax_t limit);

}  // namespace sim::files
