#include "settings_check/Check.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/IniReader.h"
#include "settings_check/Install.h"
#include "settings_check/Keys.h"
#include "settings_check/Mending.h"
#include "settings_check/PluginRun.h"
#include "settings_check/Report.h"
#include "settings_check/SettingsFile.h"
#include "settings_check/TextOrBinary.h"
#include "settings_check/TwoSystems.h"
#include "settings_check/WhyNotUsed.h"
#include "sim/files/FullPath.h"
#include "sim/files/RegularFile.h"
#include "sim/files/Utf8Path.h"
#include "sim/stage/Errors.h"
#include "sim/stage/Stage.h"

#if !defined(_WIN32)
#include <pwd.h>
#include <sys/stat.h>
#endif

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

// How a player gets a file back that another user's account made theirs.
std::string GiveItBack(const fs::path& path) {
#if defined(_WIN32)
    (void)path;
    return "Give your account the right to read and change it: the file's Properties, Security, "
           "Edit, your user name, Full control (or, in a console run as administrator: icacls "
           "FILE /grant %USERNAME%:F)";
#else
    struct stat status {};
    std::string owner = "another user";
    if (stat(path.c_str(), &status) == 0) {
        const passwd* const user = getpwuid(status.st_uid);
        owner = user != nullptr ? std::string(user->pw_name)
                                : "the user of id " + std::to_string(status.st_uid);
    }
    return "Its owner is " + owner +
           ": make it yours again (sudo chown \"$USER\" FILE), or let yourself read it (chmod "
           "u+rw FILE, as its owner)";
#endif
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
    if (file.denied) {
        // The plugin, run as the player, is denied it too.
        why += std::string(
                   ". The plugin cannot read it either: the game finds the file but reads "
                   "nothing from it, so every key gets its fallback (") +
               kFallbacks + "). " + GiveItBack(path);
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
    const fs::path copy = sim::files::FullPath(stage.IniPath());
    const std::size_t length = platform::WindowsPathLength(Utf8Text(copy));
    if (length <= platform::kLongestProfilePath) {
        return {};
    }
    const fs::path temporary = sim::files::FullPath(stage.Root()).parent_path();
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

// A path in a command to type: in quotes when it holds a blank.
std::string Quoted(const std::string& path) {
    return path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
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

// What the check makes of one reading of the file: the plugin's run, and the file's lines as that
// reader sees them.
Report Judge(const PluginRun& run, FileModel model, const fs::path& file) {
    model.whyUnread = WhyUnreadInTheFile(model);
    if (run.copyHeld) {
        model.whyUnread += std::string(model.whyUnread.empty() ? "" : "; and ") +
                           "another program held the check's copy of the file open and let no "
                           "one read it";
    }
    Report report;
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
    return report;
}

std::string UsedText(const Entry& entry) {
    return entry.used + (!entry.asWritten      ? ""
                         : entry.found.present ? ", as written"
                                               : ", the default");
}

// The answer for system: its own, and what the other does where that differs. differ: what
// Windows does otherwise, in paragraphs that say what each system does.
Report OneAnswer(System system, Report wine, Report windows, std::vector<std::string> differ) {
    if (system == System::kWine) {
        // Harmless here: one note below, for a player who takes the file to Windows.
        wine.otherSystem = std::move(differ);
        return wine;
    }
    if (system == System::kBoth) {
        for (std::size_t i = 0; i < windows.entries.size() && i < wine.entries.size(); ++i) {
            Entry& entry = windows.entries[i];
            const Entry& other = wine.entries[i];
            if (entry.used != other.used || entry.asWritten != other.asWritten) {
                entry.used += " on Windows";
                entry.underWine = "under Proton or Wine the plugin uses " + UsedText(other);
            }
        }
    }
    windows.problems.insert(windows.problems.begin(), differ.begin(), differ.end());
    return windows;
}

// A file in a game folder whose full path is longer than the plugin's reader takes: the plugin
// finds it there but reads nothing from it, under Wine as on Windows (measured), so every key
// gets its fallback, whatever the check's copy elsewhere gives. False, with why, when the plugin
// cannot be played so.
bool ReadNothingWhereItIs(const fs::path& file, Stage& stage, Report* report, std::string* why) {
    const fs::path full = file.lexically_normal();
    if (GameFolderOfSettings(full).empty() ||
        platform::WindowsPathLength(Utf8Text(full)) <= platform::kLongestProfilePath) {
        return true;
    }
    PluginRun unread;
    if (!RunPluginAgain("", stage, &unread, why)) {
        return false;
    }
    for (Entry& entry : report->entries) {
        const Key& key = *entry.key;
        entry.asWritten = false;
        entry.underWine.clear();
        entry.pluginLines.clear();
        if (key.isSwitch) {
            entry.switchValue = unread.bLogging;
            entry.used = unread.bLogging == 1 ? "1 (logging on)" : "0 (logging off)";
        } else {
            entry.seconds = unread.times[static_cast<int>(key.situation)];
            entry.used = SecondsText(entry.seconds);
        }
        entry.why =
            "the plugin reads nothing from this file where it is, on Windows and under Proton or "
            "Wine alike: its full path is too long for the INI reader (see below), so every key "
            "gets its fallback";
    }
    return true;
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
    const bool mendWanted = options.mend || static_cast<bool>(options.askToMend);
    Mending mending;
    PluginRun run;
    std::string why = TooDeep(stage);
    Report report;
    bool ran = why.empty() && RunPlugin(options.pluginPath, contents, stage, &run, &why);
    if (ran) {
        const bool windowsHost = options.system == System::kWindows;
        const bool two = ReadOtherwiseByTheSystems(contents);
        Report wine;
        Report windows;
        (windowsHost ? windows : wine) =
            Judge(run, windowsHost ? WindowsModelOf(contents) : ModelOf(contents), file);
        if (two) {
            // The other system's reading, of the same text, on this one's reader.
            PluginRun other;
            ran = RunPluginAgain(windowsHost ? AsWineReadsIt(contents) : AsWindowsReadsIt(contents),
                                 stage, &other, &why);
            if (ran) {
                (windowsHost ? wine : windows) =
                    Judge(other, windowsHost ? ModelOf(contents) : WindowsModelOf(contents), file);
            }
        } else {
            (windowsHost ? wine : windows) = windowsHost ? windows : wine;
        }
        report = OneAnswer(options.system, std::move(wine), std::move(windows),
                           WindowsOnlyProblems(ModelOf(contents), contents));
        if (ran) {
            ran = ReadNothingWhereItIs(file, stage, &report, &why);
        }
        if (ran) {
            // Planned and proved even without a mend, so that the report offers only a mend that
            // holds.
            mending = PlanAndProve(contents, file, stage, report.entries);
        }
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
    if (!mendWanted || (!mending.plan.Changes() && mending.plan.left.empty())) {
        if (options.json) {
            PrintJson(out, report);
        } else {
            PrintText(out, report, options.width);
            if (mending.proved && !mendWanted) {
                PrintMendHint(out, mending.plan,
                              options.usage + " --mend" +
                                  (options.iniFile.empty() ? "" : " " + Quoted(options.iniFile)),
                              options.width);
            }
        }
        std::fflush(out);
        return StatusOf(report);
    }
    if (options.json) {
        PrintJson(out, report, /*summary=*/false);
    } else {
        PrintText(out, report, options.width);
    }
    if (!mending.plan.Changes()) {
        // Nothing the check may mend: what it leaves, and why.
        options.json ? PrintMendJson(out, file, mending)
                     : PrintMendOutcome(out, file, mending, options.width);
        if (options.json) {
            PrintJsonSummary(out, report, StatusOf(report));
        }
        std::fflush(out);
        return StatusOf(report);
    }
    mending.accepted = options.mend;
    if (!options.mend && mending.proved) {
        if (!options.json) {
            PrintMendPlan(out, mending, options.width);
        }
        std::fflush(out);
        mending.asked = true;
        mending.accepted = options.askToMend(MendQuestion(file, mending));
    }
    if (mending.accepted) {
        WriteMend(file, contents, &mending);
    }
    const int status = mending.accepted || !mending.proved ? MendStatus(mending) : StatusOf(report);
    if (options.json) {
        PrintMendJson(out, file, mending);
        PrintJsonSummary(out, report, status);
    } else {
        PrintMendOutcome(out, file, mending, options.width);
    }
    std::fflush(out);
    return status;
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
