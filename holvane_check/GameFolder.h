// What HolvaneCheck checks, and where the game folder is.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace holvane_check {

namespace fs = std::filesystem;

// The program's own folder.
fs::path ProgramFolder();

// What to check and where the game is (files: the files named, UTF-8). False, with what to do,
// when there is nothing to check; hint: what to add should the check find no file.
bool FindTarget(const std::vector<std::string>& files, fs::path* settingsFile, fs::path* gameFolder,
                std::string* hint);

}  // namespace holvane_check
