/*
 * Reads the script extender's log and turns what it says of Holvane.dll into one finding for the
 * report. WordOn goes through the text line by line and takes the plugin's line apart from both
 * ends: the record at the front, then the handle and the code at the back, which leaves either
 * "loaded correctly" or a reason. ExtenderLogFinding locates and reads the log, then words the
 * finding by what WordOn got out of it.
 */
#include "settings_check/ExtenderLog.h"

#include <algorithm>
#include <cctype>

#include "settings_check/FileDate.h"
#include "settings_check/GameFiles.h"
#include "settings_check/SettingsFile.h"
#include "sim/files/RegularFile.h"
#include "text/Lines.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogName = "sfse.txt";
constexpr const char* kPlugin = "Holvane.dll";
// Larger than any log of the script extender's: not read.
constexpr std::uintmax_t kLargestLog = 64u << 20;

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A code after the reason: digits, or hexadecimal digits after 0x.
bool IsCode(std::string_view word) {
    // A bare "0x" is no code: at least one digit must follow.
    if (word.starts_with("0x") || word.starts_with("0X")) {
        word.remove_prefix(2);
        return !word.empty() && std::all_of(word.begin(), word.end(), IsHex);
    }
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The words after the plugin's record, "(00000001 <name> 02050000) ": empty when the line has
// none. The name may hold anything, so the record ends at the first version of eight hex digits.
std::string_view AfterRecord(std::string_view rest) {
    for (std::size_t close = rest.find(") "); close != std::string_view::npos;
         close = rest.find(") ", close + 1)) {
        // The test for 9 comes first because close is unsigned and close - 9 would wrap. In
        // "00000001 My (old) mod 02050000) loaded correctly" the bracket after "old" fails, having
        // no blank and eight hex digits before it, and the search goes on to the one after the
        // version.
        if (close >= 9 && rest[close - 9] == ' ' &&
            std::all_of(rest.begin() + close - 8, rest.begin() + close, IsHex)) {
            return rest.substr(close + 2);
        }
    }
    return {};
}

const char* const kFitTogether =
    "The game, the script extender and Holvane must fit each other: see the table \"Which release "
    "fits which game\" in Holvane's README.";

}  // namespace

ExtenderWord WordOn(std::string_view log, std::string_view dll) {
    ExtenderWord word;
    // The blank and bracket after the name keep out a plugin whose file name merely begins with
    // this one.
    const std::string opening = "plugin " + std::string(dll) + " (";
    for (const std::string& line : text::SplitLines(std::string(log))) {
        if (line.size() <= opening.size() ||
            !SameName(std::string_view(line).substr(0, opening.size()), opening)) {
            continue;
        }
        // Replaces the whole word, so a later line also clears loaded and reason left by an
        // earlier one.
        word = {.found = true, .line = line};
        std::string_view rest = AfterRecord(std::string_view(line).substr(opening.size()));
        // The handle must go before the tests below: with it, the text would not equal "loaded
        // correctly", and the last word, such as "1)", would not pass as a code.
        if (const std::size_t handle = rest.rfind(" (handle ");
            handle != std::string_view::npos && rest.ends_with(")")) {
            rest = rest.substr(0, handle);
        }
        if (rest == "loaded correctly") {
            word.loaded = true;
            continue;
        }
        // Cut only where words stand before the code, so a reason that is a single word stays
        // whole.
        if (const std::size_t blank = rest.rfind(' ');
            blank != std::string_view::npos && IsCode(rest.substr(blank + 1))) {
            rest = rest.substr(0, blank);
        }
        // rest only views the current line; the assignment copies it, so the reason outlives the
        // loop.
        word.reason = rest;
    }
    return word;
}

Finding ExtenderLogFinding(const fs::path& logs) {
    const fs::path found = FindAsTheGame(logs, kLogName).path;
    // Without a log, the finding still names the path where it was looked for.
    const fs::path path = found.empty() ? logs / kLogName : found;
    Finding finding{.kind = "extender-log", .paths = {path}};
    if (found.empty()) {
        finding.about = "There is no log of the script extender's:";
        finding.text =
            "The script extender writes it each time the game starts through it. Start the game "
            "through sfse_loader.exe (or your mod manager's entry for it) once, then check again.";
        return finding;
    }
    const sim::files::FileBytes file = sim::files::ReadRegularFile(path, kLargestLog);
    if (!file.bytes) {
        finding.about = "The script extender's log cannot be read:";
        finding.text = "The check did not look into it: " + file.why + ".";
        return finding;
    }
    const std::string written = LastWritten(path);
    const std::string date = written.empty() ? "" : ", last written " + written;
    const ExtenderWord word = WordOn(*file.bytes, kPlugin);
    if (!word.found) {
        finding.about = "The script extender's log" + date + ", has no line for Holvane.dll:";
        finding.text =
            "When the game last started through it, the script extender did not find the plugin "
            "in its folder, the game folder's Data\\SFSE\\Plugins. Put Holvane.dll there (with "
            "Mod Organizer 2: start the game from Mod Organizer 2), start the game through the "
            "script extender, and check again.";
    } else if (word.loaded) {
        finding.about = "The script extender's log" + date +
                        ", says it loaded Holvane.dll when the game last started:";
    } else if (!word.reason.empty()) {
        finding.about = "The script extender's log" + date + ":";
        finding.text = "The script extender did not load Holvane.dll when the game last started: " +
                       word.reason + ". " + kFitTogether;
        // No other outcome here sets effect: a missing, unreadable or silent log is told without
        // being given as a reason that the plugin does not run.
        finding.effect = "the script extender did not load Holvane.dll when the game last started";
    } else {
        // The line was found but gave no reason, for instance because its record has no version of
        // eight hex digits, so it is shown as written.
        finding.about = "The script extender's log" + date + ", says of Holvane.dll:";
        finding.text = word.line;
    }
    return finding;
}

}  // namespace settings_check
