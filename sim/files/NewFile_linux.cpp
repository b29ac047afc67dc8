// WriteNewFile on Linux: a file created new with its mode and owner, then renamed over the entry
// of its name.
#include "sim/files/NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "sim/files/FreshName.h"

namespace sim::files {

namespace fs = std::filesystem;
using fresh::FreshName;
using fresh::kAttempts;

namespace {

std::error_code Errno() {
    return {errno, std::system_category()};
}

bool WriteAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool WriteNewFile(const fs::path& path, std::string_view bytes, FileAccess access,
                  std::error_code& error) {
    error.clear();
    // The mode of a person's file that is replaced stays its mode; a link's is no file's.
    mode_t mode = 0600;
    bool keepMode = false;
    struct stat old {};
    if (access == FileAccess::kUsers) {
        keepMode = lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        mode = keepMode ? old.st_mode & 0777 : 0666;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path fresh = FreshName(path, attempt);
        const int file =
            open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file < 0) {
            if (errno == EEXIST) {
                continue;
            }
            error = Errno();
            return false;
        }
        // Whatever the umask: a private file is its user's alone, a kept mode is kept.
        bool wrote = true;
        if (access == FileAccess::kPrivate || keepMode) {
            wrote = fchmod(file, mode) == 0;
        }
        // Root replacing a person's file leaves it theirs.
        if (wrote && keepMode && geteuid() == 0) {
            wrote = fchown(file, old.st_uid, old.st_gid) == 0;
        }
        wrote = wrote && WriteAll(file, bytes);
        if (!wrote) {
            error = Errno();
        }
        if (close(file) != 0 && !error) {
            error = Errno();
        }
        if (!error && rename(fresh.c_str(), path.c_str()) != 0) {
            error = Errno();
        }
        if (error) {
            unlink(fresh.c_str());
            return false;
        }
        return true;
    }
    error = std::make_error_code(std::errc::file_exists);
    return false;
}

}  // namespace sim::files
