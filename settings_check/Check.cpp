#include "settings_check/Check.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/IniReader.h"
#include "settings_check/Install.h"
#include "settings_check/Keys.h"
#include "settings_check/PluginRun.h"
#include "settings_check/Report.h"
#include "settings_check/SettingsFile.h"
#include "settings_check/TextOrBinary.h"
#include "settings_check/WhyNotUsed.h"
#include "sim/files/FullPath.h"
#include "sim/files/RegularFile.h"
#include "sim/files/Utf8Path.h"
#include "sim/stage/Errors.h"
#include "sim/stage/Stage.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;
using sim::files::Utf8Path;
using sim::files::Utf8Text;
using sim::stage::Errors;
using sim::stage::MissingPlugin;
using sim::stage::Stage;

// No settings file comes near this; a larger one is a file of another kind, or endless.
constexpr std::uintmax_t kLargestSettingsFile = 1024 * 1024;

// A path in a message, on a line of its own: read and copied whole, never broken at its blanks.
std::string OnItsOwnLine(const fs::path& path) {
    return "\n  " + Utf8Text(path) + "\n";
}

bool ReadFile(const fs::path& path, const CheckOptions& options, std::string* contents,
              const Errors& errors) {
    sim::files::FileBytes file = sim::files::ReadRegularFile(path, kLargestSettingsFile);
    if (file.bytes) {
        *contents = std::move(*file.bytes);
        return true;
    }
    std::string why = file.why;
    if (file.held) {
        why += std::string(
                   "; while it does, the plugin finds the file but reads nothing from it: "
                   "every key gets its fallback (") +
               kFallbacks +
               "), and its log has no \"couldn't be found\" line. Close that program, then check "
               "again";
    }
    std::error_code error;
    const std::string other = LookAlike(path);
    if (!other.empty() && !fs::exists(path, error)) {
        why += "; but " + other + " is there: " + kHiddenExtension + ": rename it to " +
               Utf8Text(path.filename());
    }
    if (!options.hint.empty() && !file.held) {
        why += ". " + options.hint;
    } else if (options.iniFile.empty() && !file.held) {
        // Told to look in the game folder, but there is none here, or the settings are elsewhere.
        why += other.empty() && fs::exists(fs::current_path() / "Starfield.exe", error)
                   ? ". " + ModOrganizer2Hint(
                                "name mods\\Holvane\\SFSE\\Plugins\\Holvane.ini of its "
                                "instance folder: " +
                                options.usage + " FILE")
                   : ". Run the check in the game folder (the one holding Starfield.exe), or name "
                     "the file: " +
                         options.usage + " FILE";
    }
    errors.Say("cannot read" + OnItsOwnLine(path) + why);
    return false;
}

// Where the check's copy of the file lies must be short enough for the plugin's reader, which
// reads nothing from a longer path: empty when it is, otherwise why not.
std::string TooDeep(const Stage& stage) {
    const fs::path copy = fs::absolute(stage.IniPath()).lexically_normal();
    const std::size_t length = platform::WindowsPathLength(Utf8Text(copy));
    if (length <= platform::kLongestProfilePath) {
        return {};
    }
    const fs::path temporary = fs::absolute(stage.Root()).parent_path();
#if defined(_WIN32)
    constexpr const char* kSetting = "Set %TEMP% and %TMP% to a shorter folder, such as C:\\Temp";
#else
    constexpr const char* kSetting = "Set TMPDIR to a shorter folder, such as /tmp";
#endif
    return "the folder for temporary files is too deep for the check:" + OnItsOwnLine(temporary) +
           "is " + std::to_string(platform::WindowsPathLength(Utf8Text(temporary))) +
           " characters long, and its copy of the settings file there would be " +
           std::to_string(length) + ", more than the " +
           std::to_string(platform::kLongestProfilePath) +
           " the plugin's INI reader takes, so the plugin would read nothing from it. " + kSetting +
           ".";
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
                              : sim::files::FullPath(Utf8Path(options.iniFile));
    std::string contents;
    if (!ReadFile(file, options, &contents, errors)) {
        if (options.install != nullptr) {
            const Findings findings = AllFindings(*options.install, nullptr, file);
            std::fputs(options.json ? FindingsJson(findings).c_str()
                                    : FindingsText(findings, options.width).c_str(),
                       options.json ? out : err);
        }
        return 2;
    }
    if (const std::string why = WhyNotText(contents); !why.empty()) {
        errors.Say("cannot check" + OnItsOwnLine(file) + why);
        return 2;
    }
    if (const std::string missing = MissingPlugin(options.pluginPath); !missing.empty()) {
        errors.Say(missing);
        return 2;
    }

    // A caller's own stage is the caller's to remove. Only one stage is made: its script
    // extender is the one the plugin talks to.
    std::optional<Stage> own;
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
    std::string why = TooDeep(stage);
    Report report;
    const bool ran = why.empty() && RunPlugin(options.pluginPath, contents, stage, &run, &why);
    if (ran) {
        FileModel model = ModelOf(contents);
        model.whyUnread = WhyUnreadInTheFile(model);
        if (run.copyHeld) {
            model.whyUnread += std::string(model.whyUnread.empty() ? "" : "; and ") +
                               "another program held the check's copy of the file open and let "
                               "no one read it";
        }
        report.problems = FileProblems(model, file.lexically_normal());
        Told told(model.keys.size(), false);
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            report.entries.push_back(Evaluate(i, run, model, &told));
        }
        report.notes = NotesAbout(file);
        for (std::string& note : EncodingNotes(model)) {
            report.notes.push_back(std::move(note));
        }
        report.otherLines = OtherLines(model, told, &report.notes);
    }
    if (const std::string problem = own ? own->Remove() : ""; !problem.empty()) {
        errors.Say(problem);
    }
    if (!ran) {
        errors.Say(why);
        return 2;
    }

    report.file = Utf8Text(file);
    report.plugin = options.pluginShown.empty() ? options.pluginPath : options.pluginShown;
    report.pluginNote = options.pluginNote;
    report.noEffect = options.noEffect;
    if (options.install != nullptr) {
        report.findings = AllFindings(*options.install, &run, file);
        const std::string more = NoEffectOf(report.findings);
        report.noEffect += (report.noEffect.empty() || more.empty() ? "" : " ") + more;
    }
    if (options.json) {
        PrintJson(out, report);
    } else {
        PrintText(out, report, options.width);
    }
    std::fflush(out);
    return StatusOf(report);
}

}  // namespace

std::string ModOrganizer2Hint(const std::string& how) {
    return "The plugin's settings are not in this game folder. Mod Organizer 2 keeps them in its "
           "own folder: " +
           how + ".";
}

int CheckSettings(const CheckOptions& options, std::FILE* out, std::FILE* err) {
    try {
        return Check(options, out, err);
    } catch (const std::exception& exception) {
        Errors{out, err, options.json, options.program}.Say(exception.what());
        return 2;
    }
}

}  // namespace settings_check
