// holvane-run's scenario format, read on its own: what a step line becomes, and which line an
// error names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runner/Scenario.h"

namespace {

using runner::Verb;

// Parses one scenario that mixes comments, blank lines, a CRLF ending and both ini forms, then
// checks the resulting steps field by field.
TEST(Scenario, StepsCarryTheirLineTheirWordsAndTheirBlock) {
    const runner::Scenario scenario = runner::ParseScenario(
        "# a session\n"
        "\n"
        "load\r\n"
        "menu LoadingMenu open   # the loading screen\n"
        "draw 1h unarmed\n"
        "ini\n"
        "| [Settings]\n"
        "  |fNonMeleeGunLowerTime = 1.5 ; kept as written\n"
        "|\n"
        "player out-of-world\n"
        "expect 2.25\n"
        "message 4294967295\n"
        "ini missing\n");
    ASSERT_THAT(scenario.errors, testing::IsEmpty());
    // Thirteen lines give eight steps: the comment, the blank line and the three "|" lines add
    // none. ASSERT stops here on a mismatch, since s[0] to s[7] are read below.
    ASSERT_EQ(scenario.steps.size(), 8u);
    const auto& s = scenario.steps;

    EXPECT_EQ(s[0].verb, Verb::kLoad);
    EXPECT_EQ(s[0].line, 3);
    EXPECT_EQ(s[1].verb, Verb::kMenu);
    // The text ends before the trailing comment and the spaces in front of it.
    EXPECT_EQ(s[1].text, "menu LoadingMenu open");
    EXPECT_EQ(s[1].name, "LoadingMenu");
    EXPECT_TRUE(s[1].on);
    EXPECT_EQ(s[2].keywords, runner::kMelee1H | runner::kUnarmed);
    EXPECT_EQ(s[3].verb, Verb::kIni);
    EXPECT_EQ(s[3].line, 6);
    EXPECT_TRUE(s[3].on);
    // One space after the bar is dropped if there is one, as is any indent before it; a bare "|"
    // gives an empty line, hence the second newline at the end. A ";" starts no comment here.
    EXPECT_EQ(s[3].block, "[Settings]\nfNonMeleeGunLowerTime = 1.5 ; kept as written\n\n");
    EXPECT_EQ(s[4].verb, Verb::kPlayer);
    EXPECT_EQ(s[4].line, 10);
    EXPECT_TRUE(s[4].playerWorld);
    EXPECT_FALSE(s[4].on);
    // 2.25 has an exact float value, so plain equality holds.
    EXPECT_EQ(s[5].seconds, 2.25f);
    // The largest 32-bit value is accepted; one more is an error in the test below.
    EXPECT_EQ(s[6].messageType, 0xFFFFFFFFu);
    EXPECT_EQ(s[7].verb, Verb::kIni);
    EXPECT_FALSE(s[7].on);
}

TEST(Scenario, ErrorsNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    // Line numbers count from 1, blank lines included. For "|" lines below "ini missing" the error
    // names the step's line, 1, not the block's.
    const Case cases[] = {
        {"load\nfly away\n", 2,
         "unknown step \"fly\"; expected one of: load, post-load, data-loaded, message, "
         "switch-view, draw, holster, load-save, event, view, weapon, menu, player, ui, keyword, "
         "source, relaxed-wait-time, ini, expect"},
        {"menu LoadingMenu\n", 1,
         "expected \"menu NAME open|closed\", found \"menu LoadingMenu\"; menu: opens or closes a "
         "menu, such as LoadingMenu"},
        {"load now\n", 1,
         "expected \"load\", found \"load now\"; load: the script extender loads the plugin and "
         "calls SFSEPlugin_Load"},
        {"draw 1h gun\n", 1,
         "expected \"draw WEAPON...\", found \"draw 1h gun\"; draw: the player draws a weapon with "
         "these keywords (1h, 2h, unarmed; gun for none)"},
        {"expect 2.5s\n", 1,
         "expected \"expect SECONDS\", found \"expect 2.5s\"; expect: fails unless "
         "fGunPlayerRelaxedWaitTime holds this value now"},
        {"message -1\n", 1,
         "expected \"message TYPE\", found \"message -1\"; message: the script extender sends one "
         "message of this type"},
        {"message 4294967296 # too big\n", 1,
         "expected \"message TYPE\", found \"message 4294967296\"; message: the script extender "
         "sends one message of this type"},
        {"\n\n| [Settings]\n", 3, "a \"|\" line belongs right below an ini step"},
        {"ini missing\n| [Settings]\n", 1, "ini missing takes no \"|\" lines"},
    };
    for (const Case& c : cases) {
        const runner::Scenario scenario = runner::ParseScenario(c.text);
        // Exactly one error per text, so a bad line must not set off others; errors[0] is read
        // only after this holds.
        ASSERT_EQ(scenario.errors.size(), 1u) << c.text;
        EXPECT_EQ(scenario.errors[0].line, c.line) << c.text;
        EXPECT_EQ(scenario.errors[0].message, c.message) << c.text;
    }
}

}  // namespace
