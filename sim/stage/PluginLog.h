// The plugin's log lines, read back by the programs that host it, in the format the writer puts
// them together in (SFSEPlugin/log/LogFormat.h).
#pragma once

#include <optional>
#include <string>

namespace sim::stage {

// One line of the plugin's log:
//   [2024-05-01 13:45:07.00042] [SFSE] [info] [Main:113] [SFSEPlugin_Load] Holvane - ... v2.5
struct PluginLine {
    std::string raw;
    std::string timestamp;  // 2024-05-01 13:45:07.00042
    std::string level;      // info, warning, error
    std::string file;       // the source file's base name: Main
    unsigned line = 0;
    std::string function;  // SFSEPlugin_Load
    std::string message;
};
// Null for a line in another format.
std::optional<PluginLine> ParsePluginLine(const std::string& line);
// "info SFSEPlugin_Load: Holvane - ..." for a log line, the line itself for anything else.
std::string Condensed(const std::string& line);

}  // namespace sim::stage
