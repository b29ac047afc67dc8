#include "sim/files/NewFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace sim::files {

namespace fs = std::filesystem;

namespace {

// A name beside path that no one uses: ".NAME.new-<hex>", the file created only when it is new.
fs::path FreshName(const fs::path& path, int attempt) {
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t mixed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (counter.fetch_add(1) << 48) ^ static_cast<std::uint64_t>(attempt);
    char hex[17] = {};
    for (int i = 0; i < 16; ++i) {
        hex[i] = "0123456789abcdef"[(mixed >> (60 - 4 * i)) & 0xF];
    }
    fs::path name = ".";
    name += path.filename();
    name += ".new-";
    name += hex;
    return path.parent_path() / name;
}

constexpr int kAttempts = 16;

#if defined(_WIN32)

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

#else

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

#endif

}  // namespace

bool WriteNewFile(const fs::path& path, std::string_view bytes, FileAccess access,
                  std::error_code& error) {
    error.clear();
#if defined(_WIN32)
    (void)access;  // the folder's own permissions apply
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path fresh = FreshName(path, attempt);
        HANDLE const file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            error = LastError();
            return false;
        }
        DWORD written = 0;
        const bool wrote =
            bytes.size() <= MAXDWORD &&
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
        if (!wrote) {
            error = LastError();
        }
        CloseHandle(file);
        // Replacing a link replaces the link: what it points to stays.
        if (wrote && !MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            error = LastError();
        }
        if (error) {
            DeleteFileW(fresh.c_str());
            return false;
        }
        return true;
    }
#else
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
#endif
    error = std::make_error_code(std::errc::file_exists);
    return false;
}

}  // namespace sim::files
