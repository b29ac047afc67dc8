// A path a person gave, made absolute as the system itself reads it. On Windows that is
// GetFullPathNameW's rule: \\server\share\... (a network share, as a Mod Organizer 2 instance may
// live on) stays a share, a relative path is taken from the current folder and a drive-relative
// one (C:x) from that drive's, ".." and "." go, as do trailing dots and blanks; a \\?\ path, which
// Windows hands to the file system as it is, stays as written. (MinGW's std::filesystem::absolute
// knows neither: it puts the current drive before both, as in C:\server\share\... and C:\?\....)
// Elsewhere, std::filesystem::absolute.
#pragma once

#include <filesystem>

namespace sim::files {

std::filesystem::path FullPath(const std::filesystem::path& path);

}  // namespace sim::files
