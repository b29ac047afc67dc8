// holvane-run's main command: plays a scenario (Scenario.h) in the simulated game and shows, one
// row per step, what the step did: which lower time the game's state calls for, the value of
// fGunPlayerRelaxedWaitTime and the plugin's new log lines.
#pragma once

#include <cstdio>
#include <string>

namespace runner {

struct PlayOptions {
    std::string pluginPath;    // absolute
    std::string gameFolder;    // empty: a scratch folder, its Holvane.ini removed first
    std::string scenarioFile;  // empty: the built-in session
    bool json = false;         // JSON lines instead of the table
};

// 0 when every step did what it should; 1 when one did not (an expect step failed, the plugin
// was not loaded: the session stops there); 2 when the scenario or the plugin binary cannot be
// had. Results go to out, errors to err.
int PlayScenario(const PlayOptions& options, std::FILE* out, std::FILE* err);

}  // namespace runner
