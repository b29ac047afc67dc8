// The Windows calls the plugin makes, on either target: on Windows, Windows' own headers; on Linux
// the same names from the simulated platform's library (platform/StandIns_linux.h), so that no file
// of the plugin differs between the two.
#pragma once

#include <ctime>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: shlobj.h needs its types.
#include <direct.h>
#include <share.h>
#include <shlobj.h>

#define HOLVANE_EXPORT extern "C" __declspec(dllexport)
#else
#include "platform/StandIns_linux.h"

#define HOLVANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace platform {

// Local time of the process's time zone; thread-safe, unlike std::localtime.
inline bool LocalTime(std::time_t seconds, std::tm* out) {
    return localtime_s(out, &seconds) == 0;
}

// Existence test for a path in Windows form; any error counts as "does not exist". Asks the file
// system directly, so a save/load allocates nothing for it.
inline bool PathExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace platform
