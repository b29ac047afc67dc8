/*
 * Reaches the verdict on one key by setting what the plugin did beside what the file says.
 * Evaluate takes the entry found, the value in use and the log lines from PluginRun, and the line
 * behind them from FileModel. It then decides whether the value is used as written. If not,
 * WhyTimeNotUsed or WhySwitchNotUsed explains an entry that is present, and WhyAbsent one that is
 * missing. Last, lines ignored beside the one read can overturn a good verdict.
 */
#include "WhyNotUsed.h"

#include <charconv>
#include <cstdio>

#include "Output.h"

namespace check {

namespace {

using sim::host::ParsePluginLine;
using sim::host::PluginLine;
using sim::host::Quoted;
using sim::host::Shortest;

// Whether the whole text is one plain decimal number (no exponent) equal to value.
bool ReadsAs(const std::string& text, float value) {
    float number = 0.0f;
    const char* const end = text.data() + text.size();
    // The test on ptr refuses text with something left over, such as "0.75s", and the one on ec
    // refuses empty text and numbers out of range. from_chars takes a dot for decimals whatever
    // the locale. Both sides are floats, so an exact comparison fits.
    const auto result = std::from_chars(text.data(), end, number, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && number == value;
}

std::string CharacterName(unsigned char c) {
    char text[64];
    // Blank and tab are named before the ranges are tested, or a tab would come out as a control
    // character.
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
    // A comment mark anywhere in the text outweighs the character itself: in "0.5 ;slow" the first
    // bad character is the blank, but the cause is the comment after it.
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

// Expects an entry already found not to be used as written. The plugin's own log lines are asked
// before the text is examined, since they tell what the plugin did with it; the first error or
// warning settles the answer.
std::string WhyTimeNotUsed(const Entry& entry) {
    const std::string& text = entry.found.text;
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
    // In "0,75" the comma is at index 1, so the answer names character 2 and the hint asks for a
    // dot. Positions count bytes.
    const std::size_t bad = text.find_first_not_of(".0123456789");
    if (bad != std::string::npos) {
        return CharacterName(static_cast<unsigned char>(text[bad])) + " at character " +
               std::to_string(bad + 1) +
               " is not allowed: a time holds only the digits 0-9 and a dot" +
               Hint(text, text[bad]);
    }
    const std::size_t first = text.find('.');
    // Without a first dot, npos is handed on as the answer for the second. In "1.2.3" the dots are
    // at 1 and 3, so ".3" is quoted as the ignored rest.
    const std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
    if (second != std::string::npos) {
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
    // The switch is on, yet the entry failed the test in Evaluate, so the answer tells how the
    // plugin took it.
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
    // Begins with a comma because Evaluate appends it to the reason for the absence.
    return ", so the plugin uses " + Shortest(value) + " seconds, not the default " +
           Shortest(key.documentedDefault) +
           ": it uses the default only when there is no Holvane.ini at all; write " + key.name +
           " = " + Shortest(key.documentedDefault) + " for it";
}

// The plugin's warning and error lines about key, at the save load.
std::vector<std::string> LinesAbout(const PluginRun& run, const char* key) {
    // The blank at the end of both beginnings keeps out a longer key that starts with the same
    // letters.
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

}  // namespace

// One index serves both kKeys and run.found, so the two must be in the same order and index must
// lie within both.
Entry Evaluate(std::size_t index, const PluginRun& run, const FileModel& model) {
    const Key& key = kKeys[index];
    Entry entry;
    entry.key = &key;
    entry.found = run.found[index];
    entry.pluginLines = LinesAbout(run, key.name);
    const KeyLine* const read = ReadLine(model, key.name);
    // A line without "=" gives no entry, so its number is not shown; 0 stands for none and is
    // printed as such.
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
        const bool isDefault = value == key.documentedDefault;
        // A missing entry passes only if the file made no attempt at it, the value equals the
        // documented default and the log is silent. A near miss is reported even when the default
        // happens to be in use.
        entry.asWritten = !absence.attempted && isDefault && entry.pluginLines.empty();
        if (!entry.asWritten) {
            entry.why = absence.why + (isDefault ? "" : NotTheDefault(key, value));
        }
        return entry;
    }
    if (key.isSwitch) {
        // The text must match the number exactly: "1" passes for 1, but "01" does not. A warning
        // or error in the log spoils the verdict as well.
        entry.asWritten =
            entry.pluginLines.empty() && entry.found.text == std::to_string(run.bLogging);
        entry.why = entry.asWritten ? "" : WhySwitchNotUsed(entry);
    } else {
        entry.asWritten = entry.pluginLines.empty() && ReadsAs(entry.found.text, entry.seconds);
        entry.why = entry.asWritten ? "" : WhyTimeNotUsed(entry);
    }
    if (read != nullptr) {
        if (std::string ignored = IgnoredLines(model, key.name, *read); !ignored.empty()) {
            // The line that is read may be used just as written, yet another line of the same key
            // is not, so the entry as a whole does not pass.
            entry.asWritten = false;
            if (!entry.why.empty()) {
                // IgnoredLines begins with "the", so 't' (116) becomes 116 - 97 + 65 = 84, 'T'.
                // With no earlier reason the small letter stays, as in the other reasons.
                ignored[0] = static_cast<char>(ignored[0] - 'a' + 'A');  // a sentence of its own
                entry.why += ". ";
            }
            entry.why += ignored;
        }
    }
    return entry;
}

}  // namespace check
