// A person's file written anew in its place, its old bytes kept first in a copy beside it: what
// the settings check's mend writes (MendedFile_linux.cpp, MendedFile_windows.cpp).
//
// Nothing is written unless every step can be: the file is a regular file (a symbolic link: the
// file it leads to), not read-only, not held open by another program without sharing (Windows),
// in a folder that takes new files, and still holds the bytes it had when it was read. Then:
// 1. the old bytes go into a new file beside it, NAME.before-mend-<date-time> (never over another
//    file: -2, -3... when that name is taken), flushed to the disk;
// 2. the new bytes go into a new file beside it, flushed, which is then renamed over the file: a
//    reader never sees half of them. A file with other names (a hard link, as Vortex deploys its
//    staging copy) is written in place instead, through its own handle, so that it stays one file
//    under all its names; its copy holds the old bytes should that write fail halfway.
// On a failure after step 1 the copy goes again, and the file is as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sim::files {

struct MendedFile {
    bool written = false;
    // Why nothing was written, in words; empty when it was.
    std::string why;
    std::filesystem::path file;  // the file written: a symbolic link's target
    std::filesystem::path copy;  // the copy of its old bytes
    bool throughLink = false;    // path is a symbolic link: its target was written
    std::uint32_t names = 1;     // the file's names (hard links), 1 for a file of one name
};

// Writes bytes as the file at path (absolute), which held old when it was read. stamp: the
// copy's date and time, "2027-01-04-153012".
MendedFile WriteMendedFile(const std::filesystem::path& path, std::string_view old,
                           std::string_view bytes, const std::string& stamp);

// The copy's name for the file at path: NAME.before-mend-<stamp>, then -2, -3... for attempt
// 1, 2...
inline std::filesystem::path CopyName(const std::filesystem::path& path, const std::string& stamp,
                                      int attempt) {
    // Piece by piece: GCC 12 at -O3 warns falsely of "." + a temporary.
    std::string suffix = ".before-mend-";
    suffix += stamp;
    if (attempt != 0) {
        suffix += '-';
        suffix += std::to_string(attempt + 1);
    }
    std::filesystem::path copy = path;
    copy += suffix;
    return copy;
}

// How many copy names a mend tries before it gives up.
inline constexpr int kCopyAttempts = 100;

}  // namespace sim::files
