// The folders one run of holvane-run plays in, and the plugin loaded into them.
//
// A run has a scratch folder of its own below the folder for temporary files, so that runs side
// by side never share one. It holds the Documents folder the plugin logs into, the copy of the
// plugin's standard output, and, unless the run plays in a game folder it was given, the game
// folder itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sim/platform/Utf8Path.h"
#include "sim/sfse/ScriptExtender.h"

namespace sim::host {

namespace fs = std::filesystem;

// Paths are UTF-8 text in holvane-run, as on the command line.
using sim::platform::Utf8Path;
using sim::platform::Utf8Text;

// Makes prefix-<unique> below the folder for temporary files. Empty on success, otherwise what
// went wrong, naming the folder.
std::string MakeScratchFolder(std::string_view prefix, fs::path* folder);
// Removes a scratch folder; a link in it goes as a link, and what it points to stays
// (sim/platform/RemoveTree.h). Empty when it is gone, otherwise what is left and why, naming the
// folder. On Windows the plugin's log stays open until the process ends (its stream belongs to the
// C runtime the host shares), so what cannot go now is tried again at the exit, once every stream
// is closed; what is left then, command says on standard error, and the result here is empty.
std::string RemoveScratchFolder(const fs::path& folder, std::string_view command = "holvane-run");

// While entered, the game folder is the current folder, as it is the game's, so the plugin finds
// its settings at .\Data\SFSE\Plugins\Holvane.ini, and the Documents folder is the one the plugin
// is given for its log. The previous current folder comes back at the end.
class GameFolder {
  public:
    GameFolder() = default;
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    // Both folders must exist. Empty on success, otherwise what went wrong.
    std::string Enter(const fs::path& folder, const fs::path& documents);

    const fs::path& Path() const { return folder_; }
    fs::path IniPath() const { return IniPathIn(folder_); }
    fs::path LogPath() const;

    static fs::path IniPathIn(const fs::path& folder);

  private:
    fs::path folder_;
    fs::path documents_;
    fs::path previous_;
};

// The path as an absolute one, so that it still holds once a game folder is the current folder.
std::string Absolute(const std::string& path);

// Why the plugin binary cannot be used, for a person to act on; empty when it exists.
std::string MissingPlugin(const std::string& path);

// The script extender loads the plugin and calls its load entry. Empty on success, otherwise
// who said no and why.
std::string LoadPlugin(sim::ScriptExtender& sfse, const std::string& path);

}  // namespace sim::host
