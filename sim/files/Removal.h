// What the two halves of RemoveTree (RemoveTree_linux.cpp, RemoveTree_windows.cpp) share with
// RemoveTree.cpp, which checks the path and hands it to RemoveTop. Of sim/files/ alone.
#pragma once

#include <filesystem>
#include <system_error>

namespace sim::files::removal {

// Removes what it can and keeps the first reason something stayed.
struct Removal {
    std::error_code first;
    void Fail(const std::error_code& error) {
        if (!first) {
            first = error;
        }
    }
};

// Why a folder stayed: another was put in the place of the one being removed.
std::error_code ReplacedError();
// Why a folder stayed: it is on another file system than the folder that holds it (a mount point).
std::error_code OtherFileSystemError();

// Removes path, absolute and without a trailing separator, and everything below it: each half's
// own way.
void RemoveTop(const std::filesystem::path& path, Removal& removal);

}  // namespace sim::files::removal
