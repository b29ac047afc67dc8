// The settings file, fuzzed end to end: each input becomes Holvane.ini, and the real plugin, loaded
// once through the simulated script extender and installed in the simulated game, reads it on a
// save/load event. Everything is observed through the game:
//   - the time PatchVar writes into fGunPlayerRelaxedWaitTime without a melee weapon, with one in
//     first-person view and with one in third-person view, each the entry's value or its fallback;
//   - whether a following event logs, which is the logging flag;
//   - every log line of the reload: well-formed, and exactly the error, warning and report lines
//     the entries call for;
//   - every host string given back.
// The expectations come from the stand-in INI reader's answer and the rule in TimeRule.h.
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/TimeRule.h"
#include "platform/Control.h"
#include "platform/FileText.h"
#include "platform/IniReader.h"
#include "sim/game/SimGame.h"
#include "sim/stage/Stage.h"

namespace {

namespace fs = std::filesystem;

// GetPrivateProfileStringA's buffer as the plugin passes it.
constexpr std::size_t kValueCapacity = 10000;
// The log's line buffer: 8192 bytes hold the line, its newline and a terminator.
constexpr std::size_t kLongestLine = 8190;

struct Keys {
    const char* key;
    float fallback;
};
constexpr Keys kNonMelee{"fNonMeleeGunLowerTime", 0.5f};
constexpr Keys kFirstPerson{"fFirstPersonMeleeGunLowerTime", 2.0f};
constexpr Keys kThirdPerson{"fThirdPersonMeleeGunLowerTime", 2.0f};

struct Harness {
    sim::stage::Stage stage;
    int outFd = -1;
    sim::Game& game = stage.game;
    bool loggingOn = true;  // the flag as the last input left it; 1 at load
};
Harness* harness = nullptr;

std::string Hex(const std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : text.substr(0, 400)) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex + (text.size() > 400 ? "..." : "");
}

[[noreturn]] void Fail(const std::string& contents, const std::string& what) {
    std::fprintf(stderr, "\nsettings file (%zu bytes, hex): %s\n%s\n", contents.size(),
                 Hex(contents).c_str(), what.c_str());
    std::abort();
}

// "[2024-05-01 13:45:07.00042] [SFSE] [info] [Main:113] [Function] message"; the message back.
bool SplitLine(const std::string& line, std::string* level, std::string* function,
               std::string* message) {
    const auto digits = [&](std::size_t at, std::size_t count) {
        if (at + count > line.size()) {
            return false;
        }
        for (std::size_t i = at; i < at + count; ++i) {
            if (line[i] < '0' || line[i] > '9') {
                return false;
            }
        }
        return true;
    };
    const auto is = [&](std::size_t at, std::string_view text) {
        return line.compare(at, text.size(), text) == 0;
    };
    if (!is(0, "[") || !digits(1, 4) || !is(5, "-") || !digits(6, 2) || !is(8, "-") ||
        !digits(9, 2) || !is(11, " ") || !digits(12, 2) || !is(14, ":") || !digits(15, 2) ||
        !is(17, ":") || !digits(18, 2) || !is(20, ".") || !digits(21, 5) || !is(26, "] [SFSE] [")) {
        return false;
    }
    std::size_t at = 36;
    const std::size_t levelEnd = line.find("] [", at);
    if (levelEnd == std::string::npos) {
        return false;
    }
    *level = line.substr(at, levelEnd - at);
    if (*level != "info" && *level != "warning" && *level != "error") {
        return false;
    }
    at = levelEnd + 3;
    const std::size_t colon = line.find(':', at);
    const std::size_t fileEnd = line.find("] [", at);
    if (colon == std::string::npos || fileEnd == std::string::npos || colon == at ||
        colon > fileEnd || !digits(colon + 1, fileEnd - colon - 1) || fileEnd == colon + 1) {
        return false;
    }
    at = fileEnd + 3;
    const std::size_t functionEnd = line.find("] ", at);
    if (functionEnd == std::string::npos || functionEnd == at) {
        return false;
    }
    *function = line.substr(at, functionEnd - at);
    *message = line.substr(functionEnd + 2);
    return true;
}

struct Line {
    std::string text;  // the whole line
    std::string said;  // "level Function: message"
};

// The plugin's lines on standard output since the last call, which empties the capture.
std::vector<Line> TakeLines(const std::string& contents) {
    std::fflush(stdout);
    const std::string all = platform::ReadWholeFile(harness->stage.PluginOutput()).value_or("");
    if (ftruncate(harness->outFd, 0) != 0) {
        Fail(contents, "cannot empty the captured standard output");
    }
    std::vector<Line> lines;
    if (!all.empty() && all.back() != '\n') {
        Fail(contents, "a log line without its newline: " + all.substr(all.rfind('\n') + 1));
    }
    std::istringstream split(all);
    for (std::string line; std::getline(split, line);) {
        std::string level, function, message;
        if (!SplitLine(line, &level, &function, &message)) {
            Fail(contents, "malformed log line: " + line);
        }
        if (line.size() > kLongestLine) {
            Fail(contents, "log line longer than its buffer: " + line.substr(0, 200));
        }
        lines.push_back({line, level + " " + function + ": " + message});
    }
    return lines;
}

std::string Seconds(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// The value text the plugin is handed for key, by the stand-in reader and the plugin's buffer.
std::string EntryText(const std::string& contents, const char* key) {
    const std::string text = platform::ProfileString(contents, "Settings", key, "", kValueCapacity);
    return text.substr(0, text.find('\0'));
}

struct Expected {
    float nonMelee = 0.0f;
    float firstPerson = 0.0f;
    float thirdPerson = 0.0f;
    bool logging = false;
    std::vector<std::string> reloadLines;  // while logging was on before the reload
};

float Decide(const Keys& keys, const std::string& contents, std::vector<std::string>* lines,
             bool firstPersonMinimum) {
    const std::string text = EntryText(contents, keys.key);
    const fuzz::ExpectedEntry entry = fuzz::ExpectEntry(text);
    if (entry.kind == fuzz::ExpectedEntry::kConversionFailed) {
        lines->push_back(std::string("error ReloadSettings: std::stof exception at ") + keys.key +
                         " for input string: " + text);
    }
    if (entry.kind != fuzz::ExpectedEntry::kConverted) {
        return keys.fallback;
    }
    if (firstPersonMinimum && entry.seconds < 2.0f) {
        lines->push_back("warning ReloadSettings: fFirstPersonMeleeGunLowerTime is set to " +
                         Seconds(entry.seconds) +
                         " in the INI. Minimum value is 2.00f. Ignoring setting and will use value "
                         "2.00f.");
        return 2.0f;
    }
    return entry.seconds;
}

Expected Expect(const std::string& contents) {
    Expected expected;
    expected.logging = EntryText(contents, "bLogging") == "1";
    auto& lines = expected.reloadLines;
    expected.nonMelee = Decide(kNonMelee, contents, &lines, false);
    expected.firstPerson = Decide(kFirstPerson, contents, &lines, true);
    expected.thirdPerson = Decide(kThirdPerson, contents, &lines, false);
    lines.push_back("info ReloadSettings: current settings --------> ");
    lines.push_back("info ReloadSettings: fNonMeleeGunLowerTime = " + Seconds(expected.nonMelee));
    lines.push_back("info ReloadSettings: fFirstPersonMeleeGunLowerTime = " +
                    Seconds(expected.firstPerson));
    lines.push_back("info ReloadSettings: fThirdPersonMeleeGunLowerTime = " +
                    Seconds(expected.thirdPerson));
    lines.push_back(std::string("info ReloadSettings: bLogging = ") +
                    (expected.logging ? "1" : "0"));
    lines.push_back("info ReloadSettings: <-------- current settings");
    if (!expected.logging) {
        lines.push_back("info ReloadSettings: turning off logging...");
    }
    return expected;
}

// A line cut at the buffer's end still has to begin as the expected one.
bool Matches(const Line& line, const std::string& expected) {
    if (line.said == expected) {
        return true;
    }
    return line.text.size() == kLongestLine &&
           expected.compare(0, line.said.size(), line.said) == 0;
}

void CheckTime(const std::string& contents, const char* situation, float expected) {
    const float written = harness->game.RelaxedWaitTime();
    if (std::bit_cast<std::uint32_t>(written) != std::bit_cast<std::uint32_t>(expected)) {
        Fail(contents, std::string(situation) + ": fGunPlayerRelaxedWaitTime = " +
                           Seconds(written) + ", expected " + Seconds(expected));
    }
}

// The lines of one re-evaluation while logging is on end with its verdict.
void CheckEvaluation(const std::string& contents, const std::vector<Line>& lines, std::size_t first,
                     const std::string& verdict) {
    if (lines.size() <= first || lines.back().said != verdict) {
        Fail(contents, "expected the re-evaluation to end with \"" + verdict + "\", got " +
                           (lines.size() <= first ? std::string("nothing") : lines.back().said));
    }
}

void CheckSilent(const std::string& contents, const std::vector<Line>& lines, const char* when) {
    if (!lines.empty()) {
        Fail(contents, std::string("logging is off, yet ") + when + " wrote: " + lines[0].said);
    }
}

const char* const kNonMeleeVerdict =
    "info ReevaluateLoweredState: player doesn't have melee weapon; patching var 01; result = 1";
const char* const kMeleeVerdict =
    "info ReevaluateLoweredState: player has a melee weapon; patching var 02; result = 1";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    harness = new Harness;
    Harness& h = *harness;
    const sim::stage::ScratchWords words{.command = "settings_reload_fuzz"};
    if (std::string problem = h.stage.MakeInTemporaryFolder("holvane-fuzz", words);
        !problem.empty() || !(problem = h.stage.Enter()).empty()) {
        std::fprintf(stderr, "settings_reload_fuzz: %s\n", problem.c_str());
        std::abort();
    }
    std::atexit([] { harness->stage.Remove(); });

    // The plugin copies every log line to standard output; the harness reads them there and
    // empties the capture for each input. A log file would only grow with every input, so the
    // game has no Documents folder for it.
    h.outFd = open(h.stage.PluginOutput().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (h.outFd < 0 || dup2(h.outFd, STDOUT_FILENO) < 0) {
        std::perror("settings_reload_fuzz: capturing standard output");
        std::abort();
    }
    platform::FailDocumentsFolder(static_cast<std::int32_t>(0x80070005), 5);

    h.game.Reset();
    if (const std::string problem = h.stage.Start(sim::PluginBesideProgram()); !problem.empty()) {
        std::fprintf(stderr, "settings_reload_fuzz: %s\n", problem.c_str());
        std::abort();
    }
    if (h.game.AttachedSinks(sim::EventType::kSaveLoad).size() != 1) {
        std::fprintf(stderr, "settings_reload_fuzz: the plugin did not install itself\n");
        std::abort();
    }
    std::fflush(stdout);
    if (ftruncate(h.outFd, 0) != 0) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = *harness;
    const std::string contents(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream ini(h.stage.IniPath(), std::ios::binary | std::ios::trunc);
        ini << contents;
    }
    const Expected expected = Expect(contents);
    const bool loggingBefore = h.loggingOn;
    h.loggingOn = expected.logging;

    // 1. No melee weapon, no menu: the save/load reloads, then writes the non-melee time. The
    // game's value starts as a NaN, which differs from every time, so the plugin always writes.
    h.game.SetWeaponKeywords({});
    h.game.SetRelaxedWaitTime(std::nanf(""));
    h.game.LoadSave();
    CheckTime(contents, "no melee weapon", expected.nonMelee);
    std::vector<Line> lines = TakeLines(contents);
    std::size_t next = 0;
    if (loggingBefore) {
        for (const std::string& wanted : expected.reloadLines) {
            if (next == lines.size() || !Matches(lines[next], wanted)) {
                Fail(contents, "reload line " + std::to_string(next) + ": expected \"" + wanted +
                                   "\", got \"" +
                                   (next == lines.size() ? "nothing" : lines[next].said) + "\"");
            }
            ++next;
        }
    } else if (expected.logging) {
        if (lines.empty() || lines[0].said != "info ReloadSettings: logging is on") {
            Fail(contents, "logging was turned on without \"logging is on\"");
        }
        next = 1;
    }
    if (expected.logging) {
        CheckEvaluation(contents, lines, next, kNonMeleeVerdict);
    } else if (lines.size() != next) {
        Fail(contents,
             "after \"turning off logging...\" the plugin still wrote: " + lines[next].said);
    }

    // 2. and 3. A melee weapon in either view: a weapon-state change writes the melee time; whether
    // it logs shows the logging flag.
    h.game.SetWeaponKeywords({sim::kWeaponTypeMelee1H});
    for (const bool firstPerson : {true, false}) {
        h.game.SetFirstPerson(firstPerson);
        h.game.SetRelaxedWaitTime(std::nanf(""));
        h.game.ChangeWeaponState();
        CheckTime(contents, firstPerson ? "melee, first person" : "melee, third person",
                  firstPerson ? expected.firstPerson : expected.thirdPerson);
        lines = TakeLines(contents);
        if (expected.logging) {
            CheckEvaluation(contents, lines, 0, kMeleeVerdict);
        } else {
            CheckSilent(contents, lines, "a weapon-state change");
        }
    }

    if (h.game.OutstandingHostStrings() != 0 || h.game.BadHostStringReleases() != 0) {
        Fail(contents, std::to_string(h.game.OutstandingHostStrings()) +
                           " host strings not given back, " +
                           std::to_string(h.game.BadHostStringReleases()) + " given back wrongly");
    }
    h.game.ClearCalls();  // the record would grow with every input
    return 0;
}
