// HolvaneCheck.exe: the settings check for players, on its own. It is holvane-run check (see
// settings_check/Check.h): the plugin itself reads the settings file, inside the simulated game and
// script extender, in a scratch folder below %TEMP% that goes when the check ends. The plugin it
// runs is the copy it carries, and only with the bytes this build packed (CarriedCopy.h); an
// installed Holvane.dll is only read as data, and the report says what it is (InstalledPlugin.h).
//
//   double-clicked in the game folder   checks Data\SFSE\Plugins\Holvane.ini there (the program
//                                       sits in Starfield\HolvaneCheck\, a folder of its own)
//   a settings file dropped onto it     checks that file (Windows passes its full path)
//   HolvaneCheck.exe [FILE] [--json] [--mend]
//                                       from a console; --help prints HolvaneCheck.txt; --mend
//                                       mends the file (in a window of its own it asks)
//
// The program's folder holds only what its archive put there: the libraries a program imports are
// bound before any code of it runs, and under Wine a native-first override would take them from
// beside it (a game folder holds other mods' DLLs).
//
// Exit status as the check's: 0 every line used as written, 1 one is not or the game runs no
// Holvane from that folder (the last line says which), 2 no check; with a mend, 0 mended and every
// entry used as written, 1 something left to mend by hand, 2 nothing could be written. The answer
// is for the system it runs on, Windows or Wine (RunsUnderWine.h).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "holvane_check/CarriedCopy.h"
#include "holvane_check/Console.h"
#include "holvane_check/GameFolder.h"
#include "holvane_check/HelpText.h"
#include "holvane_check/InstalledPlugin.h"
#include "holvane_check/MendQuestion.h"
#include "holvane_check/RunsUnderWine.h"
#include "holvane_check/StackGuard.h"
#include "holvane_check/SystemLibrary.h"
#include "platform/FileText.h"
#include "settings_check/Check.h"
#include "settings_check/SettingsFile.h"
#include "sim/files/FullPath.h"
#include "sim/files/Utf8Path.h"
#include "sim/stage/Stage.h"
#include "text/Escape.h"
#include "text/Json.h"

namespace {

namespace fs = std::filesystem;
using sim::files::Utf8Path;
using sim::files::Utf8Text;

constexpr const char* kProgram = "HolvaneCheck";
constexpr const char* kUsage =
    "usage: HolvaneCheck.exe [FILE] [--json] [--mend]\n"
    "       HolvaneCheck.exe --help\n";

// Whether every library the process loads comes from System32, set before anything loads one,
// and whether the stack protector's guard is seeded.
struct Search {
    bool set = false;
    bool safe = false;
    DWORD error = 0;
    bool seeded = false;
};
constinit Search search;  // no constructor of its own: the callback runs before them

void SetSearch() {
    search.set = true;
    search.safe = holvane_check::SearchSystem32Only();
    search.error = search.safe ? 0 : GetLastError();
}

// The loader calls the program's TLS callbacks before its entry point, so before the C runtime
// starts and runs the constructors, and before any library but the program's imports (KERNEL32
// and msvcrt, known DLLs) is loaded: the search is set first, so that no later load looks beside
// the program or in the current folder.
void NTAPI SetSearchFirst(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH && !search.set) {
        SetSearch();
    }
}

// Between the C runtime's start (.CRT$XLA) and end (.CRT$XLZ) of the list of TLS callbacks.
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK setSearchFirst = SetSearchFirst;

struct Result {
    int status = 2;
    bool json = false;
    std::string out;
    std::string err;

    // An error: "HolvaneCheck: message" on standard error, or with --json a JSON line on standard
    // output, so that a script reading the lines sees it too.
    void Fail(const std::string& message) {
        status = 2;
        if (json) {
            out += text::JsonLine().Add("type", "error").Add("message", message).Text();
        } else {
            err += std::string(kProgram) + ": " + message + "\n";
        }
    }
};

bool WantsJson(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
}

// The arguments as Windows passed them, in UTF-8: a dropped file's path may hold any letter.
std::vector<std::string> Arguments(int count, wchar_t** wide) {
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i) {
        arguments.push_back(Utf8Text(fs::path(wide[i])));
    }
    return arguments;
}

// Why there is no folder for temporary files, naming the one Windows gives and where from.
std::string NoTemporaryFolder(const std::error_code& error) {
    std::wstring path(MAX_PATH + 1, L'\0');
    path.resize(GetTempPathW(static_cast<DWORD>(path.size()), path.data()));
    std::string from = "neither %TMP% nor %TEMP% is set";
    for (const wchar_t* const name : {L"TMP", L"TEMP"}) {
        if (GetEnvironmentVariableW(name, nullptr, 0) != 0) {
            from = "as %" + Utf8Text(fs::path(name)) + "% names it";
            break;
        }
    }
    return "there is no folder for temporary files, which the check needs:" +
           (path.empty() ? std::string(" Windows names none\n")
                         : "\n  " + Utf8Text(fs::path(path)) + "\n") +
           "(" + from + "): " + error.message() + ". Set %TEMP% and %TMP% to a folder that exists.";
}

// The lines below the header about the plugin that judges: the carried copy, and what is
// installed.
std::string PluginNote(const holvane_check::CarriedCopy& copy,
                       const holvane_check::Installed& installed) {
    return "  Holvane " + copy.Version() +
           ", this release's build: the copy this check carries. SHA-256:\n  " +
           holvane_check::ReleaseSha256() + "\n" + holvane_check::InstalledText(installed);
}

std::string PluginJson(const fs::path& carried, const holvane_check::CarriedCopy& copy,
                       const holvane_check::Installed& installed) {
    return text::JsonLine()
               .Add("type", "plugin")
               .Add("path", Utf8Text(carried))
               .Add("version", copy.Version())
               .Add("sha256", holvane_check::ReleaseSha256())
               .Text() +
           holvane_check::InstalledJson(installed);
}

// How HolvaneCheck speaks of its scratch folder: the path on a line of its own, for the console.
const sim::stage::ScratchWords kScratchWords{"its scratch folder", true, "could not remove",
                                             kProgram};

// One check on a stage of its own, removed once the plugin is let go. ask: in a window of its own,
// the question whether to mend.
Result RunCheck(settings_check::CheckOptions options, const fs::path& carried,
                const holvane_check::Installed& installed, bool ask, std::size_t width) {
    Result result;
    result.json = options.json;
    std::error_code error;
    const fs::path temp = sim::stage::TemporaryFolder(error);
    if (error) {
        result.Fail(NoTemporaryFolder(error));
        return result;
    }
    sim::stage::Stage stage;
    if (const std::string problem = stage.Make(temp, kProgram, kScratchWords); !problem.empty()) {
        result.Fail(problem);
        return result;
    }
    holvane_check::CarriedCopy copy;
    if (std::string problem = copy.Make(carried, stage.Root());
        !problem.empty() || !(problem = copy.Load()).empty()) {
        result.Fail(problem);
        return result;
    }
    std::FILE* const out = _wfopen((stage.Root() / "report.txt").c_str(), L"wb");
    std::FILE* const err = _wfopen((stage.Root() / "errors.txt").c_str(), L"wb");
    if (out == nullptr || err == nullptr) {
        result.Fail("cannot write into its scratch folder\n  " + Utf8Text(stage.Root()));
        if (out != nullptr) {
            std::fclose(out);
        }
        return result;
    }

    options.pluginPath = Utf8Text(copy.Path());
    options.pluginShown = Utf8Text(carried);
    options.pluginNote = PluginNote(copy, installed);
    options.stage = &stage;
    std::size_t shown = 0;  // of the report, what the question showed already
    if (ask) {
        options.askToMend = holvane_check::MendQuestion(stage.Root() / "report.txt", width, &shown);
    }
    result.status = settings_check::CheckSettings(options, out, err);
    std::fclose(out);
    std::fclose(err);
    // The plugin is called no more: its log goes, so that its folder can go too.
    sim::stage::Stage::ClosePluginLog();
    copy.Release();
    result.out = platform::ReadWholeFile(stage.Root() / "report.txt").value_or("").substr(shown);
    result.err = platform::ReadWholeFile(stage.Root() / "errors.txt").value_or("");
    if (options.json) {
        result.out = PluginJson(carried, copy, installed) + result.out;
    }
    if (const std::string problem = stage.Remove(); !problem.empty()) {
        result.Fail(problem);
        result.status = 2;
    }
    return result;
}

Result Run(const std::vector<std::string>& arguments, const holvane_check::ConsoleInfo& console) {
    Result result;
    result.json = WantsJson(arguments);
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            result.status = 0;
            result.out = kPlayerText;
            return result;
        }
        if (argument.size() > 1 && argument[0] == '-' && argument != "--json" &&
            argument != "--mend") {
            result.Fail("unknown option " + argument +
                        (result.json ? "" : "\n" + std::string(kUsage)));
            return result;
        }
        if (argument != "--json" && argument != "--mend") {
            files.push_back(argument);
        }
    }
    if (files.size() > 1) {
        // Files dropped onto it come as a window of its own; a console user typed them.
        result.Fail(console.ownWindow
                        ? "drop one Holvane.ini at a time onto HolvaneCheck.exe, not " +
                              std::to_string(files.size()) + " files"
                        : "it checks one settings file at a time, not " +
                              std::to_string(files.size()) +
                              (result.json ? "" : "\n" + std::string(kUsage)));
        return result;
    }

    holvane_check::Target target;
    std::string problem;
    if (!holvane_check::FindTarget(files, &target, &problem)) {
        result.Fail(problem);
        return result;
    }
    const fs::path& settingsFile = target.settingsFile;
    const holvane_check::Installed installed = holvane_check::FindInstalled(
        settingsFile, target.gameFolder, holvane_check::ReleaseSha256());
    settings_check::CheckOptions options;
    options.iniFile = Utf8Text(settingsFile);
    options.json = result.json;
    options.program = kProgram;
    options.width = console.width;
    // A Holvane.dll found elsewhere in the game folder is to be moved there, not installed anew.
    const settings_check::Placement& placement = target.install.placement;
    options.noEffect = placement.plugin.empty() && placement.pluginElsewhere
                           ? ""
                           : holvane_check::NoEffect(installed, settingsFile);
    options.install = &target.install;
    options.hint = target.hint;
    options.mend = std::find(arguments.begin(), arguments.end(), "--mend") != arguments.end();
    options.usage = "HolvaneCheck.exe";
    options.system = holvane_check::WineVersion().empty() ? settings_check::System::kWindows
                                                          : settings_check::System::kWine;
    const bool json = result.json;
    // The copy beside the program, in the folder of its own the archive gave it.
    result = RunCheck(options, holvane_check::ProgramFolder() / "Holvane.dll", installed,
                      console.ownWindow && !json && !options.mend, console.width);
    result.json = json;
    return result;
}

}  // namespace

namespace {

__attribute__((noinline)) int Main(int count, wchar_t** arguments) {
    const holvane_check::ConsoleInfo console = holvane_check::InspectConsole();
    Result result;
    try {
        const std::vector<std::string> given = Arguments(count, arguments);
        result.json = WantsJson(given);
        if (!search.safe) {
            result.Fail("Windows cannot be told to load its own libraries from System32 only (" +
                        holvane_check::WindowsError(search.error) +
                        "), so the check does not run. It needs Windows 8 or later, or Windows 7 "
                        "with its updates.");
        } else if (!search.seeded) {
            result.Fail(
                "Windows gives no random numbers for the check's stack protection "
                "(bcrypt.dll's BCryptGenRandom), so the check does not run.");
        } else {
            result = Run(given, console);
        }
        // Every name it prints goes through the escaper: a path or an argument holding ESC or
        // U+009B would otherwise be an escape sequence of the terminal Wine writes to.
        if (!result.json) {
            result.out = holvane_check::Wrapped(text::Printable(result.out), console.width);
        }
        result.err = holvane_check::Wrapped(text::Printable(result.err), console.width);
    } catch (const std::exception& failure) {
        result.Fail(std::string("the check failed: ") + failure.what());
    }
    holvane_check::WriteOut(result.out);
    holvane_check::WriteErr(result.err);
    if (console.ownWindow) {
        holvane_check::WaitForEnter();
    }
    return result.status;
}

}  // namespace

// The stack protector's guard is seeded here, outside the loader's lock and once the search is
// set (its seed comes from bcrypt): no function with a guard of its own has started yet (the C
// runtime's have none, the constructors have returned), and Main, which has one, starts after.
__attribute__((no_stack_protector)) int wmain(int count, wchar_t** arguments) {
    if (!search.set) {
        SetSearch();  // a loader that called no TLS callback; at least before the check
    }
    search.seeded = search.safe && holvane_check::SeedStackGuard();
    return Main(count, arguments);
}
