// Linux stand-ins for the Windows and C runtime calls the plugin makes, under their Windows names.
// They live in a shared library (StandIns_linux.cpp) that the plugin and the simulated
// game both link, so the game controls what the plugin sees (Control.h).
// Paths may use backslashes, as on Windows.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

using HMODULE = void*;
using HWND = void*;
using HANDLE = void*;
using HRESULT = std::int32_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;

inline constexpr int MAX_PATH = 260;
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr int _SH_DENYRW = 0x10;
inline constexpr int _SH_DENYWR = 0x20;
inline constexpr int _SH_DENYRD = 0x30;
inline constexpr int _SH_DENYNO = 0x40;

#define HOLVANE_STANDIN_API extern "C" __attribute__((visibility("default")))

// The main module's handle: the simulated game's image base, or null when the game says so.
HOLVANE_STANDIN_API HMODULE GetModuleHandleA(const char* moduleName);
// Recorded and written to stderr; returns IDOK.
HOLVANE_STANDIN_API int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
// The Documents folder the game chose, or the failure it asked for (CSIDL_PERSONAL only).
HOLVANE_STANDIN_API HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags,
                                             char* path);
HOLVANE_STANDIN_API DWORD GetLastError();
// Answers as the Windows INI reader does (IniReader.h), for a given section and key: the default
// for a name without a folder and for a full path longer than Windows' reader takes, as for a
// missing file.
HOLVANE_STANDIN_API DWORD GetPrivateProfileStringA(const char* section, const char* key,
                                                   const char* defaultText, char* out, DWORD size,
                                                   const char* fileName);
// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for anything else that exists;
// INVALID_FILE_ATTRIBUTES on any error. Allocates nothing, as a save/load asks it every time.
HOLVANE_STANDIN_API DWORD GetFileAttributesA(const char* fileName);
HOLVANE_STANDIN_API int _mkdir(const char* path);
// Windows share modes over advisory locks: a writer that denies writers excludes every other
// writer, and is refused while another writer holds the file.
HOLVANE_STANDIN_API std::FILE* _fsopen(const char* path, const char* mode, int shareFlag);

// The C runtime's thread-safe local time, as glibc's localtime_r gives it: 0, or an error number.
inline int localtime_s(std::tm* out, const std::time_t* seconds) {
    return localtime_r(seconds, out) != nullptr ? 0 : EINVAL;
}

// A Windows path as the Linux file system knows it: backslashes become slashes.
__attribute__((visibility("default"))) std::string StandInNativePath(const char* path);
