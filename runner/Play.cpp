#include "runner/Play.h"

#include <vector>

#include "runner/PlayReport.h"
#include "runner/Scenario.h"
#include "sim/files/NewFile.h"
#include "sim/files/RegularFile.h"
#include "sim/files/StdoutCapture.h"
#include "sim/files/Utf8Path.h"
#include "sim/game/SimGame.h"
#include "sim/sfse/ScriptExtender.h"
#include "sim/stage/Errors.h"
#include "sim/stage/Stage.h"
#include "text/Escape.h"
#include "text/Lines.h"
#include "text/Numbers.h"

namespace runner {

// The stage a run plays on, and what it shows.
using namespace sim::stage;
using sim::files::Utf8Path;
using sim::files::Utf8Text;
using text::Seconds;
using text::Shortest;
using text::SplitLines;

namespace {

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
        errors.Say("cannot read the scenario file\n  " + options.scenarioFile + "\n" + file.why);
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

// Where an ini step's Holvane.ini lands when a link among folder's Data, SFSE and Plugins leads
// outside folder: the folder it lands in, and the first such link. A player's own link is theirs
// to follow, so the run follows it, and says where to. Empty when the file lands in folder.
struct Outside {
    fs::path lands;
    fs::path link;
};
Outside WhereTheIniLands(const fs::path& folder) {
    std::error_code error;
    const fs::path plugins = Stage::IniPathIn(folder).parent_path();
    const fs::path base = fs::weakly_canonical(folder, error);
    const fs::path lands = error ? fs::path() : fs::weakly_canonical(plugins, error);
    const fs::path inside = lands.lexically_relative(base);
    if (error || (!inside.empty() && *inside.begin() != "..")) {
        return {};
    }
    fs::path link;
    fs::path walked = folder;
    for (const fs::path& part : plugins.lexically_relative(folder)) {
        walked /= part;
        if (link.empty() && fs::is_symlink(fs::symlink_status(walked, error))) {
            link = walked;
        }
    }
    return {lands, link};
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
                         text::Printable(name).c_str());
        }
    }
    if (!given) {
        return {};
    }
    const fs::path ini = Stage::IniPathIn(folder);
    if (const Outside outside = WhereTheIniLands(folder);
        !outside.lands.empty() && FirstLineOf(scenario, Verb::kIni) != 0) {
        const std::string through =
            outside.link.empty()
                ? ""
                : ", through the link\n  " + text::Printable(Utf8Text(outside.link)) + "\n";
        std::fprintf(err,
                     "holvane-run: the game folder's Data/SFSE/Plugins lies outside it%sso the "
                     "ini steps create, replace or remove the Holvane.ini in\n  %s\n",
                     through.empty() ? ": " : through.c_str(),
                     text::Printable(Utf8Text(outside.lands)).c_str());
    }
    // Whatever entry has that name, a link to nowhere too, is the person's.
    const bool hasIni = fs::exists(fs::symlink_status(ini, error));
    if (const int line = FirstLineOf(scenario, Verb::kIni);
        line != 0 && hasIni && !options.replaceIni) {
        return "the ini step at line " + std::to_string(line) + " would replace\n  " +
               Utf8Text(ini) +
               "\nwhich this run did not write; holvane-run leaves it alone unless asked: add "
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
        return error ? "cannot remove\n  " + Utf8Text(path) + "\n" + error.message() : "";
    }
    fs::create_directories(path.parent_path(), error);
    if (!sim::files::WriteNewFile(path, step.block, access, error)) {
        return "cannot write\n  " + Utf8Text(path) + "\n" + error.message();
    }
    return {};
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

// The scenario to play, read and parsed: 0 when it can be played, otherwise the exit status, its
// errors said.
int ReadAndParse(const PlayOptions& options, const Errors& errors, std::FILE* err,
                 Scenario* scenario) {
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
    *scenario = ParseScenario(text);
    if (!scenario->errors.empty()) {
        constexpr std::size_t kShown = 10;
        for (std::size_t i = 0; i < scenario->errors.size() && i < kShown; ++i) {
            errors.SayAt(name, scenario->errors[i].line, scenario->errors[i].message);
        }
        if (scenario->errors.size() > kShown) {
            errors.Say(std::to_string(scenario->errors.size() - kShown) + " more errors in " +
                       name + " not shown");
        }
        if (!options.json) {
            std::fprintf(err, "holvane-run --help describes the scenario format\n");
        }
        return 2;
    }
    if (scenario->steps.empty()) {
        // Nothing would be played, and nothing failed: the file is not what its author meant.
        errors.Say("cannot play " + name + ": " +
                   (text.find_first_not_of(" \t\r\n") == std::string::npos
                        ? "it is empty"
                        : "it has no steps, only comments and blank lines") +
                   "; a scenario holds one step a line (holvane-run --help lists them)");
        return 2;
    }
    if (const std::string missing = MissingPlugin(options.pluginPath);
        FirstLineOf(*scenario, Verb::kLoad) != 0 && !missing.empty()) {
        errors.Say(missing);
        return 2;
    }
    return 0;
}

// The stage made (and kept, if asked), and the game folder it plays in (*folder) prepared and
// entered. Empty on success, otherwise what went wrong.
std::string SetUpStage(const PlayOptions& options, const Scenario& scenario, Stage& stage,
                       fs::path* folder, std::FILE* err) {
    if (std::string problem = stage.MakeInTemporaryFolder("holvane-run"); !problem.empty()) {
        return problem;
    }
    if (std::string problem = options.keep ? stage.Keep() : ""; !problem.empty()) {
        return problem;
    }
    *folder = options.gameFolder.empty() ? stage.GameFolder() : Utf8Path(options.gameFolder);
    if (std::string problem = PrepareGameFolder(options, scenario, *folder, err);
        !problem.empty()) {
        return problem;
    }
    return stage.Enter(*folder);
}

// Every step in order, each shown as it is played. Without the plugin no later step could show
// anything of it: a load the script extender refuses stops the session there.
Outcome PlaySteps(Session& session, const Scenario& scenario, const PlayOptions& options,
                  std::FILE* out, std::FILE* err) {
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
        PrintStep(out, options, report);
        if (step.verb == Verb::kLoad && !session.loaded) {
            outcome.stopped = true;
            outcome.whyNotLoaded = report.failure;
            if (!options.json) {
                std::fprintf(err, "holvane-run: the plugin was not loaded at line %d; %s\n",
                             step.line, text::Printable(report.failure).c_str());
            }
            break;
        }
    }
    outcome.loaded = session.loaded;
    outcome.relaxedWaitTime = session.game.RelaxedWaitTime();
    return outcome;
}

int Play(const PlayOptions& options, std::FILE* out, std::FILE* err) {
    const Errors errors{out, err, options.json};
    Scenario scenario;
    if (const int status = ReadAndParse(options, errors, err, &scenario); status != 0) {
        return status;
    }
    Stage stage;
    const RemovedAtTheEnd removal{stage, errors};
    fs::path folder;
    if (const std::string problem = SetUpStage(options, scenario, stage, &folder, err);
        !problem.empty()) {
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
    const Outcome outcome = PlaySteps(session, scenario, options, out, err);
    PrintEnd(out, options, outcome, stage.LogPath());
    std::fflush(out);
    return outcome.failures == 0 && outcome.loaded ? 0 : 1;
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
