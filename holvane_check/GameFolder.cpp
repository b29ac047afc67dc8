#include "holvane_check/GameFolder.h"

#include <algorithm>

#include "holvane_check/SystemLibrary.h"
#include "settings_check/Check.h"
#include "settings_check/SettingsFile.h"
#include "sim/files/FullPath.h"
#include "sim/files/Utf8Path.h"

namespace holvane_check {

namespace {

using sim::files::Utf8Path;
using sim::files::Utf8Text;

fs::path SettingsIn(const fs::path& gameFolder) {
    return gameFolder / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string Lines(const std::vector<fs::path>& folders) {
    std::string text;
    for (const fs::path& folder : folders) {
        text += "  " + Utf8Text(folder) + "\n";
    }
    return text;
}

}  // namespace

fs::path ProgramFolder() {
    return holvane_check::ModulePath(nullptr).parent_path();
}

// What to check and where the game is. The program sits in a folder of its own, HolvaneCheck,
// which the archive puts into the game folder: the game folder is the dropped file's, the
// current folder, or the folder its own folder sits in, the first that holds Starfield.exe.
// Without a file named, Data\SFSE\Plugins\Holvane.ini of the current folder or of the folder
// above its own, whichever holds one. False, with what to do, when there is nothing to check;
// hint: what to add should the check find no file.
bool FindTarget(const std::vector<std::string>& files, fs::path* settingsFile, fs::path* gameFolder,
                std::string* hint) {
    std::vector<fs::path> places;
    const auto add = [&places](const fs::path& place) {
        std::error_code error;
        const bool known = std::any_of(places.begin(), places.end(), [&](const fs::path& other) {
            return fs::equivalent(place, other, error) || place == other;
        });
        if (!place.empty() && !known) {
            places.push_back(place);
        }
    };
    if (!files.empty()) {
        *settingsFile = sim::files::FullPath(Utf8Path(files.front()));
        add(settings_check::GameFolderOfSettings(*settingsFile));
    }
    std::error_code error;
    if (const fs::path current = fs::current_path(error); !error) {
        add(current);
    }
    add(ProgramFolder().parent_path());
    for (const fs::path& place : places) {
        if (Exists(place / "Starfield.exe")) {
            *gameFolder = place;
            break;
        }
    }
    if (!files.empty()) {
        return true;
    }
    for (const fs::path& place : places) {
        if (Exists(SettingsIn(place))) {
            *settingsFile = SettingsIn(place);
            *gameFolder = place;
            return true;
        }
    }
    if (!gameFolder->empty()) {
        // The check tells that the file is not there, and of a Holvane.ini.txt that Windows shows
        // as Holvane.ini, which is to be renamed: Mod Organizer 2 is another story.
        *settingsFile = SettingsIn(*gameFolder);
        if (settings_check::LookAlike(*settingsFile).empty()) {
            *hint = settings_check::ModOrganizer2Hint(
                "drop mods\\Holvane\\SFSE\\Plugins\\Holvane.ini onto HolvaneCheck.exe");
        }
        return true;
    }
    *hint = "no settings file to check. It looked for Data\\SFSE\\Plugins\\Holvane.ini in\n" +
            Lines(places) +
            (places.size() == 1 ? "and it is not the game folder"
                                : "and none of these is the game folder") +
            " (the one holding Starfield.exe).\n"
            "Unpack the archive into the game folder, so that its HolvaneCheck folder is there, "
            "and double-click HolvaneCheck.exe in it, or drop your Holvane.ini onto "
            "HolvaneCheck.exe.";
    return false;
}

}  // namespace holvane_check
