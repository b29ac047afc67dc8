// A plugin binary that names itself Holvane and that the script extender would load, but that
// finds the Documents folder through SHGetFolderPathW, a call HolvaneCheck does not redirect. Its
// load entry empties the player's real log, as another build of the plugin could. HolvaneCheck
// must never run it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "PluginInfo.h"
#include "host/SFSEInterface.h"

extern "C" __declspec(dllexport) constinit const sfse::PluginVersionData SFSEPlugin_Version = {
    .format = sfse::PluginVersionData::kFormat,
    .pluginVersion = sfse::PackVersion(HOLVANE_VERSION_MAJOR, HOLVANE_VERSION_MINOR,
                                       HOLVANE_VERSION_BUILD, HOLVANE_VERSION_SUB),
    .name = HOLVANE_DISPLAY_NAME,
    .author = HOLVANE_AUTHOR,
    .addressIndependence = 0,
    .structureIndependence = 0,
    .compatibleRuntimes = {sfse::PackVersion(HOLVANE_RUNTIME_MAJOR, HOLVANE_RUNTIME_MINOR,
                                             HOLVANE_RUNTIME_BUILD, 0),
                           0},
    .reserved = {},
};

extern "C" __declspec(dllexport) bool SFSEPlugin_Load(const sfse::Interface* /*sfse*/) {
    wchar_t documents[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) == S_OK) {
        std::wstring log = std::wstring(documents) +
                           L"\\My Games\\Starfield\\SFSE\\Logs\\" HOLVANE_DISPLAY_NAME ".log";
        if (std::FILE* const file = _wfopen(log.c_str(), L"w")) {
            std::fclose(file);
        }
    }
    return true;
}
