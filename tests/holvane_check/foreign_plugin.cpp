// A Holvane.dll built by anyone: Holvane's version record (its name, version 2.5, the runtime of
// SFSEPlugin/PluginInfo.h, or the one HOLVANE_FOREIGN_RUNTIME packs: a build for another game),
// and code of its own. Its DllMain and its load entry each write a marker file into the folder
// %HOLVANE_MARKERS% names: "<its file name> DllMain" and "<its file name> SFSEPlugin_Load". The
// tests install it as Holvane.dll, carry it in place of HolvaneCheck's own copy, and plant it
// beside HolvaneCheck.exe under the names of system libraries: no marker may ever appear.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "SFSEPlugin/PluginInfo.h"
#include "SFSEPlugin/host/SFSEInterface.h"

#ifndef HOLVANE_FOREIGN_RUNTIME
#define HOLVANE_FOREIGN_RUNTIME HOLVANE_RUNTIME_MAJOR, HOLVANE_RUNTIME_MINOR, HOLVANE_RUNTIME_BUILD
#endif

namespace {

HMODULE self = nullptr;

void Mark(const wchar_t* what) {
    const wchar_t* const folder = _wgetenv(L"HOLVANE_MARKERS");
    wchar_t path[MAX_PATH] = {};
    if (folder == nullptr || GetModuleFileNameW(self, path, MAX_PATH) == 0) {
        return;
    }
    const wchar_t* const name = std::wcsrchr(path, L'\\');
    const std::wstring marker =
        std::wstring(folder) + L"\\" + (name != nullptr ? name + 1 : path) + L" " + what;
    if (std::FILE* const file = _wfopen(marker.c_str(), L"w")) {
        std::fputs("this code ran\n", file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" __declspec(dllexport) constinit const sfse::PluginVersionData SFSEPlugin_Version = {
    .format = sfse::PluginVersionData::kFormat,
    .pluginVersion = sfse::PackVersion(HOLVANE_VERSION_MAJOR, HOLVANE_VERSION_MINOR,
                                       HOLVANE_VERSION_BUILD, HOLVANE_VERSION_SUB),
    .name = HOLVANE_DISPLAY_NAME,
    .author = HOLVANE_AUTHOR,
    .addressIndependence = 0,
    .structureIndependence = 0,
    .compatibleRuntimes = {sfse::PackVersion(HOLVANE_FOREIGN_RUNTIME, 0), 0},
    .seVersionRequired = 0,
};

extern "C" __declspec(dllexport) bool SFSEPlugin_Load(const sfse::Interface* /*sfse*/) {
    Mark(L"SFSEPlugin_Load");
    return true;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        Mark(L"DllMain");
    }
    return TRUE;
}
