/*
 * Checks a settings file by letting the plugin itself read it. Check reads the file and refuses
 * what is not text, then RunPlugin puts the same bytes into a scratch game folder, plays one save
 * load there and keeps the plugin's log lines, the times it set and what the profile reader
 * returns for each key. ModelOf parses the same contents line by line, which ties those results to
 * line numbers and near misses. Evaluate joins both sides into one Entry per key, with a verdict
 * and a reason, and the entries are printed as text or JSON. The plugin has to run first, because
 * Evaluate judges the text against the values actually used. The exit code is 0 when every entry
 * is used as written, 1 when some entry is not, and 2 when the check could not be made.
 */
#include "Check.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "FileText.h"
#include "GameFolder.h"
#include "IniReader.h"
#include "Output.h"
#include "ScriptExtender.h"
#include "SimGame.h"
#include "StdoutCapture.h"
#include "Utf16.h"
#include "Utf8Path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include "Win32StandIn.h"
#endif

namespace runner {

namespace {

using sim::platform::ProfileLine;

// As the plugin names and reads its file, relative to the game folder.
constexpr const char* kPluginIniPath = ".\\Data\\SFSE\\Plugins\\Holvane.ini";
constexpr const char* kSection = "Settings";
// Room for a value and its terminator, so a value is cut after 9999 characters.
constexpr unsigned kValueCapacity = 10000;

// The values serve as indexes into PluginRun::times, which RunPlugin fills by plain number: 0 for
// the gun, 1 for first person, 2 for third person. Reordering them without changing RunPlugin
// would give keys each other's times.
enum class Situation { kGun, kFirstPersonMelee, kThirdPersonMelee };

// One row per setting. The situation of a switch is not looked at, so the kGun given for bLogging
// carries no meaning; for a time it selects which measured value belongs to the key.
struct Key {
    const char* name;
    bool isSwitch;
    Situation situation;      // where a time shows in the game
    float documentedDefault;  // what the README and the shipped file give; the plugin's value
                              // without any file
};

// The position of a row is also the index into PluginRun::found, and rows are reported in this
// order. Both arrays take their size from here, but a time for a new situation also needs a slot
// in PluginRun::times and a measurement in RunPlugin.
constexpr Key kKeys[] = {
    {"bLogging", true, Situation::kGun, 0.0f},
    {"fNonMeleeGunLowerTime", false, Situation::kGun, 0.5f},
    {"fFirstPersonMeleeGunLowerTime", false, Situation::kFirstPersonMelee, 2.0f},
    {"fThirdPersonMeleeGunLowerTime", false, Situation::kThirdPersonMelee, 3.0f},
};

// What the reader gives for one key.
struct Found {
    std::string text;
    bool present = true;  // false: the key is not in the section, or there is no section
};

// What the plugin did with the file at one save load.
struct PluginRun {
    std::vector<PluginLine> reload;  // the lines of ReloadSettings
    // Stays -1 until a "bLogging = " line is seen, which RunPlugin takes as a failed run, so
    // Evaluate gets a real value.
    int bLogging = -1;               // from the settings report
    float times[3] = {};             // fGunPlayerRelaxedWaitTime in each Situation
    Found found[std::size(kKeys)];   // what the reader gives for each key, read as the plugin reads
};

// The result for one key. Apart from key, which points into the static kKeys, it holds copies and
// nothing that refers to the FileModel, because Check drops the model before the entries are
// printed.
struct Entry {
    const Key* key = nullptr;
    Found found;
    int line = 0;                          // the line the plugin reads; 0: none
    std::string used;                      // "0.5 seconds", "0 (logging off)"
    float seconds = 0.0f;                  // a time's value
    int switchValue = 0;                   // bLogging's value
    std::vector<std::string> pluginLines;  // what the plugin logs about this entry
    bool asWritten = false;                // or left out, with the documented default used
    std::string why;                       // empty when used as written
};

// Asks the same profile reader, with the same relative path, that the plugin uses, so the result
// depends on the current folder; RunPlugin calls it while the scratch game folder is in effect.
Found ReadEntry(const char* key) {
    std::vector<char> value(kValueCapacity, '\0');
    // With "" as the default, an empty entry and an absent one look alike here; the second call
    // below tells them apart.
    GetPrivateProfileStringA(kSection, key, "", value.data(), kValueCapacity, kPluginIniPath);
    value.back() = '\0';
    Found found{value.data(), true};
    if (found.text.empty()) {
        // Only an absent key gives the default back.
        char probe[4] = {};
        // For a line such as "bLogging =" the reader gives the empty value again, so present stays
        // true; for an absent key it gives "?" and present becomes false. A value that really is
        // "?" is not empty and does not get this far.
        GetPrivateProfileStringA(kSection, key, "?", probe, sizeof probe, kPluginIniPath);
        found.present = std::strcmp(probe, "?") != 0;
    }
    return found;
}

// Whether the whole text is one plain decimal number (no exponent) equal to value.
bool ReadsAs(const std::string& text, float value) {
    float number = 0.0f;
    const char* const end = text.data() + text.size();
    // from_chars skips no blanks and ignores the locale. "0.50" equals 0.5 and passes; "0.5 " and
    // "1.5.2" stop before the end of the text and fail, even though the number in front may match
    // the value used.
    const auto result = std::from_chars(text.data(), end, number, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && number == value;
}

// ---- The file, line by line, as the reader sees it --------------------------------------------

char Lower(char c) {
    // Changes only A to Z, whatever the locale, so bytes of accented letters compare as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// Edits (a letter added, dropped, changed, or two swapped) between two names, ignoring case;
// more than limit counts as limit + 1.
std::size_t Distance(std::string_view a, std::string_view b, std::size_t limit) {
    // Each edit changes the length by at most one, so a larger difference in length already
    // exceeds the limit. The smaller size is subtracted from the larger because the sizes are
    // unsigned and would wrap.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
        return limit + 1;
    }
    // d[i][j] is the number of edits between the first i characters of a and the first j of b. Row
    // 0 and column 0 stand for an empty name, which takes one edit per character.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two neighbours swapped count as one edit rather than two changes: "Setitngs" against
            // "Settings" gives 1, through d[3][3] + 1 at i = 5, j = 5.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
                Lower(a[i - 2]) == Lower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return std::min(d[a.size()][b.size()], limit + 1);
}

// A near miss is at most two edits away but not the name itself, so a difference in case alone
// does not count. The names in kKeys are more than two edits apart from each other, so a correct
// line for one key is not offered as a misspelling of another.
bool LooksLike(std::string_view written, std::string_view name) {
    return !SameName(written, name) && written.size() >= 4 && Distance(written, name, 2) <= 2;
}

// A key line with the section it stands in.
struct KeyLine {
    const ProfileLine* line;
    const ProfileLine* section;  // null: before any section
    bool read;                   // in the first [Settings] section, where the reader looks
};

// settings, sections and the KeyLine pointers all refer to elements of lines. Once they are set,
// lines must not grow or be reassigned, and a copy of the model would still point into the
// original.
struct FileModel {
    std::vector<ProfileLine> lines;
    const ProfileLine* settings = nullptr;  // the first [Settings] section
    std::vector<const ProfileLine*> sections;
    std::vector<KeyLine> keys;
};

FileModel ModelOf(const std::string& contents) {
    FileModel model;
    // lines is filled completely before any pointer to its elements is taken. Returning the model
    // by move keeps the vector's storage, so those pointers stay valid for the caller.
    model.lines = sim::platform::ProfileLines(contents);
    const ProfileLine* section = nullptr;
    bool inSettings = false;
    for (const ProfileLine& line : model.lines) {
        if (line.kind == ProfileLine::Kind::kSection) {
            section = &line;
            model.sections.push_back(&line);
            // True only for the first section of that name, since settings is null until then. Any
            // later section header, even a second [Settings], turns it off again, and the keys
            // below it get read = false.
            inSettings = model.settings == nullptr && SameName(line.name, kSection);
            if (inSettings) {
                model.settings = &line;
            }
        } else if (line.kind == ProfileLine::Kind::kKey) {
            model.keys.push_back({&line, section, inSettings});
        }
    }
    return model;
}

std::string LineNumber(const ProfileLine& line) {
    return "line " + std::to_string(line.number);
}

std::string Where(const KeyLine& key) {
    return key.section == nullptr
               ? "before any section"
               : "in [" + key.section->name + "] (" + LineNumber(*key.section) + ")";
}

// The line the reader answers key from, or null.
const KeyLine* ReadLine(const FileModel& model, const char* key) {
    // Takes the first match in file order. The line may lack a "=", in which case the reader has
    // no entry for it; callers have to look at hasEquals themselves.
    for (const KeyLine& line : model.keys) {
        if (line.read && SameName(line.line->name, key)) {
            return &line;
        }
    }
    return nullptr;
}

// Why the plugin finds no entry for key, and whether the file tried to give one (a near miss),
// so that the entry is not merely left out.
struct Absence {
    std::string why;
    bool attempted = false;
};

// Meant for a key the reader reports as absent. The cases go from the most certain explanation to
// the vaguest and the first that fits is returned, so moving one changes which advice the player
// gets.
Absence WhyAbsent(const FileModel& model, const char* key) {
    const std::string noLine =
        model.settings != nullptr
            ? "the [Settings] section (" + LineNumber(*model.settings) + ") has no " + key + " line"
            : std::string("the file has no [Settings] section");
    // The name stands alone in the right section. Since the reader found no entry, what is missing
    // is the "=".
    if (const KeyLine* read = ReadLine(model, key); read != nullptr) {
        return {LineNumber(*read->line) + " (" + Printable(read->line->text) +
                    ") has no \"=\", so the plugin sees no entry; write " + key +
                    " = and its value",
                true};
    }
    // Catches a value given with a blank or a colon in place of "=", in any section:
    // "fNonMeleeGunLowerTime: 0.75" leads to the advice to write "fNonMeleeGunLowerTime = 0.75".
    // The character after the name has to be a separator, so a longer name that merely begins with
    // the key does not match.
    for (const KeyLine& line : model.keys) {
        const std::string& text = line.line->text;
        const std::size_t length = std::strlen(key);
        if (!line.line->hasEquals && text.size() > length &&
            SameName(text.substr(0, length), key) &&
            (text[length] == ' ' || text[length] == '\t' || text[length] == ':')) {
            std::string_view value = std::string_view(text).substr(length);
            // If nothing but separators follows the key, find_first_not_of gives npos; the min
            // turns that into the whole length, which leaves an empty value instead of cutting
            // past the end.
            value.remove_prefix(std::min(value.find_first_not_of(" \t:"), value.size()));
            return {LineNumber(*line.line) + " (" + Printable(text) +
                        ") has no \"=\", so the plugin sees no entry: write " + key + " = " +
                        Printable(value),
                    true};
        }
    }
    // The name is right but the place is wrong. Matching lines in the first [Settings] section
    // were dealt with by ReadLine above, so what is left stands in another section or before any.
    for (const KeyLine& line : model.keys) {
        if (!SameName(line.line->name, key)) {
            continue;
        }
        // A misspelled section name is suggested only when there is no real [Settings]; otherwise
        // the advice is to move the line.
        if (model.settings == nullptr && line.section != nullptr &&
            LooksLike(line.section->name, kSection)) {
            return {noLine + "; " + LineNumber(*line.section) + " opens [" +
                        Printable(line.section->name) + "]: did you mean [Settings]?",
                    true};
        }
        // The section has the right name and yet is not the one read, so it must be a later
        // [Settings].
        if (line.section != nullptr && SameName(line.section->name, kSection)) {
            return {noLine + "; " + LineNumber(*line.line) +
                        " has one, but in a second [Settings] "
                        "section (" +
                        LineNumber(*line.section) +
                        "), which the plugin does not read: move it into the first",
                    true};
        }
        return {noLine + "; " + LineNumber(*line.line) + " has one, but " + Where(line) +
                    ": the plugin reads only the [Settings] section",
                true};
    }
    // Searches all sections for a misspelled key and names the section only when it is not the one
    // the reader uses, since then the place is wrong as well.
    for (const KeyLine& line : model.keys) {
        if (LooksLike(line.line->name, key)) {
            return {noLine + "; " + LineNumber(*line.line) + " has " + Printable(line.line->name) +
                        (line.read ? "" : " " + Where(line)) + ": did you mean " + key + "?",
                    true};
        }
    }
    // Only to say so: a key that is nowhere is left out, whatever the section is called.
    if (model.settings == nullptr) {
        for (const ProfileLine* section : model.sections) {
            if (LooksLike(section->name, kSection)) {
                return {noLine + "; " + LineNumber(*section) + " opens [" +
                            Printable(section->name) + "]: did you mean [Settings]?",
                        false};
            }
        }
    }
    return {noLine, false};
}

// The lines of key that the plugin ignores, said from the one it reads.
std::string IgnoredLines(const FileModel& model, const char* key, const KeyLine& read) {
    std::string ignored;
    for (const KeyLine& line : model.keys) {
        // The line that is read is recognised by its address, so read has to refer to an element
        // of model.keys, as the pointer from ReadLine does.
        if (&line == &read || !SameName(line.line->name, key) || !line.line->hasEquals) {
            continue;
        }
        const bool settings = line.section != nullptr && SameName(line.section->name, kSection);
        if (!line.read && !settings) {
            continue;
        }
        ignored += (ignored.empty() ? "" : "; ") + LineNumber(*line.line) + " (" +
                   Printable(line.line->text) + ") is ignored" +
                   (line.read ? ": the key is written twice"
                              : ": it is in a second [Settings] section (" +
                                    LineNumber(*line.section) + ")");
    }
    return ignored.empty() ? "" : "the plugin reads " + LineNumber(*read.line) + "; " + ignored;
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
    if (c == '"') {
        return "a quote mark (\")";
    }
    if (c == '\'') {
        return "an apostrophe (')";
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
    // A comment sign anywhere in the value outranks the character itself. In "0.75 ; slow" the
    // first character not allowed is the blank at position 5, but the advice is about the comment,
    // not about blanks.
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
        case '"':
        case '\'':
            return "; quotes count only around the whole value, as in \"0.75\"";
        default:
            return "";
    }
}

// Called when the text does not match the time used. What the plugin logged comes first, as it is
// the plugin's own account; the text is searched for a cause only when no error or warning line
// explains it.
std::string WhyTimeNotUsed(const Entry& entry) {
    const std::string& text = entry.found.text;
    if (text.empty()) {
        return "the entry is empty";
    }
    for (const std::string& line : entry.pluginLines) {
        const auto parsed = ParsePluginLine(line);
        if (parsed && parsed->level == "error") {
            // An error line means that no number came out of the text. Whether it has a digit
            // separates the two explanations: "abc" has none, while a text with digits is taken to
            // be out of range.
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
        // Positions are counted from 1 for the player, so the comma in "0,75" is character 2.
        return CharacterName(static_cast<unsigned char>(text[bad])) + " at character " +
               std::to_string(bad + 1) +
               " is not allowed: a time holds only the digits 0-9 and a dot" +
               Hint(text, text[bad]);
    }
    const std::size_t first = text.find('.');
    // Without a first dot there is no second one either. Searching from npos + 1 would wrap round
    // to 0 and scan the text from its start.
    const std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
    if (second != std::string::npos) {
        // For "1.5.2" the dots are at 1 and 3, so the ignored rest is ".2", and the number shown
        // is the one the plugin really used.
        return "a second dot ends the number: the plugin reads only " + Shortest(entry.seconds) +
               ", the rest (" + Quoted(text.substr(second)) + ") is ignored";
    }
    return "the plugin reads it as " + Shortest(entry.seconds);
}

std::string WhySwitchNotUsed(const Entry& entry) {
    const std::string& text = entry.found.text;
    if (text.empty()) {
        return "the entry is empty, so logging is off";
    }
    // The switch is on although the text is not exactly "1", or the plugin logged something about
    // it; the value used is all that can be said.
    if (entry.switchValue != 0) {
        return "the plugin takes it as 1";
    }
    std::string why = "only the text 1, exactly, turns logging on; anything else turns it off";
    if (text.find(';') != std::string::npos || text.find('#') != std::string::npos) {
        why += "; text after a value is part of it: put comments on lines of their own";
    }
    return why;
}

// What a left-out key gives when that is not its documented default.
std::string NotTheDefault(const Key& key, float value) {
    return ", so the plugin uses " + Shortest(value) + " seconds, not the default " +
           Shortest(key.documentedDefault) +
           ": it uses the default only when there is no Holvane.ini at all; write " + key.name +
           " = " + Shortest(key.documentedDefault) + " for it";
}

// The plugin's warning and error lines about key, at the save load.
std::vector<std::string> LinesAbout(const PluginRun& run, const char* key) {
    // The blank after the key is part of both patterns, so a key that is the beginning of a longer
    // name would not pick up that name's lines. Matching at the start of the message keeps out
    // lines that only mention the key later on.
    const std::string conversion = std::string("std::stof exception at ") + key + " ";
    const std::string named = std::string(key) + " ";
    std::vector<std::string> lines;
    for (const PluginLine& line : run.reload) {
        // Info lines are left out because the settings report also begins with key names, such as
        // "bLogging = 1", and would otherwise count as a complaint.
        if (line.level != "info" &&
            (line.message.starts_with(conversion) || line.message.starts_with(named))) {
            lines.push_back(line.raw);
        }
    }
    return lines;
}

// As written: the plugin wrote no line about the entry, uses exactly what the text says, and no
// other line of the file sets the key. Left out: the documented default is used, and no line
// looks like an attempt at the entry.
Entry Evaluate(std::size_t index, const PluginRun& run, const FileModel& model) {
    const Key& key = kKeys[index];
    Entry entry;
    entry.key = &key;
    entry.found = run.found[index];
    entry.pluginLines = LinesAbout(run, key.name);
    const KeyLine* const read = ReadLine(model, key.name);
    // 0 when the matching line has no "=", because the reader takes no value from such a line.
    entry.line = read != nullptr && read->line->hasEquals ? read->line->number : 0;
    float value = 0.0f;
    if (key.isSwitch) {
        entry.switchValue = run.bLogging;
        value = static_cast<float>(run.bLogging);
        entry.used =
            std::to_string(run.bLogging) + (run.bLogging == 1 ? " (logging on)" : " (logging off)");
    } else {
        entry.seconds = run.times[static_cast<int>(key.situation)];
        value = entry.seconds;
        entry.used = Shortest(entry.seconds) + " seconds";
    }
    if (!entry.found.present) {
        const Absence absence = WhyAbsent(model, key.name);
        // An exact comparison is enough: the documented defaults 0.5, 2 and 3 are held exactly in
        // a float.
        const bool isDefault = value == key.documentedDefault;
        entry.asWritten = !absence.attempted && isDefault && entry.pluginLines.empty();
        if (!entry.asWritten) {
            entry.why = absence.why + (isDefault ? "" : NotTheDefault(key, value));
        }
        return entry;
    }
    if (key.isSwitch) {
        // Compares text rather than meaning: "0" with logging off is as written, while "false"
        // also gives 0 but is reported, because the plugin did not recognise the word.
        entry.asWritten =
            entry.pluginLines.empty() && entry.found.text == std::to_string(run.bLogging);
        entry.why = entry.asWritten ? "" : WhySwitchNotUsed(entry);
    } else {
        entry.asWritten = entry.pluginLines.empty() && ReadsAs(entry.found.text, entry.seconds);
        entry.why = entry.asWritten ? "" : WhyTimeNotUsed(entry);
    }
    // A repeated key spoils the verdict even when the value read is used exactly, since the player
    // may be editing the line that has no effect. read is null if the line model found no line for
    // an entry the reader did return.
    if (read != nullptr) {
        if (std::string ignored = IgnoredLines(model, key.name, *read); !ignored.empty()) {
            entry.asWritten = false;
            if (!entry.why.empty()) {
                // A non-empty result of IgnoredLines begins with "the plugin reads", so this turns
                // a lowercase "t" into "T". A different opening that is not a lowercase ASCII
                // letter would be garbled.
                ignored[0] = static_cast<char>(ignored[0] - 'a' + 'A');  // a sentence of its own
                entry.why += ". ";
            }
            entry.why += ignored;
        }
    }
    return entry;
}

// ---- The plugin at one save load ------------------------------------------------------------

// The plugin loaded in a game folder in scratch that holds contents as its Holvane.ini, one save
// load, and a gun, a melee weapon in first person and one in third person. False, with why, when
// the plugin did not get as far as reading the file.
bool RunPlugin(const std::string& pluginPath, const std::string& contents, const fs::path& scratch,
               PluginRun* run, std::string* why) {
    const fs::path folder = scratch / "Game";
    const fs::path documents = scratch / "Documents";
    std::error_code error;
    // create_directories also makes scratch itself if needed, which the plain create_directory for
    // the second folder relies on. Folders that exist already are not an error.
    fs::create_directories(GameFolder::IniPathIn(folder).parent_path(), error);
    if (!error) {
        fs::create_directory(documents, error);
    }
    if (error) {
        *why =
            "cannot make the scratch game folder in " + Utf8Text(scratch) + ": " + error.message();
        return false;
    }
    {
        // Binary mode keeps line ends and all other bytes as they are in the player's file, so the
        // plugin reads the same text that ModelOf numbers.
        std::ofstream file(GameFolder::IniPathIn(folder), std::ios::binary | std::ios::trunc);
        file << contents;
        // Closed before the test, so that a failure to flush the last bytes is noticed, and before
        // the plugin opens the file.
        file.close();
        if (!file) {
            *why = "cannot write " + Utf8Text(GameFolder::IniPathIn(folder));
            return false;
        }
    }
    // Lives until the function returns, so the ReadEntry calls after the run still work inside the
    // scratch folder.
    GameFolder game;
    if (const std::string problem = game.Enter(folder, documents); !problem.empty()) {
        *why = problem;
        return false;
    }
    sim::Game& simGame = sim::Game::Instance();
    sim::ScriptExtender sfse;
    std::string captured;
    {
        // Starts before the plugin is loaded, because the "installation complete" line looked for
        // below is part of the log. The inner block ends the capture as soon as its text has been
        // copied to captured, which is declared outside for that reason.
        sim::platform::StdoutCapture capture(Utf8Text(scratch / "plugin-stdout.txt"));
        *why = LoadPlugin(sfse, pluginPath);
        if (why->empty()) {
            sfse.SendPostLoad();
            sfse.SendDataLoaded();
            // The save load has to come before the weapon changes, as it is what makes the plugin
            // read the file whose times are measured next.
            simGame.LoadSave();
            // No keywords stand for a gun, and the melee keyword set below serves both melee
            // cases. Each time is read after its own ChangeWeaponState, so that it belongs to the
            // state just set and not to the one before.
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
        // Output that does not have the form of a plugin line is skipped here, but stays in
        // captured for the failure message.
        if (!line) {
            continue;
        }
        // Tested before the filter on ReloadSettings, because this message may come from another
        // function.
        installed = installed || line->message == "installation complete";
        if (line->function != "ReloadSettings") {
            continue;
        }
        run->reload.push_back(*line);
        reported = reported || line->message.starts_with("current settings");
        if (line->message.starts_with("bLogging = ")) {
            // If the value is reported more than once, the last report counts.
            run->bLogging = std::atoi(line->message.c_str() + std::strlen("bLogging = "));
        }
    }
    // Without all three the values in run would be zeros and -1 rather than what the plugin did,
    // so the whole log is handed back as the explanation.
    if (!installed || !reported || run->bLogging < 0) {
        *why = "the plugin did not read the file at the save load; its log:\n" + captured;
        return false;
    }
    return true;
}

// ---- The answer -------------------------------------------------------------------------------

void PrintEntry(std::FILE* out, const Entry& entry, std::size_t width) {
    std::fprintf(out, "\n%s\n", entry.key->name);
    if (entry.found.present) {
        std::fprintf(out, "  found: %s%s\n", Quoted(entry.found.text).c_str(),
                     entry.line != 0 ? (" (line " + std::to_string(entry.line) + ")").c_str() : "");
    } else {
        std::fprintf(out, "  found: (no entry)\n");
    }
    const char* const verdict = !entry.asWritten      ? ""
                                : entry.found.present ? ", as written"
                                                      : ", the default";
    std::fprintf(out, "  used:  %s%s\n", entry.used.c_str(), verdict);
    if (entry.asWritten) {
        return;
    }
    // 9 is the column at which the found and used lines above begin their text.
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

// Writes the same facts as PrintEntry, with typed values: used is a whole number for the switch
// and a float for a time, and line and why are null when there is nothing to give.
void PrintJsonEntry(std::FILE* out, const Entry& entry) {
    JsonLine line;
    line.Add("type", "entry").Add("key", entry.key->name).Add("inFile", entry.found.present);
    line.Add("found", entry.found.text);
    if (entry.line != 0) {
        line.Add("line", entry.line);
    } else {
        line.AddNull("line");
    }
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

// A file beside path that Windows shows as a second Holvane.ini, since it hides known extensions.
std::string LookAlike(const fs::path& path) {
    for (const char* const extension : {".txt", ".ini"}) {
        fs::path other = path;
        // Appends to the full name, so Holvane.ini leads to Holvane.ini.txt and Holvane.ini.ini;
        // replace_extension would drop the .ini.
        other += extension;
        std::error_code error;
        if (fs::is_regular_file(other, error)) {
            return Utf8Text(other.filename());
        }
    }
    return {};
}

constexpr const char* kHiddenExtension =
    "Windows hides known extensions, so Explorer shows it as Holvane.ini, but the plugin reads "
    "only a file of exactly that name";

// Fills contents only on success. On failure it has already reported the problem, so the caller
// just returns its exit code.
bool ReadFile(const fs::path& path, bool isDefault, std::string* contents, const Errors& errors) {
    std::error_code error;
    if (std::optional<std::string> text = sim::platform::ReadWholeFile(path);
        text && !fs::is_directory(path, error)) {
        *contents = std::move(*text);
        return true;
    }
    std::string why = !fs::exists(path, error)        ? "there is no such file"
                      : fs::is_directory(path, error) ? "it is a folder"
                                                      : "it cannot be opened for reading";
    // A file with a doubled extension is suggested only when the named one does not exist; if it
    // exists but cannot be read, renaming another file would not help.
    if (const std::string other = LookAlike(path); !other.empty() && !fs::exists(path, error)) {
        why += "; but " + other + " is there: " + kHiddenExtension + ": rename it to " +
               Utf8Text(path.filename());
    }
    errors.Say("cannot read " + Utf8Text(path) + ": " + why);
    if (isDefault && !errors.json) {
        std::fprintf(errors.err,
                     "Run the check in the game folder (the one holding Starfield.exe), or name "
                     "the file: holvane-run check FILE\n");
    }
    return false;
}

// Why the plugin cannot read contents as text, or empty: a program, an archive, a picture, or
// UTF-16 without its byte order mark. UTF-16 with one (Notepad's "Unicode") holds a zero byte in
// every other place, so it is judged by its characters, any other file by its bytes.
std::string WhyNotText(const std::string& contents) {
    constexpr const char* kSaveAgain = "save it again in Notepad, as UTF-8 or \"Unicode\"";
    constexpr const char* kWrongFile =
        "is it the right file? A settings file is text, as Notepad saves it";
    const sim::platform::ProfileEncoding encoding = sim::platform::DetectProfileEncoding(contents);
    if (encoding == sim::platform::ProfileEncoding::kUtf16Le ||
        encoding == sim::platform::ProfileEncoding::kUtf16Be) {
        const std::u16string units =
            sim::platform::Utf16Units(std::string_view(contents).substr(2),
                                      encoding == sim::platform::ProfileEncoding::kUtf16Be);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char16_t c = units[i];
            const bool pair = sim::platform::IsPairAt(units, i);
            // A lone half of a pair or a zero does not occur in proper UTF-16 text, so either
            // shows that the mark was there by chance or the file is damaged.
            if (c == 0 || (sim::platform::IsSurrogate(c) && !pair)) {
                return "it is not a text file: it begins as UTF-16 text, but its character " +
                       std::to_string(i + 1) +
                       (c == 0 ? " is a zero" : " is half of a pair whose other half is missing") +
                       "; " + kSaveAgain;
            }
            // Steps over the second half of a good pair, which would otherwise be taken for a lone
            // half on the next turn.
            i += pair ? 1 : 0;
        }
        return {};
    }
    const std::size_t zero = contents.find('\0');
    if (zero != std::string::npos) {
        // A zero byte in every other place: UTF-16 saved without its mark.
        std::size_t zeros = 0;
        // Starts at the first zero's own parity: for "A", 0, "B", 0 that is byte 1, so bytes 1 and
        // 3 are counted.
        for (std::size_t i = zero % 2; i < contents.size(); i += 2) {
            zeros += contents[i] == '\0' ? 1 : 0;
        }
        // Allows about one character with a non-zero high byte: 100 bytes need 49 zeros out of 50.
        // The minimum size matters because for two bytes the threshold would be 0 and any zero
        // byte would pass as UTF-16.
        if (contents.size() >= 4 && zeros >= contents.size() / 2 - 1) {
            return "it is UTF-16 text without a byte order mark (a zero byte in every other "
                   "place), which the plugin reads as ANSI text, only up to its first zero byte; " +
                   std::string(kSaveAgain);
        }
        return "it is not a text file: it holds a zero byte (byte " + std::to_string(zero + 1) +
               "), as programs, archives and pictures do; " + kWrongFile;
    }
    // Control characters other than blanks and line ends, more than one in a hundred bytes.
    std::size_t controls = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const auto byte = static_cast<unsigned char>(contents[i]);
        // strchr also finds the terminator of its string when asked for 0, but files with a zero
        // byte have already been turned away above.
        if ((byte < 0x20 && std::strchr("\t\n\v\f\r\x1A", byte) == nullptr) || byte == 0x7F) {
            first = controls == 0 ? i : first;
            ++controls;
        }
    }
    // A single stray control character is let through in a file of any size. Two are refused in
    // 150 bytes (200 > 150) and accepted in 200 (200 is not more than 200).
    if (controls >= 2 && controls * 100 > contents.size()) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(contents[first]));
        return "it is not a text file: " + std::to_string(controls) +
               " of its bytes are control characters (the first, " + byte + ", is byte " +
               std::to_string(first + 1) + "), as in programs, archives and pictures; " +
               kWrongFile;
    }
    return {};
}

// What the player should know about the file's name.
std::vector<std::string> NotesAbout(const fs::path& file) {
    std::vector<std::string> notes;
    const std::string name = Utf8Text(file.filename());
    // "Holvane.ini." is 12 characters long, and the name must go on after it, as in
    // Holvane.ini.txt. Such a file can be checked when named on the command line, but the plugin
    // would not open it under that name.
    if (name.size() > std::strlen("Holvane.ini.") && SameName(name.substr(0, 12), "Holvane.ini.")) {
        notes.push_back("this file is named " + name + ": " + kHiddenExtension +
                        ": rename it to Holvane.ini");
    } else if (SameName(name, "Holvane.ini")) {
        if (const std::string other = LookAlike(file); !other.empty()) {
            notes.push_back(other + " is beside it: " + kHiddenExtension +
                            " (this one); the other is not read");
        }
    }
    return notes;
}

int Check(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    const Errors errors{out, err, options.json, options.program};
    const bool isDefault = options.iniFile.empty();
    std::error_code error;
    // Made absolute at once, so the messages and the later search for files beside it do not
    // depend on the current folder.
    const fs::path file = isDefault
                              ? fs::current_path() / "Data" / "SFSE" / "Plugins" / "Holvane.ini"
                              : fs::absolute(Utf8Path(options.iniFile));
    std::string contents;
    if (!ReadFile(file, isDefault, &contents, errors)) {
        return 2;
    }
    // Contents and plugin are examined before a scratch folder is made, so these early returns
    // leave nothing to clean up.
    if (const std::string why = WhyNotText(contents); !why.empty()) {
        errors.Say("cannot check " + Utf8Text(file) + ": " + why);
        return 2;
    }
    if (const std::string missing = MissingPlugin(options.pluginPath); !missing.empty()) {
        errors.Say(missing);
        return 2;
    }

    // A caller's own scratch folder is the caller's to remove.
    const bool ownScratch = options.scratchFolder.empty();
    fs::path scratch = ownScratch ? fs::path() : Utf8Path(options.scratchFolder);
    if (const std::string problem = ownScratch ? MakeScratchFolder("holvane-check", &scratch) : "";
        !problem.empty()) {
        errors.Say(problem);
        return 2;
    }
    PluginRun run;
    std::string why;
    std::vector<Entry> entries;
    // The outcome is kept in ran rather than returned at once, so that the scratch folder is
    // removed after a failed run too.
    const bool ran = RunPlugin(options.pluginPath, contents, scratch, &run, &why);
    if (ran) {
        const FileModel model = ModelOf(contents);
        for (std::size_t i = 0; i < std::size(kKeys); ++i) {
            entries.push_back(Evaluate(i, run, model));
        }
    }
    if (const std::string problem = ownScratch ? RemoveScratchFolder(scratch, errors.command) : "";
        !problem.empty()) {
        // A scratch folder that cannot be removed is reported, but it does not change the result
        // or the exit code.
        errors.Say(problem);
    }
    if (!ran) {
        errors.Say(why);
        return 2;
    }

    const std::vector<std::string> notes = NotesAbout(file);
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
                       .Add("file", Utf8Text(file))
                       .Add("entries", static_cast<int>(entries.size()))
                       .Add("notAsWritten", notAsWritten)
                       .Add("ok", notAsWritten == 0)
                       .Add("notes", notes)
                       .Text()
                       .c_str(),
                   out);
    } else {
        // The paths on lines of their own, to be read and copied whole.
        std::fprintf(
            out, "Settings check of\n  %s\nas the plugin reads it at a save load:\n  %s\n%s",
            Utf8Text(file).c_str(),
            (options.pluginShown.empty() ? options.pluginPath : options.pluginShown).c_str(),
            options.pluginNote.c_str());
        for (const std::string& note : notes) {
            std::fputs(Hanging("note:", note, 6, options.width).c_str(), out);
        }
        for (const Entry& entry : entries) {
            PrintEntry(out, entry, options.width);
        }
        if (notAsWritten == 0) {
            std::fprintf(out, "\nEvery entry is used as written.");
        } else {
            std::fprintf(out, "\n%d of %d entries %s not used as written.", notAsWritten,
                         static_cast<int>(entries.size()), notAsWritten == 1 ? "is" : "are");
        }
        std::fprintf(out, " Changes take effect at the next save load.\n");
    }
    std::fflush(out);
    // Kept apart from the 2 of the failures above, so a script can tell a file with entries to
    // correct from a check that did not take place.
    return notAsWritten == 0 ? 0 : 1;
}

}  // namespace

// Turns exceptions, such as those of the filesystem calls without an error code, into a message
// and exit code 2, in the same form as other errors.
int CheckSettings(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    try {
        return Check(options, out, err);
    } catch (const std::exception& exception) {
        Errors{out, err, options.json, options.program}.Say(exception.what());
        return 2;
    }
}

}  // namespace runner
