// Where a scratch folder may lie on Linux: in a folder no one but root and the run's user can
// change. On Windows each user's %TEMP% is their own, and a run holds its folder so that no one
// can rename it (ScratchFolder.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/files/Utf8Path.h"
#include "sim/stage/ScratchFolder.h"

namespace sim::stage {

namespace {

// As many links as Linux follows in one path.
constexpr int kMostLinks = 40;

std::string Mode(mode_t mode) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
    return octal;
}

// Why someone other than root and this user could rename or replace what folder holds, or empty.
// A folder of root's or this user's that others may write in is safe with the sticky bit, as /tmp
// is: then only an entry's owner can rename or remove it.
std::string Unsafe(const fs::path& folder, const struct stat& status) {
    if (status.st_uid != 0 && status.st_uid != geteuid()) {
        return sim::files::Utf8Text(folder) + " is another user's (user " +
               std::to_string(status.st_uid) + "), who can rename what it holds";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) {
        return "others may write in " + sim::files::Utf8Text(folder) + " (mode " +
               Mode(status.st_mode) +
               ") and it has no sticky bit, so they can rename what it holds";
    }
    return {};
}

}  // namespace

// The path is looked up as the system looks it up, name by name from the root, a link's target
// in its place: every folder in which a name is looked up is judged, the last included.
std::string OthersCanReplace(const fs::path& below) {
    if (!below.is_absolute()) {
        return sim::files::Utf8Text(below) + " is not an absolute path";
    }
    std::vector<std::string> names;  // to look up, the next last
    const auto push = [&names](const fs::path& path) {
        std::vector<std::string> parts;
        for (const fs::path& part : path.relative_path()) {
            parts.push_back(part.string());
        }
        names.insert(names.end(), parts.rbegin(), parts.rend());
    };
    push(below);
    fs::path current = "/";
    struct stat status {};
    if (lstat("/", &status) != 0) {
        return "/ cannot be looked at: " + std::system_category().message(errno);
    }
    if (std::string why = Unsafe(current, status); !why.empty()) {
        return why;
    }
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            current = current.parent_path();  // a folder judged on the way here
            continue;
        }
        const fs::path next = current / name;
        if (lstat(next.c_str(), &status) != 0) {
            return sim::files::Utf8Text(next) +
                   " cannot be looked at: " + std::system_category().message(errno);
        }
        if (S_ISLNK(status.st_mode)) {
            if (++links > kMostLinks) {
                return sim::files::Utf8Text(below) + " leads through more than " +
                       std::to_string(kMostLinks) + " links";
            }
            std::error_code error;
            const fs::path target = fs::read_symlink(next, error);
            if (error) {
                return sim::files::Utf8Text(next) + " cannot be read: " + error.message();
            }
            if (target.is_absolute()) {
                current = "/";
            }
            push(target);
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            return sim::files::Utf8Text(next) + " is not a folder";
        }
        if (std::string why = Unsafe(next, status); !why.empty()) {
            return why;
        }
        current = next;
    }
    return {};
}

}  // namespace sim::stage
