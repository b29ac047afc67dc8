// WriteNewFile on Windows: a file created new, then moved over the entry of its name.
#include "sim/files/NewFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "sim/files/FreshName.h"

namespace sim::files {

namespace fs = std::filesystem;
using fresh::FreshName;
using fresh::kAttempts;

namespace {

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

}  // namespace

bool WriteNewFile(const fs::path& path, std::string_view bytes, FileAccess access,
                  std::error_code& error) {
    error.clear();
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
    error = std::make_error_code(std::errc::file_exists);
    return false;
}

}  // namespace sim::files
