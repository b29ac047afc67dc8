// The write of fGunPlayerRelaxedWaitTime, driven by game events: which time, the two lookups, the
// comparison, and the lines of each outcome.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/Rows.h"
#include "tests/support/Session.h"

namespace {

// New times: 0.0 without a melee weapon, 2.5 in first person, 2.0 in third person.
const std::string kIni =
    "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=0\nfFirstPersonMeleeGunLowerTime=2.5\n"
    "fThirdPersonMeleeGunLowerTime=2\n";

// Takes text instead of floats so that a case spells out the six decimals itself, including the
// ones where the text hides a difference or shows a sign.
std::string ValueLine(const std::string& current, const std::string& next) {
    return "info PatchVar: sCurrentLowerTime = " + current + " | sTime = " + next;
}
const std::string kDifferent = "info PatchVar: sCurrentLowerTime != sTime; patching var";
const std::string kPatched = "info PatchVar: Success: var patched!";
const std::string kEqual = "info PatchVar: sCurrentLowerTime == sTime; skipping patching var";
// Given when the first lookup yields no usable setting: it is missing, or its name does not mark
// it as a float. The comparison is then never reached.
const std::string kFailure01 = "error PatchVar: var couldn't be patched 01!";
// Given when the setting was there for the comparison but gone when it was looked up again for the
// write.
const std::string kFailure02 = "error PatchVar: var couldn't be patched 02!";

// The closing line of an evaluation without a melee weapon. The number is what the write answered:
// 1 patched, 2 already equal, 0 failed.
std::string NonMelee(int result) {
    return "info ReevaluateLoweredState: player doesn't have melee weapon; patching var 01; "
           "result = " +
           std::to_string(result);
}
std::string Melee(int result) {
    return "info ReevaluateLoweredState: player has a melee weapon; patching var 02; result = " +
           std::to_string(result);
}

// Compares floats by their bits, since == treats -0.0 and 0.0 as the same. Their patterns are
// 0x80000000 and 0, so an unwanted write of 0.0 over -0.0 becomes visible.
std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// A session whose first comparison is used up: the settings are read and the time written once.
class Patched : public test::Session {
  public:
    // The order matters: the ini must exist before the save is loaded, for that is when it is
    // read, and the same load makes the first comparison, which logs no values. Its lines and
    // calls are then dropped. The game's weapon has no melee keyword at first, so the setting is
    // left at 0.0.
    Patched() {
        WriteIni(kIni);
        started = Start();
        game.LoadSave();
        NewMessages();
        game.ClearCalls();
    }
    // ASSERT macros return from the function and cannot be used in a constructor, so the result is
    // kept for the test to check first.
    bool started = false;
};

// ---- One event after the first comparison --------------------------------------------------

struct PatchCase {
    const char* name;
    // Runs after the session's first comparison, so the lines of each case include the compared
    // values wherever a comparison takes place.
    std::function<void(sim::Game&)> setup;
    std::vector<std::string> lines;
    float left;  // the value the game setting holds afterwards
};

void PrintTo(const PatchCase& c, std::ostream* out) {
    *out << c.name;
}

// The current value has to be given each time because the session leaves the setting at 0.0.
// Without another value, the cases for non-melee weapons would all find it equal and write
// nothing.
void Holding(sim::Game& game, std::initializer_list<std::uint32_t> keywords, bool firstPerson,
             float current) {
    game.SetWeaponKeywords(keywords);
    game.SetFirstPerson(firstPerson);
    game.SetRelaxedWaitTime(current);
}

// Built on the first call and returned by reference afterwards. Two cases rest on the rules for
// floats: NaN equals nothing, so it is always replaced, while -0.0 equals 0.0, so it is left in
// place with its sign.
const std::vector<PatchCase>& PatchCases() {
    static const std::vector<PatchCase> cases = {
        {"Different",
         [](sim::Game& g) { Holding(g, {}, false, 1.0f); },
         {ValueLine("1.000000", "0.000000"), kDifferent, kPatched, NonMelee(1)},
         0.0f},
        {"Equal",
         [](sim::Game& g) { Holding(g, {}, false, 0.0f); },
         {ValueLine("0.000000", "0.000000"), kEqual, NonMelee(2)},
         0.0f},
        {"SameTextYetDifferent",
         [](sim::Game& g) {
             // The next float above 2.0 is about 2.00000024, which prints as 2.000000 like the new
             // time. It must still be replaced: the comparison works on the values, exactly and
             // without a tolerance.
             Holding(g, {sim::kWeaponTypeMelee2H}, false, std::nextafter(2.0f, 3.0f));
         },
         {ValueLine("2.000000", "2.000000"), kDifferent, kPatched, Melee(1)},
         2.0f},
        {"NaNIsAlwaysReplaced",
         [](sim::Game& g) { Holding(g, {}, false, std::numeric_limits<float>::quiet_NaN()); },
         {ValueLine("nan", "0.000000"), kDifferent, kPatched, NonMelee(1)},
         0.0f},
        {"NegativeZeroEqualsZero",
         [](sim::Game& g) { Holding(g, {}, false, -0.0f); },
         {ValueLine("-0.000000", "0.000000"), kEqual, NonMelee(2)},
         -0.0f},
        {"MeleeInFirstPerson",
         [](sim::Game& g) { Holding(g, {sim::kWeaponTypeMelee1H}, true, 1.0f); },
         {ValueLine("1.000000", "2.500000"), kDifferent, kPatched, Melee(1)},
         2.5f},
        {"MeleeInThirdPerson",
         [](sim::Game& g) { Holding(g, {sim::kWeaponTypeUnarmed}, false, 1.0f); },
         {ValueLine("1.000000", "2.000000"), kDifferent, kPatched, Melee(1)},
         2.0f},
        {"NoMeleeInFirstPerson",
         [](sim::Game& g) { Holding(g, {}, true, 1.0f); },
         {ValueLine("1.000000", "0.000000"), kDifferent, kPatched, NonMelee(1)},
         0.0f},
        {"NoMeleeInThirdPerson",
         [](sim::Game& g) { Holding(g, {}, false, 1.0f); },
         {ValueLine("1.000000", "0.000000"), kDifferent, kPatched, NonMelee(1)},
         0.0f},
        {"FoundByHostStringOnly",
         [](sim::Game& g) {
             Holding(g, {}, false, 1.0f);
             // The setting is now absent from the collection and found only by the second step of
             // the lookup. The lines are the same as for a direct hit.
             g.SetRelaxedWaitTimePlace(sim::SettingPlace::kByHostStringOnly);
         },
         {ValueLine("1.000000", "0.000000"), kDifferent, kPatched, NonMelee(1)},
         0.0f},
        {"NoSettingCollection",
         [](sim::Game& g) {
             Holding(g, {}, false, 1.0f);
             // A missing collection must not end the lookup: the write still succeeds with the
             // same lines.
             g.SetSettingCollectionPresent(false);
         },
         {ValueLine("1.000000", "0.000000"), kDifferent, kPatched, NonMelee(1)},
         0.0f},
        {"MissingFromBothLookups",
         [](sim::Game& g) {
             Holding(g, {}, false, 1.0f);
             // No line with values, because there was nothing to compare; the 1.0 stays.
             g.SetRelaxedWaitTimePlace(sim::SettingPlace::kMissing);
         },
         {kFailure01, NonMelee(0)},
         1.0f},
        {"GoneBeforeTheSecondLookup",
         [](sim::Game& g) {
             Holding(g, {}, false, 1.0f);
             // The setting survives one lookup, which serves the comparison, and is gone for the
             // one that serves the write. The result is 0 as for a setting missing from the start,
             // and only the error line tells the two apart.
             g.RemoveRelaxedWaitTimeAfter(1);
         },
         {ValueLine("1.000000", "0.000000"), kDifferent, kFailure02, NonMelee(0)},
         1.0f},
    };
    return cases;
}

class PatchVarEvent : public testing::TestWithParam<PatchCase> {};

TEST_P(PatchVarEvent, GivesTheLinesAndLeavesTheValue) {
    const PatchCase& c = GetParam();
    Patched session;
    ASSERT_TRUE(session.started);
    c.setup(session.game);
    session.game.ChangeWeaponState();

    EXPECT_EQ(session.NewMessages(), c.lines);
    // By bits, so that the case with -0.0 fails if the sign was lost.
    EXPECT_EQ(Bits(session.game.RelaxedWaitTime()), Bits(c.left))
        << "left " << session.game.RelaxedWaitTime();
    // Covers the cases that go through host strings, including those that find nothing.
    EXPECT_EQ(session.game.OutstandingHostStrings(), 0);
    EXPECT_EQ(session.game.BadHostStringReleases(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PatchVarEvent, testing::ValuesIn(PatchCases()), test::RowName());

// ---- The setting's type, from the first letter of its name ---------------------------------

struct NameCase {
    const char* name;
    // May be empty or null; both count as not being a float setting.
    const char* settingName;  // the name the game setting carries
    bool patched;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingName : public testing::TestWithParam<NameCase> {};

// Only a lower-case 'f' in front marks a float. Writing a float into a setting of another type
// would store the wrong bits, so any other first letter, even 'F', must leave the value alone.
TEST_P(SettingName, OnlyAFloatSettingIsPatched) {
    const NameCase& c = GetParam();
    Patched session;
    ASSERT_TRUE(session.started);
    session.game.SetRelaxedWaitTimeName(c.settingName);
    // Differs from the 0.0 that is to be written, so a patch and a refusal leave different values
    // behind.
    session.game.SetRelaxedWaitTime(1.0f);
    session.game.ChangeWeaponState();

    if (c.patched) {
        EXPECT_EQ(session.NewMessages(),
                  (std::vector<std::string>{ValueLine("1.000000", "0.000000"), kDifferent, kPatched,
                                            NonMelee(1)}));
        EXPECT_EQ(session.game.RelaxedWaitTime(), 0.0f);
    } else {
        // A setting of the wrong type is reported like a missing one, and before any comparison,
        // hence no line with values.
        EXPECT_EQ(session.NewMessages(), (std::vector<std::string>{kFailure01, NonMelee(0)}));
        EXPECT_EQ(session.game.RelaxedWaitTime(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingName,
    testing::Values(NameCase{"Bool", "bGunPlayerRelaxedWaitTime", false},
                    NameCase{"Char", "cGunPlayerRelaxedWaitTime", false},
                    NameCase{"Short", "hGunPlayerRelaxedWaitTime", false},
                    NameCase{"Int", "iGunPlayerRelaxedWaitTime", false},
                    NameCase{"Unsigned", "uGunPlayerRelaxedWaitTime", false},
                    NameCase{"Float", "fGunPlayerRelaxedWaitTime", true},
                    NameCase{"StringUpper", "SGunPlayerRelaxedWaitTime", false},
                    NameCase{"StringLower", "sGunPlayerRelaxedWaitTime", false},
                    NameCase{"Rgb", "rGunPlayerRelaxedWaitTime", false},
                    NameCase{"Rgba", "aGunPlayerRelaxedWaitTime", false},
                    NameCase{"UpperCaseF", "FGunPlayerRelaxedWaitTime", false},
                    NameCase{"OtherLetter", "xGunPlayerRelaxedWaitTime", false},
                    NameCase{"Empty", "", false}, NameCase{"Null", nullptr, false}),
    test::RowName());

// ---- The two-step lookup, as the game sees it ------------------------------------------------

std::vector<std::string> LookupCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> lookups;
    for (const std::string& call : calls) {
        if (call.find("fGunPlayerRelaxedWaitTime") != std::string::npos) {
            lookups.push_back(call);
        }
    }
    return lookups;
}

const std::string kInCollection =
    "FindGameSetting(collection, \"fGunPlayerRelaxedWaitTime\") -> setting";
const std::string kNotInCollection =
    "FindGameSetting(collection, \"fGunPlayerRelaxedWaitTime\") -> null";
const std::string kMake = "MakeHostString(\"fGunPlayerRelaxedWaitTime\", 0)";
const std::string kFoundByHostString =
    "FindSettingByHostString(\"fGunPlayerRelaxedWaitTime\") -> setting";
const std::string kNotFoundByHostString =
    "FindSettingByHostString(\"fGunPlayerRelaxedWaitTime\") -> null";
const std::string kRelease = "ReleaseHostString(\"fGunPlayerRelaxedWaitTime\")";

TEST(PatchVarLookup, CollectionFirstThenHostStringGivenBackBeforeTheResultIsUsed) {
    Patched session;
    ASSERT_TRUE(session.started);
    // Differs from the 0.0 to be written, so the event compares and then writes, which takes two
    // lookups.
    session.game.SetRelaxedWaitTime(1.0f);
    session.game.SetRelaxedWaitTimePlace(sim::SettingPlace::kByHostStringOnly);
    session.game.ChangeWeaponState();
    // Both lookups of a write, each handle given back before the next step.
    EXPECT_THAT(LookupCalls(session.game.Calls()),
                testing::ElementsAre(kNotInCollection, kMake, kFoundByHostString, kRelease,
                                     kNotInCollection, kMake, kFoundByHostString, kRelease));

    session.game.ClearCalls();
    session.game.SetRelaxedWaitTimePlace(sim::SettingPlace::kInCollection);
    // Has to be set again, since the write just before left 0.0 and an equal value would need one
    // lookup only.
    session.game.SetRelaxedWaitTime(1.0f);
    session.game.ChangeWeaponState();
    // A hit in the collection makes no host string at all.
    EXPECT_THAT(LookupCalls(session.game.Calls()),
                testing::ElementsAre(kInCollection, kInCollection));

    session.game.ClearCalls();
    session.game.SetRelaxedWaitTimePlace(sim::SettingPlace::kMissing);
    session.game.ChangeWeaponState();
    // One round instead of two: after a failed first lookup nothing is left to compare or write.
    EXPECT_THAT(LookupCalls(session.game.Calls()),
                testing::ElementsAre(kNotInCollection, kMake, kNotFoundByHostString, kRelease));
    EXPECT_EQ(session.game.OutstandingHostStrings(), 0);
    EXPECT_EQ(session.game.BadHostStringReleases(), 0);
}

// ---- The first comparison ---------------------------------------------------------------------

TEST(PatchVarFirstComparison, WritesNoValueLineAndLaterOnesDo) {
    test::Session session;
    session.WriteIni(kIni);
    ASSERT_TRUE(session.Start());
    session.NewMessages();
    // The ini written above has no effect yet, as no save has been loaded; that is why 0.5 is
    // written and not the 0.0 it asks for.
    session.game.ChangeWeaponState();  // the settings at load: 0.5 without a melee weapon
    EXPECT_EQ(session.NewMessages(), (std::vector<std::string>{kDifferent, kPatched, NonMelee(1)}));

    // The setting now holds 0.5, so the second comparison finds it equal and, being no longer the
    // first, shows both values.
    session.game.ChangeWeaponState();  // same flags, same settings
    EXPECT_EQ(session.NewMessages(),
              (std::vector<std::string>{ValueLine("0.500000", "0.500000"), kEqual, NonMelee(2)}));
    EXPECT_EQ(session.game.RelaxedWaitTime(), 0.5f);
}

TEST(PatchVarFirstComparison, IsUsedUpWhileLoggingIsOff) {
    test::Session session;
    // Sets no times, so the silent load below writes the built-in 0.5.
    session.WriteIni("[Settings]\nbLogging=0\n");
    ASSERT_TRUE(session.Start());
    session.game.LoadSave();  // logging off, then the first comparison
    session.WriteIni(kIni);
    session.NewMessages();
    // Reads the ini that turns logging on and then evaluates again with the new time of 0.0.
    session.game.LoadSave();

    // The line with the values is there although no earlier comparison was ever logged, so the
    // silent one counted as the first. Its 0.500000 also shows that the write took place with
    // logging off.
    EXPECT_THAT(session.NewMessages(), testing::ElementsAre("info ReloadSettings: logging is on",
                                                            ValueLine("0.500000", "0.000000"),
                                                            kDifferent, kPatched, NonMelee(1)));
}

TEST(PatchVarFirstComparison, IsNotUsedUpByAFailedLookup) {
    test::Session session;
    session.WriteIni(kIni);
    ASSERT_TRUE(session.Start());
    session.game.SetRelaxedWaitTimePlace(sim::SettingPlace::kMissing);
    // The lookup fails here, so this evaluation ends without comparing anything.
    session.game.ChangeWeaponState();
    session.game.SetRelaxedWaitTimePlace(sim::SettingPlace::kInCollection);
    session.NewMessages();
    session.game.ChangeWeaponState();

    // No line with values: the comparison that succeeds now is still the first one of the session.
    EXPECT_EQ(session.NewMessages(), (std::vector<std::string>{kDifferent, kPatched, NonMelee(1)}));
}

}  // namespace
