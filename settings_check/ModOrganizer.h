// Mod Organizer 2 keeps a mod's files in its own folder, mods\<mod> of its instance folder, and
// shows them to the game only while it runs the game; of two mods with the same file, the one
// lower in its left pane wins. Its instance is looked for under %LOCALAPPDATA%\ModOrganizer
// \Starfield, and as a portable one beside the game folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace settings_check {

// The Holvane.ini files in mods\<mod>\SFSE\Plugins of the instances among folders (the folders
// an instance may be, and the folders beside the game folder and in it, whose mods folder is
// looked at).
std::vector<std::filesystem::path> ModOrganizerSettings(
    const std::vector<std::filesystem::path>& instances, const std::filesystem::path& gameFolder);

// What to tell a player whose game folder has none of the plugin's settings, naming the files
// found: which one the game sees, and what to do with it. howAny: how to check the file of a mod
// named Holvane; howThis: how to check one of those found.
std::string ModOrganizerHint(const std::vector<std::filesystem::path>& found,
                             const std::string& howAny, const std::string& howThis);

}  // namespace settings_check
