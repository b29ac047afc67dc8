// holvane-run: loads the built plugin into the simulated game and plays a session, printing after
// each step which lower time applies to the game's state, the value of fGunPlayerRelaxedWaitTime
// and the plugin's new log lines.
//
//   holvane-run [--plugin PATH] [--game-folder DIR] [FILE]
//
// Without FILE it plays the built-in session (Scenario.cpp); the format is told in Scenario.h.
// Exit status: 0 when every step did what it should, 1 when one did not (the plugin did not
// load, an expect step failed), 2 for a command line or scenario that cannot be read.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PlatformControl.h"
#include "Scenario.h"
#include "ScriptExtender.h"
#include "SimGame.h"
#include "StdoutCapture.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string pluginPath = sim::PluginBesideProgram();
    fs::path gameFolder = fs::temp_directory_path() / "holvane-run";
    std::string scenarioFile;  // empty: the built-in session
};

// What the runner has set in the game, to tell which time applies. The view is the game's.
struct GameState {
    unsigned keywords = 0;
    std::set<std::string> openMenus;
    bool player = true;
    bool inWorld = true;
    bool ui = true;
    unsigned missingKeywords = 0;
};

// What one step did; printed as text.
struct StepReport {
    int number = 0;
    const runner::Step* step = nullptr;
    std::string applies;
    float relaxedWaitTime = 0.0f;
    std::vector<std::string> logLines;
    std::string failure;  // empty: the step did what it should
};

struct Runner {
    Options options;
    sim::ScriptExtender sfse;
    sim::Game& game = sim::Game::Instance();
    GameState state;
    std::FILE* out = stdout;
    sim::platform::StdoutCapture* capture = nullptr;
    std::size_t shownOutput = 0;
    bool loaded = false;
};

constexpr std::uint32_t kKeywordForms[] = {sim::kWeaponTypeMelee1H, sim::kWeaponTypeMelee2H,
                                           sim::kWeaponTypeUnarmed};

sim::EventType EventTypeOf(runner::Event event) {
    switch (event) {
        case runner::Event::kView:
            return sim::EventType::kFirstThirdPersonSwitch;
        case runner::Event::kWeaponState:
            return sim::EventType::kPlayerSetWeaponState;
        case runner::Event::kSaveLoad:
            return sim::EventType::kSaveLoad;
    }
    return sim::EventType::kFirstThirdPersonSwitch;
}

void SetWeapon(Runner& runner, unsigned keywords) {
    runner.state.keywords = keywords;
    // The game ignores identifiers that are no keyword form, such as 0.
    const auto form = [keywords](std::size_t i) {
        return (keywords & (1u << i)) != 0 ? kKeywordForms[i] : 0;
    };
    runner.game.SetWeaponKeywords({form(0), form(1), form(2)});
}

// Which lower time the game's state calls for, or why none can be decided.
std::string AppliedTime(const Runner& runner) {
    const GameState& state = runner.state;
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
    if (state.openMenus.count("LoadingMenu") != 0 || state.keywords == 0) {
        return "fNonMeleeGunLowerTime";
    }
    return runner.game.FirstPerson() ? "fFirstPersonMeleeGunLowerTime"
                                     : "fThirdPersonMeleeGunLowerTime";
}

fs::path IniPath(const Runner& runner) {
    return runner.options.gameFolder / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
}

std::string Seconds(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// Plays one step; an empty result means it did what it should.
std::string Play(Runner& runner, const runner::Step& step) {
    using runner::Verb;
    sim::Game& game = runner.game;
    switch (step.verb) {
        case Verb::kLoad:
            runner.loaded = runner.sfse.Load(runner.options.pluginPath);
            return runner.loaded ? "" : runner.sfse.Error();
        case Verb::kPostLoad:
            runner.sfse.SendPostLoad();
            break;
        case Verb::kDataLoaded:
            runner.sfse.SendDataLoaded();
            break;
        case Verb::kMessage:
            runner.sfse.Send(step.messageType);
            break;
        case Verb::kSwitchView:
            game.SwitchView();
            break;
        case Verb::kDraw:
            SetWeapon(runner, step.keywords);
            game.ChangeWeaponState();
            break;
        case Verb::kHolster:
            SetWeapon(runner, 0);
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
            SetWeapon(runner, step.keywords);
            break;
        case Verb::kMenu:
            game.SetMenuOpen(step.name, step.on);
            if (step.on) {
                runner.state.openMenus.insert(step.name);
            } else {
                runner.state.openMenus.erase(step.name);
            }
            break;
        case Verb::kPlayer:
            if (step.playerWorld) {
                game.SetPlayerInWorld(step.on);
                runner.state.inWorld = step.on;
            } else {
                game.SetPlayerPresent(step.on);
                runner.state.player = step.on;
            }
            break;
        case Verb::kUI:
            game.SetUIPresent(step.on);
            runner.state.ui = step.on;
            break;
        case Verb::kKeyword:
            for (std::size_t i = 0; i < 3; ++i) {
                if ((step.keywords & (1u << i)) != 0) {
                    game.SetFormPresent(kKeywordForms[i], step.on);
                }
            }
            runner.state.missingKeywords = step.on ? runner.state.missingKeywords & ~step.keywords
                                                   : runner.state.missingKeywords | step.keywords;
            break;
        case Verb::kSource:
            game.SetEventSourcePresent(EventTypeOf(step.event), step.on);
            break;
        case Verb::kRelaxedWaitTime:
            game.SetRelaxedWaitTime(step.seconds);
            break;
        case Verb::kIni: {
            std::error_code error;
            if (!step.on) {
                fs::remove(IniPath(runner), error);
                break;
            }
            std::ofstream file(IniPath(runner), std::ios::binary | std::ios::trunc);
            file << step.block;
            if (!file) {
                return "cannot write " + IniPath(runner).string();
            }
            break;
        }
        case Verb::kExpect: {
            const float value = game.RelaxedWaitTime();
            if (!(value == step.seconds)) {
                return "expected " + Seconds(step.seconds) + ", found " + Seconds(value);
            }
            break;
        }
    }
    return {};
}

// The plugin's lines since the last step, from its copy on standard output.
std::vector<std::string> NewLogLines(Runner& runner) {
    const std::string text = runner.capture->Text();
    std::istringstream lines(text.substr(runner.shownOutput));
    runner.shownOutput = text.size();
    std::vector<std::string> result;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        result.push_back(line);
    }
    return result;
}

void PrintHeader(std::FILE* out) {
    std::fprintf(out, "step line  %-32s %-30s %s\n", "scenario", "applies",
                 "fGunPlayerRelaxedWaitTime");
}

void PrintStep(std::FILE* out, const StepReport& report) {
    std::fprintf(out, "%4d %4d  %-32s %-30s %s\n", report.number, report.step->line,
                 report.step->text.c_str(), report.applies.c_str(),
                 Seconds(report.relaxedWaitTime).c_str());
    for (const std::string& line : report.logLines) {
        std::fprintf(out, "           | %s\n", line.c_str());
    }
    if (!report.failure.empty()) {
        std::fprintf(out, "           ! %s\n", report.failure.c_str());
    }
}

int Usage(const char* message) {
    std::fprintf(stderr,
                 "holvane-run: %s\nusage: holvane-run [--plugin PATH] [--game-folder DIR] "
                 "[FILE]\n",
                 message);
    return 2;
}

// Reads the options; false, with a message, for one it does not know.
bool ReadOptions(int argc, char** argv, Options* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--plugin" && i + 1 < argc) {
            options->pluginPath = argv[++i];
        } else if (argument == "--game-folder" && i + 1 < argc) {
            options->gameFolder = argv[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            *error = "unknown option " + argument;
            return false;
        } else if (options->scenarioFile.empty()) {
            options->scenarioFile = argument;
        } else {
            *error = "more than one scenario file";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Runner runner;
    std::string error;
    if (!ReadOptions(argc, argv, &runner.options, &error)) {
        return Usage(error.c_str());
    }

    std::string text(runner::kDefaultScenario);
    if (!runner.options.scenarioFile.empty()) {
        std::ifstream file(runner.options.scenarioFile, std::ios::binary);
        if (!file) {
            return Usage(("cannot read " + runner.options.scenarioFile).c_str());
        }
        std::ostringstream contents;
        contents << file.rdbuf();
        text = contents.str();
    }
    const runner::Scenario scenario = runner::ParseScenario(text);
    if (!scenario.errors.empty()) {
        const std::string name =
            runner.options.scenarioFile.empty() ? "built-in session" : runner.options.scenarioFile;
        for (const runner::ParseError& parseError : scenario.errors) {
            std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), parseError.line,
                         parseError.message.c_str());
        }
        return 2;
    }

    // A game folder of its own: the plugin reads .\Data\SFSE\Plugins\Holvane.ini from it.
    Options& options = runner.options;
    options.gameFolder = fs::absolute(options.gameFolder);
    fs::create_directories(options.gameFolder / "Data" / "SFSE" / "Plugins");
    const fs::path documents = options.gameFolder / "Documents";
    fs::create_directories(documents);
    std::error_code ignored;
    fs::remove(IniPath(runner), ignored);  // left from an earlier run
    fs::current_path(options.gameFolder);
    sim::platform::SetDocumentsFolder(documents.string());

    sim::platform::StdoutCapture capture((options.gameFolder / "plugin-stdout.txt").string());
    runner.capture = &capture;
    runner.out = capture.Out();

    std::fprintf(runner.out, "plugin:      %s\ngame folder: %s\nscenario:    %s\n\n",
                 options.pluginPath.c_str(), options.gameFolder.string().c_str(),
                 options.scenarioFile.empty() ? "built-in session" : options.scenarioFile.c_str());
    PrintHeader(runner.out);
    int failures = 0;
    int number = 0;
    for (const runner::Step& step : scenario.steps) {
        StepReport report;
        report.number = ++number;
        report.step = &step;
        report.failure = Play(runner, step);
        report.applies = AppliedTime(runner);
        report.relaxedWaitTime = runner.game.RelaxedWaitTime();
        report.logLines = NewLogLines(runner);
        failures += report.failure.empty() ? 0 : 1;
        PrintStep(runner.out, report);
    }

    const fs::path log = documents / "My Games" / "Starfield" / "SFSE" / "Logs" /
                         "Holvane - SFSE Plugin by Dorvesk.log";
    std::fprintf(runner.out, "\nfinal: fGunPlayerRelaxedWaitTime = %s\nlog file: %s%s\n",
                 Seconds(runner.game.RelaxedWaitTime()).c_str(), log.string().c_str(),
                 fs::exists(log) ? "" : " (not written)");
    if (failures != 0) {
        std::fprintf(runner.out, "%d step(s) failed\n", failures);
    } else if (!runner.loaded) {
        std::fprintf(runner.out, "the plugin was not loaded\n");
    }
    std::fflush(runner.out);
    return failures == 0 && runner.loaded ? 0 : 1;
}
