/*
 * Runs holvane-run from its arguments to its exit status. RunTool wraps Run so that an exception
 * becomes a message and status 2; Run has Read turn the arguments into a CommandLine, then answers
 * help or version, or fills the options for a settings check or a played scenario and returns the
 * status of that. Errors go through sim::stage's Errors, which is told whether JSON was asked for.
 * The help text takes its list of steps from the scenario parser's own table, so the two cannot
 * drift apart.
 */
#include "runner/Tool.h"

#include <algorithm>
#include <cstdlib>

#include "SFSEPlugin/PluginInfo.h"
#include "runner/CheckPlaces.h"
#include "runner/Play.h"
#include "runner/Scenario.h"
#include "settings_check/Check.h"
#include "sim/files/FullPath.h"
#include "sim/files/Utf8Path.h"
#include "sim/sfse/ScriptExtender.h"
#include "sim/stage/Errors.h"
#include "text/Columns.h"
#include "text/Lines.h"

namespace runner {

// What a run shows.
using namespace sim::stage;
using text::Hanging;
using text::SplitLines;

// Shown in the help as a file to copy, so its expects have to hold for the plugin as built. The
// block sets one key only: 4.5 comes from the file, while 2.0 and 0.5 are what the plugin uses for
// the keys left out.
const std::string_view kExampleScenario = R"(# A melee weapon in both views, and a gun.
ini
| [Settings]
| bLogging = 1
| fThirdPersonMeleeGunLowerTime = 4.5
load
post-load
data-loaded                # the game has loaded its data: the plugin installs itself
load-save                  # the plugin reads Holvane.ini
draw 1h                    # the game starts in third-person view
expect 4.5
switch-view                # first person: no entry in the file, so 2.0
expect 2.0
holster
expect 0.5
)";

namespace {

// The path as a full one, as the system reads it (a share stays a share), so that it still holds
// once a game folder is the current folder.
std::string Absolute(const std::string& path) {
    return sim::files::Utf8Text(sim::files::FullPath(sim::files::Utf8Path(path)));
}

// Printed both in the help and after a command line that does not fit. It ends with a newline
// because both go straight on after it.
constexpr const char* kUsage =
    "usage: holvane-run [--plugin PATH] [--game-folder DIR [--replace-ini]] [--keep] [--json]\n"
    "                   [SCENARIO]\n"
    "       holvane-run check [--plugin PATH] [--json] [--mend] [INI]\n"
    "       holvane-run --help | --version\n";

// What Read found. An empty string means the argument was not given, which is unambiguous for
// plugin and gameFolder because Read refuses an empty value for them.
struct CommandLine {
    bool check = false;
    bool help = false;
    bool version = false;
    bool json = false;
    bool keep = false;
    bool replaceIni = false;
    bool mend = false;
    std::string plugin;
    std::string gameFolder;
    std::string file;
};

// The command as the reader typed it, for advice: scripts/run.sh names itself so.
std::string Command() {
    // A variable that is set but empty counts as not set; otherwise the advice would begin with a
    // blank where the command should be.
    const char* const command = std::getenv("HOLVANE_RUN_COMMAND");
    return command != nullptr && *command != '\0' ? command : "holvane-run";
}

// Options of a session only, and what to tell someone who gives one to check.
std::string SessionOnly(const std::string& option) {
    // The game folder gets an answer of its own, since someone who gives it to check most likely
    // wants that folder's settings file checked, and there is another way to do that.
    if (option == "--game-folder") {
        return "--game-folder is for playing a scenario; check runs the plugin in a scratch "
               "folder of its own: to check a game folder's Holvane.ini, run the check in that "
               "folder, or name the file";
    }
    return option + " is for playing a scenario, not for check";
}

// False, with a message, for a command line that does not fit.
bool Read(const std::vector<std::string>& args, CommandLine* line, std::string* error) {
    std::size_t i = 0;
    // Settled before the loop, since several tests inside it depend on which of the two commands
    // this is. Only the first argument can choose check.
    if (!args.empty() && args[0] == "check") {
        line->check = true;
        ++i;
    }
    for (; i < args.size(); ++i) {
        const std::string& argument = args[i];
        // Asked once here so that the branches below can take args[++i] without a test of their
        // own.
        const bool takesValue = argument == "--plugin" || argument == "--game-folder";
        // Not an option of this program: it would end as an unknown option below. The message
        // shows where it belongs, with the rest of the line to suit the command.
        if (argument == "--windows") {
            *error = std::string(
                         "--windows is an option of scripts/run.sh and comes first: "
                         "scripts/run.sh --windows ") +
                     (line->check ? "check [INI]" : "[SCENARIO]");
            return false;
        }
        // After other options, the word would otherwise be taken as the name of a scenario file.
        // With check already chosen it is left alone and names the file to check.
        if (argument == "check" && !line->check) {
            *error = "check comes first, before its options: " + Command() +
                     " check [--plugin PATH] [--json] [INI] (a scenario file named check: ./check)";
            return false;
        }
        // Tells a missing value from an empty one, as a script passes when a variable is not set.
        // The first test must come first: args[i + 1] does not exist when the option is the last
        // argument.
        if (takesValue && (i + 1 == args.size() || args[i + 1].empty())) {
            *error =
                argument + " needs a value" + (i + 1 == args.size() ? "" : ", not an empty one");
            return false;
        }
        if (line->check &&
            (argument == "--game-folder" || argument == "--keep" || argument == "--replace-ini")) {
            *error = SessionOnly(argument);
            return false;
        }
        if (argument == "--help" || argument == "-h") {
            line->help = true;
        } else if (argument == "--version") {
            line->version = true;
        } else if (argument == "--json") {
            line->json = true;
        } else if (argument == "--keep") {
            line->keep = true;
        } else if (argument == "--replace-ini") {
            line->replaceIni = true;
        } else if (argument == "--mend") {
            // In a session there is no settings file to mend, so the option is refused rather than
            // ignored.
            if (!line->check) {
                *error = "--mend is for check: " + Command() + " check --mend [INI]";
                return false;
            }
            line->mend = true;
        } else if (argument == "--plugin") {
            // The step forward skips the value, so the loop does not read it again as an argument
            // of its own.
            line->plugin = args[++i];
        } else if (argument == "--game-folder") {
            line->gameFolder = args[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            *error = "unknown option " + argument + (line->check ? " for check" : "");
            return false;
        } else if (line->file.empty()) {
            // A lone "-" comes here too, since an option needs more than one character. A second
            // name finds the field filled and is refused below.
            line->file = argument;
        } else {
            *error = line->check ? "check takes one file" : "more than one scenario file";
            return false;
        }
    }
    // Waits for the end of the loop because the two options may come in either order:
    // --replace-ini --game-folder DIR is as good as the reverse.
    if (line->replaceIni && line->gameFolder.empty()) {
        *error =
            "--replace-ini goes with --game-folder DIR: without it the run plays in a "
            "scratch folder, where nothing is replaced";
        return false;
    }
    return true;
}

// Returns the exit status. A command line that does not fit gives 2 even when it also holds
// --help, because Read has to succeed before help is looked at.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    CommandLine line;
    std::string error;
    if (!Read(args, &line, &error)) {
        // Looks through the arguments themselves: Read may have stopped before it came to --json,
        // so line.json cannot be relied on here.
        const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
        Errors{out, err, json}.Say(error);
        // The usage is for people only; with --json it would put lines that are not JSON next to
        // the error.
        if (!json) {
            std::fprintf(err, "%s%s --help tells more\n", kUsage, Command().c_str());
        }
        return 2;
    }
    // Help wins over version when both are given, and both come before the plugin is looked for,
    // so neither depends on one being there.
    if (line.help) {
        std::fputs(HelpText().c_str(), out);
        return 0;
    }
    if (line.version) {
        std::fputs(VersionText().c_str(), out);
        return 0;
    }
    // Both commands need the plugin, so its path is settled once for the two. Without --plugin it
    // is the one beside this program, not one in the current folder.
    const std::string plugin =
        Absolute(line.plugin.empty() ? sim::PluginBesideProgram() : line.plugin);
    if (line.check) {
        settings_check::CheckOptions options{plugin, line.file, line.json};
        // Set before LookAround, which is given the same text.
        options.usage = Command() + " check";
        options.mend = line.mend;
        // In a game folder, what is around the file too.
        const CheckAround around = LookAround(line.file, options.usage);
        // When LookAround did not look, the options keep what the command line gave, and iniFile
        // may still be empty.
        if (around.looked) {
            // CheckSettings gets a pointer, not a copy, so around has to live until that call
            // returns; it may not move into an inner block.
            options.install = &around.install;
            // A file named on the command line stays as it was typed; the one found in the game
            // folder fills in only when none was named.
            options.iniFile = line.file.empty() ? around.iniFile : line.file;
            options.hint = around.hint;
        }
        return settings_check::CheckSettings(options, out, err);
    }
    PlayOptions options;
    options.pluginPath = plugin;
    // An empty name has a meaning for PlayScenario, a game folder inside the scratch folder, so it
    // is passed on empty and kept away from Absolute.
    options.gameFolder = line.gameFolder.empty() ? "" : Absolute(line.gameFolder);
    options.scenarioFile = line.file;
    options.json = line.json;
    options.keep = line.keep;
    options.replaceIni = line.replaceIni;
    return PlayScenario(options, out, err);
}

}  // namespace

// Put together from fixed text, kUsage, the table of verbs and kExampleScenario. The fixed parts
// describe the options, exit statuses and JSON keys by hand, so a change to any of those has to be
// made here as well; the list of steps follows kVerbs by itself.
std::string HelpText() {
    std::string text =
        "holvane-run: plays the Holvane plugin in a simulated Starfield with a simulated script\n"
        "extender, and checks settings files.\n\n";
    text += kUsage;
    text +=
        "\n"
        "holvane-run --version\n"
        "  The plugin's version and the game runtime it is built for.\n"
        "\n"
        "holvane-run [SCENARIO]\n"
        "  Plays a scenario file, or without one the built-in session, and shows one row per\n"
        "  step: the step, ok or FAIL for a check, which lower time the game's state calls for,\n"
        "  and fGunPlayerRelaxedWaitTime afterwards; below it the plugin's new log lines.\n"
        "  --plugin PATH      the plugin binary (default: the one beside holvane-run)\n"
        "  --game-folder DIR  plays in this game folder as it is: the plugin reads\n"
        "                     DIR/Data/SFSE/Plugins/Holvane.ini. A folder that does not exist\n"
        "                     is created (and said so). An ini step writes that file, but\n"
        "                     never over one this run did not write: the run stops before its\n"
        "                     first step, unless --replace-ini lets it replace or remove it.\n"
        "                     A link among Data, SFSE and Plugins is followed, as the game\n"
        "                     follows it: the ini steps then create, replace or remove the\n"
        "                     Holvane.ini where it leads, outside DIR, and the run names\n"
        "                     that folder.\n"
        "                     Default: a game folder in the run's scratch folder.\n"
        "  --keep             keeps the run's scratch folder, which is removed at the end\n"
        "                     otherwise, and shows its path: the game folder (without\n"
        "                     --game-folder), Documents with the plugin's log, and the\n"
        "                     plugin's standard output. Each run has a scratch folder of its\n"
        "                     own in the folder for temporary files (TMPDIR; on Windows TMP);\n"
        "                     on Linux only where no one but root and you could rename it,\n"
        "                     in TMPDIR or a folder above (/tmp's sticky bit sees to it).\n"
        "  --json             one JSON object a line instead of the table: a \"start\" line\n"
        "                     (plugin, gameFolder, scenario, scratchFolder, keep), a \"step\"\n"
        "                     line per step (step, line, text, ok, failure, applies,\n"
        "                     relaxedWaitTime, log: the plugin's lines), an \"end\" line (ok,\n"
        "                     loaded, whyNotLoaded, failedSteps, stopped, relaxedWaitTime,\n"
        "                     logFile: null unless kept); errors are \"error\" lines (message,\n"
        "                     and file and line for a scenario's)\n"
        "  Exit status: 0 every step did what it should; 1 a check failed, or the plugin was\n"
        "  not loaded (the session stops at that load step); 2 the command line, the scenario\n"
        "  file, the plugin binary or a folder cannot be had, or the scenario has no step.\n"
        "\n"
        "holvane-run check [INI]\n"
        "  Tells, for each of the four keys of a Holvane.ini, the text found, the value the\n"
        "  plugin uses and, where the text is not used as written, why and whether the plugin's\n"
        "  log says so. The plugin itself reads the file, in a scratch game folder, at one save\n"
        "  load. INI defaults to .\\Data\\SFSE\\Plugins\\Holvane.ini of the current folder: run\n"
        "  the check in the game folder.\n"
        "  In a game folder (one holding Starfield.exe) it finds that file in any case of its\n"
        "  letters, as Wine does, and also looks at the script extender's files there, at where\n"
        "  Holvane.dll and Holvane.ini are when they are not in Data/SFSE/Plugins, and at the two\n"
        "  logs in the Documents folder of the game's Proton prefix (steamapps/compatdata/\n"
        "  1716740/pfx, for a game folder in a Steam library).\n"
        "  It also names every other line the plugin reads nothing from (a key it does not\n"
        "  read, a misspelt key or section, a line without \"=\", a key written twice, in a\n"
        "  second [Settings] section or outside it; lines that begin with ; or # are notes)\n"
        "  and a Holvane.ini.txt beside the file, which Windows shows as Holvane.ini.\n"
        "  Characters that cannot be seen or told apart (a no-break space, a zero-width\n"
        "  space, curly quotes, full-width digits...) are named by code point and name.\n"
        "  Where Windows and Proton or Wine read the file otherwise, it says what each does.\n"
        "  --mend             writes the file mended where a mistake has one certain meaning\n"
        "                     (a decimal comma, look-alike characters, a byte order mark, a\n"
        "                     note after a value, a misspelt key, a key outside [Settings],\n"
        "                     an encoding the plugin cannot read on both systems), once the\n"
        "                     plugin read the mended text as meant; the file as it was is\n"
        "                     kept beside it as Holvane.ini.before-mend-DATE-TIME. Exit\n"
        "                     status: 0 mended (or nothing to mend), every entry used as\n"
        "                     written; 1 something left to mend by hand; 2 nothing could be\n"
        "                     written (read-only, held by another program, changed meanwhile)\n"
        "  --json             a JSON object a line: an \"entry\" line per key (key, inFile,\n"
        "                     found, line, used, asWritten, why, log), a \"line\" line per\n"
        "                     other line the plugin reads nothing from (line, text, why), a\n"
        "                     \"finding\" line per thing found around the file (kind, about,\n"
        "                     paths, text, effect) and a \"summary\" line (file, entries,\n"
        "                     notAsWritten, otherLines, ok, notes, noEffect); errors are\n"
        "                     \"error\" lines (message); with --mend, before the summary, a\n"
        "                     \"mend\" line per mend (line, what, before, after), a\n"
        "                     \"leftAsWritten\" line per line left (line, text, why), an\n"
        "                     \"afterMend\" line per key once written (key, used, asWritten,\n"
        "                     why) and a \"mended\" line (written, file, copy, throughLink,\n"
        "                     names, encoding, why)\n"
        "  Exit status: 0 every entry is used as written, or left out where the plugin then\n"
        "  uses the documented default, and no other line is a mistake; 1 one is, or what is\n"
        "  around the file keeps the game from running Holvane; 2 the file cannot be read, is\n"
        "  not a text file, is not a file at all (a pipe, a device) or larger than 1 MiB, or\n"
        "  the plugin cannot be run. Leaving out fThirdPersonMeleeGunLowerTime gives 1, since\n"
        "  the plugin then uses 2 seconds, not the default 3.\n"
        "\n"
        "Scenario files\n"
        "  One step a line, played in order: a verb and its words, separated by blanks. Blank\n"
        "  lines are skipped; \"#\" starts a comment at the start of a line or after a blank.\n"
        "  The game starts with the player in the game world, third-person view, no weapon,\n"
        "  no menu open, every keyword and event source there, fGunPlayerRelaxedWaitTime 1.0.\n"
        "  The plugin reads Holvane.ini only at a save load, as in the game. A file saved as\n"
        "  UTF-8 (with or without a byte order mark) or as UTF-16 with one (Notepad's\n"
        "  \"Unicode\") is read; load may come once.\n\n"
        "  Steps:\n";
    // The order is that of kVerbs, so related steps stand together in the help as they do there.
    for (const VerbInfo& verb : Verbs()) {
        std::string usage = verb.name;
        // A verb without words has an empty string here; the test keeps a trailing blank off its
        // name.
        if (verb.words[0] != '\0') {
            usage += std::string(" ") + verb.words;
        }
        text += Hanging("    " + usage, verb.help, 32);
    }
    text +=
        "\n"
        "  WEAPON is 1h, 2h or unarmed (several may be given), or gun for a weapon without a\n"
        "  melee keyword. SECONDS is a decimal number such as 2.5. An ini step takes the lines\n"
        "  right below it that begin with \"|\" as the file's contents; what follows \"| \" is\n"
        "  kept as written.\n"
        "\n"
        "  Example (a file of its own, played with holvane-run FILE):\n\n";
    // Each line is indented by the same four blanks, so the example keeps its shape and its "|"
    // lines stay right below ini.
    for (const std::string& exampleLine : SplitLines(kExampleScenario)) {
        text += "    " + exampleLine + "\n";
    }
    return text;
}

// Both numbers come from the build's own macros through PackVersion, so they cannot differ from
// what this program was compiled with. The display name is joined to the text around it by the
// compiler and must therefore be a string literal. The runtime has three parts; its fourth is
// given as 0.
std::string VersionText() {
    return "holvane-run: Holvane " +
           sim::VersionText(sfse::PackVersion(HOLVANE_VERSION_MAJOR, HOLVANE_VERSION_MINOR,
                                              HOLVANE_VERSION_BUILD, HOLVANE_VERSION_SUB)) +
           " (" HOLVANE_DISPLAY_NAME "), built for Starfield runtime " +
           sim::VersionText(sfse::PackVersion(HOLVANE_RUNTIME_MAJOR, HOLVANE_RUNTIME_MINOR,
                                              HOLVANE_RUNTIME_BUILD, 0)) +
           "\n";
}

// The outermost call: a std::exception from either command ends here as status 2, the status for a
// run that could not be done, and not as 1, which means that a check failed.
int RunTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    try {
        return Run(args, out, err);
    } catch (const std::exception& exception) {
        // Searched again because the CommandLine was local to Run and is gone once an exception
        // has left it. A caller that reads JSON thus gets its error in that form too.
        const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
        Errors{out, err, json}.Say(exception.what());
        return 2;
    }
}

}  // namespace runner
