// The one format of every log line, which the writer (Log.cpp) puts together and the programs
// that host the plugin read back (sim/stage/PluginLog.h):
//
//   [2024-05-01 13:45:07.00042] [SFSE] [info] [Main:NNN] [SFSEPlugin_Load] Holvane - ... v2.5
//    timestamp                   tag    level  file:line function          message
//
// With it, the messages the tools look for. The plugin writes those as literals at its Log calls,
// which this header does not replace: log_messages_test holds each of them to those calls.
// Nothing here depends on anything but the language. Each file that includes it has its own copy
// of the constants (constexpr at namespace scope), which the compiler folds into the code as it
// folds a literal: the writer's code is what it was with literals of its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace logging::format {

// ---- The line -----------------------------------------------------------------------------------

constexpr std::string_view kTag = "SFSE";
constexpr std::string_view kInfo = "info";
constexpr std::string_view kWarning = "warning";
constexpr std::string_view kError = "error";
// By Level: kInfo, kWarning, kError.
constexpr std::string_view kLevels[] = {kInfo, kWarning, kError};

// The separators, as C strings: the writer appends them as it appends any literal text.
constexpr const char* kOpen = "[";            // before the timestamp
constexpr const char* kBetween = "] [";       // between two fields
constexpr const char* kBeforeMessage = "] ";  // after the function's name
constexpr const char* kFileLine = ":";        // between the source file's base name and the line

// What follows the timestamp up to the file, by Level: "] [SFSE] [info] [". One piece, so that a
// line takes one copy for it.
constexpr std::string_view kLevelTags[] = {
    "] [SFSE] [info] [",
    "] [SFSE] [warning] [",
    "] [SFSE] [error] [",
};

// The timestamp, local time and then the milliseconds in five digits: each 0 here is a digit.
constexpr std::string_view kTimestampShape = "0000-00-00 00:00:00.00000";

// ---- The messages the tools look for ------------------------------------------------------------

// The installation's last line: the sinks are attached.
constexpr std::string_view kInstallationComplete = "installation complete";
// The settings report of a reload, written by this function, from its first line to its last,
// with the value of bLogging among them.
constexpr std::string_view kSettingsFunction = "ReloadSettings";
constexpr std::string_view kSettingsReportStart = "current settings --------> ";
constexpr std::string_view kSettingsReportEnd = "<-------- current settings";
constexpr std::string_view kLoggingReport = "bLogging = ";
// A reload that found no settings file, before its report.
constexpr std::string_view kSettingsNotFound =
    "Holvane.ini couldn't be found, will use the default settings";
// A time entry the plugin cannot make a number of: this, the key, " for input string: ", the text.
constexpr std::string_view kConversionFailure = "std::stof exception at ";
// In the warning for a first-person time below its minimum.
constexpr std::string_view kBelowMinimum = "Minimum value is ";

// A tag is the tag and the level between the separators.
constexpr bool IsLevelTag(std::string_view tag, std::string_view level) {
    constexpr std::string_view between = kBetween;
    const std::size_t levelAt = between.size() + kTag.size() + between.size();
    return tag.substr(0, between.size()) == between &&
           tag.substr(between.size(), kTag.size()) == kTag &&
           tag.substr(between.size() + kTag.size(), between.size()) == between &&
           tag.substr(levelAt, level.size()) == level &&
           tag.substr(levelAt + level.size()) == between;
}
static_assert(IsLevelTag(kLevelTags[0], kInfo) && IsLevelTag(kLevelTags[1], kWarning) &&
              IsLevelTag(kLevelTags[2], kError));

}  // namespace logging::format
