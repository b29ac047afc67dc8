// holvane-run as a tool: its help, its table and JSON lines, and what it says when the command
// line, the scenario file or the plugin is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SFSEPlugin/host/SFSEInterface.h"
#include "runner/Scenario.h"
#include "sim/files/Utf8Path.h"
#include "sim/stage/Stage.h"
#include "tests/support/Links.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"
#include "tests/support/Share.h"
#include "tests/support/ToolRun.h"
#include "text/Lines.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace {

using testing::HasSubstr;
using testing::StartsWith;

const char kScenario[] =
    "# two weapons\n"
    "ini\n"
    "| [Settings]\n"
    "| bLogging = 1\n"
    "| fThirdPersonMeleeGunLowerTime = 4.5\n"
    "load\n"
    "post-load\n"
    "data-loaded\n"
    "\n"
    "load-save              # reads the file\n"
    "draw 1h\n"
    "expect 4.5\n"
    "holster\n"
    "expect 9\n";

struct PlayedStep {
    int line;
    const char* text;
    bool ok;
    float relaxedWaitTime;
};

const PlayedStep kPlayed[] = {
    {2, "ini", true, 1.0f},         {6, "load", true, 1.0f},       {7, "post-load", true, 1.0f},
    {8, "data-loaded", true, 1.0f}, {10, "load-save", true, 0.5f}, {11, "draw 1h", true, 4.5f},
    {12, "expect 4.5", true, 4.5f}, {13, "holster", true, 0.5f},   {14, "expect 9", false, 0.5f},
};

std::vector<std::string> Texts(const test::JsonValue& array) {
    std::vector<std::string> texts;
    for (const test::JsonValue& item : array.items) {
        texts.push_back(item.text);
    }
    return texts;
}

TEST(RunnerTool, JsonLinesGiveEveryStepWithThePluginsLines) {
    test::Session session;
    const test::fs::path scenario = session.Documents() / "two weapons.scenario";
    test::WriteFile(scenario, kScenario);
    const std::string folder = (session.Documents() / "game").string();

    const test::ToolRun run = test::RunTool(
        {"--json", "--keep", "--game-folder", folder, scenario.string()}, session.Documents());

    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), std::size(kPlayed) + 2) << run.out;
    EXPECT_EQ(lines.front().at("type").text, "start");
    EXPECT_EQ(lines.front().at("scenario").text, scenario.string());
    EXPECT_EQ(test::fs::path(lines.front().at("gameFolder").text), test::fs::path(folder));
    for (std::size_t i = 0; i < std::size(kPlayed); ++i) {
        const test::JsonObject& step = lines[i + 1];
        const PlayedStep& expected = kPlayed[i];
        SCOPED_TRACE(expected.text);
        EXPECT_EQ(step.at("type").text, "step");
        EXPECT_EQ(step.at("step").number, static_cast<double>(i + 1));
        EXPECT_EQ(step.at("line").number, expected.line);
        EXPECT_EQ(step.at("text").text, expected.text);
        EXPECT_EQ(step.at("ok").boolean, expected.ok);
        EXPECT_EQ(static_cast<float>(step.at("relaxedWaitTime").number), expected.relaxedWaitTime);
        for (const std::string& line : Texts(step.at("log"))) {
            EXPECT_TRUE(test::ParseLogLine(line)) << "not a log line: " << line;
        }
    }
    EXPECT_THAT(Texts(lines[2].at("log")),
                testing::ElementsAre(HasSubstr("Holvane - SFSE Plugin by Dorvesk v2.5")));
    EXPECT_THAT(Texts(lines[5].at("log")),
                testing::Contains(HasSubstr("fThirdPersonMeleeGunLowerTime = 4.500000")));
    EXPECT_EQ(lines[1].at("failure").kind, test::JsonValue::kNull);
    EXPECT_EQ(lines[9].at("failure").text, "expected 9.000000, found 0.500000");
    EXPECT_EQ(lines[6].at("applies").text, "fThirdPersonMeleeGunLowerTime");

    const test::JsonObject& end = lines.back();
    EXPECT_EQ(end.at("type").text, "end");
    EXPECT_FALSE(end.at("ok").boolean);
    EXPECT_TRUE(end.at("loaded").boolean);
    EXPECT_FALSE(end.at("stopped").boolean);
    EXPECT_EQ(end.at("failedSteps").number, 1);
    EXPECT_EQ(static_cast<float>(end.at("relaxedWaitTime").number), 0.5f);
    EXPECT_EQ(end.at("whyNotLoaded").kind, test::JsonValue::kNull);
    // Kept: the log is this run's, in the run's own scratch folder.
    const test::fs::path scratch = sim::files::Utf8Path(lines.front().at("scratchFolder").text);
    const test::fs::path log = sim::files::Utf8Path(end.at("logFile").text);
    EXPECT_TRUE(lines.front().at("keep").boolean);
    EXPECT_EQ(log.string().rfind(scratch.string(), 0), 0u) << log;
    EXPECT_THAT(test::SplitLines(test::ReadFile(log)),
                testing::Contains(HasSubstr("fThirdPersonMeleeGunLowerTime = 4.500000")));
    sim::stage::Stage::RemoveKept(scratch);  // on Windows at the end, once the log is closed
}

TEST(RunnerTool, TableHasOneRowPerStepAndTheLogLinesBelowIt) {
    test::Session session;
    const test::fs::path scenario = session.Documents() / "two weapons.scenario";
    test::WriteFile(scenario, kScenario);
    const std::string folder = (session.Documents() / "game").string();

    const test::ToolRun run =
        test::RunTool({"--game-folder", folder, scenario.string()}, session.Documents());

    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> rows;
    std::vector<std::string> logLines;
    std::vector<std::string> failures;
    for (const std::string& line : text::SplitLines(run.out)) {
        if (line.starts_with("           | ")) {
            logLines.push_back(line.substr(13));
        } else if (line.starts_with("           ! ")) {
            failures.push_back(line.substr(13));
        } else if (line.size() > 4 && line[3] >= '0' && line[3] <= '9') {
            rows.push_back(line);
        }
    }
    ASSERT_EQ(rows.size(), std::size(kPlayed)) << run.out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%4zu %4d  %s", i + 1, kPlayed[i].line,
                      kPlayed[i].text);
        EXPECT_THAT(rows[i], StartsWith(prefix));
    }
    EXPECT_THAT(rows[6], testing::MatchesRegex(".* ok +fThirdPersonMeleeGunLowerTime +4\\.500000"));
    EXPECT_THAT(rows[8], testing::MatchesRegex(".* FAIL +fNonMeleeGunLowerTime +0\\.500000"));
    EXPECT_THAT(logLines, testing::Contains("info ReloadSettings: fThirdPersonMeleeGunLowerTime "
                                            "= 4.500000"));
    EXPECT_THAT(failures, testing::ElementsAre("expected 9.000000, found 0.500000"));
    EXPECT_THAT(run.out, HasSubstr("\nfinal: fGunPlayerRelaxedWaitTime = 0.500000\n"));
    EXPECT_THAT(run.out, HasSubstr("\nlog file: removed with the scratch folder"));
    EXPECT_THAT(run.out, HasSubstr("\n1 step(s) failed\n"));
}

// The steps that set the game's state send no event: the plugin sees the state at the next one.
// ini missing takes the file away, so that the plugin's defaults apply (with an empty file the
// third-person time would be 2, not 3). Played as a table, with the scratch folder kept.
TEST(RunnerTool, StateStepsWaitForAnEventAndIniMissingRemovesTheFile) {
    test::Session session;
    const test::fs::path scenario = session.Documents() / "state.scenario";
    test::WriteFile(scenario,
                    "ini\n"
                    "| [Settings]\n"
                    "| bLogging = 1\n"
                    "| fFirstPersonMeleeGunLowerTime = 2.5\n"
                    "| fThirdPersonMeleeGunLowerTime = 4\n"
                    "load\npost-load\ndata-loaded\n"
                    "load-save\n"
                    "weapon 1h\n"
                    "view first\n"
                    "expect 0.5\n"
                    "event weapon-state\n"
                    "expect 2.5\n"
                    "view third\n"
                    "event view\n"
                    "expect 4\n"
                    "ini missing\n"
                    "load-save\n"
                    "expect 3\n"
                    "weapon gun\n"
                    "event weapon-state\n"
                    "expect 0.5\n");

    const test::ToolRun run = test::RunTool({"--keep", scenario.string()}, session.Documents());

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::string scratch;
    std::string log;
    for (const std::string& line : text::SplitLines(run.out)) {
        if (line.starts_with("scratch:     ")) {
            scratch = line.substr(13, line.find(" (kept: ") - 13);
        } else if (line.starts_with("log file: ")) {
            log = line.substr(10);
        }
    }
    ASSERT_FALSE(scratch.empty()) << run.out;
    const test::fs::path folder = sim::files::Utf8Path(scratch);
    EXPECT_THAT(run.out, HasSubstr("game folder: " + sim::files::Utf8Text(folder / "Game") +
                                   " (scratch, kept)\n"));
    EXPECT_FALSE(test::fs::exists(folder / "Game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini"));
    EXPECT_EQ(log.rfind(sim::files::Utf8Text(folder / "Documents"), 0), 0u) << log;
    EXPECT_THAT(test::ReadFile(sim::files::Utf8Path(log)),
                HasSubstr("fThirdPersonMeleeGunLowerTime = 3.000000"));
    sim::stage::Stage::RemoveKept(folder);
}

// The help's scenario format lists every step, and its example is a session that holds.
TEST(RunnerTool, HelpShowsEveryStepAndAnExampleThatPlays) {
    test::Session session;
    const test::ToolRun help = test::RunTool({"--help"}, session.Documents());
    EXPECT_EQ(help.status, 0);
    for (const runner::VerbInfo& verb : runner::Verbs()) {
        const std::string usage =
            std::string("\n    ") + verb.name + (verb.words[0] != '\0' ? " " : "") + verb.words;
        EXPECT_THAT(help.out, HasSubstr(usage));
    }
    for (const std::string& line : text::SplitLines(runner::kExampleScenario)) {
        EXPECT_THAT(help.out, HasSubstr("\n    " + line + "\n"));
    }

    const test::fs::path example = session.Documents() / "example.scenario";
    test::WriteFile(example, std::string(runner::kExampleScenario));
    const std::string folder = (session.Documents() / "game").string();
    const test::ToolRun played =
        test::RunTool({"--game-folder", folder, example.string()}, session.Documents());
    EXPECT_EQ(played.status, 0) << played.out << played.err;
}

// The plugin reads the Holvane.ini the game folder holds, as a player's game does.
TEST(RunnerTool, AGivenGameFolderIsPlayedAsItIs) {
    test::Session session;
    const test::fs::path folder = session.Documents() / "game";
    test::WriteFile(folder / "Data" / "SFSE" / "Plugins" / "Holvane.ini",
                    "[Settings]\nfNonMeleeGunLowerTime=1.25\n");
    const test::fs::path scenario = session.Documents() / "s.scenario";
    test::WriteFile(scenario, "load\npost-load\ndata-loaded\nload-save\nexpect 1.25\n");

    const test::ToolRun run =
        test::RunTool({"--game-folder", folder.string(), scenario.string()}, session.Documents());

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(test::fs::exists(folder / "Data" / "SFSE" / "Plugins" / "Holvane.ini"));
}

TEST(RunnerTool, ScenarioErrorsNameTheFileTheLineAndWhatWasExpected) {
    test::Session session;
    const test::fs::path scenario = session.Documents() / "bad.scenario";
    test::WriteFile(scenario, "load\nfly away\n\nexpect soon   # typo\n");

    const test::ToolRun run = test::RunTool({scenario.string()}, session.Documents());

    EXPECT_EQ(run.status, 2);
    const std::string name = scenario.string();
    EXPECT_THAT(run.err, HasSubstr(name + ":2: unknown step \"fly\"; expected one of: load, "));
    EXPECT_THAT(
        run.err,
        HasSubstr(name + ":4: expected \"expect SECONDS\", found \"expect soon\"; expect: "));
    EXPECT_THAT(run.err, HasSubstr("holvane-run --help"));
    EXPECT_EQ(run.out, "") << "nothing is played";
}

// A copy of the plugin whose version record lists another game runtime.
std::string PluginForAnotherRuntime(const test::fs::path& folder) {
    return test::PatchedPlugin(folder, [](sfse::PluginVersionData& record) {
        record.compatibleRuntimes[0] = test::kOtherRuntime;
    });
}

struct BadCommand {
    std::vector<std::string> args;
    std::string message;
};

TEST(RunnerTool, BadCommandLinesAndMissingFilesGetStatusTwo) {
    test::Session session;
    const std::string missing = (session.Documents() / "missing").string();
    const std::string scenario = (session.Documents() / "s.scenario").string();
    test::WriteFile(scenario, "load\n");
    const std::string ini = (session.Documents() / "Holvane.ini").string();
    test::WriteFile(ini, test::kIni);
    const std::string refused = PluginForAnotherRuntime(session.Documents() / "other");
    const std::string folder = sim::files::Utf8Text(session.Documents() / "plugins");
    test::fs::create_directories(folder);
    const std::string inFolder = sim::files::Utf8Text(
        sim::files::Utf8Path(folder) / sim::files::Utf8Path(sim::PluginBesideProgram()).filename());
    const std::string nonAscii =
        sim::files::Utf8Text(session.Documents() / sim::files::Utf8Path("s\xC3\xA9"
                                                                        "ance \xCE\xA9.scenario"));
    const BadCommand cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--plugin"}, "--plugin needs a value"},
        {{scenario, scenario}, "more than one scenario file"},
        {{"check", "--game-folder", "x"},
         "--game-folder is for playing a scenario; check runs the plugin in a scratch folder"},
        {{"check", "--keep"}, "--keep is for playing a scenario, not for check"},
        {{"check", "--bogus"}, "unknown option --bogus for check"},
        {{"--plugin", "x", "check", "a.ini"},
         "check comes first, before its options: holvane-run check"},
        {{"check", "--windows", "a.ini"},
         "--windows is an option of scripts/run.sh and comes first: scripts/run.sh --windows "
         "check"},
        {{"--windows"}, "--windows is an option of scripts/run.sh and comes first"},
        {{"--replace-ini", scenario}, "--replace-ini goes with --game-folder DIR"},
        {{"check", "a.ini", "b.ini"}, "check takes one file"},
        {{missing}, "cannot read the scenario file\n  " + missing + "\nthere is no such file"},
        {{"--plugin", missing, scenario},
         "the plugin binary\n  " + missing + "\ndoes not exist; build it first"},
        {{"--plugin", "", scenario}, "--plugin needs a value, not an empty one"},
        {{"--plugin", folder, scenario},
         "the plugin binary\n  " + folder +
             "\nis a folder; --plugin names the file itself, such as\n  " + inFolder},
        {{"check", "--plugin", folder, ini}, "the plugin binary\n  " + folder + "\nis a folder"},
        {{"check", "--plugin", refused, ini}, "the script extender refused the plugin: " + refused},
        // The path as it was given, in UTF-8, not escaped byte by byte.
        {{nonAscii}, "cannot read the scenario file\n  " + nonAscii + "\nthere is no such file"},
    // A device, which would give bytes without end or never answer.
#if defined(_WIN32)
        {{"NUL"}, "cannot read the scenario file\n  NUL\nit is the name of a Windows device"},
        // Windows ignores what follows a device's name: this is the port COM1.
        {{"COM1.scenario"},
         "cannot read the scenario file\n  COM1.scenario\nit is the name of a Windows device"},
#else
        {{"/dev/zero"}, "cannot read the scenario file\n  /dev/zero\nit is a device, not a file"},
#endif
    };
    for (const BadCommand& c : cases) {
        const test::ToolRun run = test::RunTool(c.args, session.Documents());
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ(run.out, "") << c.message;
    }
}

// scripts/run.sh says how it was called, and the advice repeats it.
TEST(RunnerTool, AdviceNamesTheCommandAsTheReaderTypedIt) {
    test::Session session;  // its game folder is the current folder, without a settings file
#if defined(_WIN32)
    _putenv_s("HOLVANE_RUN_COMMAND", "scripts/run.sh --windows");
#else
    setenv("HOLVANE_RUN_COMMAND", "scripts/run.sh --windows", 1);
#endif
    const test::ToolRun check = test::RunTool({"check"}, session.Documents());
    EXPECT_EQ(check.status, 2);
    EXPECT_THAT(check.err, HasSubstr("name the file: scripts/run.sh --windows check FILE"));
    const test::ToolRun bad = test::RunTool({"--bogus"}, session.Documents());
    EXPECT_THAT(bad.err, HasSubstr("\nscripts/run.sh --windows --help tells more"));
}

TEST(RunnerTool, APluginTheScriptExtenderRefusesStopsTheSession) {
    test::Session session;
    const std::string plugin = PluginForAnotherRuntime(session.Documents() / "other");
    const test::fs::path scenario = session.Documents() / "s.scenario";
    test::WriteFile(scenario, "# the game\nload\npost-load\nexpect 1\n");
    const std::string folder = (session.Documents() / "game").string();

    const test::ToolRun run =
        test::RunTool({"--json", "--plugin", plugin, "--game-folder", folder, scenario.string()},
                      session.Documents());

    EXPECT_EQ(run.status, 1);
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[1].at("text").text, "load");
    EXPECT_FALSE(lines[1].at("ok").boolean);
    EXPECT_THAT(lines[1].at("failure").text,
                testing::AllOf(StartsWith("the script extender refused the plugin: " + plugin),
                               HasSubstr("disabled, incompatible with current version of the "
                                         "game")));
    EXPECT_FALSE(lines[2].at("loaded").boolean);
    EXPECT_TRUE(lines[2].at("stopped").boolean);
    EXPECT_THAT(lines[2].at("whyNotLoaded").text,
                StartsWith("the script extender refused the plugin: " + plugin));
    // The plugin never ran: no log of this run, and none of another's is shown.
    EXPECT_EQ(lines[2].at("logFile").kind, test::JsonValue::kNull);

    const test::ToolRun table =
        test::RunTool({"--plugin", plugin, scenario.string()}, session.Documents());
    EXPECT_EQ(table.status, 1);
    EXPECT_THAT(table.out, HasSubstr("\nlog file: not written\n"));
    EXPECT_THAT(table.err, HasSubstr("the plugin was not loaded at line 2"));
}

// The names in a folder, sorted.
std::vector<std::string> Names(const test::fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : test::fs::directory_iterator(folder)) {
        names.push_back(sim::files::Utf8Text(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs do not share a folder: each plays in a scratch folder of its own, whose game folder holds
// only what its own ini steps wrote.
TEST(RunnerTool, EachRunPlaysInAScratchFolderOfItsOwn) {
    test::Session session;
    const test::fs::path writes = session.Documents() / "writes.scenario";
    const test::fs::path reads = session.Documents() / "reads.scenario";
    test::WriteFile(writes, "ini\n| [Settings]\n| fNonMeleeGunLowerTime = 1.25\n");
    test::WriteFile(reads, "expect 1\n");

    const test::ToolRun first =
        test::RunTool({"--json", "--keep", writes.string()}, session.Documents());
    const test::ToolRun second =
        test::RunTool({"--json", "--keep", reads.string()}, session.Documents());

    ASSERT_EQ(first.status, 1) << first.out << first.err;  // no load step
    ASSERT_EQ(second.status, 1) << second.out << second.err;
    const test::fs::path firstScratch =
        sim::files::Utf8Path(test::JsonLines(first.out).front().at("scratchFolder").text);
    const test::fs::path secondScratch =
        sim::files::Utf8Path(test::JsonLines(second.out).front().at("scratchFolder").text);
    EXPECT_NE(firstScratch, secondScratch);
    EXPECT_EQ(sim::files::Utf8Path(test::JsonLines(second.out).front().at("gameFolder").text),
              secondScratch / "Game");
    EXPECT_TRUE(
        test::fs::exists(firstScratch / "Game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini"));
    EXPECT_FALSE(
        test::fs::exists(secondScratch / "Game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini"));
    sim::stage::Stage::RemoveKept(firstScratch);
    sim::stage::Stage::RemoveKept(secondScratch);

    // Not kept: gone at the end. (On Windows at the process's end: runner_runs_test.sh.)
    const test::ToolRun third = test::RunTool({"--json", writes.string()}, session.Documents());
    const test::fs::path thirdScratch =
        sim::files::Utf8Path(test::JsonLines(third.out).front().at("scratchFolder").text);
    EXPECT_NE(thirdScratch, firstScratch);
#if !defined(_WIN32)
    EXPECT_FALSE(test::fs::exists(thirdScratch));
#endif

    // A run whose plugin wrote its log, not kept: the log went with the folder, and no line names
    // it.
    const test::fs::path loads = session.Documents() / "loads.scenario";
    test::WriteFile(loads, "load\npost-load\n");
    const test::ToolRun fourth = test::RunTool({"--json", loads.string()}, session.Documents());
    ASSERT_EQ(fourth.status, 0) << fourth.out << fourth.err;
    const test::JsonObject end = test::JsonLines(fourth.out).back();
    EXPECT_TRUE(end.at("loaded").boolean);
    EXPECT_EQ(end.at("logFile").kind, test::JsonValue::kNull) << end.at("logFile").text;
}

const char kMySettings[] = "; my own times\n[Settings]\nfNonMeleeGunLowerTime = 1.25\n";

// The built-in session writes Holvane.ini: in a game folder that has one of its own, it stops
// before its first step unless asked, and it leaves nothing else there either way.
TEST(RunnerTool, AGameFoldersOwnSettingsFileIsReplacedOnlyWhenAsked) {
    test::Session session;
    const test::fs::path folder = session.Documents() / "my game";
    const test::fs::path ini = folder / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
    test::WriteFile(ini, kMySettings);

    const test::ToolRun refused =
        test::RunTool({"--game-folder", folder.string()}, session.Documents());

    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err,
                HasSubstr("the ini step at line 3 would replace\n  " + sim::files::Utf8Text(ini) +
                          "\nwhich this run did not write"));
    EXPECT_THAT(refused.err, HasSubstr("--replace-ini"));
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(test::ReadFile(ini), kMySettings);
    EXPECT_THAT(Names(folder), testing::ElementsAre("Data"));

    const test::ToolRun replaced =
        test::RunTool({"--game-folder", folder.string(), "--replace-ini"}, session.Documents());

    EXPECT_EQ(replaced.status, 0) << replaced.out << replaced.err;
    EXPECT_THAT(test::ReadFile(ini), HasSubstr("fNonMeleeGunLowerTime = 1.25\nfFirstPerson"));
    EXPECT_THAT(Names(folder), testing::ElementsAre("Data"))
        << "the log and the plugin's output go to the scratch folder";
}

// A game folder's Holvane.ini that is a link to a file elsewhere: --replace-ini replaces the
// folder's own entry, and the file the link reaches stays as it was. A link to nothing is a
// settings file of the person's too, replaced only when asked.
struct SettingsLink {
    const char* name;
    test::LinkKind kind;
    bool targetExists;
};

void PrintTo(const SettingsLink& row, std::ostream* out) {
    *out << row.name;
}

class GameFolderSettingsLink : public testing::TestWithParam<SettingsLink> {};

TEST_P(GameFolderSettingsLink, IsReplacedNotWrittenThrough) {
    const SettingsLink& row = GetParam();
#if !defined(_WIN32)
    // The new file's mode is the umask's: neither the link's own (0777) nor its target's (0600).
    struct ScopedUmask {
        mode_t before = umask(022);
        ~ScopedUmask() { umask(before); }
    } const mask;
#endif
    test::Session session;
    const test::fs::path folder = session.Documents() / "my game";
    const test::fs::path ini = folder / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
    const test::fs::path outside = session.Documents() / "elsewhere" / "Holvane.ini";
    test::fs::create_directories(ini.parent_path());
    test::fs::create_directories(outside.parent_path());
    if (row.targetExists) {
        test::WriteFile(outside, kMySettings);
#if !defined(_WIN32)
        ASSERT_EQ(chmod(outside.c_str(), row.kind == test::LinkKind::kHardLink ? 0640 : 0600), 0);
#endif
    }
    if (const std::string why = test::MakeLink(row.kind, outside, ini); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const test::ToolRun refused =
        test::RunTool({"--game-folder", folder.string()}, session.Documents());
    EXPECT_EQ(refused.status, 2) << refused.out << refused.err;

    const test::ToolRun replaced =
        test::RunTool({"--game-folder", folder.string(), "--replace-ini"}, session.Documents());

    EXPECT_EQ(replaced.status, 0) << replaced.out << replaced.err;
    EXPECT_THAT(test::ReadFile(ini), HasSubstr("fNonMeleeGunLowerTime = 1.25\nfFirstPerson"));
    if (row.targetExists) {
        EXPECT_EQ(test::ReadFile(outside), kMySettings) << "written through the link";
    } else {
        EXPECT_FALSE(test::Exists(outside)) << "created through the link";
    }
    EXPECT_THAT(Names(ini.parent_path()), testing::ElementsAre("Holvane.ini"));
#if !defined(_WIN32)
    EXPECT_TRUE(test::fs::is_regular_file(test::fs::symlink_status(ini)));
    struct stat status {};
    ASSERT_EQ(lstat(ini.c_str(), &status), 0);
    // A hard link is the file itself, whose mode the file of its own keeps.
    EXPECT_EQ(status.st_mode & 07777, row.kind == test::LinkKind::kHardLink ? 0640u : 0644u);
#endif
}

#if !defined(_WIN32)
// Root replacing a player's Holvane.ini (sudo holvane-run --game-folder ... --replace-ini) leaves
// it the player's, with its mode.
TEST(RunnerTool, RootReplacingAPlayersSettingsFileLeavesItTheirs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file of another user's";
    }
    test::Session session;
    const test::fs::path folder = session.Documents() / "my game";
    const test::fs::path ini = folder / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
    test::WriteFile(ini, kMySettings);
    ASSERT_EQ(chown(ini.c_str(), 4242, 4242), 0);
    ASSERT_EQ(chmod(ini.c_str(), 0640), 0);

    const test::ToolRun replaced =
        test::RunTool({"--game-folder", folder.string(), "--replace-ini"}, session.Documents());

    EXPECT_EQ(replaced.status, 0) << replaced.out << replaced.err;
    struct stat status {};
    ASSERT_EQ(lstat(ini.c_str(), &status), 0);
    EXPECT_THAT(test::ReadFile(ini), HasSubstr("fNonMeleeGunLowerTime = 1.25\nfFirstPerson"));
    EXPECT_EQ(status.st_uid, 4242u);
    EXPECT_EQ(status.st_gid, 4242u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}
#endif

const SettingsLink kSettingsLinks[] = {
    {"SymbolicLink", test::LinkKind::kSymbolicLink, true},
    {"UnixLinkUnderWine", test::LinkKind::kUnixLink, true},
    {"HardLink", test::LinkKind::kHardLink, true},
    {"SymbolicLinkToNothing", test::LinkKind::kSymbolicLink, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, GameFolderSettingsLink, testing::ValuesIn(kSettingsLinks),
                         test::RowName());

#if !defined(_WIN32)
// A link among the game folder's Data, SFSE and Plugins is the player's to follow: the ini step
// writes the Holvane.ini where it leads, and the run names that folder when it lies outside the
// game folder, and says nothing when the link stays inside.
TEST(RunnerTool, ALinkedFolderOfTheGameFolderIsFollowedAndNamed) {
    struct Row {
        const char* link;    // below the game folder
        const char* target;  // below the session's Documents folder
        bool outside;
    };
    const Row rows[] = {
        {"Data", "elsewhere/Data", true},
        {"Data/SFSE", "elsewhere/SFSE", true},
        {"Data/SFSE/Plugins", "elsewhere/Plugins", true},
        {"Data", "my game/Data of mine", false},
    };
    test::Session session;
    const test::fs::path scenario = session.Documents() / "ini.scenario";
    test::WriteFile(scenario, "ini\n| [Settings]\n| bLogging = 1\nload\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        const test::fs::path folder = session.Documents() / "my game";
        const test::fs::path target = session.Documents() / row.target;
        test::fs::create_directories(target);
        test::fs::create_directories((folder / row.link).parent_path());
        test::fs::create_directory_symlink(target, folder / row.link);
        // As the system names it, whatever links lead to the session's folders.
        const std::string lands =
            test::fs::weakly_canonical(row.link == std::string("Data/SFSE/Plugins") ? target
                                       : row.link == std::string("Data/SFSE")
                                           ? target / "Plugins"
                                           : target / "SFSE" / "Plugins")
                .string();

        const test::ToolRun run = test::RunTool(
            {"--game-folder", folder.string(), scenario.string()}, session.Documents());

        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(test::ReadFile(test::fs::path(lands) / "Holvane.ini"),
                  "[Settings]\nbLogging = 1\n");
        if (row.outside) {
            EXPECT_THAT(run.err, HasSubstr("holvane-run: the game folder's Data/SFSE/Plugins lies "
                                           "outside it, through the link\n  " +
                                           (folder / row.link).string() +
                                           "\nso the ini steps create, replace or remove the "
                                           "Holvane.ini in\n  " +
                                           lands + "\n"));
        } else {
            EXPECT_THAT(run.err, testing::Not(HasSubstr("lies outside")));
        }
        std::error_code ignored;
        test::fs::remove_all(session.Documents() / "elsewhere", ignored);
        test::fs::remove_all(folder, ignored);
    }
}
#endif

// The table and the run's words show every name through the escaper: a scenario file and a game
// folder whose names hold a C1 control (U+009B, CSI) or, on Linux, ESC and BEL around an OSC
// sequence change nothing on the terminal.
TEST(RunnerTool, NamesReachTheTerminalEscaped) {
    struct Row {
        const char* name;
        std::string raw;  // UTF-8
        std::string shown;
    };
    const Row rows[] = {
#if !defined(_WIN32)  // Windows takes no control character below 0x20 in a name
        {"an OSC sequence", "a\x1B]0;x\x07z", "a\\x1B]0;x\\x07z"},
#endif
        {"a C1 control",
         "a\xC2\x9B"
         "31mz",
         "a\\u009B31mz"},
    };
    test::Session session;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::fs::path folder = session.Documents() / sim::files::Utf8Path(row.raw);
        test::fs::create_directories(folder);
        const test::fs::path scenario = folder / "s.scenario";
        test::WriteFile(scenario, "load\n");
        const std::string game = sim::files::Utf8Text(folder / "game");
        const test::fs::path shown = session.Documents() / sim::files::Utf8Path(row.shown);

        const test::ToolRun run = test::RunTool(
            {"--game-folder", game, sim::files::Utf8Text(scenario)}, session.Documents());

        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_THAT(
            run.out,
            HasSubstr("\nscenario:    " + sim::files::Utf8Text(shown / "s.scenario") + "\n"));
        EXPECT_THAT(run.err, HasSubstr("the game folder " + sim::files::Utf8Text(shown / "game") +
                                       " did not exist"));
        EXPECT_EQ((run.out + run.err).find(row.raw), std::string::npos) << run.out << run.err;
    }
}

TEST(RunnerTool, AMissingGameFolderIsCreatedAndSaidSo) {
    test::Session session;
    const test::fs::path folder = session.Documents() / "new game";
    const test::fs::path scenario = session.Documents() / "s.scenario";
    test::WriteFile(scenario, "load\npost-load\ndata-loaded\nload-save\nexpect 0.5\n");

    const test::ToolRun run =
        test::RunTool({"--game-folder", folder.string(), scenario.string()}, session.Documents());

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(test::fs::is_directory(folder));
    EXPECT_THAT(run.err,
                HasSubstr("the game folder " + folder.string() + " did not exist; created it"));
    EXPECT_THAT(run.err, HasSubstr("no Data/SFSE/Plugins/Holvane.ini and the scenario writes "
                                   "none: at a save load the plugin uses its defaults"));
}

// Where a run must fall back to when the variable is set but empty: where it goes when the
// variable is unset, which may be the caller's TMP or TEMP rather than /tmp.
test::fs::path FolderForAnEmptyVariable() {
#if defined(_WIN32)
    const test::ScopedTemporaryFolder empty{test::fs::path()};  // GetTempPath passes it over
#else
    const test::ScopedTemporaryFolder unset(std::nullopt);
#endif
    return test::fs::temp_directory_path();
}

// A folder whose name has a blank and letters outside ASCII, and outside the ANSI code page.
test::fs::path NonAsciiFolder(const test::Session& session) {
    return session.Documents() / sim::files::Utf8Path("Jos\xC3\xA9 \xCE\xA9");
}

// A folder for temporary files of a short path, for a run whose own stage, nested in it, must stay
// within the 259 characters Windows' calls take whatever TMPDIR the tests run under; gone at the
// end. On Windows the tests' folders are on the prefix's drive C: already.
class ShortTemporaryFolder {
  public:
    explicit ShortTemporaryFolder(const test::Session& session) {
#if defined(_WIN32)
        folder_ = NonAsciiFolder(session);
#else
        (void)session;
        char made[] = "/tmp/holvane-short-XXXXXX";
        if (mkdtemp(made) != nullptr) {
            root_ = made;
            folder_ = root_ / sim::files::Utf8Path("Jos\xC3\xA9 \xCE\xA9");
        }
#endif
    }
    ~ShortTemporaryFolder() {
        std::error_code ignored;
        if (!root_.empty()) {
            test::fs::remove_all(root_, ignored);
        }
    }
    ShortTemporaryFolder(const ShortTemporaryFolder&) = delete;
    ShortTemporaryFolder& operator=(const ShortTemporaryFolder&) = delete;
    const test::fs::path& Path() const {
        return folder_;
    }

  private:
    test::fs::path root_;
    test::fs::path folder_;
};

// Each case gets status 2 and a message naming the path, never an uncaught exception.
TEST(RunnerTool, FoldersThatCannotBeHadGetStatusTwo) {
    test::Session session;
    const std::string file = (session.Documents() / "a file").string();
    test::WriteFile(file, "not a folder");
    const test::fs::path missing = session.Documents() / "nonexistent-dir";
    const std::string ini = (session.Documents() / "Holvane.ini").string();
    test::WriteFile(ini, test::kIni);
    struct Case {
        std::vector<std::string> args;
        test::fs::path temporary;  // empty: the usual one
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--game-folder", file}, "", "the game folder " + file + " is not a folder"},
        {{"--game-folder", file + "/below"}, "", "cannot create the game folder " + file},
        {{}, missing, "no folder for temporary files"},
        {{"--json"}, missing, "no folder for temporary files"},
        {{"check", ini}, missing, "no folder for temporary files"},
        {{}, file, "no folder for temporary files"},
    };
    const test::fs::path usual = test::fs::temp_directory_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        test::ToolRun run;
        {
            const test::ScopedTemporaryFolder temporary(c.temporary.empty() ? usual : c.temporary);
            run = test::RunTool(c.args, session.Documents());
        }
        EXPECT_EQ(run.status, 2);
        const bool json = std::find(c.args.begin(), c.args.end(), "--json") != c.args.end();
        EXPECT_THAT(json ? run.out : run.err, HasSubstr(c.message));
        if (json) {
            const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
            ASSERT_EQ(lines.size(), 1u) << run.out;
            EXPECT_EQ(lines[0].at("type").text, "error");
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
}

enum class Temporary {
    kOutsideAnsi,
    kRelative,
    kEmpty,
    kShare,  // \\localhost\...: Windows only
};

struct TemporaryCase {
    const char* name;
    Temporary temporary;
    bool check;  // the check rather than the built-in session
};

void PrintTo(const TemporaryCase& c, std::ostream* out) {
    *out << c.name;
}

class TemporaryFolders : public testing::TestWithParam<TemporaryCase> {};

// The folder for temporary files however the environment names it: the run plays in an absolute
// scratch folder below it, the built-in session holds and the check reads the file. The plugin
// opens its log through the ANSI calls, as in the game: a folder whose name the ANSI code page
// cannot spell reaches it by its short name. A relative folder is below the current one, which
// the run leaves for its game folder. An empty variable counts as unset, as for mktemp. One on a
// network share stays there (the current drive's \\localhost\... holds nothing).
TEST_P(TemporaryFolders, TheRunPlaysBelowItAndThePluginLogsThere) {
    const TemporaryCase& c = GetParam();
    test::Session session;     // the current folder is its game folder
    test::fs::path temporary;  // as the variable holds it
    test::fs::path below;      // where the scratch folder must be
    std::optional<test::NetworkShare> share;
    const ShortTemporaryFolder outsideAnsi(session);
    switch (c.temporary) {
        case Temporary::kOutsideAnsi:
            ASSERT_FALSE(outsideAnsi.Path().empty()) << "no folder could be made in /tmp";
            temporary = below = outsideAnsi.Path();
            break;
        case Temporary::kRelative:
            temporary = "rel tmp";
            below = session.GameFolder() / temporary;
            break;
        case Temporary::kEmpty:
            below = FolderForAnEmptyVariable();
            break;
        case Temporary::kShare:
            below = session.Documents() / "shared tmp";
            test::fs::create_directories(below);
            share.emplace(below);
            if (share->Path().empty()) {
                GTEST_SKIP() << share->Problem();
            }
            temporary = share->Path();
            break;
    }
    test::fs::create_directories(below);
    const std::string ini = sim::files::Utf8Text(session.Documents() / "Holvane.ini");
    test::WriteFile(ini, test::kIni);

    test::ToolRun run;
    {
        const test::ScopedTemporaryFolder named(temporary);
        run = test::RunTool(c.check ? std::vector<std::string>{"check", "--json", ini}
                                    : std::vector<std::string>{"--json", "--keep"},
                            session.Documents());
    }

    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_FALSE(lines.empty());
    if (c.check) {
        EXPECT_TRUE(lines.back().at("ok").boolean) << run.out;
        return;
    }
    const test::fs::path scratch = sim::files::Utf8Path(lines.front().at("scratchFolder").text);
    if (share) {
        // MinGW's std::filesystem does not take the path of a share for an absolute one.
        EXPECT_EQ(scratch.parent_path(), share->Path());
    } else {
        EXPECT_TRUE(scratch.is_absolute()) << scratch;
        EXPECT_EQ(test::fs::canonical(scratch.parent_path()), test::fs::canonical(below));
    }
    const test::fs::path log = sim::files::Utf8Path(lines.back().at("logFile").text);
    EXPECT_THAT(test::ReadFile(log),
                HasSubstr("[SFSEPlugin_Load] Holvane - SFSE Plugin by Dorvesk"));
    sim::stage::Stage::RemoveKept(scratch);
}

const TemporaryCase kTemporaryCases[] = {
    {"OutsideTheAnsiCodePage", Temporary::kOutsideAnsi, false},
    {"Relative", Temporary::kRelative, false},
    {"RelativeForTheCheck", Temporary::kRelative, true},
    {"Empty", Temporary::kEmpty, false},
#if defined(_WIN32)
    {"OnANetworkShare", Temporary::kShare, false},
    {"OnANetworkShareForTheCheck", Temporary::kShare, true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, TemporaryFolders, testing::ValuesIn(kTemporaryCases),
                         test::RowName());

// A copy of the plugin binary in folder.
std::string PluginIn(const test::fs::path& folder) {
    const test::fs::path original = sim::files::Utf8Path(sim::PluginBesideProgram());
    const test::fs::path copy = folder / original.filename();
    test::WriteFile(copy, test::ReadFile(original));
    return sim::files::Utf8Text(copy);
}

// Windows keeps a loaded DLL's file mapped and removes no mapped file: once the test is done with
// the copy, let it go, so that the session's folder can go with it.
void Unload(const std::string& plugin) {
#if defined(_WIN32)
    const std::wstring path = sim::files::Utf8Path(plugin).wstring();
    for (int i = 0; i < 8; ++i) {
        HMODULE const module = GetModuleHandleW(path.c_str());
        if (module == nullptr || !FreeLibrary(module)) {
            break;
        }
    }
#else
    (void)plugin;
#endif
}

// A path as a JSON string literal: UTF-8 as it is, only the backslashes of Windows escaped. The
// JSON text is compared as it is written: a letter sent as \u00XX escapes, one per byte, would
// read back as other letters.
std::string JsonPath(const std::string& utf8) {
    std::string json = "\"";
    for (const char c : utf8) {
        json += c == '\\'   ? std::string("\\\\")
                : c == '\n' ? std::string("\\n")
                            : std::string(1, c);
    }
    return json + "\"";
}

#if defined(_WIN32)
// On a network share the plugin and the game folder are the share's: each path is made full as
// Windows makes it, a share staying one (the current drive's \\localhost\... holds nothing).
TEST(RunnerTool, APluginAndAGameFolderOnANetworkShareArePlayedThere) {
    test::Session session;
    const test::fs::path shared = session.Documents() / "shared";
    const test::fs::path game = shared / "game";
    test::WriteFile(game / "Data" / "SFSE" / "Plugins" / "Holvane.ini",
                    "[Settings]\nfNonMeleeGunLowerTime=1.25\n");
    const test::fs::path local = sim::files::Utf8Path(PluginIn(shared));
    const test::fs::path scenario = session.Documents() / "s.scenario";
    test::WriteFile(scenario, "load\npost-load\ndata-loaded\nload-save\nexpect 1.25\n");
    const test::NetworkShare share(shared);
    if (share.Path().empty()) {
        GTEST_SKIP() << share.Problem();
    }
    const std::string plugin = sim::files::Utf8Text(share.Of(local));
    const std::string folder = sim::files::Utf8Text(share.Of(game));

    const test::ToolRun run =
        test::RunTool({"--json", "--plugin", plugin, "--game-folder", folder, scenario.string()},
                      session.Documents());
    Unload(plugin);

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.err;
    EXPECT_EQ(lines.front().at("plugin").text, plugin);
    EXPECT_EQ(lines.front().at("gameFolder").text, folder);
}
#endif

TEST(RunnerTool, PathsWithLettersOutsideAsciiWorkForEveryFile) {
    test::Session session;
    const test::fs::path place = NonAsciiFolder(session);
    const std::string plugin = PluginIn(place);
    const test::fs::path scenario = place / sim::files::Utf8Path(
                                                "s\xC3\xA9"
                                                "ance.scenario");
    test::WriteFile(scenario,
                    "ini\n| [Settings]\n| fNonMeleeGunLowerTime = 1.25\nload\npost-load\n"
                    "data-loaded\nload-save\nexpect 1.25\n");
    const std::string folder = sim::files::Utf8Text(place / "game");

    const test::ToolRun run = test::RunTool(
        {"--json", "--plugin", plugin, "--game-folder", folder, sim::files::Utf8Text(scenario)},
        session.Documents());

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().at("plugin").text, plugin);
    EXPECT_EQ(lines.front().at("gameFolder").text, folder);
    EXPECT_EQ(lines.front().at("scenario").text, sim::files::Utf8Text(scenario));
    EXPECT_THAT(run.out,
                HasSubstr("\"plugin\":" + JsonPath(plugin) + ",\"gameFolder\":" + JsonPath(folder) +
                          ",\"scenario\":" + JsonPath(sim::files::Utf8Text(scenario)) + ","));
    EXPECT_TRUE(test::fs::exists(place / "game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini"));
    EXPECT_THAT(Names(place), testing::ElementsAre(
                                  sim::files::Utf8Text(test::fs::path(plugin).filename()), "game",
                                  "s\xC3\xA9"
                                  "ance.scenario"))
        << "no folder beside it under another spelling";
    Unload(plugin);
}

// The game folder as the current folder, and its settings file checked by default.
TEST(RunnerTool, TheCheckWorksInAFolderWithLettersOutsideAscii) {
    test::Session session;
    const test::fs::path place = NonAsciiFolder(session);
    const std::string plugin = PluginIn(place);
    const test::fs::path game = place / "game";
    test::WriteFile(game / "Data" / "SFSE" / "Plugins" / "Holvane.ini", test::kIni);
    test::fs::current_path(game);

    const test::ToolRun run =
        test::RunTool({"check", "--json", "--plugin", plugin}, session.Documents());

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[4].at("file").text,
              sim::files::Utf8Text(game / "Data" / "SFSE" / "Plugins" / "Holvane.ini"));
    EXPECT_THAT(run.out, HasSubstr("\"file\":" +
                                   JsonPath(sim::files::Utf8Text(game / "Data" / "SFSE" /
                                                                 "Plugins" / "Holvane.ini")) +
                                   ","));
    Unload(plugin);
}

TEST(RunnerTool, VersionNamesThePluginAndTheGameRuntime) {
    test::Session session;
    const test::ToolRun run = test::RunTool({"--version"}, session.Documents());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "holvane-run: Holvane 2.5 (Holvane - SFSE Plugin by Dorvesk), built for "
              "Starfield runtime " +
                  sim::VersionText(sim::kGameRuntime) + "\n");
}

// Scenario files as editors save them, and ones that are not what they seem.
TEST(RunnerTool, ScenarioFilesWithByteOrderMarksPlayAndBinaryOnesAreRefused) {
    test::Session session;
    const std::string steps = "ini\r\n| [Settings]\r\n| bLogging = 1\r\nexpect 1\r\n";
    const std::u16string wideSteps(steps.begin(), steps.end());
    const std::string utf16 = test::Utf16(wideSteps, false);
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        std::string message;  // on standard error
    };
    const Case cases[] = {
        {"utf8-bom.scenario", "\xEF\xBB\xBF" + steps, 1, ""},  // 1: no load step
        {"utf16.scenario", utf16, 1, ""},
        {"utf16-big-endian.scenario", test::Utf16(wideSteps, true), 1, ""},
        // A character beyond 16 bits is a pair of units: one character, four bytes of UTF-8.
        {"utf16-pair.scenario", test::Utf16(u"load\r\n\U0001F600 post-load\r\n", false), 2,
         ":2: unknown step \"\xF0\x9F\x98\x80\"; expected one of:"},
        {"comments.scenario", "# nothing here yet\r\n\r\n   # still nothing\r\n", 2,
         "comments.scenario: it has no steps, only comments and blank lines; a scenario holds one "
         "step a line"},
        {"empty.scenario", "", 2, "empty.scenario: it is empty; a scenario holds one step a line"},
        {"program.scenario",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         2, "holds a zero byte (character 8), so it is no text"},
        {"noise.scenario", "\x1B[31mload\x07 \xFF\n", 2,
         ":1: unknown step \"\\x1B[31mload\\x07\"; expected one of:"},
        // As large as a scenario may be, and one byte more.
        {"a-mebibyte.scenario", test::PaddedWithComments(steps, 1024 * 1024, '#'), 1, ""},
        {"over-a-mebibyte.scenario", test::PaddedWithComments(steps, 1024 * 1024 + 1, '#'), 2,
         "over-a-mebibyte.scenario\nit is 1,048,577 bytes, more than the 1,048,576 bytes read here "
         "at most"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::fs::path file = session.Documents() / c.name;
        test::WriteFile(file, c.bytes);
        const test::ToolRun run = test::RunTool({file.string()}, session.Documents());
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        if (c.message.empty()) {
            EXPECT_THAT(run.out, HasSubstr("\n   1    1  ini "));
            EXPECT_THAT(run.out, HasSubstr("\n   2    4  expect 1 "));
        } else {
            EXPECT_THAT(run.err, HasSubstr(c.message));
        }
    }
}

TEST(RunnerTool, WithJsonErrorsAreJsonLines) {
    test::Session session;
    const test::fs::path scenario = session.Documents() / "bad.scenario";
    test::WriteFile(scenario, "load\nload\nexpect soon\n");

    const test::ToolRun run = test::RunTool({"--json", scenario.string()}, session.Documents());

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "");
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0].at("type").text, "error");
    EXPECT_EQ(lines[0].at("file").text, scenario.string());
    EXPECT_EQ(lines[0].at("line").number, 2);
    EXPECT_THAT(lines[0].at("message").text, HasSubstr("the plugin is loaded already, at line 1"));
    EXPECT_EQ(lines[1].at("line").number, 3);

    const test::ToolRun usage = test::RunTool({"--json", "--bogus"}, session.Documents());
    EXPECT_EQ(usage.status, 2);
    const std::vector<test::JsonObject> usageLines = test::JsonLines(usage.out);
    ASSERT_EQ(usageLines.size(), 1u) << usage.out;
    EXPECT_EQ(usageLines[0].at("message").text, "unknown option --bogus");

    const std::string missing =
        sim::files::Utf8Text(NonAsciiFolder(session) / sim::files::Utf8Path("s\xC3\xA9"
                                                                            "ance.scenario"));
    const test::ToolRun nonAscii = test::RunTool({"--json", missing}, session.Documents());
    EXPECT_EQ(nonAscii.status, 2);
    const std::string message =
        "cannot read the scenario file\n  " + missing + "\nthere is no such file";
    EXPECT_EQ(nonAscii.out, "{\"type\":\"error\",\"message\":" + JsonPath(message) + "}\n");
}

// A time JSON has no number for (a scenario may set one the plugin never would): null, and every
// line stays JSON.
TEST(RunnerTool, ATimeThatIsNoNumberIsNullInJson) {
    test::Session session;
    for (const char* const time : {"inf", "-inf", "nan"}) {
        SCOPED_TRACE(time);
        const test::fs::path scenario = session.Documents() / "s.scenario";
        test::WriteFile(scenario, std::string("relaxed-wait-time ") + time + "\n");

        const test::ToolRun run = test::RunTool({"--json", scenario.string()}, session.Documents());

        const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
        ASSERT_EQ(lines.size(), 3u) << run.out;
        EXPECT_EQ(lines[1].at("relaxedWaitTime").kind, test::JsonValue::kNull);
        EXPECT_EQ(lines[2].at("relaxedWaitTime").kind, test::JsonValue::kNull);
    }
}

// Six decimals hide the difference between 0.9 and the float nearest 0.90000001.
TEST(RunnerTool, AFailedExpectShowsEnoughDigitsToTellTheValuesApart) {
    test::Session session;
    const test::fs::path scenario = session.Documents() / "s.scenario";
    test::WriteFile(scenario, "relaxed-wait-time 0.9\nexpect 0.90000001\nexpect 0.25\n");

    const test::ToolRun run = test::RunTool({"--json", scenario.string()}, session.Documents());

    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[2].at("failure").text, "expected 0.90000004, found 0.9");
    EXPECT_EQ(lines[3].at("failure").text, "expected 0.250000, found 0.900000");
    EXPECT_EQ(lines[4].at("whyNotLoaded").text, "the scenario has no load step");
}

}  // namespace
