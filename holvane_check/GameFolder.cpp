/*
 * Picks the settings file to judge and finds the game folder that goes with it. FindTarget gathers
 * candidate folders without repeats, takes the first that holds Starfield.exe, and passes it to
 * LookAtInstall with the version, Documents and Mod Organizer folders. The settings file is
 * settled only after that, since SettingsToCheck and the hint both work from the resulting
 * install. A named file goes before whatever the search finds. It fails only with no file named,
 * no game folder and no settings file under a candidate.
 */
#include "holvane_check/GameFolder.h"

#include <algorithm>
#include <cwctype>

#include "holvane_check/GameVersion.h"
#include "holvane_check/PlayerFolders.h"
#include "holvane_check/SystemLibrary.h"
#include "settings_check/Check.h"
#include "settings_check/ModOrganizer.h"
#include "settings_check/SettingsFile.h"
#include "sim/files/FullPath.h"
#include "sim/files/Utf8Path.h"

namespace holvane_check {

namespace {

namespace fs = std::filesystem;
using sim::files::Utf8Path;
using sim::files::Utf8Text;

fs::path SettingsIn(const fs::path& gameFolder) {
    return gameFolder / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
}

// With an error_code the query does not throw: a path that cannot be looked at counts as absent.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// equivalent asks the file system, so two spellings of one folder match. It fails for paths that
// are not there, and then only the same spelling counts as the same.
bool Same(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) || a == b;
}

std::string Lines(const std::vector<fs::path>& folders) {
    std::string text;
    for (const fs::path& folder : folders) {
        text += "  " + Utf8Text(folder) + "\n";
    }
    return text;
}

std::wstring Folded(const fs::path& path) {
    std::wstring text = path.lexically_normal().wstring();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    while (!text.empty() && text.back() == L'\\') {
        text.pop_back();
    }
    return text;
}

// Whether the program runs from below the folder for temporary files, where Windows unpacks a
// program started from inside a zip archive before it runs it.
bool RunsFromTemporaryFolder(const fs::path& program) {
    std::wstring temp(MAX_PATH + 1, L'\0');
    // The length returned leaves out the terminator, so this cuts the buffer to the text itself. A
    // failure returns 0 and leaves it empty.
    temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
    if (temp.empty()) {
        return false;
    }
    // A short name (8.3) is the same folder as its long one.
    std::wstring full(32768, L'\0');
    // A failure returns 0 here too, and the next line then falls back to the path as GetTempPathW
    // gave it.
    full.resize(GetLongPathNameW(temp.c_str(), full.data(), static_cast<DWORD>(full.size())));
    const std::wstring folder = Folded(full.empty() ? temp : full);
    const std::wstring mine = Folded(program);
    // The separator test keeps whole folder names apart: below c:\temp, c:\temp\x\holvanecheck
    // counts and c:\temperature does not. The size test comes before the index, which would
    // otherwise reach past the text.
    return !folder.empty() && mine.size() > folder.size() && mine.starts_with(folder) &&
           mine[folder.size()] == L'\\';
}

}  // namespace

fs::path ProgramFolder() {
    return ModulePath(nullptr).parent_path();
}

// Expects a fresh Target: gameFolder and hint are written only when there is something to put
// there, and an empty gameFolder is read below as none found.
bool FindTarget(const std::vector<std::string>& files, Target* target, std::string* problem) {
    std::vector<fs::path> places;
    // The order of the calls is the order of preference. A repeat is dropped, as it would be
    // listed twice in the problem text and upset its wording for a single place.
    const auto add = [&places](const fs::path& place) {
        const bool known = std::any_of(places.begin(), places.end(),
                                       [&](const fs::path& other) { return Same(place, other); });
        if (!place.empty() && !known) {
            places.push_back(place);
        }
    };
    fs::path named;
    if (!files.empty()) {
        named = sim::files::FullPath(Utf8Path(files.front()));
        add(settings_check::GameFolderOfSettings(named));
    }
    std::error_code error;
    if (const fs::path current = fs::current_path(error); !error) {
        add(current);
    }
    // Where the archive puts it, then one and two folders deeper.
    const fs::path program = ProgramFolder();
    // From C:\Starfield\Holvane-2.5\HolvaneCheck the three rounds add C:\Starfield\Holvane-2.5,
    // C:\Starfield and C:\. The parent of a drive's root is the root again, so further rounds
    // there add nothing new.
    fs::path above = program.parent_path();
    for (int deeper = 0; deeper <= 2; ++deeper) {
        add(above);
        above = above.parent_path();
    }
    for (const fs::path& place : places) {
        if (Exists(place / "Starfield.exe")) {
            target->gameFolder = place;
            break;
        }
    }

    settings_check::InstallPlaces around;
    around.gameFolder = target->gameFolder;
    if (!around.gameFolder.empty()) {
        around.version = ReadGameVersion(around.gameFolder / "Starfield.exe");
    }
    around.documents = DocumentsFolder(&around.noDocuments);
    if (const fs::path instance = ModOrganizerInstance(); !instance.empty()) {
        around.modOrganizer.push_back(instance);
    }
    // Where the plugin's files are matters for the game folder's own file, or when none is named.
    const bool gameFolders =
        named.empty() || (!target->gameFolder.empty() &&
                          Same(settings_check::GameFolderOfSettings(named), target->gameFolder));
    // For a file named from elsewhere gameFolders is false, even if the current folder or the
    // program's own led to a game folder.
    target->install = settings_check::LookAtInstall(around, gameFolders);
    if (!named.empty()) {
        target->settingsFile = named;
        return true;
    }
    if (!target->gameFolder.empty()) {
        target->settingsFile = settings_check::SettingsToCheck(target->install);
        if (!target->settingsFile.empty()) {
            return true;
        }
        // The check tells that the file is not there, and of a Holvane.ini.txt that Windows
        // shows as Holvane.ini, which is to be renamed: Mod Organizer 2 is another story.
        target->settingsFile = SettingsIn(target->gameFolder);
        if (settings_check::LookAlike(target->settingsFile).empty() &&
            !target->install.placement.settingsElsewhere) {
            target->hint = settings_check::ModOrganizerHint(
                target->install.modOrganizerSettings,
                "drop mods\\Holvane\\SFSE\\Plugins\\Holvane.ini onto HolvaneCheck.exe",
                "drop it onto HolvaneCheck.exe");
        }
        return true;
    }
    // No folder holds the game: a settings file in one of them, of no game folder.
    for (const fs::path& place : places) {
        // gameFolder stays empty on this way out, so the caller gets a file to check and no claim
        // about the game.
        if (Exists(SettingsIn(place))) {
            target->settingsFile = SettingsIn(place);
            return true;
        }
    }
    // Asked last: a program in a temporary folder still does its work when one of the places above
    // gave it something to check.
    if (RunsFromTemporaryFolder(program)) {
        *problem =
            "it runs from a folder for temporary files,\n  " + Utf8Text(program) +
            "\nas a program started from inside its zip archive does, and finds neither the game "
            "nor your settings from there. Extract the whole archive into the game folder first "
            "(the one holding Starfield.exe), so that its HolvaneCheck folder is there, and "
            "double-click HolvaneCheck.exe in it.";
        return false;
    }
    *problem = "no settings file to check. It looked for Data\\SFSE\\Plugins\\Holvane.ini in\n" +
               Lines(places) +
               (places.size() == 1 ? "and it is not the game folder"
                                   : "and none of these is the game folder") +
               " (the one holding Starfield.exe).\n"
               "Unpack the archive into the game folder, so that its HolvaneCheck folder is "
               "there, and double-click HolvaneCheck.exe in it, or drop your Holvane.ini onto "
               "HolvaneCheck.exe.";
    return false;
}

}  // namespace holvane_check
