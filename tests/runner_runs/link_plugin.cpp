// A plugin binary the script extender loads, whose load entry links the folder named by
// HOLVANE_LINKED_FOLDER into the game folder (the current folder) as "linked", with the first kind
// of link the platform makes: the link that holvane-run must remove as a link, leaving the folder
// as it was, when it removes its scratch folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SFSEPlugin/PluginInfo.h"
#include "SFSEPlugin/host/SFSEInterface.h"
#include "tests/support/Links.h"

#if defined(_WIN32)
#define LINK_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define LINK_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

LINK_PLUGIN_EXPORT constinit const sfse::PluginVersionData SFSEPlugin_Version = {
    .format = sfse::PluginVersionData::kFormat,
    .pluginVersion = sfse::PackVersion(1, 0, 0, 0),
    .name = "Link planter",
    .author = HOLVANE_AUTHOR,
    .addressIndependence = 0,
    .structureIndependence = 0,
    .compatibleRuntimes = {sfse::PackVersion(HOLVANE_RUNTIME_MAJOR, HOLVANE_RUNTIME_MINOR,
                                             HOLVANE_RUNTIME_BUILD, 0),
                           0},
    .seVersionRequired = 0,
};

LINK_PLUGIN_EXPORT bool SFSEPlugin_Load(const sfse::Interface* /*sfse*/) {
#if defined(_WIN32)
    const wchar_t* const folder = _wgetenv(L"HOLVANE_LINKED_FOLDER");
#else
    const char* const folder = std::getenv("HOLVANE_LINKED_FOLDER");
#endif
    if (folder == nullptr) {
        std::fputs("link_plugin: HOLVANE_LINKED_FOLDER is not set\n", stderr);
        return false;
    }
    const std::filesystem::path target = folder;
    const std::filesystem::path link = std::filesystem::current_path() / "linked";
    std::string reasons;
    for (const test::LinkKind kind :
         {test::LinkKind::kSymbolicLink, test::LinkKind::kJunction, test::LinkKind::kUnixLink}) {
        const std::string reason = test::MakeLink(kind, target, link);
        if (reason.empty()) {
            std::fprintf(stderr, "link_plugin: linked the folder into the game folder (%s)\n",
                         test::NameOf(kind));
            return true;
        }
        reasons += std::string("; ") + test::NameOf(kind) + ": " + reason;
    }
    std::fprintf(stderr, "link_plugin: made no link%s\n", reasons.c_str());
    return false;
}
