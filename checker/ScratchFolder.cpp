/*
 * Creates, holds and removes the scratch folder of a run, and clears away those left by earlier
 * runs. Make creates the folder, opens it, and then creates the lock inside; Remove closes both
 * handles before deleting the tree. RemoveStaleScratchFolders relies on the same name pattern and
 * lock: IsScratchName filters the entries and IsStale tries the lock. The two sides must therefore
 * change together.
 */
#include "checker/ScratchFolder.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "checker/PluginFile.h"
#include "checker/Sha256.h"
#include "checker/SystemLibrary.h"
#include "sim/platform/RemoveTree.h"
#include "sim/platform/Utf8Path.h"

namespace checker {

namespace {

constexpr std::wstring_view kPrefix = L"HolvaneCheck-";
constexpr const wchar_t* kLock = L"lock";
constexpr std::size_t kRandomBytes = 16;
// How long a check may take between creating its folder and its lock, and more.
constexpr std::uint64_t kGraceSeconds = 60;

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool IsHexDigit(wchar_t c) {
    return IsDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// all_of is true for an empty range, so the first test is what rejects a name such as
// HolvaneCheck--5.
bool AllOf(std::wstring_view text, bool (*test)(wchar_t)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

// HolvaneCheck-<32 hex digits>, or HolvaneCheck-<process id>-<ticks> as earlier builds named
// their folders.
bool IsScratchName(std::wstring_view name) {
    if (!name.starts_with(kPrefix)) {
        return false;
    }
    const std::wstring_view rest = name.substr(kPrefix.size());
    if (rest.size() == 2 * kRandomBytes && AllOf(rest, IsHexDigit)) {
        return true;
    }
    // For 1234-5678 the dash is at 4 and both sides are digits. A second dash makes the last test
    // fail.
    const std::size_t dash = rest.find(L'-');
    return dash != std::wstring_view::npos && AllOf(rest.substr(0, dash), IsDigit) &&
           AllOf(rest.substr(dash + 1), IsDigit);
}

std::uint64_t Ticks(const FILETIME& time) {
    return std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

bool ChangedLongAgo(const fs::path& folder) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // If the time cannot be read, the folder counts as recent and is kept.
    if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    // A tick is 100 nanoseconds, so the grace is 600,000,000 ticks. Subtracting the write time
    // from now instead would wrap to a huge age if the clock had been set back.
    return Ticks(now) > Ticks(data.ftLastWriteTime) + kGraceSeconds * kTicksPerSecond;
}

// Whether no running check holds the folder. A check holds its lock without delete sharing, so
// asking for delete access fails while it runs.
bool IsStale(const fs::path& folder) {
    HANDLE const lock = CreateFileW((folder / kLock).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
        CloseHandle(lock);
        return true;
    }
    const DWORD error = GetLastError();
    // A sharing violation means a running check holds the lock, and other errors keep the folder
    // too. Only a missing lock leads to the age test, since the owner may be just about to create
    // it.
    return (error == ERROR_FILE_NOT_FOUND) && ChangedLongAgo(folder);
}

}  // namespace

void RemoveStaleScratchFolders(const fs::path& temp) {
    std::error_code error;
    for (fs::directory_iterator entry(temp, error), end; !error && entry != end;
         entry.increment(error)) {
        // Failures on one folder go into a code of their own, because error ends the loop.
        std::error_code ignored;
        // A link is never followed: only a folder of its own name counts.
        if (!IsScratchName(entry->path().filename().wstring()) ||
            !fs::is_directory(entry->symlink_status(ignored)) || !IsStale(entry->path())) {
            continue;
        }
        sim::platform::RemoveTree(entry->path(), ignored);
    }
}

// The result is dropped here; call Remove beforehand to learn of a failure.
ScratchFolder::~ScratchFolder() {
    Remove();
}

// Call this only while nothing is held: path_ and both handles are overwritten without being
// released.
std::string ScratchFolder::Make(const fs::path& temp) {
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::uint8_t random[kRandomBytes];
        if (!RandomBytes(random, sizeof random)) {
            return "Windows gives no random numbers for the name of its scratch folder";
        }
        std::wstring name(kPrefix);
        for (const std::uint8_t byte : random) {
            constexpr wchar_t kDigits[] = L"0123456789abcdef";
            // Each byte gives two digits, high half first, so 0xA7 adds "a7" and 16 bytes give the
            // 32 digits that IsScratchName expects.
            name += kDigits[byte >> 4];
            name += kDigits[byte & 0xF];
        }
        const fs::path folder = temp / name;
        // Fails for a folder (or anything) of that name already there: this run must create it.
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return "cannot create its scratch folder\n  " + sim::platform::Utf8Text(folder) +
                   "\n(" + WindowsError(error) + ")";
        }
        // path_ is set before the handles are opened so that Remove can delete the folder if
        // either step fails. Opening a directory needs FILE_FLAG_BACKUP_SEMANTICS.
        path_ = folder;
        folder_ =
            CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder_ == INVALID_HANDLE_VALUE) {
            // The message is built before Remove, whose own Windows calls may change the last
            // error.
            const std::string why = WindowsError(GetLastError());
            Remove();
            return "cannot hold its scratch folder\n  " + sim::platform::Utf8Text(folder) + "\n(" +
                   why + ")";
        }
        lock_ = CreateFileW((folder / kLock).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (lock_ == INVALID_HANDLE_VALUE) {
            const std::string why = WindowsError(GetLastError());
            Remove();
            return "cannot create the lock of its scratch folder\n  " +
                   sim::platform::Utf8Text(folder) + "\n(" + why + ")";
        }
        return {};
    }
    return "cannot find a free name for its scratch folder in\n  " + sim::platform::Utf8Text(temp);
}

std::string ScratchFolder::Remove() {
    // Neither handle shares delete access, so both must be closed before the folder can go.
    for (HANDLE* const held : {&lock_, &folder_}) {
        if (*held != INVALID_HANDLE_VALUE) {
            CloseHandle(*held);
            *held = INVALID_HANDLE_VALUE;
        }
    }
    if (path_.empty()) {
        return {};
    }
    std::error_code error;
    // Emptying path_ first makes a later call, such as the destructor's, do nothing, even when
    // this removal fails.
    const fs::path folder = std::exchange(path_, fs::path());
    // Another check may have taken the lock the moment it went, and removed the folder itself.
    std::error_code gone;
    if (!sim::platform::RemoveTree(folder, error) && fs::exists(folder, gone)) {
        return "could not remove its scratch folder\n  " + sim::platform::Utf8Text(folder) + "\n(" +
               error.message() + ")";
    }
    return {};
}

}  // namespace checker
