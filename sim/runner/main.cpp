// holvane-run: loads the built plugin into the simulated game and plays a session, printing after
// each step the plugin's new log lines and the value of fGunPlayerRelaxedWaitTime.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PlatformControl.h"
#include "ScriptExtender.h"
#include "SimGame.h"
#include "StdoutCapture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultSession =
    R"(# The built-in session: the game starts, loads its data and a save.
load
post-load
data-loaded
)";

struct Runner {
    sim::ScriptExtender sfse;
    sim::Game& game = sim::Game::Instance();
    std::FILE* out = stdout;
    sim::platform::StdoutCapture* capture = nullptr;
    std::size_t shownOutput = 0;
    std::string pluginPath;
    bool loaded = false;
};

// The plugin's lines since the last step, from its copy on standard output.
void ShowNewLines(Runner& runner) {
    const std::string text = runner.capture->Text();
    std::istringstream lines(text.substr(runner.shownOutput));
    runner.shownOutput = text.size();
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::fprintf(runner.out, "      | %s\n", line.c_str());
    }
}

bool RunStep(Runner& runner, const std::string& step) {
    std::istringstream words(step);
    std::string verb;
    words >> verb;
    if (verb == "load") {
        runner.loaded = runner.sfse.Load(runner.pluginPath);
        if (!runner.loaded) {
            std::fprintf(runner.out, "      ! %s\n", runner.sfse.Error().c_str());
        }
    } else if (verb == "post-load") {
        runner.sfse.SendPostLoad();
    } else if (verb == "data-loaded") {
        runner.sfse.SendDataLoaded();
    } else if (verb == "message") {
        unsigned type = 0;
        words >> type;
        runner.sfse.Send(type);
    } else {
        std::fprintf(runner.out, "      ! unknown step: %s\n", step.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Runner runner;
    runner.pluginPath = sim::PluginBesideProgram();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
            runner.pluginPath = argv[++i];
        }
    }

    const fs::path gameFolder = fs::temp_directory_path() / "holvane-run";
    fs::create_directories(gameFolder / "Data" / "SFSE" / "Plugins");
    const fs::path documents = gameFolder / "Documents";
    fs::create_directories(documents);
    fs::current_path(gameFolder);
    sim::platform::SetDocumentsFolder(documents.string());

    sim::platform::StdoutCapture capture((gameFolder / "plugin-stdout.txt").string());
    runner.capture = &capture;
    runner.out = capture.Out();

    std::fprintf(runner.out, "plugin:      %s\ngame folder: %s\n\n", runner.pluginPath.c_str(),
                 gameFolder.string().c_str());
    std::istringstream session(kDefaultSession);
    int number = 0;
    int failures = 0;
    for (std::string line; std::getline(session, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::fprintf(runner.out, "%4d  %-40s", ++number, line.c_str());
        const bool ok = RunStep(runner, line);
        failures += ok ? 0 : 1;
        std::fprintf(runner.out, "fGunPlayerRelaxedWaitTime = %f\n",
                     static_cast<double>(runner.game.RelaxedWaitTime()));
        ShowNewLines(runner);
    }
    const fs::path log = documents / "My Games" / "Starfield" / "SFSE" / "Logs" /
                         "Holvane - SFSE Plugin by Dorvesk.log";
    std::fprintf(runner.out, "\nlog file: %s%s\n", log.string().c_str(),
                 fs::exists(log) ? "" : " (not written)");
    std::fflush(runner.out);
    return failures == 0 && runner.loaded ? 0 : 1;
}
