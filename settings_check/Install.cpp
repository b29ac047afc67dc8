/*
 * Gathers the findings about an installation and puts them in the order of the report.
 * LookAtInstall fills an Install from the game folder and the Documents folder, as far as these
 * are known; SettingsToCheck, GameReads and AllFindings then read it. The finding about the
 * plugin's log is added by AllFindings, as it depends on the file checked and on what the plugin
 * made of it. FindProtonDocuments has to run before LookAtInstall, since it sets the Documents
 * folder, or the reason for having none, in the places that LookAtInstall is given.
 */
#include "settings_check/Install.h"

#include "settings_check/ExtenderLog.h"
#include "settings_check/GameFiles.h"
#include "settings_check/ModOrganizer.h"
#include "settings_check/ScriptExtenderFiles.h"
#include "settings_check/SettingsFile.h"
#include "sim/files/Utf8Path.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;

// Equal paths are the same without a look at the disk; otherwise two spellings or links that lead
// to one file count as one. An error counts as not the same.
bool Same(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return a == b || fs::equivalent(a, b, error);
}

const std::vector<std::string> kLogsSteps = {"My Games", "Starfield", "SFSE", "Logs"};
const std::vector<std::string> kProtonDocumentsSteps = {
    "compatdata", "1716740", "pfx", "drive_c", "users", "steamuser", "Documents"};

}  // namespace

Install LookAtInstall(const InstallPlaces& places, bool placeFiles) {
    Install install;
    install.gameFolder = places.gameFolder;
    if (!places.gameFolder.empty()) {
        install.findings.push_back(GameFolderFinding(places.gameFolder, places.version));
        for (Finding& finding : ScriptExtenderFindings(places.gameFolder)) {
            install.findings.push_back(std::move(finding));
        }
        if (placeFiles) {
            install.placement = PlacementIn(places.gameFolder);
            install.placed = true;
            // Copied, not moved: the placement is kept in the Install with its findings.
            install.findings.insert(install.findings.end(), install.placement.findings.begin(),
                                    install.placement.findings.end());
            // SettingsToCheck reads the placement set just above, so this has to follow it. Mod
            // Organizer's folders come into it when the placement has no settings file at all, not
            // even a misplaced one.
            if (SettingsToCheck(install).empty()) {
                install.modOrganizerSettings =
                    ModOrganizerSettings(places.modOrganizer, places.gameFolder);
            }
        }
    }
    if (!places.documents.empty()) {
        const fs::path logs = PathAsTheGame(places.documents, kLogsSteps);
        // The path spelt out step by step, so that the finding can name the folder looked for when
        // it is not there.
        fs::path written = places.documents;
        for (const std::string& step : kLogsSteps) {
            written /= sim::files::Utf8Path(step);
        }
        install.findings.push_back(ExtenderLogFinding(logs.empty() ? written : logs));
        install.log = ReadPlayerLog(places.documents);
        install.logRead = true;
    }
    install.noDocuments = places.noDocuments;
    install.documentsSought = places.documentsSought;
    return install;
}

fs::path SettingsToCheck(const Install& install) {
    if (!install.placement.settings.empty()) {
        return install.placement.settings;
    }
    return install.placement.misplacedSettings.empty()
               ? fs::path()
               : install.placement.misplacedSettings.front();
}

bool GameReads(const Install& install, const fs::path& file) {
    return !install.placement.settings.empty() && Same(install.placement.settings, file);
}

Findings AllFindings(const Install& install, const PluginRun* run, const fs::path& file) {
    Findings findings = install.findings;
    if (install.logRead) {
        findings.push_back(PlayerLogFinding(install.log, run, GameReads(install, file)));
    } else if (!install.noDocuments.empty()) {
        findings.push_back({.kind = "logs",
                            .about = "The check did not look at the two logs, the script "
                                     "extender's and Holvane's:",
                            .text = install.noDocuments});
        if (!install.documentsSought.empty()) {
            findings.back().paths.push_back(install.documentsSought);
        }
    }
    return findings;
}

void FindProtonDocuments(InstallPlaces* places) {
    const fs::path common = places->gameFolder.parent_path();
    const fs::path steamapps = common.parent_path();
    using sim::files::Utf8Text;
    // An empty game folder ends here as well. The folder's own name, Starfield, is not compared.
    if (places->gameFolder.empty() || !SameName(Utf8Text(common.filename()), "common") ||
        !SameName(Utf8Text(steamapps.filename()), "steamapps")) {
        places->noDocuments =
            "They are in the Documents folder of the game's Proton prefix, which the check "
            "finds only for a game folder in a Steam library, steamapps/common/Starfield.";
        return;
    }
    places->documents = PathAsTheGame(steamapps, kProtonDocumentsSteps);
    if (places->documents.empty()) {
        // Names the folder that would be there, so that the report can show where the check
        // looked.
        places->documentsSought = steamapps;
        for (const std::string& step : kProtonDocumentsSteps) {
            places->documentsSought /= step;
        }
        places->noDocuments =
            "The Documents folder of the game's Proton prefix is not there; "
            "Proton makes it when the game first starts.";
    }
}

}  // namespace settings_check
