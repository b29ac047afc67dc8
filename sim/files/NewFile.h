// Writing a file in place of the entry of its name, never through it: the bytes go into a new file
// beside it, which is then renamed over that entry. A symbolic link (or a hard link) of that name
// goes as a name, and the file it reaches elsewhere stays as it was; a reader never sees half the
// bytes.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace sim::files {

enum class FileAccess {
    kPrivate,  // in a scratch folder: on Linux mode 0600 whatever the umask
    kUsers,    // in a person's folder: the mode (and owner) of the file it replaces, or as the
               // umask has it
};

// Writes bytes as path. False, with why in error, when it cannot; the entry at path is then as it
// was, and nothing is left beside it.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, FileAccess access,
                  std::error_code& error);

}  // namespace sim::files
