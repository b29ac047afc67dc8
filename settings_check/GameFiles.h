// The game's files found as the game finds them. Windows matches a name without regard to the case
// of its letters, and drops the blanks and dots at the end of a name it is asked for, so that a
// folder named "Plugins " on disk is never found as Plugins. Wine, and so the game under Proton,
// does the same on a Linux file system that tells case: it takes the entry named exactly as asked
// for when there is one, otherwise the first entry of the folder's listing whose name matches
// without regard to case (measured with Wine 8: of PLUGINS and plugins, the one listed first).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace settings_check {

namespace fs = std::filesystem;

// An entry of the game's, and the others whose names are the same to Windows but for the blanks
// and dots at their ends, or the same but for case.
struct GameEntry {
    fs::path path;                 // as the game finds it; empty when it finds none
    std::vector<fs::path> twins;   // the same name in another case, which the game does not take
    std::vector<fs::path> padded;  // the name with blanks or dots at its end, never found by it
};

// name in folder, as the game finds it.
GameEntry FindAsTheGame(const fs::path& folder, std::string_view name);

// folder followed by names, one step at a time, as the game finds each: the path, or empty when a
// step finds nothing.
fs::path PathAsTheGame(const fs::path& folder, const std::vector<std::string>& names);

// Every existing path folder / names... whose steps match the names to Windows (without regard to
// case, blanks and dots at their ends), that the game takes or not. A name "*" stands for any
// folder. At most a few per step: they are names of one folder.
std::vector<fs::path> PathsLike(const fs::path& folder, const std::vector<std::string>& names);

// The name as Windows takes it when asked for it: the blanks and dots at its end dropped.
std::string_view AsWindowsTakesIt(std::string_view name);

}  // namespace settings_check
