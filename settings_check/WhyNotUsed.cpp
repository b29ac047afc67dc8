#include "settings_check/WhyNotUsed.h"

#include <charconv>
#include <optional>

#include "SFSEPlugin/log/LogFormat.h"
#include "settings_check/Characters.h"
#include "sim/stage/PluginLog.h"
#include "text/Escape.h"
#include "text/Numbers.h"
#include "text/Utf8.h"

namespace settings_check {

namespace {

namespace format = logging::format;
using sim::stage::ParsePluginLine;
using sim::stage::PluginLine;
using text::Shortest;

// Whether the whole text is one plain decimal number (no exponent) equal to value.
bool ReadsAs(const std::string& text, float value) {
    float number = 0.0f;
    const char* const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, number, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && number == value;
}

bool IsQuoted(std::string_view value) {
    return value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

// What the reader gives for the character c of a line: its bytes for a file read as ANSI text,
// otherwise its ANSI form.
std::string ReaderForm(const FileModel& model, char32_t c) {
    if (model.ansi) {
        return std::string(1, static_cast<char>(c));
    }
    return model.readAsAnsi ? text::Utf8Of(c) : platform::ProfileAnsiText(text::Utf8Of(c));
}

// The value of the line the reader answers from, as typed, when it gives the reader's answer;
// nothing when it does not (a value cut to the reader's buffer).
std::optional<std::string> TypedValue(const FileModel& model, const KeyLine* read,
                                      const std::string& answer) {
    if (read == nullptr) {
        return answer.empty() ? std::optional<std::string>("") : std::nullopt;
    }
    std::string_view value = read->line->value;
    if (IsQuoted(value)) {
        value = value.substr(1, value.size() - 2);
    }
    std::string form;
    for (std::size_t at = 0; at < value.size();) {
        form += ReaderForm(model, NextCharacter(model.TypedOf(value), &at));
    }
    return form == answer ? std::optional<std::string>(value) : std::nullopt;
}

// What a player most likely meant by the character.
std::string Hint(const std::string& text, char32_t c, bool ansi) {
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
            break;
    }
    if (c < 0x80) {
        return "";
    }
    const CharacterInfo info = InfoOf(CharacterOf(c, ansi));
    switch (info.kind) {
        case Kind::kSpace:
            return "; it looks like a blank, and a time holds none: delete it";
        case Kind::kInvisible:
            return "; it cannot be seen: type the value anew";
        case Kind::kQuote:
            return "; type plain quotes (\") around the whole value instead, or none";
        case Kind::kDash:
            return "; a time takes no sign";
        case Kind::kFullWidth:
            return "; type the plain " + info.instead + " instead";
        case Kind::kLookAlike:
            return "; it is a letter that looks like the Latin " + info.instead;
        default:
            return "";
    }
}

std::string WhyTimeNotUsed(const Entry& entry, const FileModel& model) {
    const std::string& text = entry.found.text;
    if (text.empty()) {
        return "the entry is empty";
    }
    for (const std::string& line : entry.pluginLines) {
        const auto parsed = ParsePluginLine(line);
        if (parsed && parsed->level == format::kError) {
            return text.find_first_of("0123456789") == std::string::npos
                       ? "it holds no digits: the plugin cannot make a number of it"
                       : "the plugin cannot make a number of it: it is out of range for the "
                         "game (too large, or too small to be held)";
        }
        if (parsed && parsed->level == format::kWarning) {
            return parsed->message.find(format::kBelowMinimum) != std::string::npos
                       ? "it is below the minimum, " + SecondsText(entry.seconds)
                       : "the plugin corrected it";
        }
    }
    // The first character whose form the plugin rejects, counted as the player typed them.
    const Typed typed{entry.typed, entry.ansi};
    std::size_t index = 0;
    for (std::size_t at = 0; at < entry.typed.size();) {
        const char32_t c = NextCharacter(typed, &at);
        ++index;
        const std::string form =
            entry.ansi ? std::string(1, static_cast<char>(c)) : ReaderForm(model, c);
        if (form.find_first_not_of(".0123456789") != std::string::npos) {
            return Described(c, entry.ansi) + " at character " + std::to_string(index) +
                   " is not allowed: a time holds only the digits 0-9 and a dot" +
                   Hint(entry.typed, c, entry.ansi);
        }
    }
    const std::size_t first = text.find('.');
    const std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
    if (second != std::string::npos) {
        return "a second dot ends the number: the plugin reads only " + Shortest(entry.seconds) +
               ", the rest (" + text::Quoted(text.substr(second)) + ") is ignored";
    }
    return "the plugin reads it as " + Shortest(entry.seconds);
}

std::string WhySwitchNotUsed(const Entry& entry) {
    const std::string& text = entry.found.text;
    if (text.empty()) {
        return "the entry is empty, so logging is off";
    }
    if (entry.switchValue != 0) {
        return "the plugin takes it as 1";
    }
    std::string why = "only the text 1, exactly, turns logging on; anything else turns it off";
    if (text.find(';') != std::string::npos || text.find('#') != std::string::npos) {
        why += "; text after a value is part of it: put comments on lines of their own";
    } else if (!entry.ansi && TrimBlanks(Meant({entry.typed, false})) == "1") {
        // A 1 with a character a player cannot see or tell from one.
        const Typed typed{entry.typed, false};
        std::size_t index = 0;
        for (std::size_t at = 0; at < entry.typed.size();) {
            const char32_t c = NextCharacter(typed, &at);
            ++index;
            if (c >= 0x80) {
                why += "; the entry holds " + Described(c) + " at character " +
                       std::to_string(index) +
                       (InfoOf(c).kind == Kind::kFullWidth ? ": type the digit 1 instead"
                                                           : ": type the value anew");
                break;
            }
        }
    }
    return why;
}

// What a left-out key gives when that is not its documented default.
std::string NotTheDefault(const Key& key, float value) {
    return ", so the plugin uses " + SecondsText(value) + ", not the default " +
           Shortest(key.documentedDefault) +
           ": it uses the default only when there is no Holvane.ini at all; write " + key.name +
           " = " + Shortest(key.documentedDefault) + " for it";
}

// What the plugin would make of value as key's entry, where a plain number or switch says it;
// empty otherwise.
std::string Gives(const Key& key, std::string_view value) {
    if (IsQuoted(value)) {
        value = value.substr(1, value.size() - 2);
    }
    if (key.isSwitch) {
        return value == "1" ? "logging on" : "logging off";
    }
    if (value.empty() || value.find_first_not_of(".0123456789") != std::string_view::npos) {
        return "";
    }
    // As std::stof: the longest number in front; none, or one out of range, gives nothing here.
    float number = 0.0f;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number,
                                        std::chars_format::fixed);
    if (result.ec != std::errc()) {
        return "";
    }
    if (number < key.minimum) {
        return SecondsText(key.minimum) + ", its minimum";
    }
    return SecondsText(number);
}

// What the NUL in the value of line cost: the rest of the value after it, when that is more than
// NULs and blanks.
std::string LostAfterNul(const FileModel& model, const KeyLine& line) {
    const std::string& written = line.line->writtenValue;
    if (written.size() == line.line->value.size()) {
        return "";
    }
    const std::string_view rest = std::string_view(written).substr(line.line->value.size() + 1);
    if (rest.find_first_not_of(std::string_view("\0 \t", 3)) == std::string_view::npos) {
        return "";
    }
    const auto quoted = [&](std::string_view text) {
        // Piece by piece: GCC 12 at -O3 warns falsely of "\"" + a temporary.
        std::string shown(1, '"');
        shown += ShownLine(model, text);
        return shown + '"';
    };
    return "line " + std::to_string(line.line->number) +
           " holds a NUL character (U+0000) in its value, after " + quoted(line.line->value) +
           ": the plugin's reader ends the value there, and the rest, " + quoted(rest) +
           ", is lost";
}

// The plugin's warning and error lines about key, at the save load.
std::vector<std::string> LinesAbout(const PluginRun& run, const char* key) {
    const std::string conversion = std::string(format::kConversionFailure) + key + " ";
    const std::string named = std::string(key) + " ";
    std::vector<std::string> lines;
    for (const PluginLine& line : run.reload) {
        if (line.level != format::kInfo &&
            (line.message.starts_with(conversion) || line.message.starts_with(named))) {
            lines.push_back(line.raw);
        }
    }
    return lines;
}

}  // namespace

std::string SecondsText(float value) {
    return Shortest(value) + (value == 1.0f ? " second" : " seconds");
}

Entry Evaluate(std::size_t index, const PluginRun& run, const FileModel& model, Told* told) {
    const Key& key = kKeys[index];
    Entry entry;
    entry.key = &key;
    entry.found = run.found[index];
    entry.pluginLines = LinesAbout(run, key.name);
    const KeyLine* const read = ReadLine(model, key.name);
    entry.line = read != nullptr && read->line->hasEquals ? read->line->number : 0;
    // Shown as typed where that is what the reader answered, otherwise as its bytes.
    const std::optional<std::string> typed = TypedValue(
        model, read != nullptr && read->line->hasEquals ? read : nullptr, entry.found.text);
    entry.typed = typed.value_or(entry.found.text);
    entry.ansi = model.ansi || !typed;
    float value = 0.0f;
    if (key.isSwitch) {
        entry.switchValue = run.bLogging;
        value = static_cast<float>(run.bLogging);
        entry.used =
            std::to_string(run.bLogging) + (run.bLogging == 1 ? " (logging on)" : " (logging off)");
    } else {
        entry.seconds = run.times[static_cast<int>(key.situation)];
        value = entry.seconds;
        entry.used = SecondsText(entry.seconds);
    }
    if (!entry.found.present) {
        const Absence absence = WhyAbsent(model, static_cast<int>(index), told);
        const bool isDefault = value == key.documentedDefault;
        entry.asWritten = !absence.attempted && isDefault && entry.pluginLines.empty();
        if (!entry.asWritten) {
            entry.why = absence.why;
            const std::string gives =
                absence.line != nullptr ? Gives(key, absence.line->line->value) : "";
            if (!gives.empty()) {
                // What the player wrote is what to move, not the default.
                entry.why += (isDefault ? "" : ", so the plugin uses " + entry.used) +
                             "; moved there, it gives " + gives;
            } else if (!isDefault && !absence.attempted) {
                // Only where the key is missing: not after a reason of the file's own.
                entry.why += NotTheDefault(key, value);
            }
        }
        return entry;
    }
    if (key.isSwitch) {
        entry.asWritten =
            entry.pluginLines.empty() && entry.found.text == std::to_string(run.bLogging);
        entry.why = entry.asWritten ? "" : WhySwitchNotUsed(entry);
    } else {
        entry.asWritten = entry.pluginLines.empty() && ReadsAs(entry.found.text, entry.seconds);
        entry.why = entry.asWritten ? "" : WhyTimeNotUsed(entry, model);
    }
    if (read != nullptr) {
        if (const std::string lost = LostAfterNul(model, *read); !lost.empty()) {
            entry.asWritten = false;
            entry.why += (entry.why.empty() ? "" : "; ") + lost;
        }
        if (std::string ignored = IgnoredLines(model, static_cast<int>(index), *read, told);
            !ignored.empty()) {
            entry.asWritten = false;
            if (!entry.why.empty()) {
                ignored[0] = static_cast<char>(ignored[0] - 'a' + 'A');  // a sentence of its own
                entry.why += ". ";
            }
            entry.why += ignored;
        }
    }
    return entry;
}

}  // namespace settings_check
