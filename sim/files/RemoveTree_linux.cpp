// RemoveTree on Linux: through descriptors, as rm -rf removes, never by a path that a link could
// turn elsewhere.
#include "sim/files/RemoveTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "sim/files/Removal.h"

namespace sim::files {

namespace removal {

namespace fs = std::filesystem;

namespace {

std::error_code Errno() {
    return {errno, std::system_category()};
}

void RemoveEntry(int parent, const char* name, Removal& removal);

// Removes everything the folder open as folder holds, through that descriptor: a folder below it
// that another program swaps for a link meanwhile is never entered by its name.
void RemoveContents(int folder, Removal& removal) {
    const int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* const dir = listing < 0 ? nullptr : fdopendir(listing);
    if (dir == nullptr) {
        removal.Fail(Errno());
        if (listing >= 0) {
            close(listing);
        }
        return;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* const entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    if (errno != 0) {
        removal.Fail(Errno());
    }
    closedir(dir);
    for (const std::string& name : names) {
        RemoveEntry(folder, name.c_str(), removal);
    }
}

bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder open as folder, which is (or was) the entry name of parent: emptied, then removed
// by its name only while that name still is that folder. A folder on another file system than its
// parent is a mount point, of something that was never the project's (a bind mount of a user's
// folder, say): it is not entered, as rm --one-file-system does not.
void RemoveOpenFolder(int parent, const char* name, int folder, Removal& removal) {
    struct stat opened {};
    struct stat above {};
    if (fstat(folder, &opened) != 0 || fstat(parent, &above) != 0) {
        removal.Fail(Errno());
        return;
    }
    if (opened.st_dev != above.st_dev) {
        removal.Fail(OtherFileSystemError());
        return;
    }
    RemoveContents(folder, removal);
    struct stat named {};
    if (fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            removal.Fail(Errno());
        }
        return;
    }
    if (!SameEntry(opened, named)) {
        removal.Fail(ReplacedError());
        return;
    }
    if (unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        removal.Fail(Errno());
    }
}

// The entry name of the folder open as parent, relative to that descriptor, as rm -rf removes
// it: a folder is opened without following a link, listed and emptied through its own
// descriptor; anything else, a symbolic link above all, is unlinked as the name it is.
void RemoveEntry(int parent, const char* name, Removal& removal) {
    struct stat status {};
    if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            removal.Fail(Errno());
        }
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            RemoveOpenFolder(parent, name, folder, removal);
            close(folder);
            return;
        }
        // Swapped for a link or a file since it was looked at: that goes as a name.
        if (errno != ELOOP && errno != ENOTDIR) {
            if (errno != ENOENT) {
                removal.Fail(Errno());
            }
            return;
        }
    }
    if (unlinkat(parent, name, 0) != 0 && errno != ENOENT) {
        removal.Fail(Errno());
    }
}

}  // namespace

void RemoveTop(const fs::path& path, Removal& removal) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") {
        removal.Fail(std::make_error_code(std::errc::invalid_argument));
        return;
    }
    // The folders above it are the caller's, links and all (a TMPDIR may be one).
    const int parent = open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        if (errno != ENOENT) {
            removal.Fail(Errno());
        }
        return;
    }
    RemoveEntry(parent, name.c_str(), removal);
    close(parent);
}

}  // namespace removal

bool RemoveFolderAt(int parent, const std::string& name, int folder, std::error_code& error) {
    removal::Removal removal;
    removal::RemoveOpenFolder(parent, name.c_str(), folder, removal);
    error = removal.first;
    return !error;
}
}  // namespace sim::files
