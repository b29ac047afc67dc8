// Which lower time the re-evaluation picks, seen from the game: a weapon-state event goes in, and
// the game's record of calls, the log and fGunPlayerRelaxedWaitTime come out. The times are the
// built-in ones (no save has been loaded): 0.5 non-melee, 2.0 first-person melee, 3.0
// third-person melee; the game starts with 1.0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/Rows.h"
#include "tests/support/Session.h"

namespace {

using test::Concat;
using test::Lines;
using testing::ElementsAre;
using testing::ElementsAreArray;

// ---- What the game records ----------------------------------------------------------------------

const Lines kKeywords = {"FindFormById(0x0004A0A4) -> WeaponTypeMelee1H",
                         "FindFormById(0x0004A0A5) -> WeaponTypeMelee2H",
                         "FindFormById(0x0005240E) -> WeaponTypeUnarmed"};

// The name's host string is made for the query and released right after it, whatever the answer.
// The flag changes only the middle entry.
Lines LoadingMenu(bool open) {
    return {"MakeHostString(\"LoadingMenu\", 0)",
            std::string("QueryMenuOpen(ui, \"LoadingMenu\") -> ") + (open ? "1" : "0"),
            "ReleaseHostString(\"LoadingMenu\")"};
}

// The record of one keyword test. Evaluations make these in the order one-handed, two-handed,
// unarmed and stop at the first that holds.
std::string Test(const char* keyword, bool holds) {
    return std::string("TestWeaponKeyword(player, ") + keyword + ") -> " + (holds ? "1" : "0");
}

std::string View(bool firstPerson) {
    return std::string("QueryFirstPerson() -> ") + (firstPerson ? "1" : "0");
}

// Defined ahead of the lists that copy it, because objects at namespace scope in one file are
// initialized in the order of their definitions. The same holds for the other strings and lists
// used by the table below.
const std::string kLookup = "FindGameSetting(collection, \"fGunPlayerRelaxedWaitTime\") -> setting";
const Lines kWrite = {kLookup, kLookup};  // compared, then found again to be written
const Lines kLeaveAlone = {kLookup};

// ---- What the plugin logs ----------------------------------------------------------------------

const Lines kWritten = {"info PatchVar: sCurrentLowerTime != sTime; patching var",
                        "info PatchVar: Success: var patched!"};
// Comes once, after the lines of the getters, however many keywords are missing.
const std::string kMandatory = "error ReevaluateLoweredState: mandatory keyword is nullptr";

// Builds the closing line of an evaluation that got as far as the setting. The result is 1 when
// the value was written, 2 when the setting already held it and 0 when the write failed.
std::string Outcome(const char* what, int result) {
    return std::string("info ReevaluateLoweredState: ") + what +
           "; result = " + std::to_string(result);
}
// Shares "var 01" with the line for no melee weapon, since both choose the non-melee time; "var
// 02" stands for either melee time.
constexpr const char* kLoadingOpen = "LoadingMenu is open; patching var 01";
constexpr const char* kMelee = "player has a melee weapon; patching var 02";
constexpr const char* kNoMelee = "player doesn't have melee weapon; patching var 01";

// ---- The decision table ------------------------------------------------------------------------

struct Situation {
    const char* name;
    // Runs after the session has started and before the record and the log are cleared, so what it
    // causes itself does not count towards the expected calls and lines.
    std::function<void(sim::Game&)> set;
    Lines calls;     // the game's record of the one event, in order
    Lines messages;  // the log lines of the one event
    // The setting's value after the event. The game starts with 1.0, which is none of the three
    // times, so 1.0 here means that nothing was written.
    float relaxedWaitTime;
};

// Test names show the case's name, not its bytes.
void PrintTo(const Situation& c, std::ostream* out) {
    *out << c.name;
}

// Puts a weapon with these keywords in the player's hands and sets the view. An empty list stands
// for a weapon without any melee keyword, such as a gun.
void Holds(sim::Game& game, std::initializer_list<std::uint32_t> keywords, bool firstPerson) {
    game.SetWeaponKeywords(keywords);
    game.SetFirstPerson(firstPerson);
}

// The rows follow the order of an evaluation: the three keyword lookups, the player, its cell, the
// UI, the loading menu, the keyword tests, the view and at last the setting. A row's calls end
// where its situation stops that sequence. All three keywords are looked up even when the first is
// missing, so the early exits still list three lookups. Each row gets a session of its own and may
// change the game freely.
const Situation kSituations[] = {
    // Early exits: one error line, nothing written.
    {"OneHandedKeywordMissing",
     [](sim::Game& g) { g.SetFormPresent(sim::kWeaponTypeMelee1H, false); },
     {"FindFormById(0x0004A0A4) -> null", kKeywords[1], kKeywords[2]},
     {"error GetWeaponTypeMelee1H: WeaponTypeMelee1H_Form is nullptr", kMandatory},
     1.0f},
    {"TwoHandedKeywordMissing",
     [](sim::Game& g) { g.SetFormPresent(sim::kWeaponTypeMelee2H, false); },
     {kKeywords[0], "FindFormById(0x0004A0A5) -> null", kKeywords[2]},
     {"error GetWeaponTypeMelee2H: WeaponTypeMelee2H_Form is nullptr", kMandatory},
     1.0f},
    {"UnarmedKeywordMissing",
     [](sim::Game& g) { g.SetFormPresent(sim::kWeaponTypeUnarmed, false); },
     {kKeywords[0], kKeywords[1], "FindFormById(0x0005240E) -> null"},
     {"error GetWeaponTypeUnarmed: WeaponTypeUnarmed_Form is nullptr", kMandatory},
     1.0f},
    {"AllKeywordsMissing",
     [](sim::Game& g) {
         // Three missing keywords give three getter lines but still a single closing error.
         for (const std::uint32_t form :
              {sim::kWeaponTypeMelee1H, sim::kWeaponTypeMelee2H, sim::kWeaponTypeUnarmed}) {
             g.SetFormPresent(form, false);
         }
     },
     {"FindFormById(0x0004A0A4) -> null", "FindFormById(0x0004A0A5) -> null",
      "FindFormById(0x0005240E) -> null"},
     {"error GetWeaponTypeMelee1H: WeaponTypeMelee1H_Form is nullptr",
      "error GetWeaponTypeMelee2H: WeaponTypeMelee2H_Form is nullptr",
      "error GetWeaponTypeUnarmed: WeaponTypeUnarmed_Form is nullptr", kMandatory},
     1.0f},
    {"NoPlayerCharacter",
     [](sim::Game& g) { g.SetPlayerPresent(false); },
     kKeywords,
     {"error ReevaluateLoweredState: PlayerCharacter is nullptr"},
     1.0f},
    {"PlayerNotInTheGameWorld",
     [](sim::Game& g) { g.SetPlayerInWorld(false); },
     kKeywords,
     {"error ReevaluateLoweredState: PlayerCharacter->parentCell is nullptr, not in game world"},
     1.0f},
    {"NoUI",
     [](sim::Game& g) { g.SetUIPresent(false); },
     kKeywords,
     {"error ReevaluateLoweredState: UI is nullptr"},
     1.0f},

    // The loading menu wins over a melee weapon: no keyword test, no view query.
    {"LoadingMenuOpenWithMeleeInFirstPerson",
     [](sim::Game& g) {
         // On its own this would give 2.0, the first-person melee time. The 0.5 expected with the
         // menu open therefore shows which of the two conditions is asked first.
         Holds(g, {sim::kWeaponTypeMelee1H}, true);
         g.SetMenuOpen("LoadingMenu", true);
     },
     Concat({kKeywords, LoadingMenu(true), kWrite}), Concat({kWritten, {Outcome(kLoadingOpen, 1)}}),
     0.5f},

    // A melee weapon: the view decides; it is asked only once a keyword was found.
    {"OneHandedInFirstPerson", [](sim::Game& g) { Holds(g, {sim::kWeaponTypeMelee1H}, true); },
     Concat({kKeywords, LoadingMenu(false), {Test("WeaponTypeMelee1H", true), View(true)}, kWrite}),
     Concat({kWritten, {Outcome(kMelee, 1)}}), 2.0f},
    {"OneHandedInThirdPerson", [](sim::Game& g) { Holds(g, {sim::kWeaponTypeMelee1H}, false); },
     Concat(
         {kKeywords, LoadingMenu(false), {Test("WeaponTypeMelee1H", true), View(false)}, kWrite}),
     Concat({kWritten, {Outcome(kMelee, 1)}}), 3.0f},
    {"TwoHandedInFirstPerson", [](sim::Game& g) { Holds(g, {sim::kWeaponTypeMelee2H}, true); },
     Concat({kKeywords,
             LoadingMenu(false),
             {Test("WeaponTypeMelee1H", false), Test("WeaponTypeMelee2H", true), View(true)},
             kWrite}),
     Concat({kWritten, {Outcome(kMelee, 1)}}), 2.0f},
    {"UnarmedInFirstPerson", [](sim::Game& g) { Holds(g, {sim::kWeaponTypeUnarmed}, true); },
     Concat({kKeywords,
             LoadingMenu(false),
             {Test("WeaponTypeMelee1H", false), Test("WeaponTypeMelee2H", false),
              Test("WeaponTypeUnarmed", true), View(true)},
             kWrite}),
     Concat({kWritten, {Outcome(kMelee, 1)}}), 2.0f},
    {"UnarmedInThirdPerson", [](sim::Game& g) { Holds(g, {sim::kWeaponTypeUnarmed}, false); },
     Concat({kKeywords,
             LoadingMenu(false),
             {Test("WeaponTypeMelee1H", false), Test("WeaponTypeMelee2H", false),
              Test("WeaponTypeUnarmed", true), View(false)},
             kWrite}),
     Concat({kWritten, {Outcome(kMelee, 1)}}), 3.0f},
    {"MeleeTestsStopAtTheFirstKeywordFound",
     [](sim::Game& g) {
         // All three keywords hold, yet only the one-handed test may appear in the record. The
         // third-person view then gives 3.0.
         Holds(g, {sim::kWeaponTypeMelee1H, sim::kWeaponTypeMelee2H, sim::kWeaponTypeUnarmed},
               false);
     },
     Concat(
         {kKeywords, LoadingMenu(false), {Test("WeaponTypeMelee1H", true), View(false)}, kWrite}),
     Concat({kWritten, {Outcome(kMelee, 1)}}), 3.0f},

    // No melee keyword: the non-melee time, and the view is never asked.
    {"GunInFirstPerson", [](sim::Game& g) { Holds(g, {}, true); },
     Concat({kKeywords,
             LoadingMenu(false),
             {Test("WeaponTypeMelee1H", false), Test("WeaponTypeMelee2H", false),
              Test("WeaponTypeUnarmed", false)},
             kWrite}),
     Concat({kWritten, {Outcome(kNoMelee, 1)}}), 0.5f},

    // What PatchVar answers is shown as the result.
    {"SettingAlreadyHoldsTheTime",
     [](sim::Game& g) {
         Holds(g, {sim::kWeaponTypeMelee2H}, false);
         // 3.0 is the time for melee in third person, so the comparison finds it equal: one lookup
         // instead of two, no write, and result 2.
         g.SetRelaxedWaitTime(3.0f);
     },
     Concat({kKeywords,
             LoadingMenu(false),
             {Test("WeaponTypeMelee1H", false), Test("WeaponTypeMelee2H", true), View(false)},
             kLeaveAlone}),
     {"info PatchVar: sCurrentLowerTime == sTime; skipping patching var", Outcome(kMelee, 2)},
     3.0f},
    {"SettingMissing",
     [](sim::Game& g) { g.SetRelaxedWaitTimePlace(sim::SettingPlace::kMissing); },
     Concat({kKeywords,
             LoadingMenu(false),
             {Test("WeaponTypeMelee1H", false), Test("WeaponTypeMelee2H", false),
              Test("WeaponTypeUnarmed", false),
              "FindGameSetting(collection, \"fGunPlayerRelaxedWaitTime\") -> null",
              "MakeHostString(\"fGunPlayerRelaxedWaitTime\", 0)",
              "FindSettingByHostString(\"fGunPlayerRelaxedWaitTime\") -> null",
              "ReleaseHostString(\"fGunPlayerRelaxedWaitTime\")"}}),
     {"error PatchVar: var couldn't be patched 01!", Outcome(kNoMelee, 0)},
     1.0f},
};

class DecisionTable : public testing::TestWithParam<Situation> {};

// The event's calls, log lines and resulting value are checked together, so a change that keeps
// the value but adds a query or reorders the lines still fails.
TEST_P(DecisionTable, OneEventGivesTheseCallsLinesAndValue) {
    const Situation& s = GetParam();
    test::Session session;
    ASSERT_TRUE(session.Start());
    s.set(session.game);
    // Starting the session and preparing the row may leave calls and lines of their own. Both are
    // dropped here, directly before the event, so that the exact lists below hold the event's
    // output alone.
    session.game.ClearCalls();
    // Called for its effect: it marks the lines so far as seen, and the next call returns only
    // what came after them.
    session.NewMessages();

    session.game.ChangeWeaponState();

    EXPECT_THAT(session.game.Calls(), ElementsAreArray(s.calls));
    EXPECT_THAT(session.NewMessages(), ElementsAreArray(s.messages));
    // Exact comparison of floats is fine here, as 0.5, 1.0, 2.0 and 3.0 have exact binary forms
    // and no arithmetic is done on them.
    EXPECT_EQ(session.game.RelaxedWaitTime(), s.relaxedWaitTime);
    // Each host string that was made must have been released by now, on the early exits and in the
    // row whose setting is missing as well.
    EXPECT_EQ(session.game.OutstandingHostStrings(), 0);
    EXPECT_EQ(session.game.BadHostStringReleases(), 0);
}

INSTANTIATE_TEST_SUITE_P(Situations, DecisionTable, testing::ValuesIn(kSituations),
                         test::RowName());

// ---- Across events ---------------------------------------------------------------------------

// Nothing is kept from one evaluation to the next: each one asks for every keyword again.
TEST(LoweredState, KeywordsAreAskedForAfreshOnEveryEvaluation) {
    test::Session session;
    ASSERT_TRUE(session.Start());
    session.game.SetWeaponKeywords({sim::kWeaponTypeMelee1H});
    // The weapon in hand is one-handed, but the missing two-handed keyword still ends the
    // evaluation: all three are required, not just the matching one.
    session.game.SetFormPresent(sim::kWeaponTypeMelee2H, false);
    session.NewMessages();

    // The second round would differ if the first had kept either the keywords it found or the fact
    // that one was missing.
    for (int i = 0; i < 2; ++i) {
        session.game.ClearCalls();
        session.game.ChangeWeaponState();
        EXPECT_THAT(session.NewMessages(),
                    ElementsAre("error GetWeaponTypeMelee2H: WeaponTypeMelee2H_Form is nullptr",
                                kMandatory))
            << "evaluation " << i + 1;
        // Nothing follows the three lookups: the player, the menu and the setting are not touched
        // after a missing keyword.
        EXPECT_THAT(session.game.Calls(),
                    ElementsAre(kKeywords[0], "FindFormById(0x0004A0A5) -> null", kKeywords[2]));
    }

    session.game.SetFormPresent(sim::kWeaponTypeMelee2H, true);
    session.game.ChangeWeaponState();
    // No line with the compared values yet: the two failed evaluations never reached the setting,
    // so this is the session's first comparison.
    EXPECT_THAT(session.NewMessages(), ElementsAre(kWritten[0], kWritten[1], Outcome(kMelee, 1)));
    // The view was never set in this test, and the game starts in third person, hence 3.0.
    EXPECT_EQ(session.game.RelaxedWaitTime(), 3.0f);
}

// Each getter's line names the getter and the line it stands on.
TEST(LoweredState, EachMissingKeywordIsReportedFromItsOwnGetter) {
    test::Session session;
    ASSERT_TRUE(session.Start());
    // With all three forms gone, a single event makes each getter write its line.
    for (const std::uint32_t form :
         {sim::kWeaponTypeMelee1H, sim::kWeaponTypeMelee2H, sim::kWeaponTypeUnarmed}) {
        session.game.SetFormPresent(form, false);
    }
    const std::size_t before = session.LogLines().size();
    session.game.ChangeWeaponState();

    const Lines lines = session.LogLines();
    // Three getter lines and the closing one about the mandatory keyword.
    ASSERT_EQ(lines.size(), before + 4);
    std::vector<unsigned> sourceLines;
    // Stops before the fourth line, which comes from the evaluation and not from a getter.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto line = test::ParseLogLine(lines[before + i]);
        // Must hold before the parsed fields are read, as a line that does not parse yields
        // nothing to look into.
        ASSERT_TRUE(line) << lines[before + i];
        EXPECT_EQ(line->level, "error");
        EXPECT_EQ(line->file, "Keywords");
        sourceLines.push_back(line->line);
    }
    // Strictly rising numbers mean three separate places in the source. A shared helper that
    // reported its own position would give equal numbers, and moving the getters into another
    // order would break this check as well.
    EXPECT_LT(sourceLines[0], sourceLines[1]);
    EXPECT_LT(sourceLines[1], sourceLines[2]);
}

// ---- Logging off --------------------------------------------------------------------------------

struct MissingKeyword {
    const char* name;
    std::uint32_t form;
    // Counted after the events to show that the getter really ran. Without it, silence could just
    // mean that nothing had happened.
    const char* lookup;  // the game's record of the getter's call
};

void PrintTo(const MissingKeyword& c, std::ostream* out) {
    *out << c.name;
}

const MissingKeyword kMissingKeywords[] = {
    {"OneHanded", sim::kWeaponTypeMelee1H, "FindFormById(0x0004A0A4) -> null"},
    {"TwoHanded", sim::kWeaponTypeMelee2H, "FindFormById(0x0004A0A5) -> null"},
    {"Unarmed", sim::kWeaponTypeUnarmed, "FindFormById(0x0005240E) -> null"},
};

class LoggingOff : public testing::TestWithParam<MissingKeyword> {};

// The getters write their own error lines; with logging off they are as silent as the rest, at an
// evaluation and at a repeated installation alike, in the file and on standard output.
TEST_P(LoggingOff, AMissingKeywordWritesNoLine) {
    test::Session session;
    ASSERT_TRUE(session.Start());
    session.WriteIni("[Settings]\nbLogging = 0\n");
    // Loading the save reads the new ini, and logging stays off from here on.
    session.game.LoadSave();
    ASSERT_EQ(session.NewMessages().back(), "info ReloadSettings: turning off logging...");
    // Whole file contents are kept instead of parsed messages, so a stray character that is no
    // proper line would show up too.
    const std::string logBefore = test::ReadFile(session.LogPath());
    // Removed only after the load, whose own evaluation therefore still found the keyword.
    session.game.SetFormPresent(GetParam().form, false);
    session.game.ClearCalls();

    // Three ways to reach the getters: a weapon-state event, a view switch and a second
    // data-loaded message. The capture spans all of them.
    const std::string out = test::StandardOutputOf(session, [&session] {
        session.game.ChangeWeaponState();
        session.game.SwitchView();
        session.sfse.SendDataLoaded();
    });

    EXPECT_EQ(test::ReadFile(session.LogPath()), logBefore);
    EXPECT_EQ(out, "");
    const Lines calls = session.game.Calls();
    // One failed lookup for each of the three triggers.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), GetParam().lookup), 3)
        << "each of the three asked for the keyword";
}

INSTANTIATE_TEST_SUITE_P(Keywords, LoggingOff, testing::ValuesIn(kMissingKeywords),
                         test::RowName());

// After the first write, the same situation leaves the setting alone; from the second comparison
// on, the values compared are shown too.
TEST(LoweredState, RepeatedEventsWithNothingChangedLeaveTheSettingAlone) {
    test::Session session;
    ASSERT_TRUE(session.Start());
    // Unarmed in first person calls for 2.0, while the game starts with 1.0, so the first event
    // has to write.
    session.game.SetWeaponKeywords({sim::kWeaponTypeUnarmed});
    session.game.SetFirstPerson(true);
    session.NewMessages();

    session.game.ChangeWeaponState();
    // The first comparison of a session does not show its values, so the list starts with the
    // verdict.
    EXPECT_THAT(session.NewMessages(), ElementsAre(kWritten[0], kWritten[1], Outcome(kMelee, 1)));
    // Several rounds, because a single one would not show that the result stays at 2 once it has
    // been reached.
    for (int i = 0; i < 3; ++i) {
        session.game.ClearCalls();
        session.game.ChangeWeaponState();
        EXPECT_THAT(session.NewMessages(),
                    ElementsAre("info PatchVar: sCurrentLowerTime = 2.000000 | sTime = 2.000000",
                                "info PatchVar: sCurrentLowerTime == sTime; skipping patching var",
                                Outcome(kMelee, 2)));
        const Lines calls = session.game.Calls();
        // A write needs a second lookup, so a count of one rules it out even though the value
        // alone could not tell.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), kLookup), 1)
            << "looked up once, not written";
        EXPECT_EQ(session.game.RelaxedWaitTime(), 2.0f);
    }
}

}  // namespace
