// holvane-run as a tool: its help, its table and JSON lines, and what it says when the command
// line, the scenario file or the plugin is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Scenario.h"
#include "Session.h"
#include "ToolRun.h"
#include "host/SFSEInterface.h"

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

    const test::ToolRun run =
        test::RunTool({"--json", "--game-folder", folder, scenario.string()}, session.Documents());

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
    EXPECT_TRUE(test::fs::exists(end.at("logFile").text));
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
    for (const std::string& line : runner::SplitLines(run.out)) {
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
    EXPECT_THAT(run.out, HasSubstr("\n1 step(s) failed\n"));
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
    for (const std::string& line : runner::SplitLines(runner::kExampleScenario)) {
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

struct BadCommand {
    std::vector<std::string> args;
    std::string message;
};

TEST(RunnerTool, BadCommandLinesAndMissingFilesGetStatusTwo) {
    test::Session session;
    const std::string missing = (session.Documents() / "missing").string();
    const std::string scenario = (session.Documents() / "s.scenario").string();
    test::WriteFile(scenario, "load\n");
    const BadCommand cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--plugin"}, "--plugin needs a value"},
        {{scenario, scenario}, "more than one scenario file"},
        {{"check", "--game-folder", "x"}, "unknown option --game-folder for check"},
        {{"check", "a.ini", "b.ini"}, "check takes one file"},
        {{missing}, "cannot read the scenario file " + missing + ": there is no such file"},
        {{"--plugin", missing, scenario},
         "the plugin binary " + missing + " does not exist; build it first"},
    };
    for (const BadCommand& c : cases) {
        const test::ToolRun run = test::RunTool(c.args, session.Documents());
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ(run.out, "") << c.message;
    }
}

// A copy of the plugin whose version record lists another game runtime.
std::string PluginForAnotherRuntime(const test::fs::path& folder) {
    std::string bytes = test::ReadFile(sim::PluginBesideProgram());
    // The record begins with format 1 and version 2.5.0.0, then the display name.
    const std::string head = std::string("\x01\0\0\0\0\0\x05\x02", 8) + "Holvane - SFSE Plugin";
    const std::size_t record = bytes.find(head);
    EXPECT_NE(record, std::string::npos) << "version record not found";
    const std::uint32_t runtime = sfse::PackVersion(1, 14, 75, 0);
    std::memcpy(&bytes[record + offsetof(sfse::PluginVersionData, compatibleRuntimes)], &runtime,
                sizeof runtime);
    const test::fs::path copy = folder / test::fs::path(sim::PluginBesideProgram()).filename();
    test::WriteFile(copy, bytes);
    return copy.string();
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
    EXPECT_THAT(run.err, HasSubstr("the plugin was not loaded at line 2"));
}

}  // namespace
