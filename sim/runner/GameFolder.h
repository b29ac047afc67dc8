// The game folder one run of holvane-run plays in, and the plugin loaded into it.
#pragma once

#include <filesystem>
#include <string>

#include "ScriptExtender.h"

namespace runner {

namespace fs = std::filesystem;

// While it exists, folder is the current folder, as the game folder is the game's, so the plugin
// finds its settings at .\Data\SFSE\Plugins\Holvane.ini; folder\Documents is the Documents folder
// the plugin is given for its log. Both are created when missing. The previous current folder
// comes back at the end.
class GameFolder {
  public:
    explicit GameFolder(const fs::path& folder);
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const fs::path& Path() const { return folder_; }
    fs::path IniPath() const;
    fs::path LogPath() const;

  private:
    fs::path folder_;
    fs::path previous_;
};

// The path as an absolute one, so that it still holds once a game folder is the current folder.
std::string Absolute(const std::string& path);

// Why the plugin binary cannot be used, for a person to act on; empty when it exists.
std::string MissingPlugin(const std::string& path);

// The script extender loads the plugin and calls its load entry. Empty on success, otherwise
// who said no and why.
std::string LoadPlugin(sim::ScriptExtender& sfse, const std::string& path);

}  // namespace runner
