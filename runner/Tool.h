// holvane-run's command line:
//
//   holvane-run [--plugin PATH] [--game-folder DIR [--replace-ini]] [--keep] [--json] [SCENARIO]
//                                                      plays a session
//   holvane-run check [--plugin PATH] [--json] [INI]  checks a Holvane.ini
//   holvane-run --help | --version
//
// Arguments are UTF-8 text.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// Runs the command line (without the program's name); its exit status. Results go to out,
// errors to err.
int RunTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The help text: both commands, the options, the scenario format with every step, an example.
std::string HelpText();

// The plugin's version and the game runtime it is built for.
std::string VersionText();

// The example scenario the help text shows.
extern const std::string_view kExampleScenario;

}  // namespace runner
