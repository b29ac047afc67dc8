// What HolvaneCheck checks, and where the game folder is. The program sits in a folder of its own,
// HolvaneCheck, which the archive puts into the game folder. The game folder is the first of these
// that holds Starfield.exe: the dropped file's (the folder above its Data\SFSE\Plugins), the
// current folder, and the folder the program's folder sits in, or the one or two above that, for a
// check unpacked a folder or two too deep (Starfield\Holvane-2.5-settings-check\HolvaneCheck).
// Without a file named, the game folder's Data\SFSE\Plugins\Holvane.ini, or one misplaced in the
// game folder; only when no folder holds the game, a Data\SFSE\Plugins\Holvane.ini of one of those
// folders, not called the game folder's then.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "settings_check/Install.h"

namespace holvane_check {

struct Target {
    std::filesystem::path settingsFile;
    std::filesystem::path gameFolder;  // empty: none found
    settings_check::Install install;   // what is around the file
    std::string hint;                  // where the settings may be, should the file not be there
};

// files: the files named (UTF-8), at most one. False, with what to do, when there is nothing to
// check.
bool FindTarget(const std::vector<std::string>& files, Target* target, std::string* problem);

// The program's own folder.
std::filesystem::path ProgramFolder();

}  // namespace holvane_check
