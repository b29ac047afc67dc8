// What holvane-run shows of a scenario it plays (Play.cpp): a table, one row per step with the
// plugin's new log lines below it, or with --json one JSON line per step between a start and an
// end line.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/Play.h"
#include "runner/Scenario.h"

namespace runner {

// What one step did.
struct StepReport {
    int number = 0;
    const Step* step = nullptr;
    std::string applies;  // which lower time the game's state calls for afterwards
    float relaxedWaitTime = 0.0f;
    std::vector<std::string> logLines;
    std::string failure;  // empty: the step did what it should
};

// How the session ended.
struct Outcome {
    int failures = 0;
    int steps = 0;  // played
    bool loaded = false;
    bool stopped = false;      // at a load the script extender refused
    std::string whyNotLoaded;  // when not loaded
    float relaxedWaitTime = 0.0f;
};

// Before the first step: the plugin, the game folder, the scenario, the scratch folder.
void PrintStart(std::FILE* out, const PlayOptions& options, const std::filesystem::path& gameFolder,
                const std::filesystem::path& scratch);
void PrintStep(std::FILE* out, const PlayOptions& options, const StepReport& report);
// After the last step; logPath is where the plugin's log was.
void PrintEnd(std::FILE* out, const PlayOptions& options, const Outcome& outcome,
              const std::filesystem::path& logPath);

}  // namespace runner
