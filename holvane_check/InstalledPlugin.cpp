/*
 * Judges the installed Holvane.dll files and words the result for the report. FindInstalled
 * settles which places to look in and has Inspect examine each file found there, from its
 * attributes through its bytes and version record to the script extender's rules. The other
 * functions work from the finished Installed: NoEffect from the runs flags and the places,
 * InstalledText and InstalledJson from the texts and digests.
 */
#include "holvane_check/InstalledPlugin.h"

#include <cctype>
#include <cstring>
#include <functional>

#include "SFSEPlugin/PluginInfo.h"
#include "holvane_check/PluginFile.h"
#include "holvane_check/SystemLibrary.h"
#include "settings_check/SettingsFile.h"
#include "sim/files/Utf8Path.h"
#include "text/Escape.h"
#include "text/Json.h"

namespace holvane_check {

namespace {

// Both wording and key: the report prints these, and NoEffect compares where with kGameFolder to
// tell the two places apart.
constexpr const char* kBesideTheFile = "beside the settings file";
constexpr const char* kGameFolder = "in the game folder's Data\\SFSE\\Plugins";

std::string Archive() {
    return "Holvane-" + Release() + ".zip";
}

// For a file from which the game gets no Holvane at all.
std::string NoHolvaneThere() {
    return "Where it is installed, the game runs no Holvane from it, and these settings take no "
           "effect there. Reinstall " +
           Archive() + ".";
}

// The script extender's verdict on a record in gameFolder (empty: not known): why it refuses it,
// or empty. *turnsOnTheLibrary: where the game folder is not known, it loads the record only if
// the address library is there.
std::string RefusalIn(const fs::path& gameFolder, const sfse::PluginVersionData& record,
                      bool* turnsOnTheLibrary) {
    // The question about the address library goes in as a function, so the same rules can be asked
    // with a real look into the folder or with an assumed answer.
    const auto refusal = [&record](const std::function<bool()>& addressLibraryOpens) {
        return sim::RefusalOf(record, sim::kGameRuntime, sim::kExtenderVersion,
                              addressLibraryOpens);
    };
    *turnsOnTheLibrary = false;
    if (!gameFolder.empty()) {
        return refusal(
            [&gameFolder] { return sim::AddressLibraryOpens(gameFolder, sim::kGameRuntime); });
    }
    // Without a game folder the record is judged twice, with the library taken as there and as
    // missing. Accepted with it and refused without it, the result is empty and the flag is set.
    // Refused even with it, that reason is returned and the flag stays false.
    std::string withTheLibrary = refusal([] { return true; });
    *turnsOnTheLibrary = withTheLibrary.empty() && !refusal([] { return false; }).empty();
    return withTheLibrary;
}

// The checks run from the coarsest to the finest, and the first that fails settles the matter: it
// fills about and advice, clears runs and returns. Past the refusal check runs stays true,
// whichever build it is.
InstalledPlugin Inspect(const fs::path& path, const std::string& where, const fs::path& gameFolder,
                        const std::string& releaseSha256) {
    InstalledPlugin plugin;
    plugin.path = path;
    plugin.where = where;
    // Folders are sorted out first, because CreateFileW does not open one with these flags and the
    // report would then speak of a file that cannot be read.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        plugin.about = "A folder, not a file: the script extender cannot load it";
        plugin.advice = NoHolvaneThere();
        plugin.runs = false;
        return plugin;
    }
    // Sharing for writing as well lets the open succeed where another program already holds the
    // file open to write.
    HANDLE const file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        plugin.about = "It cannot be read (" + WindowsError(GetLastError()) + ")";
        plugin.advice = NoHolvaneThere();
        plugin.runs = false;
        return plugin;
    }
    const PluginFile read = ReadPlugin(file);
    CloseHandle(file);
    // Taken over before the error checks, so that a file refused further down is still reported
    // with whatever digest and version were read.
    plugin.sha256 = read.sha256;
    plugin.version = read.version;
    if (!read.error.empty()) {
        // The text opens a sentence in the report, hence the capital. It is not empty here, so the
        // first character exists, and the cast to unsigned char keeps toupper defined for bytes
        // above 127.
        plugin.about = read.error;
        plugin.about[0] =
            static_cast<char>(std::toupper(static_cast<unsigned char>(plugin.about[0])));
        plugin.advice = NoHolvaneThere();
        plugin.runs = false;
        return plugin;
    }
    if (!read.record.record) {
        plugin.about = "Not a plugin the script extender can load; " + read.record.error;
        plugin.advice = NoHolvaneThere();
        plugin.runs = false;
        return plugin;
    }
    const auto& record = *read.record.record;
    // strnlen stops at the end of the field, so a name that fills it without a terminator is not
    // read beyond it.
    const std::string name(record.name, strnlen(record.name, sizeof record.name));
    if (name != HOLVANE_DISPLAY_NAME) {
        plugin.about = "Not Holvane but the plugin \"" + text::Printable(name) + "\"";
        plugin.advice = NoHolvaneThere();
        plugin.runs = false;
        return plugin;
    }
    bool turnsOnTheLibrary = false;
    // The call also sets turnsOnTheLibrary, which is read only once a refusal is ruled out.
    if (const std::string refusal = RefusalIn(gameFolder, record, &turnsOnTheLibrary);
        !refusal.empty()) {
        plugin.about = "Holvane " + plugin.version +
                       ", which the script extender would not load (" + refusal + ")";
        plugin.advice = NoHolvaneThere();
        plugin.runs = false;
        return plugin;
    }
    // Whether the game loads this file is open, so runs stays true and NoEffect does not say that
    // the settings take no effect.
    if (turnsOnTheLibrary) {
        plugin.about = "Holvane " + plugin.version +
                       ", which the script extender loads only where the game folder holds the "
                       "address library, Data\\SFSE\\Plugins\\" +
                       sim::AddressLibraryName(sim::kGameRuntime) +
                       " (the game folder is not known here)";
        plugin.advice =
            "Where the game folder does not hold it, the game runs no Holvane from this file, and "
            "these settings take no effect there. Reinstall " +
            Archive() + ".";
        return plugin;
    }
    // The digest decides, not the version: a different build that also calls itself 2.5 is not
    // this release's.
    plugin.thisRelease = plugin.sha256 == releaseSha256;
    if (plugin.thisRelease) {
        plugin.about = "Holvane " + plugin.version +
                       ", this release's build: the same bytes as the copy that judges the file";
        return plugin;
    }
    plugin.about = "Holvane " + plugin.version + ", not this release's build";
    // The installed version is named only where it differs from this release's: with 2.4 installed
    // and 2.5 released the text ends in (Holvane 2.4). The same number twice would tell the reader
    // nothing.
    plugin.advice =
        "Where it is installed, the game runs this file, not the copy that judges "
        "the file: the answers here are those of Holvane " +
        Release() + " as released, and this file may answer otherwise. Reinstall " + Archive() +
        ", or use the settings check of the version installed" +
        (plugin.version != Release() ? " (Holvane " + plugin.version + ")" : "") + ".";
    return plugin;
}

bool Exists(const fs::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// equivalent needs files that are there. The normalized spelling also matches two paths to a file
// that is missing.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) || a.lexically_normal() == b.lexically_normal();
}

}  // namespace

Installed FindInstalled(const fs::path& settingsFile, const fs::path& gameFolder,
                        const std::string& releaseSha256) {
    struct Place {
        fs::path path;
        const char* where;
    };
    std::vector<Place> places;
    if (!gameFolder.empty()) {
        places.push_back({gameFolder / "Data" / "SFSE" / "Plugins" / "Holvane.dll", kGameFolder});
    }
    const fs::path beside = settingsFile.parent_path() / "Holvane.dll";
    // For a settings file in the game's own plugin folder both paths lead to one DLL, which is
    // then listed once, as the game folder's. The test for empty has to come first, since front
    // needs an entry.
    if (places.empty() || !SameFile(beside, places.front().path)) {
        places.push_back({beside, kBesideTheFile});
    }
    Installed installed;
    for (const Place& place : places) {
        if (Exists(place.path)) {
            installed.plugins.push_back(
                Inspect(place.path, place.where, gameFolder, releaseSha256));
        }
    }
    if (installed.plugins.empty()) {
        // places holds at least one entry here, because the folder beside the file is added
        // whenever the game folder is not known.
        installed.nowhere = std::string("No Holvane.dll is installed ") + places.front().where +
                            (places.size() > 1 ? std::string(" or ") + places.back().where : "") +
                            ".";
    }
    return installed;
}

// The first file that cannot run decides, and the game folder's comes before the one beside the
// settings.
std::string NoEffect(const Installed& installed, const fs::path& settingsFile) {
    for (const InstalledPlugin& plugin : installed.plugins) {
        if (!plugin.runs) {
            return "These settings take no effect: the game runs no Holvane from " +
                   std::string(plugin.where == kGameFolder ? "the game folder"
                                                           : "the folder of this file") +
                   ", whose Holvane.dll it cannot load. Reinstall " + Archive() + ".";
        }
    }
    // Where the game or a mod manager takes the plugin from, the plugin and its settings lie side
    // by side: SFSE\Plugins.
    const fs::path folder = settingsFile.parent_path();
    const auto named = [](const fs::path& path, const char* name) {
        return settings_check::SameName(sim::files::Utf8Text(path.filename()), name);
    };
    // Goes by folder names alone: ...\SFSE\Plugins\Holvane.ini qualifies, while a file on the
    // desktop gets no verdict, since no plugin is to be expected beside it.
    if (installed.plugins.empty() && named(folder, "Plugins") &&
        named(folder.parent_path(), "SFSE")) {
        return "These settings take no effect: no Holvane.dll is installed beside this file, so "
               "the game runs no Holvane from this folder. Install " +
               Archive() + ".";
    }
    return {};
}

std::string InstalledText(const Installed& installed) {
    if (installed.plugins.empty()) {
        return "\n" + installed.nowhere + "\n";
    }
    std::string text;
    for (const InstalledPlugin& plugin : installed.plugins) {
        // Without a digest the sentence about the file just ends; with one, the digest follows on
        // its own line.
        text += "\nThe Holvane.dll " + plugin.where + ":\n  " + sim::files::Utf8Text(plugin.path) +
                "\n  " + plugin.about +
                (plugin.sha256.empty() ? ".\n" : ". SHA-256:\n  " + plugin.sha256 + "\n");
        if (!plugin.advice.empty()) {
            text += "  " + plugin.advice + "\n";
        }
    }
    return text;
}

std::string InstalledJson(const Installed& installed) {
    std::string lines;
    for (const InstalledPlugin& plugin : installed.plugins) {
        text::JsonLine line;
        line.Add("type", "installed")
            .Add("where", plugin.where)
            .Add("path", sim::files::Utf8Text(plugin.path));
        // Missing values are written as null, so each line has the same keys. With no plugin
        // installed there is no line at all, whereas InstalledText then prints nowhere.
        plugin.version.empty() ? line.AddNull("version") : line.Add("version", plugin.version);
        plugin.sha256.empty() ? line.AddNull("sha256") : line.Add("sha256", plugin.sha256);
        line.Add("thisRelease", plugin.thisRelease).Add("about", plugin.about);
        plugin.advice.empty() ? line.AddNull("advice") : line.Add("advice", plugin.advice);
        lines += line.Text();
    }
    return lines;
}

}  // namespace holvane_check
