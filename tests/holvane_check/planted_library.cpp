// A DLL planted under the name of a library HolvaneCheck.exe imports (msvcrt.dll, advapi32.dll):
// its entry point writes the marker "<its file name> DllMain" into the folder %HOLVANE_MARKERS%
// names, with KERNEL32's calls alone. It has no C runtime of its own, which as msvcrt.dll would
// be itself, and exports nothing: bound in place of the real library, it shows that it ran before
// the program fails for the calls it lacks.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI PlantedEntry(HINSTANCE self, DWORD reason, LPVOID /*reserved*/) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    wchar_t marker[MAX_PATH * 2] = {};
    wchar_t module[MAX_PATH] = {};
    const DWORD folder = GetEnvironmentVariableW(L"HOLVANE_MARKERS", marker, MAX_PATH);
    const DWORD length = GetModuleFileNameW(self, module, MAX_PATH);
    if (folder == 0 || folder >= MAX_PATH || length == 0 || length >= MAX_PATH) {
        return TRUE;
    }
    const wchar_t* name = module;
    for (const wchar_t* at = module; *at != L'\0'; ++at) {
        if (*at == L'\\' || *at == L'/') {
            name = at + 1;
        }
    }
    lstrcatW(marker, L"\\");
    lstrcatW(marker, name);
    lstrcatW(marker, L" DllMain");
    HANDLE const file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return TRUE;
}
