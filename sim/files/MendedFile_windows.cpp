// WriteMendedFile on Windows: one handle held from the last look at the file to its new bytes, each
// write flushed with FlushFileBuffers, the new file moved over the old one write-through.
//
// Under Wine 8 (measured here): a Unix symbolic link shows as a plain file, and
// GetFinalPathNameByHandleW names the file it leads to; a hard link counts its names in
// nNumberOfLinks; a file of mode 0444 has FILE_ATTRIBUTE_READONLY, yet root may open it for
// writing, so the attribute itself decides; a file another program holds with FILE_SHARE_READ
// alone cannot be opened for writing (ERROR_SHARING_VIOLATION) nor replaced (ERROR_ACCESS_DENIED).
#include "sim/files/MendedFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sim/files/FreshName.h"
#include "sim/files/ReadAll.h"

namespace sim::files {

namespace fs = std::filesystem;

namespace {

std::string Error(DWORD error) {
    return reading::SystemError(static_cast<int>(error));
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool ReadAll(HANDLE file, std::string* bytes) {
    bytes->clear();
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes->append(buffer, got);
    }
}

// A new file of bytes at path, flushed; false, with the error, when it cannot be made.
bool WriteNew(const fs::path& path, std::string_view bytes, DWORD* error) {
    HANDLE const file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    const bool wrote = WriteAll(file, bytes) && FlushFileBuffers(file);
    *error = wrote ? 0 : GetLastError();
    CloseHandle(file);
    if (!wrote) {
        DeleteFileW(path.c_str());
    }
    return wrote;
}

// \\?\C:\... as C:\..., \\?\UNC\server\share\... as \\server\share\...
std::wstring Plain(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        return L"\\\\" + path.substr(8);
    }
    return path.starts_with(L"\\\\?\\") ? path.substr(4) : path;
}

std::string WhyNotWritable(DWORD error) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        return "another program holds it open and lets no one else write it, as some editors "
               "and sync tools do: close that program, then mend again";
    }
    if (error == ERROR_ACCESS_DENIED) {
        return "you may not write it (" + Error(error) + ")";
    }
    if (error == ERROR_WRITE_PROTECT) {
        return "its disk is write-protected";
    }
    return "it cannot be opened for writing (" + Error(error) + ")";
}

}  // namespace

MendedFile WriteMendedFile(const fs::path& path, std::string_view old, std::string_view bytes,
                           const std::string& stamp) {
    MendedFile result;
    result.file = path;
    HANDLE const file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        result.why = "it is read-only (its Properties have Read-only ticked)";
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
        return result;
    }
    if (file == INVALID_HANDLE_VALUE) {
        result.why = WhyNotWritable(GetLastError());
        return result;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    std::wstring final(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
    std::string now;
    if (!GetFileInformationByHandle(file, &information) || GetFileType(file) != FILE_TYPE_DISK ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        result.why = "it is not a regular file";
    } else if (!ReadAll(file, &now)) {
        result.why = "it cannot be read again (" + Error(GetLastError()) + ")";
    } else if (now != old) {
        result.why = "it changed while the check ran";
    }
    if (!result.why.empty()) {
        CloseHandle(file);
        return result;
    }
    result.names = information.nNumberOfLinks;
    if (length > 0 && length < final.size()) {
        final.resize(length);
        const std::wstring target = Plain(final);
        const std::wstring named = Plain(fs::path(path).make_preferred().wstring());
        if (CompareStringOrdinal(target.c_str(), -1, named.c_str(), -1, TRUE) != CSTR_EQUAL) {
            // A link on the way leads elsewhere: the file there is the one written.
            result.file = target;
            result.throughLink = true;
        }
    }
    const fs::path folder = result.file.parent_path();
    DWORD error = 0;
    for (int attempt = 0; attempt < kCopyAttempts && result.copy.empty(); ++attempt) {
        const fs::path copy = CopyName(result.file, stamp, attempt);
        if (WriteNew(copy, old, &error)) {
            result.copy = copy;
        } else if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (result.copy.empty()) {
        result.why =
            "no new file can be made beside it for the copy of its bytes (" + Error(error) + ")";
        CloseHandle(file);
        return result;
    }
    const auto undo = [&](const std::string& reason) {
        DeleteFileW(result.copy.c_str());
        result.copy.clear();
        result.why = reason;
    };
    if (result.names > 1) {
        // One file under several names: written through its own handle, so that every name sees
        // the new bytes. Its size first, so that a full disk stops it before the first byte.
        LARGE_INTEGER size{};
        size.QuadPart = static_cast<LONGLONG>(bytes.size());
        LARGE_INTEGER start{};
        const bool room = bytes.size() <= old.size() ||
                          (SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
        if (!room) {
            undo("there is no room for it on the disk (" + Error(GetLastError()) + ")");
        } else if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !WriteAll(file, bytes) ||
                   !SetEndOfFile(file) || !FlushFileBuffers(file)) {
            const std::string failure = Error(GetLastError());
            LARGE_INTEGER oldSize{};
            oldSize.QuadPart = static_cast<LONGLONG>(old.size());
            const bool restored =
                SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && WriteAll(file, old) &&
                SetFilePointerEx(file, oldSize, nullptr, FILE_BEGIN) && SetEndOfFile(file);
            FlushFileBuffers(file);
            result.why =
                "writing it failed (" + failure + ")" +
                (restored ? "; its old bytes were put back" : "; its old bytes are in the copy");
        } else {
            result.written = true;
        }
        CloseHandle(file);
        return result;
    }
    for (int attempt = 0; attempt < fresh::kAttempts; ++attempt) {
        const fs::path fresh = fresh::FreshName(result.file, attempt);
        if (!WriteNew(fresh, bytes, &error)) {
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            CloseHandle(file);
            undo("its folder takes no new file (" + Error(error) + ")");
            return result;
        }
        // Held until here, so that no one wrote it since the last look; a change in the
        // microseconds after it is not seen.
        const bool same = ReadAll(file, &now) && now == old;
        CloseHandle(file);
        if (!same) {
            DeleteFileW(fresh.c_str());
            undo("it changed while the check ran");
            return result;
        }
        if (!MoveFileExW(fresh.c_str(), result.file.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD failure = GetLastError();
            DeleteFileW(fresh.c_str());
            undo(failure == ERROR_ACCESS_DENIED || failure == ERROR_SHARING_VIOLATION
                     ? "another program holds it open, and it cannot be replaced while it does: "
                       "close that program, then mend again"
                     : "it cannot be replaced (" + Error(failure) + ")");
            return result;
        }
        result.written = true;
        return result;
    }
    CloseHandle(file);
    undo("its folder has no free name for the new file");
    return result;
}

}  // namespace sim::files
