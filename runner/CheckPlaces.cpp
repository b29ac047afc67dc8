/*
 * Settles on one game folder, derives the other places from it, has settings_check examine them,
 * and picks a settings file only when the caller named none. Each early return hands back what is
 * filled in so far, so the order of the steps decides which fields a caller finds set.
 */
#include "runner/CheckPlaces.h"

#include "settings_check/Check.h"
#include "settings_check/GameFiles.h"
#include "settings_check/ModOrganizer.h"
#include "settings_check/SettingsFile.h"
#include "sim/files/FullPath.h"
#include "sim/files/Utf8Path.h"

namespace runner {

namespace {

namespace fs = std::filesystem;
using sim::files::Utf8Text;

bool HoldsTheGame(const fs::path& folder) {
    return !folder.empty() && !settings_check::PathAsTheGame(folder, {"Starfield.exe"}).empty();
}

// Equal spellings match without touching the disk; otherwise fs::equivalent lets a link match its
// target. A failed lookup yields false instead of throwing.
bool Same(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return a == b || fs::equivalent(a, b, error);
}

}  // namespace

CheckAround LookAround(const std::string& file, const std::string& usage) {
    CheckAround around;
    std::error_code error;
    const fs::path current = fs::current_path(error);
    const fs::path filesGame = file.empty() ? fs::path()
                                            : settings_check::GameFolderOfSettings(
                                                  sim::files::FullPath(sim::files::Utf8Path(file)));
    settings_check::InstallPlaces places;
    // The named file's game folder wins over the current one. error still holds the result of
    // current_path, so an unreadable current folder is passed over.
    places.gameFolder = HoldsTheGame(filesGame)           ? filesGame
                        : !error && HoldsTheGame(current) ? current
                                                          : fs::path();
    if (places.gameFolder.empty()) {
        return around;
    }
    around.looked = true;
    places.version.why =
        "holvane-run check does not read Starfield.exe's version; in the game folder, strings -el "
        "Starfield.exe | grep -A1 -x ProductVersion prints it.";
    settings_check::FindProtonDocuments(&places);
    if (!places.documents.empty()) {
        // AppData is a sibling of the documents folder: P/Documents gives
        // P/AppData/Local/ModOrganizer/Starfield.
        places.modOrganizer.push_back(places.documents.parent_path() / "AppData" / "Local" /
                                      "ModOrganizer" / "Starfield");
    }
    // False when a named file belongs to no game folder and the game was found through the current
    // folder instead.
    const bool gameFolders =
        file.empty() || (!filesGame.empty() && Same(filesGame, places.gameFolder));
    around.install = settings_check::LookAtInstall(places, gameFolders);
    if (!file.empty()) {
        return around;
    }
    if (const fs::path found = settings_check::SettingsToCheck(around.install); !found.empty()) {
        around.iniFile = Utf8Text(found);
        return around;
    }
    // The check says the file is not there, and of a Holvane.ini.txt that Windows shows as
    // Holvane.ini, which is to be renamed: Mod Organizer 2 is another story.
    const fs::path missing = settings_check::PluginsFolder(places.gameFolder) / "Holvane.ini";
    // Set even though no settings file was found, so a non-empty iniFile does not prove that the
    // file exists.
    around.iniFile = Utf8Text(missing);
    if (settings_check::LookAlike(missing).empty() && !around.install.placement.settingsElsewhere) {
        around.hint = settings_check::ModOrganizerHint(
            around.install.modOrganizerSettings,
            "name mods\\Holvane\\SFSE\\Plugins\\Holvane.ini of its instance folder: " + usage +
                " FILE",
            "name it: " + usage + " FILE");
    }
    return around;
}

}  // namespace runner
