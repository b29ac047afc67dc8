// What the check found around the settings file, one finding at a time: the game folder, the
// script extender's files, where the plugin's files are, and the two logs. Each names the file or
// folder it is about on a line of its own, and says what the check read there and what to do; a
// finding from a log says what the log says, with its date, and never more.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace settings_check {

struct Finding {
    std::string kind = {};   // for scripts: "game", "script-extender", "placement", "extender-log",
                             // "plugin-log"
    std::string about = {};  // what the lines below are about, a sentence ending in ":"
    std::vector<std::filesystem::path> paths = {};  // each on a line of its own
    std::string text = {};                          // what the check read there, and what to do
    // Why the game runs no Holvane as installed, as a part of a sentence for the report's last
    // line; empty when this finding is no such reason. A finding with one gives status 1.
    std::string effect = {};
};
using Findings = std::vector<Finding>;

// The findings as the report's text: a blank line before each, the paths indented, the words
// wrapped at width. Paths and what a log says are shown as they are, escaped where they would
// not show as themselves.
std::string FindingsText(const Findings& findings, std::size_t width);
// One JSON line each: {"type":"finding","kind","about","paths","text","effect"}, effect null when
// there is none.
std::string FindingsJson(const Findings& findings);
// "These settings take no effect: a; b (above)." for the findings with an effect; empty when none.
std::string NoEffectOf(const Findings& findings);

}  // namespace settings_check
