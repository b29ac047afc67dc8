/*
 * Turns the text of a scenario into steps, or into errors that carry their line number.
 * ScenarioText first makes UTF-8 of a file's bytes; ParseScenario then splits that into lines,
 * cuts comments and blanks, looks the first word up in kVerbs and lets ParseWords fill the fields
 * of the Step that belong to the verb. An ini step also takes the "|" lines below it. A bad line
 * is recorded and skipped, so one pass reports the errors of the whole text. The helpers work on
 * views into the caller's text; what goes into a Step is copied, so the result does not depend on
 * that text afterwards.
 */
#include "runner/Scenario.h"

#include <charconv>
#include <initializer_list>

#include "text/Utf16.h"

namespace runner {

namespace {

// The one list of verbs: ParseScenario looks names up here and quotes words and help in its
// errors, and Verbs hands the same rows to the usage text in this order. A new verb needs a row
// here and a case in ParseWords, and the two must agree on the words. A verb without words has "",
// not null, because readers test words[0].
constexpr VerbInfo kVerbs[] = {
    {Verb::kLoad, "load", "", "the script extender loads the plugin and calls SFSEPlugin_Load"},
    {Verb::kPostLoad, "post-load", "", "the script extender sends messages 0 and 1"},
    {Verb::kDataLoaded, "data-loaded", "",
     "the game has loaded its data: the script extender sends messages 2 and 3"},
    {Verb::kMessage, "message", "TYPE", "the script extender sends one message of this type"},
    {Verb::kSwitchView, "switch-view", "", "the player switches view: first <-> third person"},
    {Verb::kDraw, "draw", "WEAPON...",
     "the player draws a weapon with these keywords (1h, 2h, unarmed; gun for none)"},
    {Verb::kHolster, "holster", "", "the player puts the weapon away"},
    {Verb::kLoadSave, "load-save", "", "the player loads a saved game"},
    {Verb::kEvent, "event", "view|weapon-state|save-load",
     "the game sends one event of this type, nothing else changes"},
    {Verb::kView, "view", "first|third", "the view, without an event"},
    {Verb::kWeapon, "weapon", "WEAPON...", "the weapon's keywords, without an event"},
    {Verb::kMenu, "menu", "NAME open|closed", "opens or closes a menu, such as LoadingMenu"},
    {Verb::kPlayer, "player", "present|absent|in-world|out-of-world",
     "whether the game has a player character, and whether it is in the game world"},
    {Verb::kUI, "ui", "present|absent", "whether the game has its UI object"},
    {Verb::kKeyword, "keyword", "1h|2h|unarmed present|missing",
     "whether the game data holds this weapon-type keyword"},
    {Verb::kSource, "source", "view|weapon-state|save-load present|missing",
     "whether the game has the event source of this type"},
    {Verb::kRelaxedWaitTime, "relaxed-wait-time", "SECONDS",
     "the game itself sets fGunPlayerRelaxedWaitTime"},
    {Verb::kIni, "ini", "[missing]",
     "writes Holvane.ini from the \"|\" lines below, or removes it"},
    {Verb::kExpect, "expect", "SECONDS",
     "fails unless fGunPlayerRelaxedWaitTime holds this value now"},
};

// "\n" is not among the blanks, since Lines has already split the text there. "\r" is, so a stray
// one at the end of a line does not become part of a word.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Only the view shrinks; the characters stay where they are, so the result is valid as long as the
// caller's text. A text of nothing but blanks comes back empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits at "\n" and drops one "\r" before it, so Windows and Unix line ends give the same lines.
// Empty lines in between are kept, because ParseScenario counts line numbers by index: "a\n\nb\n"
// gives "a", "" and "b", with no further line after the last "\n".
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // Without a "\n" the rest of the text was the last line. The whole of it must go then, as
        // npos + 1 would wrap round to 0 and the loop would never end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// The step without its trailing comment: "#" at the start of a word.
std::string_view WithoutComment(std::string_view line) {
    // Starts at 1 since the test looks at the character before; a line that begins with "#" has
    // been skipped by ParseScenario. In "menu A#1 open # now" the first "#" stays, being inside a
    // word, and the step is "menu A#1 open".
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '#' && IsBlank(line[i - 1])) {
            return Trim(line.substr(0, i));
        }
    }
    return line;
}

// Runs of blanks count as one separator, so no word is ever empty. There is no quoting: a name
// with a blank in it becomes two words.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) {
            ++i;
        }
        if (i > start) {
            words.emplace_back(text.substr(start, i - start));
        }
    }
    return words;
}

// Index of word among choices, or -1.
int Choice(const std::string& word, std::initializer_list<const char*> choices) {
    int index = 0;
    for (const char* const choice : choices) {
        if (word == choice) {
            return index;
        }
        ++index;
    }
    return -1;
}

// The index is cast straight to Event, so the words must stand in the order of the enum:
// "save-load" is 2, which is Event::kSaveLoad.
bool ParseEvent(const std::string& word, Event* event) {
    const int index = Choice(word, {"view", "weapon-state", "save-load"});
    if (index < 0) {
        return false;
    }
    *event = static_cast<Event>(index);
    return true;
}

// The index becomes a bit, so the words must follow the order of the Keyword bits: "unarmed" has
// index 2 and gives 1u << 2, which is kUnarmed.
bool ParseKeyword(const std::string& word, unsigned* keyword) {
    const int index = Choice(word, {"1h", "2h", "unarmed"});
    if (index < 0) {
        return false;
    }
    *keyword = 1u << index;
    return true;
}

// 1h, 2h, unarmed in any combination, or gun alone.
bool ParseWeapon(const std::vector<std::string>& words, unsigned* keywords) {
    // "gun" counts only as the single word. In "draw gun 1h" it falls through to the loop, where
    // ParseKeyword does not know it, and the step is refused.
    if (words.size() == 2 && words[1] == "gun") {
        *keywords = 0;
        return true;
    }
    *keywords = 0;
    // Words are combined as bits: "1h unarmed" gives 1 | 4 = 5, and a word given twice changes
    // nothing.
    for (std::size_t i = 1; i < words.size(); ++i) {
        unsigned keyword = 0;
        if (!ParseKeyword(words[i], &keyword)) {
            return false;
        }
        *keywords |= keyword;
    }
    // A verb with no weapon word passes the loop untouched and is refused here; otherwise "draw"
    // alone would mean the same as "draw gun".
    return words.size() > 1;
}

// from_chars reads a decimal point whatever the locale, and stops at the first character that does
// not fit. Comparing the end makes the whole word count: "2.5s" and "2,5" are refused rather than
// read as 2.5 and 2.
bool ParseSeconds(const std::string& word, float* seconds) {
    const char* const end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, *seconds);
    return result.ec == std::errc() && result.ptr == end;
}

// The word for false comes first, so index 1 means true. Several cases of ParseWords order their
// words in the same way. On an unknown word *present is set to false, but the step is then
// dropped.
bool ParsePresence(const std::string& word, bool* present) {
    const int index = Choice(word, {"missing", "present"});
    *present = index == 1;
    return index >= 0;
}

// The words after the verb, into step. False when they do not fit the verb.
bool ParseWords(const std::vector<std::string>& words, Step* step) {
    // words[0] is the verb, and ParseScenario never passes an empty list, so this cannot wrap
    // below 0.
    const std::size_t count = words.size() - 1;
    switch (step->verb) {
        case Verb::kLoad:
        case Verb::kPostLoad:
        case Verb::kDataLoaded:
        case Verb::kSwitchView:
        case Verb::kHolster:
        case Verb::kLoadSave:
            return count == 0;
        case Verb::kMessage: {
            if (count != 1) {
                return false;
            }
            const std::string& word = words[1];
            // The type is a decimal number that fits 32 unsigned bits. "-1", "0x10" and 4294967296
            // are refused: a sign is not taken, the "x" is left over, and the last is out of
            // range.
            const auto result =
                std::from_chars(word.data(), word.data() + word.size(), step->messageType);
            return result.ec == std::errc() && result.ptr == word.data() + word.size();
        }
        case Verb::kDraw:
        case Verb::kWeapon:
            return ParseWeapon(words, &step->keywords);
        case Verb::kEvent:
            return count == 1 && ParseEvent(words[1], &step->event);
        case Verb::kView: {
            // A wrong count of words becomes -1 like an unknown word, so one test at the end
            // covers both, and words[1] is not read when it is not there.
            const int index = count == 1 ? Choice(words[1], {"third", "first"}) : -1;
            step->on = index == 1;
            return index >= 0;
        }
        case Verb::kMenu: {
            const int index = count == 2 ? Choice(words[2], {"closed", "open"}) : -1;
            step->name = count == 2 ? words[1] : "";
            step->on = index == 1;
            return index >= 0;
        }
        case Verb::kPlayer: {
            const int index =
                count == 1 ? Choice(words[1], {"absent", "present", "out-of-world", "in-world"})
                           : -1;
            // The list holds two pairs, each with false first: the odd index gives on, the upper
            // pair gives playerWorld. "out-of-world" has index 2, so on is false and playerWorld
            // true; "present" has index 1, so on is true and playerWorld false.
            step->on = index % 2 == 1;
            step->playerWorld = index >= 2;
            return index >= 0;
        }
        case Verb::kUI: {
            const int index = count == 1 ? Choice(words[1], {"absent", "present"}) : -1;
            step->on = index == 1;
            return index >= 0;
        }
        case Verb::kKeyword:
            return count == 2 && ParseKeyword(words[1], &step->keywords) &&
                   ParsePresence(words[2], &step->on);
        case Verb::kSource:
            return count == 2 && ParseEvent(words[1], &step->event) &&
                   ParsePresence(words[2], &step->on);
        case Verb::kRelaxedWaitTime:
        case Verb::kExpect:
            return count == 1 && ParseSeconds(words[1], &step->seconds);
        case Verb::kIni:
            // A bare ini means the file is there, even when no block follows and its contents stay
            // empty; only "ini missing" clears on.
            step->on = count == 0;
            return count == 0 || (count == 1 && words[1] == "missing");
    }
    return false;
}

// The text of a block line: what follows its "|" and one blank. False for any other line.
bool BlockLine(std::string_view line, std::string_view* text) {
    const std::size_t bar = line.find_first_not_of(" \t");
    if (bar == std::string_view::npos || line[bar] != '|') {
        return false;
    }
    line.remove_prefix(bar + 1);
    // One blank at most is taken off, so further indentation belongs to the file: "|   x" keeps
    // two blanks before the x.
    if (!line.empty() && line.front() == ' ') {
        line.remove_prefix(1);
    }
    *text = line;
    return true;
}

}  // namespace

// The byte order mark alone decides the encoding, and it does not reach *text. UTF-16 is converted
// before the search for zero bytes, since plain letters in it have a zero byte each; UTF-16
// without a mark is therefore refused by that search.
bool ScenarioText(std::string_view bytes, std::string* text, std::string* why) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        *text = text::Utf16ToUtf8(text::Utf16Units(bytes.substr(2), bytes[0] == '\xFE'));
    } else {
        if (bytes.starts_with("\xEF\xBB\xBF")) {
            bytes.remove_prefix(3);
        }
        *text = std::string(bytes);
    }
    if (const std::size_t zero = text->find('\0'); zero != std::string::npos) {
        *why = "it holds a zero byte (character " + std::to_string(zero + 1) +
               "), so it is no text; a scenario is a text file, one step a line";
        return false;
    }
    return true;
}

std::span<const VerbInfo> Verbs() {
    return kVerbs;
}

Scenario ParseScenario(std::string_view text) {
    Scenario scenario;
    int loadLine = 0;  // the first load step's
    const std::vector<std::string_view> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const std::string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '|') {
            scenario.errors.push_back({number, "a \"|\" line belongs right below an ini step"});
            continue;
        }
        const std::string_view stepText = WithoutComment(line);
        // Never empty: the line was trimmed, is not blank and does not begin with "#", so its
        // first character is always part of words[0].
        const std::vector<std::string> words = Words(stepText);
        const VerbInfo* info = nullptr;
        for (const VerbInfo& candidate : kVerbs) {
            if (words[0] == candidate.name) {
                info = &candidate;
            }
        }
        if (info == nullptr) {
            std::string known;
            for (const VerbInfo& candidate : kVerbs) {
                known += (known.empty() ? "" : ", ") + std::string(candidate.name);
            }
            scenario.errors.push_back(
                {number, "unknown step \"" + words[0] + "\"; expected one of: " + known});
            continue;
        }
        Step step;
        step.line = number;
        step.text = std::string(stepText);
        step.verb = info->verb;
        // Words that do not fit drop the step but not the parse; the error shows the form wanted,
        // the step as written and the help of the verb.
        if (!ParseWords(words, &step)) {
            scenario.errors.push_back(
                {number, "expected \"" + std::string(info->name) +
                             (info->words[0] != '\0' ? std::string(" ") + info->words : "") +
                             "\", found \"" + std::string(stepText) + "\"; " + info->name + ": " +
                             info->help});
            continue;
        }
        if (step.verb == Verb::kIni) {
            bool hasBlock = false;
            // Moves the outer i on as it takes lines, so the block is not seen again as stray "|"
            // lines. The first line without a bar, a blank one included, ends the block.
            for (std::string_view body; i + 1 < lines.size() && BlockLine(lines[i + 1], &body);
                 ++i) {
                step.block.append(body);
                step.block.push_back('\n');
                hasBlock = true;
            }
            // Tested after the block has been taken, so that "ini missing" with three lines below
            // it gives one error, not one for each line.
            if (hasBlock && !step.on) {
                scenario.errors.push_back({number, "ini missing takes no \"|\" lines"});
                continue;
            }
        }
        if (step.verb == Verb::kLoad) {
            // Line numbers start at 1, so 0 can stand for no load yet. The line is noted only for
            // a load that parsed, and a second one is refused with the place of the first.
            if (loadLine != 0) {
                scenario.errors.push_back(
                    {number, "the plugin is loaded already, at line " + std::to_string(loadLine) +
                                 "; the script extender loads a plugin once a game start"});
                continue;
            }
            loadLine = number;
        }
        scenario.steps.push_back(std::move(step));
    }
    return scenario;
}

// An expect follows from the ini block last read by a load-save, not from the one last written:
// after the second block the time stays 2.5 until load-save, and then is 3.0. Whoever changes a
// time in a block has to change the expects that rest on it.
const std::string_view kDefaultScenario = R"(# The built-in session of holvane-run.
# The player's settings file; the plugin reads it at every save load.
ini
| [Settings]
| bLogging = 1
| fNonMeleeGunLowerTime = 0.75
| fFirstPersonMeleeGunLowerTime = 2.5
| fThirdPersonMeleeGunLowerTime = 4.0

# The game starts: the script extender loads the plugin and sends its messages.
load
post-load
data-loaded                    # the keywords exist: the sinks are attached

# The main menu; the player is not in the game world yet.
menu MainMenu open
player out-of-world
event weapon-state             # nothing written before the player is in the world
expect 1.0
load-save                      # settings read; the main menu is open: nothing written
expect 1.0

# The save loads behind the loading screen.
menu MainMenu closed
menu LoadingMenu open
player in-world
load-save                      # loading screen: the non-melee time
expect 0.75
menu LoadingMenu closed

draw 1h                        # a one-handed melee weapon, third-person view
expect 4.0
switch-view                    # first person
expect 2.5
draw unarmed                   # fists in first person: the same time, left alone
expect 2.5
draw gun                       # a gun: the non-melee time, whatever the view
expect 0.75
switch-view                    # third person, still the gun
expect 0.75
draw 2h
expect 4.0
menu LoadingMenu open
switch-view                    # first person, but the loading screen wins
expect 0.75
menu LoadingMenu closed

# The player edits the settings file; the plugin reads it at the next save load.
ini
| [Settings]
| bLogging = 1
| fNonMeleeGunLowerTime = 1.25
| fFirstPersonMeleeGunLowerTime = 3.0
| fThirdPersonMeleeGunLowerTime = 5.0
event weapon-state             # still the old times: first person, melee
expect 2.5
load-save                      # the new times
expect 3.0
switch-view                    # third person
expect 5.0
holster
expect 1.25
)";

}  // namespace runner
