// Where the plugin's two files are in a game folder. The script extender loads Holvane.dll from
// Data\SFSE\Plugins and the plugin reads Holvane.ini there; a file elsewhere is never seen. When
// either is not there, the places players put them by mistake are looked at: the game folder
// itself, Data\Data, a folder of its own (named like the archive, as Explorer's Extract All makes
// one) inside Data or the game folder, Data\SFSE\Plugins itself, outside any SFSE\Plugins folder,
// and a folder whose name is the right one but for case (on Linux) or for blanks and dots at its
// end. Each is named, with what to move where.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "settings_check/Finding.h"

namespace settings_check {

struct Placement {
    std::filesystem::path plugin;    // Holvane.dll where the script extender loads it; empty: none
    std::filesystem::path settings;  // Holvane.ini where the plugin reads it; empty: none
    // Elsewhere: each one found that can be read by its name, the first the one to check when
    // settings is empty; and whether there is any, one whose name ends in a blank or a dot too.
    std::vector<std::filesystem::path> misplacedPlugins;
    std::vector<std::filesystem::path> misplacedSettings;
    bool pluginElsewhere = false;
    bool settingsElsewhere = false;
    Findings findings;  // the misplaced files, and names that differ only in case
};

Placement PlacementIn(const std::filesystem::path& gameFolder);

// The folder below the game folder where both files belong, as the game finds it or as it would
// be made.
std::filesystem::path PluginsFolder(const std::filesystem::path& gameFolder);

}  // namespace settings_check
