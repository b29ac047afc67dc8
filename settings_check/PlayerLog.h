// The plugin's own log in the player's Documents (the one the game's plugin wrote, not the
// check's), read back by the log's one reader (sim/stage/PluginLog.h): when it was last written,
// and what it tells of the game's last start: the banner, the installation, the last settings
// report, a settings file not found, and the errors. Its last settings, held to what the plugin
// makes of the file now, tell whether the game has loaded a save since the file changed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "settings_check/Finding.h"
#include "sim/stage/PluginLog.h"

namespace settings_check {

struct PluginRun;

struct PlayerLog {
    std::filesystem::path path;
    bool there = false;
    std::string unreadable;  // why it could not be read; empty when it was
    std::string written;     // when it was last written
    bool empty = true;       // no line at all
    bool ours = false;       // a line in the plugin's format
    std::string banner;      // "Holvane - SFSE Plugin by Dorvesk v2.5", and when
    std::string bannerTime;
    std::string installedTime;  // when "installation complete" came; empty: it did not
    // The last settings report: its lines between the first and the last ("bLogging = 1"...).
    std::vector<std::string> report;
    std::string reportTime;
    bool notFound = false;   // the reload of that report found no settings file
    bool loggingOn = false;  // logging stayed on after it, so a later reload would have a report
    struct Error {
        std::string function;
        std::string message;
        int count = 0;
    };
    std::vector<Error> errors;  // each message once, in the order they first came
};

// The log below documents (the player's Documents folder), as the game finds it.
PlayerLog ReadPlayerLog(const std::filesystem::path& documents);

// The lines of the last settings report among lines, between its first and last line.
std::vector<std::string> LastReport(const std::vector<sim::stage::PluginLine>& lines);

// What the log tells. With run (the plugin's own reading of the file now), its last settings are
// held to it; gameReadsIt: the file checked is the one the game reads, in the game folder.
Finding PlayerLogFinding(const PlayerLog& log, const PluginRun* run, bool gameReadsIt);

}  // namespace settings_check
