#include "sim/files/FullPath.h"

#include <string>
#include <system_error>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace sim::files {

namespace fs = std::filesystem;

fs::path FullPath(const fs::path& path) {
#if defined(_WIN32)
    const std::wstring& given = path.native();
    if (given.empty() || given.starts_with(L"\\\\?\\")) {
        return path;
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return path;  // not a path Windows can name: opening it says why
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the room it needs, its terminating zero included
    }
#else
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return error ? path : full;
#endif
}

}  // namespace sim::files
