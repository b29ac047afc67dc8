/*
 * Plays a parsed scenario against the simulated game and reports each step as it happens.
 * PlayScenario reads the scenario and looks for the plugin binary before it touches a folder, then
 * sets up the game folder, a Session and the capture of standard output. Each Step goes through
 * PlayStep, which drives the game or the script extender and notes in GameState what it set.
 * AppliedTime works out the matching time from that state and the game's view, to be held against
 * the value found in the game. The StepReport then goes to the table or to the JSON lines.
 */
#include "Play.h"

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "GameFolder.h"
#include "Output.h"
#include "Scenario.h"
#include "ScriptExtender.h"
#include "SimGame.h"
#include "StdoutCapture.h"

namespace runner {

namespace {

// What the runner has set in the game, to tell which time applies. The view is the game's.
struct GameState {
    // Bit i stands for kKeywordForms[i]; 0 means no melee keyword, be it a gun or an empty hand.
    unsigned keywords = 0;
    // Kept by name through menu steps; of these only LoadingMenu has a say in AppliedTime.
    std::set<std::string> openMenus;
    // These start values have to match the state the simulated game starts in, as nothing here
    // reads them back from it.
    bool player = true;
    bool inWorld = true;
    bool ui = true;
    // Same bits as keywords; a bit is set while a keyword step has taken that form out of the
    // game.
    unsigned missingKeywords = 0;
};

// What one step did.
struct StepReport {
    int number = 0;
    // Points into the scenario's list of steps, which has to outlive the report.
    const Step* step = nullptr;
    std::string applies;
    float relaxedWaitTime = 0.0f;
    std::vector<std::string> logLines;
    std::string failure;  // empty: the step did what it should
};

// What the steps of one run share. The game is reached by reference through Instance, and capture
// is a plain pointer that PlayScenario sets before the first step; the session owns neither.
struct Session {
    std::string pluginPath;
    fs::path iniPath;
    sim::ScriptExtender sfse;
    sim::Game& game = sim::Game::Instance();
    GameState state;
    sim::platform::StdoutCapture* capture = nullptr;
    // Length of the captured text already reported, so that the next step shows only what came
    // after it.
    std::size_t shownOutput = 0;
    // Follows the latest load step: false before any, then whether that one worked.
    bool loaded = false;
};

// The order gives each keyword its bit: 1 for 1H, 2 for 2H, 4 for unarmed. Step::keywords is read
// by the same order, so a change here changes what weapon and keyword steps do.
constexpr std::uint32_t kKeywordForms[] = {sim::kWeaponTypeMelee1H, sim::kWeaponTypeMelee2H,
                                           sim::kWeaponTypeUnarmed};

// The return after the switch is reached only by a value that none of the cases names.
sim::EventType EventTypeOf(Event event) {
    switch (event) {
        case Event::kView:
            return sim::EventType::kFirstThirdPersonSwitch;
        case Event::kWeaponState:
            return sim::EventType::kPlayerSetWeaponState;
        case Event::kSaveLoad:
            return sim::EventType::kSaveLoad;
    }
    return sim::EventType::kFirstThirdPersonSwitch;
}

// Records the keywords and hands them to the game in one go, so that AppliedTime and the game work
// from the same weapon.
void SetWeapon(Session& session, unsigned keywords) {
    session.state.keywords = keywords;
    // The game ignores identifiers that are no keyword form, such as 0.
    const auto form = [keywords](std::size_t i) {
        // With keywords 5, binary 101, the three calls give the 1H form, 0 and the unarmed form.
        return (keywords & (1u << i)) != 0 ? kKeywordForms[i] : 0;
    };
    session.game.SetWeaponKeywords({form(0), form(1), form(2)});
}

// Which lower time the game's state calls for, or why none can be decided.
std::string AppliedTime(const Session& session) {
    const GameState& state = session.state;
    // The first condition that holds decides. With a keyword missing and no player either, the row
    // names the keyword.
    if (state.missingKeywords != 0) {
        return "none: keyword missing";
    }
    if (!state.player) {
        return "none: no player";
    }
    if (!state.inWorld) {
        return "none: not in the world";
    }
    if (!state.ui) {
        return "none: no UI";
    }
    // An open loading menu outranks the weapon: with 1h drawn while LoadingMenu is open, the
    // non-melee time still applies.
    if (state.openMenus.count("LoadingMenu") != 0 || state.keywords == 0) {
        return "fNonMeleeGunLowerTime";
    }
    return session.game.FirstPerson() ? "fFirstPersonMeleeGunLowerTime"
                                      : "fThirdPersonMeleeGunLowerTime";
}

// Plays one step; an empty result means it did what it should.
std::string PlayStep(Session& session, const Step& step) {
    sim::Game& game = session.game;
    // Only load, ini and expect steps can return a failure; the other cases break out to the empty
    // result at the end.
    switch (step.verb) {
        case Verb::kLoad: {
            const std::string failure = LoadPlugin(session.sfse, session.pluginPath);
            session.loaded = failure.empty();
            return failure;
        }
        case Verb::kPostLoad:
            session.sfse.SendPostLoad();
            break;
        case Verb::kDataLoaded:
            session.sfse.SendDataLoaded();
            break;
        case Verb::kMessage:
            session.sfse.Send(step.messageType);
            break;
        case Verb::kSwitchView:
            game.SwitchView();
            break;
        case Verb::kDraw:
            // The weapon is set first, so that the state change already finds the new keywords in
            // place.
            SetWeapon(session, step.keywords);
            game.ChangeWeaponState();
            break;
        case Verb::kHolster:
            SetWeapon(session, 0);
            game.ChangeWeaponState();
            break;
        case Verb::kLoadSave:
            game.LoadSave();
            break;
        case Verb::kEvent:
            // Sends the event on its own; the recorded weapon and the view are not set here.
            game.Dispatch(EventTypeOf(step.event));
            break;
        case Verb::kView:
            game.SetFirstPerson(step.on);
            break;
        case Verb::kWeapon:
            SetWeapon(session, step.keywords);
            break;
        case Verb::kMenu:
            game.SetMenuOpen(step.name, step.on);
            if (step.on) {
                session.state.openMenus.insert(step.name);
            } else {
                session.state.openMenus.erase(step.name);
            }
            break;
        case Verb::kPlayer:
            if (step.playerWorld) {
                game.SetPlayerInWorld(step.on);
                session.state.inWorld = step.on;
            } else {
                game.SetPlayerPresent(step.on);
                session.state.player = step.on;
            }
            break;
        case Verb::kUI:
            game.SetUIPresent(step.on);
            session.state.ui = step.on;
            break;
        case Verb::kKeyword:
            for (std::size_t i = 0; i < 3; ++i) {
                if ((step.keywords & (1u << i)) != 0) {
                    game.SetFormPresent(kKeywordForms[i], step.on);
                }
            }
            // Turning on clears the step's bits, turning off sets them, and the others stay. With
            // 3 missing, turning on 1 leaves 2; turning off 4 instead makes it 7.
            session.state.missingKeywords = step.on ? session.state.missingKeywords & ~step.keywords
                                                    : session.state.missingKeywords | step.keywords;
            break;
        case Verb::kSource:
            game.SetEventSourcePresent(EventTypeOf(step.event), step.on);
            break;
        case Verb::kRelaxedWaitTime:
            game.SetRelaxedWaitTime(step.seconds);
            break;
        case Verb::kIni: {
            std::error_code error;
            // An ini step turned off takes the file away. A file that was not there is no failure,
            // as the error is dropped.
            if (!step.on) {
                fs::remove(session.iniPath, error);
                break;
            }
            // Binary mode keeps the block's line ends as they are, and trunc drops whatever the
            // file held before.
            std::ofstream file(session.iniPath, std::ios::binary | std::ios::trunc);
            file << step.block;
            if (!file) {
                return "cannot write " + session.iniPath.string();
            }
            break;
        }
        case Verb::kExpect: {
            const float value = game.RelaxedWaitTime();
            // Compared exactly, with no tolerance. A NaN fails the step too, since it equals
            // nothing.
            if (!(value == step.seconds)) {
                return "expected " + Seconds(step.seconds) + ", found " + Seconds(value);
            }
            break;
        }
    }
    return {};
}

// The plugin's lines since the last step, from its copy on standard output.
std::vector<std::string> NewLogLines(Session& session) {
    const std::string text = session.capture->Text();
    // The captured text holds everything since the start: with 120 characters shown and 200
    // captured, the last 80 are split into lines. Moving shownOutput on afterwards makes this a
    // read that counts once, so it is called a single time per step.
    const std::vector<std::string> lines = SplitLines(text.substr(session.shownOutput));
    session.shownOutput = text.size();
    return lines;
}

// ---- The table ------------------------------------------------------------------------------

void PrintHeader(std::FILE* out, const PlayOptions& options, const fs::path& gameFolder) {
    std::fprintf(out, "plugin:      %s\ngame folder: %s\nscenario:    %s\n\n",
                 options.pluginPath.c_str(), gameFolder.string().c_str(),
                 options.scenarioFile.empty() ? "built-in session" : options.scenarioFile.c_str());
    std::fprintf(out, "step line  %-30s %-6s %-30s %s\n", "scenario", "result", "applies",
                 "fGunPlayerRelaxedWaitTime");
}

void PrintStep(std::FILE* out, const StepReport& report) {
    // FAIL can show on a step of any verb, but ok only on an expect step that held; other steps
    // that worked leave the column blank.
    const char* const result = !report.failure.empty()              ? "FAIL"
                               : report.step->verb == Verb::kExpect ? "ok"
                                                                    : "";
    std::fprintf(out, "%4d %4d  %-30s %-6s %-30s %s\n", report.number, report.step->line,
                 report.step->text.c_str(), result, report.applies.c_str(),
                 Seconds(report.relaxedWaitTime).c_str());
    for (const std::string& line : report.logLines) {
        std::fprintf(out, "           | %s\n", Condensed(line).c_str());
    }
    if (!report.failure.empty()) {
        std::fprintf(out, "           ! %s\n", report.failure.c_str());
    }
}

// ---- JSON lines -----------------------------------------------------------------------------

void PrintJsonStep(std::FILE* out, const StepReport& report) {
    // The failure key is written either way, as null or as text, so a step line has the same keys
    // whether it failed or not.
    JsonLine line;
    line.Add("type", "step")
        .Add("step", report.number)
        .Add("line", report.step->line)
        .Add("text", report.step->text)
        .Add("ok", report.failure.empty());
    if (report.failure.empty()) {
        line.AddNull("failure");
    } else {
        line.Add("failure", report.failure);
    }
    line.Add("applies", report.applies)
        .Add("relaxedWaitTime", report.relaxedWaitTime)
        .Add("log", report.logLines);
    std::fputs(line.Text().c_str(), out);
}

bool ReadScenario(const PlayOptions& options, std::string* text, std::FILE* err) {
    if (options.scenarioFile.empty()) {
        *text = std::string(kDefaultScenario);
        return true;
    }
    std::ifstream file(options.scenarioFile, std::ios::binary);
    std::error_code error;
    // Some systems let a directory be opened as a stream, so the open succeeding is not enough to
    // call it a file.
    if (!file || fs::is_directory(options.scenarioFile, error)) {
        std::fprintf(err, "holvane-run: cannot read the scenario file %s: %s\n",
                     options.scenarioFile.c_str(),
                     fs::exists(options.scenarioFile, error) ? "it is not a readable file"
                                                             : "there is no such file");
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    *text = contents.str();
    return true;
}

}  // namespace

// A return of 2 comes before the GameFolder is built, so a faulty scenario or a missing plugin
// leaves the folders and the current folder as they were.
int PlayScenario(const PlayOptions& options, std::FILE* out, std::FILE* err) {
    std::string text;
    if (!ReadScenario(options, &text, err)) {
        return 2;
    }
    const Scenario scenario = ParseScenario(text);
    if (!scenario.errors.empty()) {
        const std::string name =
            options.scenarioFile.empty() ? "built-in session" : options.scenarioFile;
        // The whole list is printed, so one run shows each line ParseScenario found fault with.
        for (const ParseError& parseError : scenario.errors) {
            std::fprintf(err, "%s:%d: %s\n", name.c_str(), parseError.line,
                         parseError.message.c_str());
        }
        std::fprintf(err, "holvane-run --help describes the scenario format\n");
        return 2;
    }
    bool loads = false;
    for (const Step& step : scenario.steps) {
        // A scenario without a load step needs no binary, so a missing plugin stops the run only
        // when this ends up true.
        loads = loads || step.verb == Verb::kLoad;
    }
    if (const std::string missing = MissingPlugin(options.pluginPath); loads && !missing.empty()) {
        std::fprintf(err, "holvane-run: %s\n", missing.c_str());
        return 2;
    }

    const bool scratch = options.gameFolder.empty();
    const fs::path folder =
        scratch ? fs::temp_directory_path() / "holvane-run" : fs::path(options.gameFolder);
    // From here on the current folder is the game folder. The scenario file, whose path may be
    // relative, has been read by now.
    GameFolder game(folder);
    if (scratch) {
        std::error_code ignored;
        fs::remove(game.IniPath(), ignored);  // left from an earlier run
    }

    // Declared after game and so destroyed before it, while the game folder is still the current
    // one.
    Session session;
    session.pluginPath = options.pluginPath;
    session.iniPath = game.IniPath();
    // Started before the first step, so that what the plugin prints while it loads is reported
    // with its load step.
    sim::platform::StdoutCapture capture((game.Path() / "plugin-stdout.txt").string());
    session.capture = &capture;

    if (options.json) {
        std::fputs(JsonLine()
                       .Add("type", "start")
                       .Add("plugin", options.pluginPath)
                       .Add("gameFolder", game.Path().string())
                       .Add("scenario", options.scenarioFile)
                       .Text()
                       .c_str(),
                   out);
    } else {
        PrintHeader(out, options, game.Path());
    }
    int failures = 0;
    int number = 0;
    bool stopped = false;
    for (const Step& step : scenario.steps) {
        StepReport report;
        report.number = ++number;
        report.step = &step;
        report.failure = PlayStep(session, step);
        // Taken after the step has run, so the row shows the state and the value it led to.
        report.applies = AppliedTime(session);
        report.relaxedWaitTime = session.game.RelaxedWaitTime();
        report.logLines = NewLogLines(session);
        // A failed expect or ini step is counted and play goes on; only a failed load ends the
        // loop.
        failures += report.failure.empty() ? 0 : 1;
        if (options.json) {
            PrintJsonStep(out, report);
        } else {
            PrintStep(out, report);
        }
        // Without the plugin no later step could show anything of it.
        if (step.verb == Verb::kLoad && !session.loaded) {
            stopped = true;
            std::fprintf(err, "holvane-run: the plugin was not loaded at line %d; %s\n", step.line,
                         report.failure.c_str());
            break;
        }
    }

    // No failed step is not enough: a scenario without a load step ends with status 1 as well.
    const bool ok = failures == 0 && session.loaded;
    const bool logWritten = fs::exists(game.LogPath());
    if (options.json) {
        std::fputs(JsonLine()
                       .Add("type", "end")
                       .Add("ok", ok)
                       .Add("loaded", session.loaded)
                       .Add("failedSteps", failures)
                       .Add("stopped", stopped)
                       .Add("relaxedWaitTime", session.game.RelaxedWaitTime())
                       .Add("logFile", logWritten ? game.LogPath().string() : "")
                       .Text()
                       .c_str(),
                   out);
    } else {
        std::fprintf(out, "\nfinal: fGunPlayerRelaxedWaitTime = %s\nlog file: %s%s\n",
                     Seconds(session.game.RelaxedWaitTime()).c_str(),
                     game.LogPath().string().c_str(), logWritten ? "" : " (not written)");
        // Asked first, because a failed load is also counted in failures and would otherwise be
        // told as an ordinary failed step.
        if (stopped) {
            std::fprintf(out, "the plugin was not loaded: the session stopped at step %d\n",
                         number);
        } else if (failures != 0) {
            std::fprintf(out, "%d step(s) failed\n", failures);
        } else if (!session.loaded) {
            std::fprintf(out, "the plugin was not loaded: the scenario has no load step\n");
        }
    }
    std::fflush(out);
    return ok ? 0 : 1;
}

}  // namespace runner
