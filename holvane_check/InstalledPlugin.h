// The Holvane.dll files a player installed, where the game or a mod manager takes the plugin
// from: beside the settings file, and in the game folder's Data\SFSE\Plugins. They are only ever
// read as data, never loaded: identical bytes behave identically, so the copy the check carries
// judges for this release's build, and for any other file the report says what it is, its
// SHA-256, and what that means for the answers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace holvane_check {

namespace fs = std::filesystem;

struct InstalledPlugin {
    fs::path path;
    std::string where;    // "beside the settings file", "in the game folder's Data\SFSE\Plugins"
    std::string sha256;   // lower-case hex; empty for a folder or a file that cannot be read
    std::string version;  // from its version record; empty without one
    bool thisRelease = false;  // the bytes of this release's build
    std::string about;         // what it is: "Holvane 2.5, not this release's build"
    std::string advice;        // what that means and what to do; empty for this release's build
    bool runs = true;  // the game runs Holvane from it, or may: the script extender loads it
};

struct Installed {
    std::vector<InstalledPlugin> plugins;  // the ones there
    std::string nowhere;                   // when there are none: where none is
};

// gameFolder may be empty (not known); the script extender looks for the address library there.
// releaseSha256: the digest of this release's build.
Installed FindInstalled(const fs::path& settingsFile, const fs::path& gameFolder,
                        const std::string& releaseSha256);

// Why settings in settingsFile take no effect, for the report's last line: an installed
// Holvane.dll the script extender cannot load, or none beside a file where the game or a mod
// manager takes the plugin from (SFSE\Plugins). Empty when they do, or cannot be told to.
std::string NoEffect(const Installed& installed, const fs::path& settingsFile);

// The report's lines about them: each with its path on a line of its own, then its SHA-256 on
// one. Lines of prose are long; the caller wraps them.
std::string InstalledText(const Installed& installed);
// One JSON line each: {"type":"installed","where","path","version","sha256","thisRelease",
// "about","advice"}, null where there is nothing to say.
std::string InstalledJson(const Installed& installed);

}  // namespace holvane_check
