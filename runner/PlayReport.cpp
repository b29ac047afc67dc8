/*
 * Writes a played session to a stream in one of two forms, chosen by options.json: a table for
 * people, or one JSON object each for the start, a step and the end. PrintStart comes first, since
 * it prints the column heads that the rows of PrintStep line up with; PrintStep then follows once
 * a step, and PrintEnd closes. No state is kept between the calls, and whether a step passed is
 * decided before it gets here: an empty failure text means it did.
 */
#include "runner/PlayReport.h"

#include "sim/files/Utf8Path.h"
#include "sim/stage/PluginLog.h"
#include "text/Escape.h"
#include "text/Json.h"
#include "text/Numbers.h"

namespace runner {

namespace fs = std::filesystem;
using sim::files::Utf8Text;
using sim::stage::Condensed;
using text::JsonLine;
using text::Printable;
using text::Seconds;

namespace {

// Every name and text of the table goes out through Printable: one holding ESC or U+009B would
// otherwise be a terminal's escape sequence.
void PrintTableRow(std::FILE* out, const StepReport& report) {
    // FAIL can show on any verb, but "ok" is for expect: another step that went well has checked
    // nothing, so its column stays blank.
    const char* const result = !report.failure.empty()              ? "FAIL"
                               : report.step->verb == Verb::kExpect ? "ok"
                                                                    : "";
    // The widths repeat those of the heading in PrintStart and must change together with them.
    // They are minimums: a step text longer than 30 bytes is not cut but pushes the later columns
    // to the right.
    std::fprintf(out, "%4d %4d  %-30s %-6s %-30s %s\n", report.number, report.step->line,
                 Printable(report.step->text).c_str(), result, report.applies.c_str(),
                 Seconds(report.relaxedWaitTime).c_str());
    for (const std::string& line : report.logLines) {
        std::fprintf(out, "           | %s\n", Printable(Condensed(line)).c_str());
    }
    if (!report.failure.empty()) {
        std::fprintf(out, "           ! %s\n", Printable(report.failure).c_str());
    }
}

void PrintJsonLine(std::FILE* out, const StepReport& report) {
    JsonLine line;
    line.Add("type", "step")
        .Add("step", report.number)
        .Add("line", report.step->line)
        .Add("text", report.step->text)
        .Add("ok", report.failure.empty());
    // The key is written as null rather than left out, so that every step line has the same set of
    // keys.
    if (report.failure.empty()) {
        line.AddNull("failure");
    } else {
        line.Add("failure", report.failure);
    }
    line.Add("applies", report.applies)
        .Add("relaxedWaitTime", report.relaxedWaitTime)
        .Add("log", report.logLines);
    std::fputs(line.Text().c_str(), out);
}

}  // namespace

void PrintStart(std::FILE* out, const PlayOptions& options, const fs::path& gameFolder,
                const fs::path& scratch) {
    // For the table alone. The JSON line passes scenarioFile on as it is, so an empty string there
    // stands for the built-in session.
    const std::string scenario =
        options.scenarioFile.empty() ? "built-in session" : options.scenarioFile;
    const std::string folder = Utf8Text(gameFolder);
    if (options.json) {
        std::fputs(JsonLine()
                       .Add("type", "start")
                       .Add("plugin", options.pluginPath)
                       .Add("gameFolder", folder)
                       .Add("scenario", options.scenarioFile)
                       .Add("scratchFolder", Utf8Text(scratch))
                       .Add("keep", options.keep)
                       .Text()
                       .c_str(),
                   out);
        return;
    }
    std::fprintf(out, "plugin:      %s\ngame folder: %s%s\nscenario:    %s\n",
                 Printable(options.pluginPath).c_str(), Printable(folder).c_str(),
                 !options.gameFolder.empty() ? ""
                 : options.keep              ? " (scratch, kept)"
                                             : " (scratch, removed at the end; --keep keeps it)",
                 Printable(scenario).c_str());
    // The table names the scratch folder only when it stays. The JSON line names it either way,
    // with keep beside it to tell which case it is.
    if (options.keep) {
        std::fprintf(out,
                     "scratch:     %s (kept: the Documents folder with the log, the plugin's "
                     "standard output)\n",
                     Printable(Utf8Text(scratch)).c_str());
    }
    std::fprintf(out, "\nstep line  %-30s %-6s %-30s %s\n", "scenario", "result", "applies",
                 "fGunPlayerRelaxedWaitTime");
}

void PrintStep(std::FILE* out, const PlayOptions& options, const StepReport& report) {
    if (options.json) {
        PrintJsonLine(out, report);
    } else {
        PrintTableRow(out, report);
    }
}

void PrintEnd(std::FILE* out, const PlayOptions& options, const Outcome& outcome,
              const fs::path& logPath) {
    // No failed step is not enough: a scenario that never loads the plugin has failures 0 and
    // loaded false, and is not ok.
    const bool ok = outcome.failures == 0 && outcome.loaded;
    std::error_code error;
    // With an error code, exists returns false instead of throwing when the path cannot be looked
    // up; such a log is reported as not written.
    const bool logWritten = fs::exists(logPath, error);
    if (options.json) {
        JsonLine line;
        line.Add("type", "end").Add("ok", ok).Add("loaded", outcome.loaded);
        if (outcome.loaded) {
            line.AddNull("whyNotLoaded");
        } else {
            line.Add("whyNotLoaded", outcome.whyNotLoaded);
        }
        line.Add("failedSteps", outcome.failures)
            .Add("stopped", outcome.stopped)
            .Add("relaxedWaitTime", outcome.relaxedWaitTime);
        if (logWritten && options.keep) {
            line.Add("logFile", Utf8Text(logPath));
        } else {
            line.AddNull("logFile");
        }
        std::fputs(line.Text().c_str(), out);
        return;
    }
    std::fprintf(out, "\nfinal: fGunPlayerRelaxedWaitTime = %s\n",
                 Seconds(outcome.relaxedWaitTime).c_str());
    if (!logWritten) {
        std::fprintf(out, "log file: not written\n");
    } else if (options.keep) {
        std::fprintf(out, "log file: %s\n", Printable(Utf8Text(logPath)).c_str());
    } else {
        std::fprintf(out,
                     "log file: removed with the scratch folder (its lines are above; --keep "
                     "keeps it)\n");
    }
    // The order of the cases matters. A stop is named first, whatever failures were counted with
    // it, then failed steps. The last case is left with no stop, no failure and no plugin, which
    // is a scenario that had no load step.
    if (outcome.stopped) {
        std::fprintf(out, "the plugin was not loaded: the session stopped at step %d\n",
                     outcome.steps);
    } else if (outcome.failures != 0) {
        std::fprintf(out, "%d step(s) failed\n", outcome.failures);
    } else if (!outcome.loaded) {
        std::fprintf(out, "the plugin was not loaded: the scenario has no load step\n");
    }
}

}  // namespace runner
