// Which plugin binary judges the settings file. The one the player installed is the one the game
// runs, so it comes first: Holvane.dll beside the settings file, then in the game folder's
// Data\SFSE\Plugins. The copy the check carries (HolvaneCheck\Holvane.dll beside the program) is
// the fallback.
//
// An installed binary is used only when the script extender would load it as Holvane and when it
// asks Windows for nothing the carried copy does not ask for: the check keeps the plugin away
// from the player's files by redirecting exactly the carried copy's calls (the Documents folder
// of its log above all), and cannot vouch for any other.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace checker {

namespace fs = std::filesystem;

struct PluginChoice {
    fs::path path;           // empty when no binary can be used
    std::string version;     // "2.5"
    bool installed = false;  // false: the carried copy
    std::string why;         // for the player: which binary this is and why it was chosen
    std::string error;       // when no binary can be used: what is wrong, and what to do
};

// gameFolder may be empty (not known).
PluginChoice ChoosePlugin(const fs::path& settingsFile, const fs::path& gameFolder,
                          const fs::path& carried);

// The functions a Windows binary imports, as "kernel32.dll!GetModuleHandleA" (the library's name
// in lower case), delay-loaded ones included. False, with why, when the file is no 64-bit
// Windows binary or its import tables are damaged.
bool ReadImports(const fs::path& binary, std::set<std::string>* imports, std::string* why);

}  // namespace checker
