// What the check looks at around the settings file, beyond the file itself: the game folder and
// the game's version, the script extender's files there, where the plugin's two files are, and
// the two logs in the player's Documents, the script extender's and the plugin's. Everything is
// only read; a folder or log that is missing or cannot be read is said so, and is no error.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "settings_check/Finding.h"
#include "settings_check/GameVersion.h"
#include "settings_check/Placement.h"
#include "settings_check/PlayerLog.h"

namespace settings_check {

struct PluginRun;

// Where to look, as the program running the check knows it.
struct InstallPlaces {
    std::filesystem::path gameFolder;  // holds Starfield.exe; empty: none known
    GameVersion version;               // Starfield.exe's, or why it was not read
    // The player's Documents folder (under Proton, the prefix's); empty: not known, and why, with
    // the folder looked for if there is one.
    std::filesystem::path documents;
    std::string noDocuments;
    std::filesystem::path documentsSought;
    // Folders a Mod Organizer 2 instance may be in, besides those beside the game folder.
    std::vector<std::filesystem::path> modOrganizer;
};

struct Install {
    Findings findings;    // all but the one about the plugin's log, made once the file is read
    Placement placement;  // empty without a game folder
    bool placed = false;  // placement was looked at
    PlayerLog log;        // read when the Documents folder is known
    bool logRead = false;
    std::string noDocuments;
    std::filesystem::path documentsSought;
    std::vector<std::filesystem::path> modOrganizerSettings;
    std::filesystem::path gameFolder;
};

// Looks at everything but the settings file. placeFiles: where the plugin's files are is looked
// at (the file checked is the game folder's, or none was named).
Install LookAtInstall(const InstallPlaces& places, bool placeFiles);

// The settings file to check in the game folder when none was named: where the plugin reads it,
// as the game finds it, or else one found elsewhere; empty when there is none.
std::filesystem::path SettingsToCheck(const Install& install);
// Whether file is where the plugin reads it: the one the game folder's plugin reads.
bool GameReads(const Install& install, const std::filesystem::path& file);

// Every finding, the plugin's log's last. run: what the plugin made of the file now; null when it
// did not read it. file: the file checked.
Findings AllFindings(const Install& install, const PluginRun* run,
                     const std::filesystem::path& file);

// The Documents folder of the Proton prefix Steam gives the game, for a game folder in a Steam
// library (steamapps/common/Starfield): steamapps/compatdata/1716740/pfx/drive_c/users/steamuser
// /Documents, as Wine finds it. Sets places.documents, or else why not (and where it looked).
void FindProtonDocuments(InstallPlaces* places);

}  // namespace settings_check
