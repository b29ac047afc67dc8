#include "Check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

#include "GameFolder.h"
#include "Output.h"
#include "ScriptExtender.h"
#include "SimGame.h"
#include "StdoutCapture.h"
#include "Utf8Path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include "Win32StandIn.h"
#endif

namespace runner {

namespace {

// As the plugin names and reads its file, relative to the game folder.
constexpr const char* kPluginIniPath = ".\\Data\\SFSE\\Plugins\\Holvane.ini";
constexpr const char* kSection = "Settings";
constexpr unsigned kValueCapacity = 10000;

enum class Situation { kGun, kFirstPersonMelee, kThirdPersonMelee };

struct Key {
    const char* name;
    bool isSwitch;
    Situation situation;  // where a time shows in the game
};

constexpr Key kKeys[] = {
    {"bLogging", true, Situation::kGun},
    {"fNonMeleeGunLowerTime", false, Situation::kGun},
    {"fFirstPersonMeleeGunLowerTime", false, Situation::kFirstPersonMelee},
    {"fThirdPersonMeleeGunLowerTime", false, Situation::kThirdPersonMelee},
};

// What the reader gives for one key.
struct Found {
    std::string text;
    bool present = true;  // false: the key is not in the section, or there is no section
};

// What the plugin did with the file at one save load.
struct PluginRun {
    std::vector<PluginLine> reload;  // the lines of ReloadSettings
    int bLogging = -1;               // from the settings report
    float times[3] = {};             // fGunPlayerRelaxedWaitTime in each Situation
    Found found[std::size(kKeys)];   // what the reader gives for each key, read as the plugin reads
};

struct Entry {
    const Key* key = nullptr;
    Found found;
    std::string used;                      // "0.5 seconds", "0 (logging off)"
    float seconds = 0.0f;                  // a time's value
    int switchValue = 0;                   // bLogging's value
    std::vector<std::string> pluginLines;  // what the plugin logs about this entry
    bool asWritten = false;
    std::string why;  // empty when used as written
};

Found ReadEntry(const char* key) {
    std::vector<char> value(kValueCapacity, '\0');
    GetPrivateProfileStringA(kSection, key, "", value.data(), kValueCapacity, kPluginIniPath);
    value.back() = '\0';
    Found found{value.data(), true};
    if (found.text.empty()) {
        // Only an absent key gives the default back.
        char probe[4] = {};
        GetPrivateProfileStringA(kSection, key, "?", probe, sizeof probe, kPluginIniPath);
        found.present = std::strcmp(probe, "?") != 0;
    }
    return found;
}

// Whether a line of the file opens a section named Settings; only to say why a key is absent.
bool HasSettingsSection(const std::string& contents) {
    for (const std::string& raw : SplitLines(contents)) {
        std::string_view line = raw;
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        const std::size_t close = line.rfind(']');
        if (line.empty() || line.front() != '[' || close == std::string_view::npos) {
            continue;
        }
        std::string_view name = line.substr(1, close - 1);
        name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
        name = name.substr(0, name.find_last_not_of(" \t") + 1);
        if (name.size() == std::strlen(kSection) &&
            std::equal(name.begin(), name.end(), kSection, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return true;
        }
    }
    return false;
}

// Whether the whole text is one plain decimal number (no exponent) equal to value.
bool ReadsAs(const std::string& text, float value) {
    float number = 0.0f;
    const char* const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, number, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && number == value;
}

// ---- Why an entry is not used as written ----------------------------------------------------

std::string CharacterName(unsigned char c) {
    char text[64];
    if (c == ' ') {
        return "a blank";
    }
    if (c == '\t') {
        return "a tab";
    }
    if (c >= 0x80) {
        std::snprintf(text, sizeof text, "the byte 0x%02X (not plain ASCII)", c);
    } else if (c < 0x20 || c == 0x7F) {
        std::snprintf(text, sizeof text, "the control character 0x%02X", c);
    } else {
        std::snprintf(text, sizeof text, "\"%c\"", c);
    }
    return text;
}

// What a player most likely meant by the character.
std::string Hint(const std::string& text, char c) {
    if (text.find(';') != std::string::npos || text.find('#') != std::string::npos) {
        return "; text after a value is part of it: put comments on lines of their own";
    }
    switch (c) {
        case ',':
            return "; use a dot for decimals, as in 0.75";
        case '-':
        case '+':
            return "; a time takes no sign";
        case 'e':
        case 'E':
            return "; write the number out, without an exponent";
        case ' ':
        case '\t':
            return "; a time holds no blanks";
        default:
            return "";
    }
}

std::string Absence(const std::string& contents, const char* key) {
    return HasSettingsSection(contents)
               ? std::string("the [Settings] section has no ") + key + " line"
               : std::string("the file has no [Settings] section");
}

std::string WhyTimeNotUsed(const Entry& entry, const std::string& contents) {
    const std::string& text = entry.found.text;
    if (!entry.found.present) {
        return Absence(contents, entry.key->name);
    }
    if (text.empty()) {
        return "the entry is empty";
    }
    for (const std::string& line : entry.pluginLines) {
        const auto parsed = ParsePluginLine(line);
        if (parsed && parsed->level == "error") {
            return text.find_first_of("0123456789") == std::string::npos
                       ? "it holds no digits: the plugin cannot make a number of it"
                       : "the plugin cannot make a number of it: it is out of range for the "
                         "game (too large, or too small to be held)";
        }
        if (parsed && parsed->level == "warning") {
            return parsed->message.find("Minimum") != std::string::npos
                       ? "it is below the minimum, " + Shortest(entry.seconds) + " seconds"
                       : "the plugin corrected it";
        }
    }
    const std::size_t bad = text.find_first_not_of(".0123456789");
    if (bad != std::string::npos) {
        return CharacterName(static_cast<unsigned char>(text[bad])) + " at character " +
               std::to_string(bad + 1) +
               " is not allowed: a time holds only the digits 0-9 and a dot" +
               Hint(text, text[bad]);
    }
    const std::size_t first = text.find('.');
    const std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
    if (second != std::string::npos) {
        return "a second dot ends the number: the plugin reads only " + Shortest(entry.seconds) +
               ", the rest (" + Quoted(text.substr(second)) + ") is ignored";
    }
    return "the plugin reads it as " + Shortest(entry.seconds);
}

std::string WhySwitchNotUsed(const Entry& entry, const std::string& contents) {
    if (!entry.found.present) {
        return Absence(contents, entry.key->name) + ", so logging is off";
    }
    if (entry.found.text.empty()) {
        return "the entry is empty, so logging is off";
    }
    return entry.switchValue == 0 ? "only the text 1, exactly, turns logging on; anything else "
                                    "turns it off"
                                  : "the plugin takes it as 1";
}

// The plugin's warning and error lines about key, at the save load.
std::vector<std::string> LinesAbout(const PluginRun& run, const char* key) {
    const std::string conversion = std::string("std::stof exception at ") + key + " ";
    const std::string named = std::string(key) + " ";
    std::vector<std::string> lines;
    for (const PluginLine& line : run.reload) {
        if (line.level != "info" &&
            (line.message.starts_with(conversion) || line.message.starts_with(named))) {
            lines.push_back(line.raw);
        }
    }
    return lines;
}

// As written: the plugin wrote no line about the entry and uses exactly what the text says.
Entry Evaluate(std::size_t index, const PluginRun& run, const std::string& contents) {
    const Key& key = kKeys[index];
    Entry entry;
    entry.key = &key;
    entry.found = run.found[index];
    entry.pluginLines = LinesAbout(run, key.name);
    if (key.isSwitch) {
        entry.switchValue = run.bLogging;
        entry.used =
            std::to_string(run.bLogging) + (run.bLogging == 1 ? " (logging on)" : " (logging off)");
        entry.asWritten =
            entry.pluginLines.empty() && entry.found.text == std::to_string(run.bLogging);
        if (!entry.asWritten) {
            entry.why = WhySwitchNotUsed(entry, contents);
        }
    } else {
        entry.seconds = run.times[static_cast<int>(key.situation)];
        entry.used = Shortest(entry.seconds) + " seconds";
        entry.asWritten = entry.pluginLines.empty() && ReadsAs(entry.found.text, entry.seconds);
        if (!entry.asWritten) {
            entry.why = WhyTimeNotUsed(entry, contents);
        }
    }
    return entry;
}

// ---- The plugin at one save load ------------------------------------------------------------

// A folder of its own below temp\holvane-check, so that checks may run side by side. On Windows
// the plugin's log stays open until the process ends and keeps its folder; such leftovers go at
// a later check, once they are an hour old.
fs::path ScratchFolder() {
    const fs::path parent = fs::temp_directory_path() / "holvane-check";
    std::error_code ignored;
    const auto stale = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::directory_entry& old : fs::directory_iterator(parent, ignored)) {
        if (old.last_write_time(ignored) < stale) {
            fs::remove_all(old.path(), ignored);
        }
    }
    std::random_device random;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return parent / (std::to_string(now) + "-" + std::to_string(random()));
}

// The plugin loaded in a game folder that holds contents as its Holvane.ini, one save load, and
// a gun, a melee weapon in first person and one in third person. False, with why, when the
// plugin did not get as far as reading the file.
bool RunPlugin(const std::string& pluginPath, const std::string& contents, const fs::path& folder,
               PluginRun* run, std::string* why) {
    GameFolder game(folder);
    {
        std::ofstream file(game.IniPath(), std::ios::binary | std::ios::trunc);
        file << contents;
        if (!file) {
            *why = "cannot write " + game.IniPath().string();
            return false;
        }
    }
    sim::Game& simGame = sim::Game::Instance();
    sim::ScriptExtender sfse;
    std::string captured;
    {
        sim::platform::StdoutCapture capture((game.Path() / "plugin-stdout.txt").string());
        *why = LoadPlugin(sfse, pluginPath);
        if (why->empty()) {
            sfse.SendPostLoad();
            sfse.SendDataLoaded();
            simGame.LoadSave();
            simGame.SetWeaponKeywords({});
            simGame.ChangeWeaponState();
            run->times[0] = simGame.RelaxedWaitTime();
            simGame.SetWeaponKeywords({sim::kWeaponTypeMelee1H});
            simGame.SetFirstPerson(true);
            simGame.ChangeWeaponState();
            run->times[1] = simGame.RelaxedWaitTime();
            simGame.SetFirstPerson(false);
            simGame.ChangeWeaponState();
            run->times[2] = simGame.RelaxedWaitTime();
        }
        captured = capture.Text();
    }
    // The copy the plugin read, from the same folder and by the same path.
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        run->found[i] = ReadEntry(kKeys[i].name);
    }
    if (!why->empty()) {
        return false;
    }
    bool installed = false;
    bool reported = false;
    for (const std::string& raw : SplitLines(captured)) {
        const auto line = ParsePluginLine(raw);
        if (!line) {
            continue;
        }
        installed = installed || line->message == "installation complete";
        if (line->function != "ReloadSettings") {
            continue;
        }
        run->reload.push_back(*line);
        reported = reported || line->message.starts_with("current settings");
        if (line->message.starts_with("bLogging = ")) {
            run->bLogging = std::atoi(line->message.c_str() + std::strlen("bLogging = "));
        }
    }
    if (!installed || !reported || run->bLogging < 0) {
        *why = "the plugin did not read the file at the save load; its log:\n" + captured;
        return false;
    }
    return true;
}

// ---- The answer -------------------------------------------------------------------------------

void PrintEntry(std::FILE* out, const Entry& entry, std::size_t width) {
    std::fprintf(out, "\n%s\n", entry.key->name);
    std::fprintf(out, "  found: %s\n",
                 entry.found.present ? Quoted(entry.found.text).c_str() : "(no entry)");
    std::fprintf(out, "  used:  %s%s\n", entry.used.c_str(), entry.asWritten ? ", as written" : "");
    if (entry.asWritten) {
        return;
    }
    std::fputs(Hanging("  why:", entry.why, 9, width).c_str(), out);
    if (entry.pluginLines.empty()) {
        std::fputs(
            Hanging("  log:", "nothing about it; the settings report only shows the value used", 9,
                    width)
                .c_str(),
            out);
    }
    for (const std::string& line : entry.pluginLines) {
        std::fputs(Hanging("  log:", Condensed(line), 9, width).c_str(), out);
    }
}

void PrintJsonEntry(std::FILE* out, const Entry& entry) {
    JsonLine line;
    line.Add("type", "entry").Add("key", entry.key->name).Add("inFile", entry.found.present);
    line.Add("found", entry.found.text);
    if (entry.key->isSwitch) {
        line.Add("used", entry.switchValue);
    } else {
        line.Add("used", entry.seconds);
    }
    line.Add("asWritten", entry.asWritten);
    if (entry.asWritten) {
        line.AddNull("why");
    } else {
        line.Add("why", entry.why);
    }
    line.Add("log", entry.pluginLines);
    std::fputs(line.Text().c_str(), out);
}

bool ReadFile(const fs::path& path, bool isDefault, const std::string& program,
              std::string* contents, std::FILE* err) {
    std::error_code error;
    std::ifstream file(path, std::ios::binary);
    if (file && !fs::is_directory(path, error)) {
        std::ostringstream text;
        text << file.rdbuf();
        *contents = text.str();
        return true;
    }
    const char* const why = !fs::exists(path, error)        ? "there is no such file"
                            : fs::is_directory(path, error) ? "it is a folder"
                                                            : "it cannot be opened for reading";
    std::fprintf(err, "%s: cannot read %s: %s\n", program.c_str(), path.string().c_str(), why);
    if (isDefault) {
        std::fprintf(err,
                     "Run the check in the game folder (the one holding Starfield.exe), or name "
                     "the file: holvane-run check FILE\n");
    }
    return false;
}

}  // namespace

int CheckSettings(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    const bool isDefault = options.iniFile.empty();
    const fs::path file = isDefault
                              ? fs::current_path() / "Data" / "SFSE" / "Plugins" / "Holvane.ini"
                              : fs::absolute(sim::platform::Utf8Path(options.iniFile));
    std::string contents;
    if (!ReadFile(file, isDefault, options.program, &contents, err)) {
        return 2;
    }
    if (const std::string missing = MissingPlugin(options.pluginPath); !missing.empty()) {
        std::fprintf(err, "%s: %s\n", options.program.c_str(), missing.c_str());
        return 2;
    }

    const bool ownScratch = options.scratchFolder.empty();
    const fs::path scratch =
        ownScratch ? ScratchFolder() : sim::platform::Utf8Path(options.scratchFolder);
    PluginRun run;
    std::string why;
    std::vector<Entry> entries;
    const bool ran = RunPlugin(options.pluginPath, contents, scratch, &run, &why);
    if (ran) {
        for (std::size_t i = 0; i < std::size(kKeys); ++i) {
            entries.push_back(Evaluate(i, run, contents));
        }
    }
    std::error_code ignored;
    if (ownScratch) {
        fs::remove_all(scratch, ignored);
    }
    if (!ran) {
        std::fprintf(err, "%s: %s\n", options.program.c_str(), why.c_str());
        return 2;
    }

    int notAsWritten = 0;
    for (const Entry& entry : entries) {
        notAsWritten += entry.asWritten ? 0 : 1;
    }
    if (options.json) {
        for (const Entry& entry : entries) {
            PrintJsonEntry(out, entry);
        }
        std::fputs(JsonLine()
                       .Add("type", "summary")
                       .Add("file", file.string())
                       .Add("entries", static_cast<int>(entries.size()))
                       .Add("notAsWritten", notAsWritten)
                       .Add("ok", notAsWritten == 0)
                       .Text()
                       .c_str(),
                   out);
    } else {
        // The paths on lines of their own, to be read and copied whole.
        std::fprintf(out, "Settings check of\n  %s\nas the plugin reads it at a save load:\n  %s\n",
                     file.string().c_str(), options.pluginPath.c_str());
        if (!options.pluginNote.empty()) {
            std::fputs(Hanging("", options.pluginNote, 2, options.width).c_str(), out);
        }
        for (const Entry& entry : entries) {
            PrintEntry(out, entry, options.width);
        }
        if (notAsWritten == 0) {
            std::fprintf(out, "\nEvery entry is used as written.");
        } else {
            std::fprintf(out, "\n%d of %d entries are not used as written.", notAsWritten,
                         static_cast<int>(entries.size()));
        }
        std::fprintf(out, " Changes take effect at the next save load.\n");
    }
    std::fflush(out);
    return notAsWritten == 0 ? 0 : 1;
}

}  // namespace runner
