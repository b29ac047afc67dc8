// The settings file, read on every save/load event: the values in effect afterwards (seen in the
// settings report and in fGunPlayerRelaxedWaitTime), the lines the reload writes, the logging
// switch.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Control.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"

namespace {

// Checks what a settings reload does from three sides: the times the game ends up using, the lines
// the reload writes, and whether logging stays on. A test writes or removes the ini through a
// Session, starts it, drops the messages so far, and calls LoadSave to trigger the reload. The new
// messages are filtered and compared first, then TimesInEffect drives the game through three
// situations to see each time at work. Two tables of rows cover single reloads and a file that
// vanishes partway; separate tests cover missing files and reloads that follow one another. Two
// sets of fallbacks matter throughout: 0.5, 2.0, 2.0 for keys of a file that was found, and 0.5,
// 2.0, 3.0 when there is no file.
struct Times {
    float nonMelee;
    float firstPerson;
    float thirdPerson;
};

// The three lower times, as the game setting holds them after an event in each situation.
Times TimesInEffect(sim::Game& game) {
    Times times{};
    game.SetWeaponKeywords({});
    // The setting changes only in answer to an event, so each change of weapon or view is followed
    // by ChangeWeaponState before the time is read.
    game.ChangeWeaponState();
    times.nonMelee = game.RelaxedWaitTime();
    game.SetWeaponKeywords({sim::kWeaponTypeMelee1H});
    game.SetFirstPerson(true);
    game.ChangeWeaponState();
    times.firstPerson = game.RelaxedWaitTime();
    game.SetFirstPerson(false);
    game.ChangeWeaponState();
    times.thirdPerson = game.RelaxedWaitTime();
    // Puts the weapon back to none for the next call. No event follows, so the game setting still
    // holds the third-person time.
    game.SetWeaponKeywords({});
    return times;
}

// The comparison is exact, with no tolerance: the expected literals and the parsed text must give
// the same float. The streamed key name tells which of the three times differed.
void ExpectTimes(const Times& actual, const Times& expected) {
    EXPECT_EQ(actual.nonMelee, expected.nonMelee) << "fNonMeleeGunLowerTime";
    EXPECT_EQ(actual.firstPerson, expected.firstPerson) << "fFirstPersonMeleeGunLowerTime";
    EXPECT_EQ(actual.thirdPerson, expected.thirdPerson) << "fThirdPersonMeleeGunLowerTime";
}

std::string Seconds(float value) {
    char text[64];
    // Six decimals, as the report and the minimum warning show them: 1.25 becomes "1.250000". Even
    // the largest float, with 39 digits before the point, fits in 64 characters.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

const std::string kMissingFile =
    "info ReloadSettings: Holvane.ini couldn't be found, will use the default settings";
const std::string kTurningOff = "info ReloadSettings: turning off logging...";
const std::string kLoggingOn = "info ReloadSettings: logging is on";

std::vector<std::string> Report(const Times& times, int bLogging) {
    return test::SettingsReport(Seconds(times.nonMelee), Seconds(times.firstPerson),
                                Seconds(times.thirdPerson), bLogging);
}

// The lines of ReloadSettings among the messages.
std::vector<std::string> ReloadLines(const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (const std::string& message : messages) {
        const std::size_t blank = message.find(' ');
        // A message reads "level function: text", so the function name starts after the first
        // blank. The 16 is the length of "ReloadSettings: " with its colon and blank; changing one
        // means changing the other.
        if (blank != std::string::npos && message.compare(blank + 1, 16, "ReloadSettings: ") == 0) {
            lines.push_back(message);
        }
    }
    return lines;
}

// Keeps the switch at 1, so that lines about the keys are written and no turning-off line ends the
// reload. The entries must bring their own line ends.
std::string WithLogging(const std::string& entries) {
    return "[Settings]\nbLogging=1\n" + entries;
}

// Holds for both ways std::stof can throw, no digits at all (".") and a value out of range (forty
// nines); the line is the same apart from key and text.
std::string ConversionError(const std::string& key, const std::string& text) {
    return "error ReloadSettings: std::stof exception at " + key + " for input string: " + text;
}

// The value is given as the six-decimal text of the parsed number, not as it stands in the ini: an
// entry of 0 is reported as "0.000000".
std::string MinimumWarning(const std::string& value) {
    return "warning ReloadSettings: fFirstPersonMeleeGunLowerTime is set to " + value +
           " in the INI. Minimum value is 2.00f. Ignoring setting and will use value 2.00f.";
}

// ---- One reload, the first after the plugin was loaded (logging on) ----------------------------

struct ReloadCase {
    const char* name;
    std::string ini;
    Times times;
    int bLogging;                            // the switch value read, shown by the report
    std::vector<std::string> keyLines = {};  // what the keys wrote before the report
};

// Must stay in the namespace of ReloadCase, where GoogleTest finds it by argument-dependent
// lookup; otherwise a failing row would be printed as raw bytes.
void PrintTo(const ReloadCase& c, std::ostream* out) {
    *out << c.name;
}

// Just under 1e40, beyond the largest float of about 3.4e38, so std::stof throws. The parentheses
// matter: with braces the string would be two characters, the one with code 40 and a '9'.
const std::string kFortyNines(40, '9');

// Bad entries end in two ways. Text with a character other than digits and dots, such as "-1" or
// "2s", gives the fallback silently, while text of digits and dots that std::stof refuses also
// writes an error line. "1.2.3" passes both steps, because conversion stops at the second dot and
// gives 1.2. The tiny number is 1e-42, below the smallest normal float of about 1.2e-38, and
// counts as out of range. For the switch, just the exact text 1, quoted or not, turns logging on.
const std::vector<ReloadCase>& ReloadCases() {
    static const std::vector<ReloadCase> cases = {
        {"NonMeleeTime", WithLogging("fNonMeleeGunLowerTime=1.25\n"), {1.25f, 2.0f, 2.0f}, 1},
        {"MinusSignRejects", WithLogging("fNonMeleeGunLowerTime=-1\n"), {0.5f, 2.0f, 2.0f}, 1},
        {"CommaRejects", WithLogging("fNonMeleeGunLowerTime=1,5\n"), {0.5f, 2.0f, 2.0f}, 1},
        {"ExponentRejects", WithLogging("fNonMeleeGunLowerTime=1e3\n"), {0.5f, 2.0f, 2.0f}, 1},
        {"LetterRejects", WithLogging("fNonMeleeGunLowerTime=2s\n"), {0.5f, 2.0f, 2.0f}, 1},
        {"LoneDotFailsToConvert",
         WithLogging("fNonMeleeGunLowerTime=.\n"),
         {0.5f, 2.0f, 2.0f},
         1,
         {ConversionError("fNonMeleeGunLowerTime", ".")}},
        {"FirstPersonBelowMinimum",
         WithLogging("fFirstPersonMeleeGunLowerTime=1.5\n"),
         {0.5f, 2.0f, 2.0f},
         1,
         {MinimumWarning("1.500000")}},
        {"FirstPersonZero",
         WithLogging("fFirstPersonMeleeGunLowerTime=0\n"),
         {0.5f, 2.0f, 2.0f},
         1,
         {MinimumWarning("0.000000")}},
        {"FirstPersonAtMinimum",
         WithLogging("fFirstPersonMeleeGunLowerTime=2\n"),
         {0.5f, 2.0f, 2.0f},
         1},
        {"FirstPersonAtMinimumWithDecimal",
         WithLogging("fFirstPersonMeleeGunLowerTime=2.0\n"),
         {0.5f, 2.0f, 2.0f},
         1},
        {"FirstPersonAboveMinimum",
         WithLogging("fFirstPersonMeleeGunLowerTime=2.5\n"),
         {0.5f, 2.5f, 2.0f},
         1},
        {"ThirdPersonZeroHasNoBound",
         WithLogging("fThirdPersonMeleeGunLowerTime=0\n"),
         {0.5f, 2.0f, 0.0f},
         1},
        {"SecondDotEndsTheNumber",
         WithLogging("fNonMeleeGunLowerTime=1.2.3\n"),
         {1.2f, 2.0f, 2.0f},
         1},
        {"DotsAndZeros",
         WithLogging("fNonMeleeGunLowerTime=007\nfFirstPersonMeleeGunLowerTime=5.\n"
                     "fThirdPersonMeleeGunLowerTime=.5\n"),
         {7.0f, 5.0f, 0.5f},
         1},
        {"FortyNinesAreOutOfRange",
         WithLogging("fNonMeleeGunLowerTime=" + kFortyNines + "\nfFirstPersonMeleeGunLowerTime=" +
                     kFortyNines + "\nfThirdPersonMeleeGunLowerTime=" + kFortyNines + "\n"),
         {0.5f, 2.0f, 2.0f},
         1,
         {ConversionError("fNonMeleeGunLowerTime", kFortyNines),
          ConversionError("fFirstPersonMeleeGunLowerTime", kFortyNines),
          ConversionError("fThirdPersonMeleeGunLowerTime", kFortyNines)}},
        {"TinyNumberIsOutOfRange",
         WithLogging("fThirdPersonMeleeGunLowerTime=0." + std::string(41, '0') + "1\n"),
         {0.5f, 2.0f, 2.0f},
         1,
         {ConversionError("fThirdPersonMeleeGunLowerTime", "0." + std::string(41, '0') + "1")}},
        {"EmptyEntries",
         WithLogging("fNonMeleeGunLowerTime=\nfFirstPersonMeleeGunLowerTime=\n"
                     "fThirdPersonMeleeGunLowerTime=\n"),
         {0.5f, 2.0f, 2.0f},
         1},
        {"AllThreeTimes",
         WithLogging("fNonMeleeGunLowerTime=0.75\nfFirstPersonMeleeGunLowerTime=2.25\n"
                     "fThirdPersonMeleeGunLowerTime=4\n"),
         {0.75f, 2.25f, 4.0f},
         1},
        {"NoSettingsSection",
         "[Other]\nbLogging=1\nfNonMeleeGunLowerTime=1.25\nfThirdPersonMeleeGunLowerTime=4\n",
         {0.5f, 2.0f, 2.0f},
         0},
        {"NoKeys", "[Settings]\n", {0.5f, 2.0f, 2.0f}, 0},
        {"LoggingOne", "[Settings]\nbLogging=1\n", {0.5f, 2.0f, 2.0f}, 1},
        {"LoggingOneQuoted", "[Settings]\nbLogging = \"1\"\n", {0.5f, 2.0f, 2.0f}, 1},
        {"LoggingTrue", "[Settings]\nbLogging=true\n", {0.5f, 2.0f, 2.0f}, 0},
        {"LoggingYes", "[Settings]\nbLogging=yes\n", {0.5f, 2.0f, 2.0f}, 0},
        {"LoggingZeroOne", "[Settings]\nbLogging=01\n", {0.5f, 2.0f, 2.0f}, 0},
        {"LoggingOnePointZero", "[Settings]\nbLogging=1.0\n", {0.5f, 2.0f, 2.0f}, 0},
        {"LoggingOn", "[Settings]\nbLogging=on\n", {0.5f, 2.0f, 2.0f}, 0},
    };
    return cases;
}

class Reload : public testing::TestWithParam<ReloadCase> {};

TEST_P(Reload, SetsTheValuesAndWritesTheLines) {
    const ReloadCase& c = GetParam();
    test::Session session;
    session.WriteIni(c.ini);
    ASSERT_TRUE(session.Start());
    // Drops what the start wrote, so that the comparison below sees the lines of this reload
    // alone.
    session.NewMessages();
    session.game.LoadSave();

    // Order is part of the check: lines about single keys come first, then the report of the
    // values that resulted.
    std::vector<std::string> expected = test::Concat({c.keyLines, Report(c.times, c.bLogging)});
    if (c.bLogging == 0) {
        // Logging is still on while the report is written and goes off last. With a switch of 1
        // nothing is added, since logging was on already and has not changed.
        expected.push_back(kTurningOff);
    }
    EXPECT_EQ(ReloadLines(session.NewMessages()), expected);
    ExpectTimes(TimesInEffect(session.game), c.times);
}

INSTANTIATE_TEST_SUITE_P(Table, Reload, testing::ValuesIn(ReloadCases()), test::RowName());

// ---- Missing file, logging switch, later reloads ------------------------------------------------

TEST(Settings, MissingFileWithLoggingOnGivesTheDefaultsAndTurnsLoggingOff) {
    test::Session session;
    ASSERT_TRUE(session.Start());
    session.NewMessages();
    session.game.LoadSave();

    // With no file the switch counts as 0, so the reload that announces the missing file also
    // turns logging off, after a full report. The third-person time is 3.0 here, not the 2.0 of a
    // key left out of an existing file.
    EXPECT_EQ(ReloadLines(session.NewMessages()),
              test::Concat({{kMissingFile}, Report({0.5f, 2.0f, 3.0f}, 0), {kTurningOff}}));
    ExpectTimes(TimesInEffect(session.game), {0.5f, 2.0f, 3.0f});
}

TEST(Settings, MissingFileWithLoggingOffWritesNothing) {
    test::Session session;
    session.WriteIni("[Settings]\nbLogging=0\nfNonMeleeGunLowerTime=1.25\n");
    ASSERT_TRUE(session.Start());
    // This first reload turns logging off and puts 1.25 into effect, so the 0.5 expected at the
    // end shows that a missing file resets the times even when nothing is logged.
    session.game.LoadSave();
    session.RemoveIni();
    session.NewMessages();
    session.game.LoadSave();

    // Compared without the ReloadLines filter: nothing else the event sets off may write a line
    // either.
    EXPECT_EQ(session.NewMessages(), std::vector<std::string>{});
    ExpectTimes(TimesInEffect(session.game), {0.5f, 2.0f, 3.0f});
}

TEST(Settings, LoggingTurnedOnWritesOnlyThatLine) {
    test::Session session;
    session.WriteIni("[Settings]\nbLogging=0\n");
    ASSERT_TRUE(session.Start());
    session.game.LoadSave();
    // Entries that would write lines while logging is on.
    session.WriteIni(
        "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=.\nfFirstPersonMeleeGunLowerTime=1.5\n"
        "fThirdPersonMeleeGunLowerTime=4\n");
    session.NewMessages();
    session.game.LoadSave();

    // The keys are read while logging is still off, so the conversion error, the minimum warning
    // and the report are not written. Their effects still show in the times: "." gives 0.5, 1.5
    // gives 2.0, and 4 is taken as it is.
    EXPECT_EQ(ReloadLines(session.NewMessages()), std::vector<std::string>{kLoggingOn});
    ExpectTimes(TimesInEffect(session.game), {0.5f, 2.0f, 4.0f});
}

TEST(Settings, UnusableEntryTakesTheFallbackNotTheEarlierValue) {
    test::Session session;
    session.WriteIni(
        WithLogging("fNonMeleeGunLowerTime=1.25\nfFirstPersonMeleeGunLowerTime=2.5\n"
                    "fThirdPersonMeleeGunLowerTime=4\n"));
    ASSERT_TRUE(session.Start());
    session.game.LoadSave();
    // Makes sure the earlier values were really in effect; without this the check after the second
    // reload could pass on values that had never changed.
    ExpectTimes(TimesInEffect(session.game), {1.25f, 2.5f, 4.0f});

    // Three ways to have no usable value: "2s" has a letter, "." does not convert, and the
    // third-person key is absent. None may keep the 1.25, 2.5 or 4.0 of the first file.
    session.WriteIni(WithLogging("fNonMeleeGunLowerTime=2s\nfFirstPersonMeleeGunLowerTime=.\n"));
    session.game.LoadSave();
    ExpectTimes(TimesInEffect(session.game), {0.5f, 2.0f, 2.0f});
}

#if !defined(_WIN32)
// A file-system error in the existence test (here a folder that is a link to itself) counts as a
// missing file; nothing escapes into the game. Linux only: under Wine the Windows existence test
// reports such a folder as missing without an error, and as root no folder denies access.
TEST(Settings, FileSystemErrorInTheExistenceTestCountsAsMissingFile) {
    test::Session session;
    const test::fs::path plugins = session.GameFolder() / "Data" / "SFSE" / "Plugins";
    std::error_code removal;
    ASSERT_TRUE(sim::files::RemoveTree(plugins, removal)) << removal.message();
    // The target is relative, so it is looked up from the folder that holds the link and leads
    // back to the link itself. The real folder has to be removed first to free the name.
    test::fs::create_directory_symlink("Plugins", plugins);
    std::error_code error;
    // A result of false is not enough, as a plainly missing file gives that too; the error code
    // checked next tells the two apart.
    ASSERT_FALSE(test::fs::exists(session.IniPath(), error));
    ASSERT_TRUE(error) << "the existence test meets no error";
    ASSERT_TRUE(session.Start());
    session.NewMessages();
    session.game.LoadSave();

    EXPECT_EQ(ReloadLines(session.NewMessages()),
              test::Concat({{kMissingFile}, Report({0.5f, 2.0f, 3.0f}, 0), {kTurningOff}}));
    ExpectTimes(TimesInEffect(session.game), {0.5f, 2.0f, 3.0f});
}
#endif

// ---- The file vanishing between the existence test and a read ---------------------------------

struct VanishCase {
    const char* name;
    // A reload reads the switch first, then the non-melee, first-person and third-person times.
    // With 2, the switch and 1.25 are still read, and both melee times fall back to 2.0.
    int readsBefore;  // reads that still find the file; the next one does not
    Times times;
    int bLogging;
};

void PrintTo(const VanishCase& c, std::ostream* out) {
    *out << c.name;
}

class VanishingFile : public testing::TestWithParam<VanishCase> {};

TEST_P(VanishingFile, KeysReadAfterItTakeTheirFallbacks) {
    const VanishCase& c = GetParam();
    test::Session session;
    session.WriteIni(
        WithLogging("fNonMeleeGunLowerTime=1.25\nfFirstPersonMeleeGunLowerTime=2.5\n"
                    "fThirdPersonMeleeGunLowerTime=4\n"));
    ASSERT_TRUE(session.Start());
    session.NewMessages();
    // Set up right before the reload, so that the count starts with the reads of this LoadSave.
    platform::RemoveIniFileAfterReads(c.readsBefore);
    session.game.LoadSave();
    // Confirms that the removal took place during the reload, so the row did test a vanishing
    // file.
    EXPECT_FALSE(test::fs::exists(session.IniPath()));

    // No missing-file line is expected, because the existence test had already passed. For the
    // same reason the third-person fallback is 2.0 and not 3.0.
    std::vector<std::string> expected = Report(c.times, c.bLogging);
    if (c.bLogging == 0) {
        expected.push_back(kTurningOff);
    }
    EXPECT_EQ(ReloadLines(session.NewMessages()), expected);
    ExpectTimes(TimesInEffect(session.game), c.times);
}

// One row for each point where the file can be lost, from before the first read to before the
// fourth. Only the first row loses the switch, so only there does logging go off.
INSTANTIATE_TEST_SUITE_P(Table, VanishingFile,
                         testing::Values(VanishCase{"BeforeLogging", 0, {0.5f, 2.0f, 2.0f}, 0},
                                         VanishCase{"BeforeNonMelee", 1, {0.5f, 2.0f, 2.0f}, 1},
                                         VanishCase{"BeforeFirstPerson", 2, {1.25f, 2.0f, 2.0f}, 1},
                                         VanishCase{
                                             "BeforeThirdPerson", 3, {1.25f, 2.5f, 2.0f}, 1}),
                         test::RowName());

}  // namespace
