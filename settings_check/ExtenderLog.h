// The script extender's own log, sfse.txt in the Logs folder below the player's Documents. It
// writes one line for each plugin it checks, in its own words:
//   plugin Holvane.dll (00000001 Holvane - SFSE Plugin by Dorvesk 02050000) loaded correctly
//   (handle 1) plugin Holvane.dll (00000001 <name> 02050000) <reason> <code> (handle N)
// Only what it says of Holvane.dll is passed on, with the log's date.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "settings_check/Finding.h"

namespace settings_check {

struct ExtenderWord {
    bool found = false;       // the log has a line for the plugin
    bool loaded = false;      // "loaded correctly"
    std::string reason = {};  // why it did not load it, in its words; empty when loaded or not told
    std::string line = {};    // the last line for the plugin, as written
};

// What the log's text says of the plugin file named dll (the last line for it).
ExtenderWord WordOn(std::string_view log, std::string_view dll);

// The log in logs (the Logs folder), or that it is not there or cannot be read.
Finding ExtenderLogFinding(const std::filesystem::path& logs);

}  // namespace settings_check
