/*
 * Looks for Holvane.ini files inside mod folders and words the hint for a player whose game folder
 * has none. The instances passed in are searched first, then the folders beside the game folder,
 * then those inside it, and the hint lists the paths in that order. A folder that cannot be listed
 * cuts short its own listing, not the search.
 */
#include "settings_check/ModOrganizer.h"

#include "settings_check/Check.h"
#include "settings_check/GameFiles.h"
#include "sim/files/Utf8Path.h"
#include "text/Escape.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Subfolders(const fs::path& folder) {
    std::vector<fs::path> folders;
    std::error_code error;
    // The error_code overloads report a failure instead of throwing, so an unreadable folder ends
    // the loop and the folders gathered so far are returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (std::error_code kind; it->is_directory(kind)) {
            folders.push_back(it->path());
        }
    }
    return folders;
}

}  // namespace

std::vector<fs::path> ModOrganizerSettings(const std::vector<fs::path>& instances,
                                           const fs::path& gameFolder) {
    std::vector<fs::path> places = instances;
    if (!gameFolder.empty()) {
        for (const fs::path& beside : {gameFolder.parent_path(), gameFolder}) {
            for (const fs::path& folder : Subfolders(beside)) {
                // The game folder turns up among its parent's subfolders and is left out here.
                // equivalent returns false on an error, so a folder that cannot be compared is
                // still searched.
                if (std::error_code error; !fs::equivalent(folder, gameFolder, error)) {
                    places.push_back(folder);
                }
            }
        }
    }
    std::vector<fs::path> found;
    for (const fs::path& instance : places) {
        const fs::path mods = FindAsTheGame(instance, "mods").path;
        // Most folders beside a game are no instance; an empty path means there is no mods folder
        // to look into.
        if (mods.empty()) {
            continue;
        }
        for (const fs::path& mod : Subfolders(mods)) {
            if (const fs::path ini = PathAsTheGame(mod, {"SFSE", "Plugins", "Holvane.ini"});
                !ini.empty()) {
                found.push_back(ini);
            }
        }
    }
    return found;
}

std::string ModOrganizerHint(const std::vector<fs::path>& found, const std::string& howAny,
                             const std::string& howThis) {
    if (found.empty()) {
        return ModOrganizer2Hint(howAny);
    }
    std::string paths;
    for (const fs::path& path : found) {
        paths += "\n  " + text::Printable(sim::files::Utf8Text(path));
    }
    return "The plugin's settings are not in this game folder. Mod Organizer 2 keeps them in its "
           "own folder, and its mods hold " +
           (found.size() == 1 ? std::string("this Holvane.ini:") : "these Holvane.ini files:") +
           paths + "\n" +
           (found.size() == 1
                ? "The game sees it while its mod is ticked in Mod Organizer 2's left pane"
                : "The game sees the one of the mod lowest in Mod Organizer 2's left pane, and "
                  "none of the others") +
           ": " + howThis + ".";
}

}  // namespace settings_check
