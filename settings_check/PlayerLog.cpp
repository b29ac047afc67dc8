/*
 * Reads the plugin's own log from the player's documents folder and tells in a few sentences what
 * it shows. ReadPlayerLog goes through the lines once, noting the start, the installation, the
 * errors and the time of the settings report, and LastReport then picks the last complete report
 * out of the same parsed lines. PlayerLogFinding words the result and, given a run of the plugin
 * on the current file, compares the logged settings with those it takes now. That run passes
 * through LastReport as well, so both sides have the same form.
 */
#include "settings_check/PlayerLog.h"

#include <algorithm>

#include "SFSEPlugin/PluginInfo.h"
#include "SFSEPlugin/log/LogFormat.h"
#include "settings_check/FileDate.h"
#include "settings_check/GameFiles.h"
#include "settings_check/PluginRun.h"
#include "sim/files/RegularFile.h"
#include "sim/files/Utf8Path.h"
#include "sim/stage/Stage.h"
#include "text/Lines.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;
namespace format = logging::format;
using sim::stage::PluginLine;

// A log of hours of play with logging on stays far below this; a larger file is not read.
constexpr std::uintmax_t kLargestLog = 64u << 20;
// Errors named one by one; beyond them, only how many more.
constexpr std::size_t kErrorsNamed = 8;

// Drops spaces only; tabs and other white space stay.
std::string_view TrimmedEnd(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Both sides lose their trailing spaces, so a marker defined with a space at its end still matches
// a line that lacks it. The function is compared too, so the same words logged from elsewhere do
// not count as a marker.
bool Begins(const PluginLine& line, std::string_view start) {
    return line.function == format::kSettingsFunction &&
           TrimmedEnd(line.message).starts_with(TrimmedEnd(start));
}

// The time of a line to the second: "2024-05-01 13:45:07".
std::string Time(const PluginLine& line) {
    // Without a dot, find gives npos and the whole timestamp is kept.
    return line.timestamp.substr(0, line.timestamp.find('.'));
}

// "key = value" as its key and value; the whole line as the key for any other.
std::pair<std::string, std::string> Split(const std::string& line) {
    // Splits at the first separator, so a value may itself contain one. The 3 skips the
    // separator's own length.
    const std::size_t equals = line.find(" = ");
    return equals == std::string::npos ? std::pair<std::string, std::string>{line, ""}
                                       : std::pair<std::string, std::string>{
                                             line.substr(0, equals), line.substr(equals + 3)};
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Times(int count) {
    return count == 1 ? "once" : std::to_string(count) + " times";
}

// What the last settings report says against the file now: empty when they agree.
std::string Differences(const std::vector<std::string>& logged,
                        const std::vector<std::string>& now) {
    // Goes by the lines of now: a key found only in the log is not mentioned, and one missing from
    // the log is shown as "no such line there". If bLogging = 0 was logged and the file now gives
    // bLogging = 1, the result is "bLogging 0 there, 1 now".
    std::string differences;
    for (const std::string& line : now) {
        const auto [key, value] = Split(line);
        std::string before = "no such line";
        // There is no break, so the last logged line with the key counts.
        for (const std::string& old : logged) {
            if (Split(old).first == key) {
                before = Split(old).second;
            }
        }
        if (before != value) {
            differences += (differences.empty() ? "" : ", ") + key + " " + before + " there, " +
                           value + " now";
        }
    }
    return differences;
}

}  // namespace

// Lines collect in open and become the report only at the end marker. A report cut off by the end
// of the log leaves the previous complete one standing, and a new start marker discards whatever
// an unfinished report had gathered. Lines of other functions in between are passed over.
std::vector<std::string> LastReport(const std::vector<PluginLine>& lines) {
    std::vector<std::string> report;
    std::vector<std::string> open;
    bool inReport = false;
    for (const PluginLine& line : lines) {
        if (Begins(line, format::kSettingsReportStart)) {
            inReport = true;
            open.clear();
        } else if (inReport && Begins(line, format::kSettingsReportEnd)) {
            inReport = false;
            report = open;
        } else if (inReport && line.function == format::kSettingsFunction) {
            open.push_back(line.message);
        }
    }
    return report;
}

PlayerLog ReadPlayerLog(const fs::path& documents) {
    PlayerLog log;
    const fs::path written = sim::stage::Stage::LogPathIn(documents);
    std::vector<std::string> steps;
    // The path is taken apart below documents so that each step can be looked up as the game
    // would, whatever the case of the names on disk.
    for (const fs::path& step : written.lexically_relative(documents)) {
        steps.push_back(sim::files::Utf8Text(step));
    }
    const fs::path found = PathAsTheGame(documents, steps);
    // If nothing is found, the path where the log would be written is kept, so the finding can
    // still name a place.
    log.path = found.empty() ? written : found;
    log.there = !found.empty();
    if (!log.there) {
        return log;
    }
    const sim::files::FileBytes file = sim::files::ReadRegularFile(log.path, kLargestLog);
    if (!file.bytes) {
        log.unreadable = file.why;
        return log;
    }
    log.written = LastWritten(log.path);
    std::vector<PluginLine> lines;
    bool notFound = false;  // since the last report
    for (const std::string& raw : text::SplitLines(*file.bytes)) {
        // Can only turn from true to false, at the first line that holds anything, even one not in
        // the plugin's format. That is how an empty log is told from a foreign one.
        log.empty = log.empty && raw.empty();
        const auto line = sim::stage::ParsePluginLine(raw);
        if (!line) {
            continue;
        }
        log.ours = true;
        lines.push_back(*line);
        // Only the first start line is kept, while the installation and report times below are
        // overwritten and so end up as the last ones.
        if (line->level == format::kInfo && log.banner.empty() &&
            line->message.starts_with(HOLVANE_DISPLAY_NAME " v")) {
            log.banner = line->message;
            log.bannerTime = Time(*line);
        } else if (line->message == format::kInstallationComplete) {
            log.installedTime = Time(*line);
        } else if (line->function == format::kSettingsFunction &&
                   line->message == format::kSettingsNotFound) {
            // Held until the next report starts, since the missing file is logged before the
            // report it belongs to. This branch stands before the one for errors, so such a line
            // is not counted among them.
            notFound = true;
        } else if (Begins(*line, format::kSettingsReportStart)) {
            log.reportTime = Time(*line);
            log.notFound = notFound;
            // Cleared so that a later report, from a load that did find the file, is not blamed
            // for this one.
            notFound = false;
        } else if (line->level == format::kError) {
            // Repeats with the same function and message share one entry, in order of first
            // appearance.
            auto same = std::find_if(log.errors.begin(), log.errors.end(), [&](const auto& e) {
                return e.function == line->function && e.message == line->message;
            });
            if (same == log.errors.end()) {
                log.errors.push_back({line->function, line->message, 0});
                // push_back may move the elements and make the old iterator invalid, so same is
                // taken anew. The entry starts at 0 because the increment below counts its first
                // line too.
                same = log.errors.end() - 1;
            }
            ++same->count;
        }
    }
    log.report = LastReport(lines);
    for (const std::string& line : log.report) {
        if (line.starts_with(format::kLoggingReport)) {
            log.loggingOn = line.substr(format::kLoggingReport.size()) == "1";
        }
    }
    return log;
}

// The cases go from no log, through one that cannot be read, to one without a usable line, and
// each returns early, so the sentences further down can rely on parsed lines. run may be null,
// which leaves out the comparison with the file.
Finding PlayerLogFinding(const PlayerLog& log, const PluginRun* run, bool gameReadsIt) {
    Finding finding{.kind = "plugin-log", .paths = {log.path}};
    if (!log.there) {
        finding.about = "There is no log of Holvane's:";
        finding.text =
            "Holvane writes it each time the script extender loads it, as the game "
            "starts.";
        return finding;
    }
    if (!log.unreadable.empty()) {
        finding.about = "Holvane's log cannot be read:";
        finding.text = "The check did not look into it: " + log.unreadable + ".";
        return finding;
    }
    finding.about =
        "Holvane's log" + (log.written.empty() ? "" : ", last written " + log.written) + ":";
    if (log.empty || !log.ours) {
        finding.text = log.empty ? "It is empty." : "It holds no line in the plugin's format.";
        return finding;
    }
    std::vector<std::string> said;
    said.push_back(
        log.banner.empty()
            ? "It has no line of the plugin's start (" HOLVANE_DISPLAY_NAME " and its version)."
            : "The script extender loaded " + Quoted(log.banner) + " at " + log.bannerTime + ".");
    said.push_back(log.installedTime.empty()
                       ? "It has no \"" + std::string(format::kInstallationComplete) + "\" line."
                       : "\"" + std::string(format::kInstallationComplete) + "\" at " +
                             log.installedTime + ".");
    if (log.report.empty()) {
        said.push_back(
            "It has no settings report: the game had loaded no save when it was last "
            "written.");
    } else {
        std::string report;
        for (const std::string& line : log.report) {
            report += (report.empty() ? "" : ", ") + line;
        }
        said.push_back(std::string(log.notFound
                                       ? "At its last save load, at " + log.reportTime +
                                             ", the plugin found no Holvane.ini (" +
                                             Quoted(std::string(format::kSettingsNotFound)) +
                                             "), and its settings report"
                                       : "Its last settings report, at " + log.reportTime + ",") +
                       " gives " + report + ".");
    }
    if (log.errors.empty()) {
        said.push_back("It has no error line.");
    } else {
        std::string errors;
        // Counts distinct errors, not lines: with ten different ones, eight are quoted and the
        // text ends in "and 2 more".
        for (std::size_t i = 0; i < log.errors.size() && i < kErrorsNamed; ++i) {
            const PlayerLog::Error& error = log.errors[i];
            errors += (i == 0 ? "" : "; ") + Quoted(error.message) + " (" + error.function + ", " +
                      Times(error.count) + ")";
        }
        if (log.errors.size() > kErrorsNamed) {
            errors += "; and " + std::to_string(log.errors.size() - kErrorsNamed) + " more";
        }
        said.push_back("Its errors: " + errors +
                       ". Holvane's page on the log, docs/players/log.md, tells what each means.");
    }
    // An empty report would make every setting look changed, so the comparison needs one from the
    // log as well as a run.
    if (run != nullptr && !log.report.empty()) {
        const std::string differences = Differences(log.report, LastReport(run->reload));
        if (differences.empty()) {
            said.push_back("These are the settings the plugin takes from the file now.");
        } else {
            // With logging on, a later load would have left a newer report, so the log can tell
            // that none took place. With logging off it cannot, and the text says so.
            said.push_back(
                "The plugin takes other settings from the file now (" + differences + "): " +
                (log.loggingOn
                     ? "the game has not loaded a save since the file changed"
                     : "logging was off after that load (bLogging = 0), so a later one wrote no "
                       "report, and the log cannot tell whether the game has loaded a save "
                       "since the file changed") +
                (gameReadsIt ? "" : ", or the game reads another Holvane.ini than this one") +
                ". The game takes the file in at the next save load.");
        }
    }
    for (const std::string& sentence : said) {
        finding.text += (finding.text.empty() ? "" : " ") + sentence;
    }
    return finding;
}

}  // namespace settings_check
