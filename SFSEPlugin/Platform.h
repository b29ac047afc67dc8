// The one file of the plugin that differs between Windows and Linux. On Windows the plugin calls
// the real Windows and C runtime functions; on Linux the same names come from the simulated
// platform library, so that every other source file is the same on both.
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
#include "Win32StandIn.h"

#define HOLVANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace platform {

// Local time of the process's time zone; thread-safe, unlike std::localtime.
inline bool LocalTime(std::time_t seconds, std::tm* out) {
#if defined(_WIN32)
    return localtime_s(out, &seconds) == 0;
#else
    return localtime_r(&seconds, out) != nullptr;
#endif
}

// Existence test for a path in Windows form; any error counts as "does not exist". Asks the file
// system directly, so a save/load allocates nothing for it.
inline bool PathExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace platform
