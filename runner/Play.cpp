#include "runner/Play.h"

#include <vector>

#include "runner/Scenario.h"
#include "sim/files/NewFile.h"
#include "sim/files/RegularFile.h"
#include "sim/files/StdoutCapture.h"
#include "sim/files/Utf8Path.h"
#include "sim/game/SimGame.h"
#include "sim/sfse/ScriptExtender.h"
#include "sim/stage/Errors.h"
#include "sim/stage/PluginLog.h"
#include "sim/stage/Stage.h"
#include "text/Json.h"
#include "text/Lines.h"
#include "text/Numbers.h"

namespace runner {

// The stage a run plays on, and what it shows.
using namespace sim::stage;
using sim::files::Utf8Path;
using sim::files::Utf8Text;
using text::JsonLine;
using text::Seconds;
using text::Shortest;
using text::SplitLines;

namespace {

// What one step did.
struct StepReport {
    int number = 0;
    const Step* step = nullptr;
    std::string applies;
    float relaxedWaitTime = 0.0f;
    std::vector<std::string> logLines;
    std::string failure;  // empty: the step did what it should
};

struct Session {
    Stage& stage;
    std::string pluginPath;
    fs::path iniPath;
    sim::files::FileAccess iniAccess;  // private in the scratch folder, a person's elsewhere
    sim::ScriptExtender& sfse;
    sim::Game& game;
    sim::files::StdoutCapture* capture = nullptr;
    std::size_t shownOutput = 0;
    bool loaded = false;
};

constexpr std::uint32_t kKeywordForms[] = {sim::kWeaponTypeMelee1H, sim::kWeaponTypeMelee2H,
                                           sim::kWeaponTypeUnarmed};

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

void SetWeapon(Session& session, unsigned keywords) {
    // The game ignores identifiers that are no keyword form, such as 0.
    const auto form = [keywords](std::size_t i) {
        return (keywords & (1u << i)) != 0 ? kKeywordForms[i] : 0;
    };
    session.game.SetWeaponKeywords({form(0), form(1), form(2)});
}

// Which lower time the game's state calls for, or why none can be decided.
std::string AppliedTime(const sim::Game& game) {
    for (const std::uint32_t form : kKeywordForms) {
        if (!game.FormPresent(form)) {
            return "none: keyword missing";
        }
    }
    if (!game.PlayerPresent()) {
        return "none: no player";
    }
    if (!game.PlayerInWorld()) {
        return "none: not in the world";
    }
    if (!game.UIPresent()) {
        return "none: no UI";
    }
    if (game.MenuOpen("LoadingMenu") || game.WeaponKeywords() == 0) {
        return "fNonMeleeGunLowerTime";
    }
    return game.FirstPerson() ? "fFirstPersonMeleeGunLowerTime" : "fThirdPersonMeleeGunLowerTime";
}

std::string WriteIni(const fs::path& path, sim::files::FileAccess access, const Step& step);

// Plays one step; an empty result means it did what it should.
std::string PlayStep(Session& session, const Step& step) {
    sim::Game& game = session.game;
    switch (step.verb) {
        case Verb::kLoad: {
            const std::string failure = session.stage.Load(session.pluginPath);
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
            break;
        case Verb::kPlayer:
            if (step.playerWorld) {
                game.SetPlayerInWorld(step.on);
            } else {
                game.SetPlayerPresent(step.on);
            }
            break;
        case Verb::kUI:
            game.SetUIPresent(step.on);
            break;
        case Verb::kKeyword:
            for (std::size_t i = 0; i < 3; ++i) {
                if ((step.keywords & (1u << i)) != 0) {
                    game.SetFormPresent(kKeywordForms[i], step.on);
                }
            }
            break;
        case Verb::kSource:
            game.SetEventSourcePresent(EventTypeOf(step.event), step.on);
            break;
        case Verb::kRelaxedWaitTime:
            game.SetRelaxedWaitTime(step.seconds);
            break;
        case Verb::kIni:
            return WriteIni(session.iniPath, session.iniAccess, step);
        case Verb::kExpect: {
            const float value = game.RelaxedWaitTime();
            if (!(value == step.seconds)) {
                // Six decimals, as the log shows times, unless they hide the difference.
                const bool alike = Seconds(step.seconds) == Seconds(value);
                return "expected " + (alike ? Shortest(step.seconds) : Seconds(step.seconds)) +
                       ", found " + (alike ? Shortest(value) : Seconds(value));
            }
            break;
        }
    }
    return {};
}

// The plugin's lines since the last step, from its copy on standard output.
std::vector<std::string> NewLogLines(Session& session) {
    const std::string text = session.capture->Text();
    const std::vector<std::string> lines = SplitLines(text.substr(session.shownOutput));
    session.shownOutput = text.size();
    return lines;
}

// ---- The table ------------------------------------------------------------------------------

void PrintStep(std::FILE* out, const StepReport& report) {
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

// No scenario comes near this; a larger one is a file of another kind, or endless.
constexpr std::uintmax_t kLargestScenario = 1024 * 1024;

bool ReadScenario(const PlayOptions& options, std::string* text, const Errors& errors) {
    if (options.scenarioFile.empty()) {
        *text = std::string(kDefaultScenario);
        return true;
    }
    sim::files::FileBytes file =
        sim::files::ReadRegularFile(Utf8Path(options.scenarioFile), kLargestScenario);
    if (!file.bytes) {
        errors.Say("cannot read the scenario file " + options.scenarioFile + ": " + file.why);
        return false;
    }
    *text = std::move(*file.bytes);
    return true;
}

// The first line of a step with this verb, or 0.
int FirstLineOf(const Scenario& scenario, Verb verb) {
    for (const Step& step : scenario.steps) {
        if (step.verb == verb) {
            return step.line;
        }
    }
    return 0;
}

// The game folder the run plays in, ready: a given one must be a folder (it is created when
// missing) whose Holvane.ini an ini step may replace only when asked to. Empty on success.
std::string PrepareGameFolder(const PlayOptions& options, const Scenario& scenario,
                              const fs::path& folder, std::FILE* err) {
    std::error_code error;
    const bool given = !options.gameFolder.empty();
    const std::string name = Utf8Text(folder);
    const fs::file_status status = fs::status(folder, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
        return "the game folder " + name +
               " is not a folder; name a folder (one that is missing is created), or leave out "
               "--game-folder to play in a scratch folder";
    }
    if (!fs::exists(status)) {
        fs::create_directories(folder, error);
        if (error) {
            return "cannot create the game folder " + name + ": " + error.message();
        }
        if (given) {
            std::fprintf(err, "holvane-run: the game folder %s did not exist; created it\n",
                         name.c_str());
        }
    }
    if (!given) {
        return {};
    }
    const fs::path ini = Stage::IniPathIn(folder);
    // Whatever entry has that name, a link to nowhere too, is the person's.
    const bool hasIni = fs::exists(fs::symlink_status(ini, error));
    if (const int line = FirstLineOf(scenario, Verb::kIni);
        line != 0 && hasIni && !options.replaceIni) {
        return "the ini step at line " + std::to_string(line) + " would replace " + Utf8Text(ini) +
               ", which this run did not write; holvane-run leaves it alone unless asked: add "
               "--replace-ini to let the scenario's ini steps replace or remove it";
    }
    if (!hasIni && FirstLineOf(scenario, Verb::kIni) == 0 &&
        FirstLineOf(scenario, Verb::kLoadSave) != 0) {
        std::fprintf(err,
                     "holvane-run: the game folder has no Data/SFSE/Plugins/Holvane.ini and the "
                     "scenario writes none: at a save load the plugin uses its defaults\n");
    }
    return {};
}

// The game folder's Holvane.ini from an ini step, or its removal. Either acts on the folder's own
// entry: a link of that name goes as a link, and the file it points to, outside the game folder,
// stays as it is.
std::string WriteIni(const fs::path& path, sim::files::FileAccess access, const Step& step) {
    std::error_code error;
    if (!step.on) {
        fs::remove(path, error);
        return error ? "cannot remove " + Utf8Text(path) + ": " + error.message() : "";
    }
    fs::create_directories(path.parent_path(), error);
    if (!sim::files::WriteNewFile(path, step.block, access, error)) {
        return "cannot write " + Utf8Text(path) + ": " + error.message();
    }
    return {};
}

void PrintStart(std::FILE* out, const PlayOptions& options, const fs::path& gameFolder,
                const fs::path& scratch) {
    const std::string scenario =
        options.scenarioFile.empty() ? "built-in session" : options.scenarioFile;
    const std::string folder = Utf8Text(gameFolder);
    if (options.json) {
        std::fputs(JsonLine()
                       .Add("type", "start")
                       .Add("plugin", options.pluginPath)
                       .Add("gameFolder", folder)
                       .Add("scenario", options.scenarioFile)
                       .Add("scratchFolder", Utf8Text(scratch))
                       .Add("keep", options.keep)
                       .Text()
                       .c_str(),
                   out);
        return;
    }
    std::fprintf(out, "plugin:      %s\ngame folder: %s%s\nscenario:    %s\n",
                 options.pluginPath.c_str(), folder.c_str(),
                 !options.gameFolder.empty() ? ""
                 : options.keep              ? " (scratch, kept)"
                                             : " (scratch, removed at the end; --keep keeps it)",
                 scenario.c_str());
    if (options.keep) {
        std::fprintf(out,
                     "scratch:     %s (kept: the Documents folder with the log, the plugin's "
                     "standard output)\n",
                     Utf8Text(scratch).c_str());
    }
    std::fprintf(out, "\nstep line  %-30s %-6s %-30s %s\n", "scenario", "result", "applies",
                 "fGunPlayerRelaxedWaitTime");
}

struct Outcome {
    int failures = 0;
    int steps = 0;
    bool stopped = false;
    std::string whyNotLoaded;  // empty when loaded
};

void PrintEnd(std::FILE* out, const PlayOptions& options, const Session& session,
              const Outcome& outcome, const fs::path& logPath) {
    const bool ok = outcome.failures == 0 && session.loaded;
    std::error_code error;
    const bool logWritten = fs::exists(logPath, error);
    if (options.json) {
        JsonLine line;
        line.Add("type", "end").Add("ok", ok).Add("loaded", session.loaded);
        if (session.loaded) {
            line.AddNull("whyNotLoaded");
        } else {
            line.Add("whyNotLoaded", outcome.whyNotLoaded);
        }
        line.Add("failedSteps", outcome.failures)
            .Add("stopped", outcome.stopped)
            .Add("relaxedWaitTime", session.game.RelaxedWaitTime());
        if (logWritten && options.keep) {
            line.Add("logFile", Utf8Text(logPath));
        } else {
            line.AddNull("logFile");
        }
        std::fputs(line.Text().c_str(), out);
        return;
    }
    std::fprintf(out, "\nfinal: fGunPlayerRelaxedWaitTime = %s\n",
                 Seconds(session.game.RelaxedWaitTime()).c_str());
    if (!logWritten) {
        std::fprintf(out, "log file: not written\n");
    } else if (options.keep) {
        std::fprintf(out, "log file: %s\n", Utf8Text(logPath).c_str());
    } else {
        std::fprintf(out,
                     "log file: removed with the scratch folder (its lines are above; --keep "
                     "keeps it)\n");
    }
    if (outcome.stopped) {
        std::fprintf(out, "the plugin was not loaded: the session stopped at step %d\n",
                     outcome.steps);
    } else if (outcome.failures != 0) {
        std::fprintf(out, "%d step(s) failed\n", outcome.failures);
    } else if (!session.loaded) {
        std::fprintf(out, "the plugin was not loaded: the scenario has no load step\n");
    }
}

// Removes the run's scratch folder at the end, unless it is kept; says what is left.
struct RemovedAtTheEnd {
    Stage& stage;
    const Errors& errors;
    ~RemovedAtTheEnd() {
        if (const std::string problem = stage.Remove(); !problem.empty()) {
            errors.Say(problem);
        }
    }
};

int Play(const PlayOptions& options, std::FILE* out, std::FILE* err) {
    const Errors errors{out, err, options.json};
    const std::string name =
        options.scenarioFile.empty() ? "built-in session" : options.scenarioFile;
    std::string bytes;
    std::string text;
    std::string why;
    if (!ReadScenario(options, &bytes, errors)) {
        return 2;
    }
    if (!ScenarioText(bytes, &text, &why)) {
        errors.Say("cannot play " + name + ": " + why);
        return 2;
    }
    const Scenario scenario = ParseScenario(text);
    if (!scenario.errors.empty()) {
        constexpr std::size_t kShown = 10;
        for (std::size_t i = 0; i < scenario.errors.size() && i < kShown; ++i) {
            errors.SayAt(name, scenario.errors[i].line, scenario.errors[i].message);
        }
        if (scenario.errors.size() > kShown) {
            errors.Say(std::to_string(scenario.errors.size() - kShown) + " more errors in " + name +
                       " not shown");
        }
        if (!options.json) {
            std::fprintf(err, "holvane-run --help describes the scenario format\n");
        }
        return 2;
    }
    if (scenario.steps.empty()) {
        // Nothing would be played, and nothing failed: the file is not what its author meant.
        errors.Say("cannot play " + name + ": " +
                   (text.find_first_not_of(" \t\r\n") == std::string::npos
                        ? "it is empty"
                        : "it has no steps, only comments and blank lines") +
                   "; a scenario holds one step a line (holvane-run --help lists them)");
        return 2;
    }
    if (const std::string missing = MissingPlugin(options.pluginPath);
        FirstLineOf(scenario, Verb::kLoad) != 0 && !missing.empty()) {
        errors.Say(missing);
        return 2;
    }

    Stage stage;
    const RemovedAtTheEnd removal{stage, errors};
    if (const std::string problem = stage.MakeInTemporaryFolder("holvane-run"); !problem.empty()) {
        errors.Say(problem);
        return 2;
    }
    if (const std::string problem = options.keep ? stage.Keep() : ""; !problem.empty()) {
        errors.Say(problem);
        return 2;
    }
    const fs::path folder =
        options.gameFolder.empty() ? stage.GameFolder() : Utf8Path(options.gameFolder);
    if (const std::string problem = PrepareGameFolder(options, scenario, folder, err);
        !problem.empty()) {
        errors.Say(problem);
        return 2;
    }
    if (const std::string problem = stage.Enter(folder); !problem.empty()) {
        errors.Say(problem);
        return 2;
    }

    Session session{stage,
                    options.pluginPath,
                    Stage::IniPathIn(folder),
                    options.gameFolder.empty() ? sim::files::FileAccess::kPrivate
                                               : sim::files::FileAccess::kUsers,
                    stage.sfse,
                    stage.game};
    sim::files::StdoutCapture capture(Utf8Text(stage.PluginOutput()));
    session.capture = &capture;

    PrintStart(out, options, folder, stage.Root());
    Outcome outcome;
    outcome.whyNotLoaded = "the scenario has no load step";
    for (const Step& step : scenario.steps) {
        StepReport report;
        report.number = ++outcome.steps;
        report.step = &step;
        report.failure = PlayStep(session, step);
        report.applies = AppliedTime(session.game);
        report.relaxedWaitTime = session.game.RelaxedWaitTime();
        report.logLines = NewLogLines(session);
        outcome.failures += report.failure.empty() ? 0 : 1;
        if (options.json) {
            PrintJsonStep(out, report);
        } else {
            PrintStep(out, report);
        }
        // Without the plugin no later step could show anything of it.
        if (step.verb == Verb::kLoad && !session.loaded) {
            outcome.stopped = true;
            outcome.whyNotLoaded = report.failure;
            if (!options.json) {
                std::fprintf(err, "holvane-run: the plugin was not loaded at line %d; %s\n",
                             step.line, report.failure.c_str());
            }
            break;
        }
    }
    PrintEnd(out, options, session, outcome, stage.LogPath());
    std::fflush(out);
    return outcome.failures == 0 && session.loaded ? 0 : 1;
}

}  // namespace

int PlayScenario(const PlayOptions& options, std::FILE* out, std::FILE* err) {
    try {
        return Play(options, out, err);
    } catch (const std::exception& exception) {
        Errors{out, err, options.json}.Say(exception.what());
        return 2;
    }
}

}  // namespace runner
