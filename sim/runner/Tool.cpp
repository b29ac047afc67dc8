/*
 * Reads the command line, puts together the help text and hands over to one of two commands.
 * RunTool has Read fill a CommandLine, and arguments that do not fit end in UsageError with status
 * 2. Help is answered before the plugin's path is worked out; otherwise CheckSettings or
 * PlayScenario gets the options, and its result is the exit status. HelpText joins fixed text with
 * the list from Verbs and the example scenario.
 */
#include "Tool.h"

#include "Check.h"
#include "GameFolder.h"
#include "Output.h"
#include "Play.h"
#include "Scenario.h"
#include "ScriptExtender.h"

namespace runner {

// HelpText prints this text line by line as the example. After holster no melee keyword is left,
// so the last check expects the non-melee time, 0.5, and no longer one of the two melee times.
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

constexpr const char* kUsage =
    "usage: holvane-run [--plugin PATH] [--game-folder DIR] [--json] [SCENARIO]\n"
    "       holvane-run check [--plugin PATH] [--json] [INI]\n"
    "       holvane-run --help\n";

// Returns the exit status itself, so that a caller can report and leave in one statement.
int UsageError(const std::string& message, std::FILE* err) {
    std::fprintf(err, "holvane-run: %s\n%sholvane-run --help tells more\n", message.c_str(),
                 kUsage);
    return 2;
}

// What Read found, before any default is filled in. An empty plugin stands for the one beside the
// program, and an empty gameFolder for the scratch folder.
struct CommandLine {
    bool check = false;
    bool help = false;
    bool json = false;
    std::string plugin;
    std::string gameFolder;
    std::string file;
};

// False, with a message, for a command line that does not fit.
bool Read(const std::vector<std::string>& args, CommandLine* line, std::string* error) {
    std::size_t i = 0;
    // The word counts as the command only in first place; anywhere else check is taken for a file
    // name.
    if (!args.empty() && args[0] == "check") {
        line->check = true;
        ++i;
    }
    for (; i < args.size(); ++i) {
        const std::string& argument = args[i];
        const bool takesValue = argument == "--plugin" || argument == "--game-folder";
        // Tested before the branches below step on to the value, so that args[++i] stays inside
        // the list. With --plugin as the only argument, i + 1 is 1, the size, and the message is
        // given.
        if (takesValue && i + 1 == args.size()) {
            *error = argument + " needs a value";
            return false;
        }
        if (argument == "--help" || argument == "-h") {
            // Reading goes on after this, so a bad argument further along still wins over the
            // help.
            line->help = true;
        } else if (argument == "--json") {
            line->json = true;
        } else if (argument == "--plugin") {
            // The next argument is taken whatever it looks like, even when it begins with a dash.
            line->plugin = args[++i];
        } else if (argument == "--game-folder" && !line->check) {
            // With check this branch is passed over, and the option ends up below as unknown for
            // check.
            line->gameFolder = args[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            *error = "unknown option " + argument + (line->check ? " for check" : "");
            return false;
        } else if (line->file.empty()) {
            // A lone dash also lands here, since an option needs at least one character after it.
            line->file = argument;
        } else {
            *error = line->check ? "check takes one file" : "more than one scenario file";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string HelpText() {
    std::string text =
        "holvane-run: plays the Holvane plugin in a simulated Starfield with a simulated script\n"
        "extender, and checks settings files.\n\n";
    text += kUsage;
    text +=
        "\n"
        "holvane-run [SCENARIO]\n"
        "  Plays a scenario file, or without one the built-in session, and shows one row per\n"
        "  step: the step, ok or FAIL for a check, which lower time the game's state calls for,\n"
        "  and fGunPlayerRelaxedWaitTime afterwards; below it the plugin's new log lines.\n"
        "  --plugin PATH      the plugin binary (default: the one beside holvane-run)\n"
        "  --game-folder DIR  plays in this game folder as it is: the plugin reads\n"
        "                     DIR/Data/SFSE/Plugins/Holvane.ini and logs to DIR/Documents;\n"
        "                     an ini step replaces that file (default: a scratch folder, its\n"
        "                     Holvane.ini removed first)\n"
        "  --json             one JSON object a line instead of the table: a \"start\" line,\n"
        "                     a \"step\" line per step (step, line, text, ok, failure, applies,\n"
        "                     relaxedWaitTime, log: the plugin's lines), an \"end\" line (ok,\n"
        "                     loaded, failedSteps, stopped, relaxedWaitTime, logFile)\n"
        "  Exit status: 0 every step did what it should; 1 a check failed, or the plugin was\n"
        "  not loaded (the session stops at that load step); 2 the command line, the scenario\n"
        "  file or the plugin binary cannot be had.\n"
        "\n"
        "holvane-run check [INI]\n"
        "  Tells, for each of the four keys of a Holvane.ini, the text found, the value the\n"
        "  plugin uses and, where the text is not used as written, why and whether the plugin's\n"
        "  log says so. The plugin itself reads the file, in a scratch game folder, at one save\n"
        "  load. INI defaults to .\\Data\\SFSE\\Plugins\\Holvane.ini of the current folder: run\n"
        "  the check in the game folder.\n"
        "  --json             a JSON object a line: an \"entry\" line per key (key, inFile, "
        "found,\n"
        "                     used, asWritten, why, log) and a \"summary\" line (file, entries,\n"
        "                     notAsWritten, ok)\n"
        "  Exit status: 0 every entry is used as written; 1 one is not; 2 the file cannot be\n"
        "  read, or the plugin cannot be run.\n"
        "\n"
        "Scenario files\n"
        "  One step a line, played in order: a verb and its words, separated by blanks. Blank\n"
        "  lines are skipped; \"#\" starts a comment at the start of a line or after a blank.\n"
        "  The game starts with the player in the game world, third-person view, no weapon,\n"
        "  no menu open, every keyword and event source there, fGunPlayerRelaxedWaitTime 1.0.\n"
        "  The plugin reads Holvane.ini only at a save load, as in the game.\n\n"
        "  Steps:\n";
    // The steps come from the same table of verbs that Scenario.h offers, so a verb added there
    // shows up in the help without a change here.
    for (const VerbInfo& verb : Verbs()) {
        std::string usage = verb.name;
        // A verb that takes no words is listed by its name alone, without a trailing blank.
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
    // Indented by four blanks to stand out from the text; the blanks are no part of the scenario.
    for (const std::string& exampleLine : SplitLines(kExampleScenario)) {
        text += "    " + exampleLine + "\n";
    }
    return text;
}

int RunTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    CommandLine line;
    std::string error;
    if (!Read(args, &line, &error)) {
        return UsageError(error, err);
    }
    // Comes before the plugin is looked for, so help works without one.
    if (line.help) {
        std::fputs(HelpText().c_str(), out);
        return 0;
    }
    // Made absolute while the caller's current folder still holds, as a game folder set up later
    // would give a relative path another meaning.
    const std::string plugin =
        Absolute(line.plugin.empty() ? sim::PluginBesideProgram() : line.plugin);
    if (line.check) {
        return CheckSettings({plugin, line.file, line.json}, out, err);
    }
    // An empty game folder stays empty, because PlayScenario takes that as the wish for a scratch
    // folder. The scenario file may stay relative, as it is read before the current folder
    // changes.
    return PlayScenario(
        {plugin, line.gameFolder.empty() ? "" : Absolute(line.gameFolder), line.file, line.json},
        out, err);
}

}  // namespace runner
