// holvane-run's main command: plays a scenario (Scenario.h) in the simulated game and shows, one
// row per step, what the step did: which lower time the game's state calls for, the value of
// fGunPlayerRelaxedWaitTime and the plugin's new log lines (PlayReport.h shows them).
#pragma once

#include <cstdio>
#include <string>

namespace runner {

// Paths are UTF-8 text.
struct PlayOptions {
    std::string pluginPath;    // absolute
    std::string gameFolder;    // empty: a folder in the run's scratch folder
    std::string scenarioFile;  // empty: the built-in session
    bool json = false;         // JSON lines instead of the table
    bool keep = false;         // keep the scratch folder (the log is in it)
    bool replaceIni = false;   // ini steps may replace a given game folder's Holvane.ini
};

// 0 when every step did what it should; 1 when one did not (an expect step failed, the plugin
// was not loaded: the session stops there); 2 when the scenario, the plugin binary or the
// folders cannot be had. Results go to out, errors to err (with json, JSON lines on out).
int PlayScenario(const PlayOptions& options, std::FILE* out, std::FILE* err);

}  // namespace runner
