#include "sim/stage/ScratchFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "sim/files/FullPath.h"
#include "sim/files/NewFile.h"
#include "sim/files/RemoveTree.h"
#include "sim/files/Utf8Path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#endif

namespace sim::stage {

namespace {

using sim::files::Utf8Text;

constexpr const char* kLock = "lock";
constexpr const char* kFreshLock = "lock.new";  // the lock until it takes its name
constexpr const char* kKept = "kept";
constexpr std::size_t kRandomBytes = 16;
// How long a run may take between creating its folder and its lock, and more.
constexpr std::int64_t kGraceSeconds = 60;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// prefix-<32 hex digits>.
bool IsScratchName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.substr(prefix.size(), 1) != "-") {
        return false;
    }
    const std::string_view rest = name.substr(prefix.size() + 1);
    return rest.size() == 2 * kRandomBytes && std::all_of(rest.begin(), rest.end(), IsHexDigit);
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

#if defined(_WIN32)

constexpr const char* kSystem = "Windows";

std::string SystemWords(DWORD code) {
    return "error " + std::to_string(code) + ": " +
           std::system_category().message(static_cast<int>(code));
}

// From Windows' own cryptography, loaded from System32 only: HolvaneCheck loads no library from
// anywhere else (holvane_check/SystemLibrary.h).
bool RandomBytes(std::uint8_t* bytes, std::size_t size) {
    using GenRandom = LONG WINAPI(void*, PUCHAR, ULONG, ULONG);
    constexpr ULONG kSystemPreferred = 0x00000002;  // BCRYPT_USE_SYSTEM_PREFERRED_RNG
    HMODULE const bcrypt = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto* const random = bcrypt == nullptr ? nullptr
                                           : reinterpret_cast<GenRandom*>(reinterpret_cast<void*>(
                                                 GetProcAddress(bcrypt, "BCryptGenRandom")));
    return random != nullptr &&
           random(nullptr, bytes, static_cast<ULONG>(size), kSystemPreferred) >= 0;
}

std::uint64_t Ticks(const FILETIME& time) {
    return std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

bool ChangedLongAgo(const fs::path& folder) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    return Ticks(now) > Ticks(data.ftLastWriteTime) + kGraceSeconds * kTicksPerSecond;
}

bool HasKeptMark(const fs::path& folder) {
    return Exists(folder / kKept);
}

// Nothing but, at most, a lock not yet named (Windows makes none, but it is no run's either way).
bool HoldsNothing(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename() != kFreshLock) {
            return false;
        }
    }
    return !error;
}

// A running program holds its lock without delete sharing, so asking for delete access fails
// while it runs.
enum class Lock { kFree, kHeld, kNone };
Lock LockOf(const fs::path& folder) {
    HANDLE const lock = CreateFileW((folder / kLock).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
        CloseHandle(lock);
        return Lock::kFree;
    }
    return GetLastError() == ERROR_FILE_NOT_FOUND ? Lock::kNone : Lock::kHeld;
}

#else

constexpr const char* kSystem = "the system";

std::string SystemWords(int code) {
    return std::system_category().message(code);
}

bool RandomBytes(std::uint8_t* bytes, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t read = getrandom(bytes + got, size - got, 0);
        if (read < 0 && errno != EINTR) {
            return false;
        }
        got += read < 0 ? 0 : static_cast<std::size_t>(read);
    }
    return true;
}

// Another user's folder, or one that others may write in, is theirs as much as this user's: what
// is in it, and what it is, can change under the removal.
bool IsOwnAndPrivate(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder's state is asked of its descriptor, never of its name.
bool ChangedLongAgo(int folder) {
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        return false;
    }
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    return now > static_cast<std::int64_t>(status.st_mtime) + kGraceSeconds;
}

bool HasKeptMark(int folder) {
    struct stat status {};
    return fstatat(folder, kKept, &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Nothing but, at most, the lock a run had not yet named (Make): listed through the descriptor.
bool HoldsNothing(int folder) {
    const int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* const dir = listing < 0 ? nullptr : fdopendir(listing);
    if (dir == nullptr) {
        if (listing >= 0) {
            close(listing);
        }
        return false;
    }
    bool nothing = true;
    errno = 0;
    while (const dirent* const entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        nothing = nothing && (name == "." || name == ".." || name == kFreshLock);
    }
    nothing = nothing && errno == 0;
    rewinddir(dir);  // the offset is the descriptor's too, which the removal lists again
    closedir(dir);
    return nothing;
}

// A running program holds an exclusive flock on its lock, a regular file of its user's. Anything
// else of that name is no lock of ours: a pipe would block the open for ever, a device do what
// opening it does, so it is not opened.
enum class Lock { kFree, kHeld, kNone };
Lock LockOf(int folder) {
    struct stat named {};
    if (fstatat(folder, kLock, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Lock::kNone : Lock::kHeld;
    }
    if (!S_ISREG(named.st_mode) || named.st_uid != geteuid()) {
        return Lock::kNone;
    }
    const int lock =
        openat(folder, kLock, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (lock < 0) {
        return errno == ENOENT ? Lock::kNone : Lock::kHeld;
    }
    struct stat opened {};
    Lock result = Lock::kHeld;
    if (fstat(lock, &opened) == 0) {
        result = !S_ISREG(opened.st_mode) || opened.st_uid != geteuid() ? Lock::kNone
                 : flock(lock, LOCK_EX | LOCK_NB) == 0                  ? Lock::kFree
                                                                        : Lock::kHeld;
    }
    close(lock);
    return result;
}

#endif

// Whether no running program holds the folder (a path on Windows, a descriptor elsewhere). The
// lock is asked before the mark of a kept folder: a run marks its folder kept before it lets its
// lock go. A folder without a lock is a run's only while it holds nothing: one that holds
// something may be a folder of the user's that someone renamed to a scratch folder's name.
template <class Folder>
bool IsStale(const Folder& folder) {
    const Lock lock = LockOf(folder);
    if (HasKeptMark(folder)) {
        return false;
    }
    // The time first: looking into a folder a run is removing (on Windows through a handle of its
    // own) would keep it from going.
    return lock == Lock::kFree ||
           (lock == Lock::kNone && ChangedLongAgo(folder) && HoldsNothing(folder));
}

}  // namespace

std::string ScratchProblem(const ScratchWords& words, std::string_view failed, const fs::path& path,
                           const std::string& why) {
    std::string text = std::string(failed) + " " + words.folder;
    if (words.pathOnItsOwnLine) {
        return text + "\n  " + Utf8Text(path) + (why.empty() ? "" : "\n(" + why + ")");
    }
    return text + " " + Utf8Text(path) + (why.empty() ? "" : ": " + why);
}

// Where the folder for temporary files is named, as the C++ library looks for it.
fs::path TemporaryFolder(std::error_code& error) {
#if defined(_WIN32)
    fs::path temp = fs::temp_directory_path(error);
#else
    fs::path temp = "/tmp";
    for (const char* const name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* const value = std::getenv(name); value != nullptr && *value != '\0') {
            temp = value;
            break;
        }
    }
    if (!fs::is_directory(temp, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
#endif
    return error ? temp : sim::files::FullPath(temp);
}

void RemoveStaleScratchFolders(const fs::path& below, std::string_view prefix) {
#if !defined(_WIN32)
    if (!OthersCanReplace(below).empty()) {
        return;
    }
    const int parent = open(below.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        return;
    }
#endif
    std::error_code error;
    for (fs::directory_iterator entry(below, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = Utf8Text(entry->path().filename());
        if (!IsScratchName(name, prefix)) {
            continue;
        }
        std::error_code ignored;
#if defined(_WIN32)
        // A link is never followed: only a folder of its own name counts.
        if (fs::is_directory(entry->symlink_status(ignored)) && IsStale(entry->path())) {
            sim::files::RemoveTree(entry->path(), ignored);
        }
#else
        // Opened as the folder it is, not through a link; what it is, is asked of what is open.
        const int folder =
            openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) {
            continue;
        }
        struct stat status {};
        if (fstat(folder, &status) == 0 && IsOwnAndPrivate(status) && IsStale(folder)) {
            sim::files::RemoveFolderAt(parent, name, folder, ignored);
        }
        close(folder);
#endif
    }
#if !defined(_WIN32)
    close(parent);
#endif
}

ScratchFolder::~ScratchFolder() {
    Remove();
}

std::string ScratchFolder::Make(const fs::path& below, std::string_view prefix,
                                const ScratchWords& words) {
    words_ = words;
#if !defined(_WIN32)
    if (const std::string why = OthersCanReplace(below); !why.empty()) {
        return "will not make " + words.folder + " in " + Utf8Text(below) + ": " + why +
               ". Set TMPDIR to a folder of your own, such as one made with mkdir -m 700 ~/tmp";
    }
#endif
    RemoveStaleScratchFolders(below, prefix);
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::uint8_t random[kRandomBytes];
        if (!RandomBytes(random, sizeof random)) {
            return std::string(kSystem) + " gives no random numbers for the name of " +
                   words.folder;
        }
        std::string name = std::string(prefix) + "-";
        for (const std::uint8_t byte : random) {
            constexpr char kDigits[] = "0123456789abcdef";
            name += kDigits[byte >> 4];
            name += kDigits[byte & 0xF];
        }
        const fs::path folder = below / name;
#if defined(_WIN32)
        // Fails for a folder (or anything) of that name already there: this run must create it.
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return ScratchProblem(words, "cannot create", folder, SystemWords(error));
        }
        path_ = folder;
        HANDLE const held =
            CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (held == INVALID_HANDLE_VALUE) {
            const std::string why = SystemWords(GetLastError());
            Remove();
            return ScratchProblem(words, "cannot hold", folder, why);
        }
        folder_ = held;
        // DELETE, so that Remove can take the lock away while it still holds it.
        HANDLE const lock =
            CreateFileW((folder / kLock).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (lock == INVALID_HANDLE_VALUE) {
            const std::string why = SystemWords(GetLastError());
            Remove();
            return ScratchProblem(words, "cannot create the lock of", folder, why);
        }
        lock_ = lock;
#else
        if (mkdir(folder.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return ScratchProblem(words, "cannot create", folder, SystemWords(errno));
        }
        path_ = folder;
        // Its user's alone, whatever the umask took away or left: no one else may enter it, and
        // a later run removes only a folder of its user's that no one else may write in.
        if (chmod(folder.c_str(), 0700) != 0) {
            const std::string why = SystemWords(errno);
            Remove();
            return ScratchProblem(words, "cannot make private", folder, why);
        }
        // Locked before it takes its name, so that no later run finds it free in between.
        const fs::path fresh = folder / kFreshLock;
        lock_ = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock_ < 0 || fchmod(lock_, 0600) != 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0 ||
            rename(fresh.c_str(), (folder / kLock).c_str()) != 0) {
            const std::string why = SystemWords(errno);
            Remove();
            return ScratchProblem(words, "cannot create the lock of", folder, why);
        }
#endif
        return {};
    }
    std::string text = "cannot find a free name for " + words.folder + " in";
    return text + (words.pathOnItsOwnLine ? "\n  " : " ") + Utf8Text(below);
}

std::string ScratchFolder::Keep() {
    if (!path_.empty() && !kept_) {
        std::error_code error;
        if (!sim::files::WriteNewFile(path_ / kKept, "", sim::files::FileAccess::kPrivate, error)) {
            return ScratchProblem(words_, "cannot keep", path_,
                                  "its mark cannot be written: " + error.message());
        }
        kept_ = true;
    }
    return {};
}

// What the folder holds goes while this run holds its lock: a later run finds no lock only in a
// folder that holds nothing (IsStale). What cannot go yet goes with the folder (Remove).
void ScratchFolder::EmptyWhileLocked() {
#if defined(_WIN32)
    const bool locked = lock_ != nullptr;
#else
    const bool locked = lock_ >= 0;
#endif
    std::error_code error;
    for (fs::directory_iterator entry(path_, error), end; locked && !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename() != kLock) {
            std::error_code ignored;
            sim::files::RemoveTree(entry->path(), ignored);
        }
    }
}

// The lock goes while this run still holds it: let go first, another run's clean-up could find it
// free while this run removes the folder, and remove it at the same time (under Wine each then
// meets the other's open files, and the folder stays). A folder changed just now without its lock
// is left alone.
void ScratchFolder::DropLock() {
#if defined(_WIN32)
    if (lock_ != nullptr) {
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        SetFileInformationByHandle(lock_, FileDispositionInfo, &gone, sizeof gone);
    }
#else
    if (lock_ >= 0) {
        unlink((path_ / kLock).c_str());
    }
#endif
}

void ScratchFolder::LetGo() {
#if defined(_WIN32)
    for (void** const held : {&lock_, &folder_}) {
        if (*held != nullptr) {
            CloseHandle(*held);
            *held = nullptr;
        }
    }
#else
    if (lock_ >= 0) {
        close(lock_);
        lock_ = -1;
    }
#endif
}

std::string ScratchFolder::Remove() {
    if (!kept_ && !path_.empty()) {
        EmptyWhileLocked();
        DropLock();
    }
    LetGo();
    if (path_.empty()) {
        return {};
    }
    const fs::path folder = std::exchange(path_, fs::path());
    if (kept_) {
        return {};
    }
    std::error_code error;
    // Another run may have taken the lock the moment it went, and removed the folder itself.
    if (!sim::files::RemoveTree(folder, error) && Exists(folder)) {
        return ScratchProblem(words_, words_.cannotRemove, folder, error.message());
    }
    return {};
}

}  // namespace sim::stage
