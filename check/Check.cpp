/*
 * Checks a settings file by running the plugin on its contents and setting the result against a
 * model of the file's text. Check reads and screens the file, runs the plugin on a stage,
 * evaluates each key, gathers notes and prints the report as text or JSON. A problem that prevents
 * the report is told through Errors and gives status 2; otherwise StatusOf decides. CheckSettings
 * wraps all this so that a standard exception ends the same way.
 */
#include "check/Check.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "check/Keys.h"
#include "check/PluginRun.h"
#include "check/Report.h"
#include "check/SettingsFile.h"
#include "check/TextOrBinary.h"
#include "check/WhyNotUsed.h"
#include "platform/FileText.h"
#include "sim/host/Output.h"
#include "sim/host/Stage.h"
#include "sim/platform/FullPath.h"
#include "sim/platform/Utf8Path.h"

namespace check {

namespace {

namespace fs = std::filesystem;
using sim::host::Errors;
using sim::host::MissingPlugin;
using sim::host::Stage;
using sim::platform::Utf8Path;
using sim::platform::Utf8Text;

// No settings file comes near this; a larger one is a file of another kind, or endless.
constexpr std::uintmax_t kLargestSettingsFile = 1024 * 1024;

// Sets contents only on success. On failure it has already told the user why, so the caller just
// returns its status.
bool ReadFile(const fs::path& path, const CheckOptions& options, std::string* contents,
              const Errors& errors) {
    sim::platform::FileBytes file = sim::platform::ReadRegularFile(path, kLargestSettingsFile);
    if (file.bytes) {
        *contents = std::move(*file.bytes);
        return true;
    }
    std::string why = file.why;
    std::error_code error;
    // The advice to rename is given only if the wanted file does not exist. A file that is there
    // but too large or unreadable would not be helped by it.
    if (const std::string other = LookAlike(path); !other.empty() && !fs::exists(path, error)) {
        why += "; but " + other + " is there: " + kHiddenExtension + ": rename it to " +
               Utf8Text(path.filename());
    }
    // The hint about the game folder fits only the default path, which is built from the current
    // folder, so it is left out when the user named a file.
    errors.Say("cannot read " + Utf8Text(path) + ": " + why +
               (options.iniFile.empty() ? ". Run the check in the game folder (the one holding "
                                          "Starfield.exe), or name the file: " +
                                              options.usage + " FILE"
                                        : ""));
    return false;
}

// A note about a file in an ANSI code page, whose characters outside ASCII show as bytes.
std::vector<std::string> EncodingNotes(const FileModel& model) {
    if (!model.ansi) {
        return {};
    }
    return {
        "this file is not UTF-8 text but ANSI, in a code page of Windows: the check shows "
        "its characters outside ASCII as bytes (\\xE9); the plugin reads them in the "
        "code page of the player's Windows"};
}

int Check(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    const Errors errors{out, err, options.json, options.program};
    const fs::path file = options.iniFile.empty()
                              ? fs::current_path() / "Data" / "SFSE" / "Plugins" / "Holvane.ini"
                              : sim::platform::FullPath(Utf8Path(options.iniFile));
    std::string contents;
    if (!ReadFile(file, options, &contents, errors)) {
        return 2;
    }
    // This and the plugin test come before the stage is made, so a failure here leaves nothing to
    // remove.
    if (const std::string why = WhyNotText(contents); !why.empty()) {
        errors.Say("cannot check " + Utf8Text(file) + ": " + why);
        return 2;
    }
    if (const std::string missing = MissingPlugin(options.pluginPath); !missing.empty()) {
        errors.Say(missing);
        return 2;
    }

    // A caller's own stage is the caller's to remove. Only one stage is made: its script
    // extender is the one the plugin talks to.
    std::optional<Stage> own;
    // Stays empty when the caller passes a stage, and that is how the code below knows whether to
    // remove one.
    if (options.stage == nullptr) {
        own.emplace();
        if (const std::string problem =
                own->MakeInTemporaryFolder("holvane-check", {.command = errors.command});
            !problem.empty()) {
            errors.Say(problem);
            return 2;
        }
    }
    Stage& stage = own ? *own : *options.stage;
    PluginRun run;
    std::string why;
    Report report;
    // The result is kept, not acted on at once, so that the check's own stage is removed after a
    // failed run too.
    const bool ran = RunPlugin(options.pluginPath, contents, stage, &run, &why);
    if (ran) {
        const FileModel model = ModelOf(contents);
        // One flag for each key in the file, shared by all Evaluate calls. OtherLines takes the
        // flags afterwards, so it has to wait until the loop is done.
        Told told(model.keys.size(), false);
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            report.entries.push_back(Evaluate(i, run, model, &told));
        }
        report.notes = NotesAbout(file);
        for (std::string& note : EncodingNotes(model)) {
            report.notes.push_back(std::move(note));
        }
        // Receives the notes to add to, so it must follow the assignment from NotesAbout, which
        // would overwrite anything added earlier.
        report.otherLines = OtherLines(model, told, &report.notes);
    }
    // A failed removal is reported but does not change the status, since the result of the run
    // still stands.
    if (const std::string problem = own ? own->Remove() : ""; !problem.empty()) {
        errors.Say(problem);
    }
    if (!ran) {
        errors.Say(why);
        return 2;
    }

    report.file = Utf8Text(file);
    // The path shown may differ from the one loaded: pluginShown, when set, replaces it in the
    // report only.
    report.plugin = options.pluginShown.empty() ? options.pluginPath : options.pluginShown;
    report.pluginNote = options.pluginNote;
    report.noEffect = options.noEffect;
    if (options.json) {
        PrintJson(out, report);
    } else {
        PrintText(out, report, options.width);
    }
    std::fflush(out);
    return StatusOf(report);
}

}  // namespace

int CheckSettings(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    try {
        return Check(options, out, err);
    } catch (const std::exception& exception) {
        // Builds a new Errors, because the one in Check is gone once the exception has left it.
        Errors{out, err, options.json, options.program}.Say(exception.what());
        return 2;
    }
}

}  // namespace check
