// holvane-run check: for each key of a Holvane.ini, the text found, the value the plugin uses,
// whether that is the text as written, and why not, with the plugin's own line or none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings_check/PluginRun.h"
#include "settings_check/SettingsFile.h"
#include "settings_check/TextOrBinary.h"
#include "settings_check/WhyNotUsed.h"
#include "sim/files/Utf8Path.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"
#include "tests/support/Share.h"
#include "tests/support/ToolRun.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

using testing::HasSubstr;

const char* const kKeys[] = {"bLogging", "fNonMeleeGunLowerTime", "fFirstPersonMeleeGunLowerTime",
                             "fThirdPersonMeleeGunLowerTime"};

// A file with every entry used as written; each case changes the line of one key.
const std::vector<std::string> kGoodLines = {
    "bLogging=1",
    "fNonMeleeGunLowerTime=0.75",
    "fFirstPersonMeleeGunLowerTime=2.5",
    "fThirdPersonMeleeGunLowerTime=4",
};

struct Entry {
    std::string found;
    float used;
    bool asWritten;
    std::string why = "";  // part of the reason; empty when used as written
    std::string log = "";  // part of the plugin's line about it; empty: it writes none
    bool inFile = true;
};

const Entry kGoodEntries[] = {
    {"1", 1.0f, true},
    {"0.75", 0.75f, true},
    {"2.5", 2.5f, true},
    {"4", 4.0f, true},
};

// A line the plugin reads nothing from, that no entry speaks of: its number and part of why.
struct Other {
    int line;
    std::string why;
};

struct CheckCase {
    const char* name;
    int key;           // the key whose line changes: an index into kKeys, or -1 for none
    std::string line;  // its new line (or lines); empty: the line is left out
    Entry entry;       // what the check says about it
    std::vector<Other> others = {};
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

enum { kLogging, kNonMelee, kFirstPerson, kThirdPerson };

using test::LongForm;
using test::WindowsLength;
using test::Z;

const std::string kFortyNines(40, '9');

const std::vector<CheckCase>& Cases() {
    static const std::vector<CheckCase> cases = {
        {"EveryEntryAsWritten", -1, "", {}},
        {"LoggingZero", kLogging, "bLogging=0", {"0", 0.0f, true}},
        {"LoggingYes", kLogging, "bLogging=yes", {"yes", 0.0f, false, "only the text 1, exactly"}},
        {"LoggingOnePointZero",
         kLogging,
         "bLogging=1.0",
         {"1.0", 0.0f, false, "only the text 1, exactly"}},
        // Left out, and the value used is the documented default: nothing to tell.
        {"LoggingLeftOut", kLogging, "", {"", 0.0f, true, "", "", false}},
        {"LoggingMisspelt",
         kLogging,
         "bLoging=1",
         {"", 0.0f, false,
          "the [Settings] section (line 1) has no bLogging line; line 2 has bLoging: did you mean "
          "bLogging?",
          "", false}},
        // Two edits away: a letter dropped twice.
        {"KeyTwoEditsAway",
         kNonMelee,
         "fNonMeleGunLowerTme=0.75",
         {"", 0.5f, false,
          "the [Settings] section (line 1) has no fNonMeleeGunLowerTime line; line 3 has "
          "fNonMeleGunLowerTme: did you mean fNonMeleeGunLowerTime?",
          "", false}},
        {"LoggingEmpty",
         kLogging,
         "bLogging=",
         {"", 0.0f, false, "the entry is empty, so logging is off"}},
        {"LoggingWithAComment",
         kLogging,
         "bLogging=1 ; on",
         {"1 ; on", 0.0f, false, "put comments on lines of their own"}},
        {"Comma",
         kNonMelee,
         "fNonMeleeGunLowerTime=0,75",
         {"0,75", 0.5f, false, "\",\" at character 2 is not allowed"}},
        {"Sign",
         kNonMelee,
         "fNonMeleeGunLowerTime=-1",
         {"-1", 0.5f, false, "\"-\" at character 1 is not allowed"}},
        {"Unit",
         kNonMelee,
         "fNonMeleeGunLowerTime=2s",
         {"2s", 0.5f, false, "\"s\" at character 2 is not allowed"}},
        {"LineWithoutEquals",
         kNonMelee,
         "fNonMeleeGunLowerTime 0.9",
         {"", 0.5f, false,
          "line 3 (fNonMeleeGunLowerTime 0.9) has no \"=\", so the plugin sees no entry: write "
          "fNonMeleeGunLowerTime = 0.9",
          "", false}},
        {"KeyColonValue",
         kNonMelee,
         "fNonMeleeGunLowerTime: 0.9",
         {"", 0.5f, false,
          "line 3 (fNonMeleeGunLowerTime: 0.9) has no \"=\", so the plugin sees no entry: write "
          "fNonMeleeGunLowerTime = 0.9",
          "", false}},
        {"KeyAloneWithoutEquals",
         kNonMelee,
         "fNonMeleeGunLowerTime",
         {"", 0.5f, false, "line 3 (fNonMeleeGunLowerTime) has no \"=\"", "", false}},
        {"KeyWrittenTwice",
         kNonMelee,
         "fNonMeleeGunLowerTime=0.75\nfNonMeleeGunLowerTime=1.5",
         {"0.75", 0.75f, false,
          "the plugin reads line 3; line 4 (fNonMeleeGunLowerTime=1.5) is ignored: the key is "
          "written twice"}},
        {"QuoteOnOneSide",
         kNonMelee,
         "fNonMeleeGunLowerTime=\"0.75",
         {"\"0.75", 0.5f, false,
          "a quote mark (\") at character 1 is not allowed: a time holds only the digits 0-9 and "
          "a dot; quotes count only around the whole value, as in \"0.75\""}},
        {"CommentAfterTheValue",
         kNonMelee,
         "fNonMeleeGunLowerTime = 0.75 ; quicker",
         {"0.75 ; quicker", 0.5f, false,
          "a blank at character 5 is not allowed: a time holds only the digits 0-9 and a dot; "
          "text after a value is part of it: put comments on lines of their own"}},
        {"HashCommentAfterTheValue",
         kNonMelee,
         "fNonMeleeGunLowerTime = 0.75 # quicker",
         {"0.75 # quicker", 0.5f, false,
          "a blank at character 5 is not allowed: a time holds only the digits 0-9 and a dot; "
          "text after a value is part of it: put comments on lines of their own"}},
        {"HashCommentRightAfterTheValue",
         kNonMelee,
         "fNonMeleeGunLowerTime=0.75#quicker",
         {"0.75#quicker", 0.5f, false,
          "\"#\" at character 5 is not allowed: a time holds only the digits 0-9 and a dot; "
          "text after a value is part of it: put comments on lines of their own"}},
        {"Exponent",
         kNonMelee,
         "fNonMeleeGunLowerTime=1e3",
         {"1e3", 0.5f, false,
          "\"e\" at character 2 is not allowed: a time holds only the digits 0-9 and a dot; write "
          "the number out, without an exponent"}},
        {"ExponentInCapitals",
         kNonMelee,
         "fNonMeleeGunLowerTime=1E3",
         {"1E3", 0.5f, false,
          "\"E\" at character 2 is not allowed: a time holds only the digits 0-9 and a dot; write "
          "the number out, without an exponent"}},
        // As a web page gives it: a no-break space, in UTF-8, as Notepad saves by default.
        {"ByteOutsideAscii",
         kNonMelee,
         "fNonMeleeGunLowerTime=0.75\xC2\xA0",
         {"0.75\xC2\xA0", 0.5f, false,
          "a no-break space (U+00A0) at character 5 is not allowed: a time holds only the digits "
          "0-9 and a dot; it looks like a blank, and a time holds none: delete it"}},
        // Characters a player cannot see or tell apart, one of each kind, in a value...
        {"CurlyQuotesInAValue",
         kNonMelee,
         "fNonMeleeGunLowerTime=\u201C0.75\u201D",
         {"\u201C0.75\u201D", 0.5f, false,
          "\u201C (left double quotation mark, U+201C) at character 1 is not allowed: a time holds "
          "only the digits 0-9 and a dot; type plain quotes (\") around the whole value instead, "
          "or none"}},
        {"DashForAMinus",
         kNonMelee,
         "fNonMeleeGunLowerTime=\u22121",
         {"\u22121", 0.5f, false,
          "\u2212 (minus sign, U+2212) at character 1 is not allowed: a time holds only the "
          "digits 0-9 and a dot; a time takes no sign"}},
        // Text from a web page turns a minus into an en dash.
        {"EnDashForAMinus",
         kNonMelee,
         "fNonMeleeGunLowerTime=\u20131",
         {"\u20131", 0.5f, false,
          "\u2013 (en dash, U+2013) at character 1 is not allowed: a time holds only the digits "
          "0-9 and a dot; a time takes no sign"}},
        {"LetterForAZero",
         kNonMelee,
         "fNonMeleeGunLowerTime=\u039F.5",
         {"\u039F.5", 0.5f, false,
          "\u039F (greek capital letter omicron, U+039F) at character 1 is not allowed: a time "
          "holds only the digits 0-9 and a dot; it is a letter that looks like the Latin O"}},
        {"FullWidthDigit",
         kNonMelee,
         "fNonMeleeGunLowerTime=\uFF10.75",
         {"\uFF10.75", 0.5f, false,
          "\uFF10 (fullwidth digit zero, U+FF10) at character 1 is not allowed: a time holds "
          "only the digits 0-9 and a dot; type the plain 0 instead"}},
        {"LoggingWithAZeroWidthSpace",
         kLogging,
         "bLogging=1\u200B",
         {"1\u200B", 0.0f, false,
          "only the text 1, exactly, turns logging on; anything else turns it off; the entry "
          "holds a zero width space (U+200B) at character 2: type the value anew"}},
        // ... and in a key, which then is no key of the plugin's.
        {"NoBreakSpaceBeforeTheEquals",
         kFirstPerson,
         "fFirstPersonMeleeGunLowerTime\u00A0= 2.5",
         {"", 2.0f, false,
          "line 4 (fFirstPersonMeleeGunLowerTime<U+00A0>= 2.5) is meant for "
          "fFirstPersonMeleeGunLowerTime, but its key holds a no-break space (U+00A0) at "
          "character 30: type an ordinary blank instead, or none",
          "", false}},
        {"ZeroWidthSpaceInAKey",
         kNonMelee,
         "fNonMelee\u200BGunLowerTime=0.75",
         {"", 0.5f, false, "its key holds a zero width space (U+200B) at character 10", "", false}},
        {"ByteOrderMarkInMidLine",
         kLogging,
         "\uFEFFbLogging=1",
         {"", 0.0f, false, "its key holds a byte order mark (U+FEFF) at character 1", "", false}},
        {"SoftHyphenInAKey",
         kThirdPerson,
         "fThirdPerson\u00ADMeleeGunLowerTime=4",
         {"", 2.0f, false, "its key holds a soft hyphen (U+00AD) at character 13", "", false}},
        {"LetterOfAnotherAlphabetInAKey",
         kNonMelee,
         "fNonM\u0435leeGunLowerTime=0.75",
         {"", 0.5f, false,
          "its key holds \u0435 (cyrillic small letter ie, U+0435) at character 6: type the Latin "
          "letter e instead",
          "", false}},
        {"GreekLetterInAKey",
         kLogging,
         "bL\u03BFgging=1",
         {"", 0.0f, false,
          "its key holds \u03BF (greek small letter omicron, U+03BF) at character 3: type the "
          "Latin letter o instead",
          "", false}},
        // The reader matches names without regard to case, and so does the check.
        {"KeyInCapitals", kLogging, "BLOGGING=1", {"1", 1.0f, true}},
        {"MisspeltKeyInCapitals",
         kNonMelee,
         "FNONMELEEGUNLOWERTIM=0.75",
         {"", 0.5f, false, "line 3 has FNONMELEEGUNLOWERTIM: did you mean fNonMeleeGunLowerTime?",
          "", false}},
        // Two edits away, each two letters swapped: four, were a swap a letter dropped and one
        // added.
        {"KeyWithTwoSwaps",
         kLogging,
         "bLgoigng=1",
         {"", 0.0f, false, "line 2 has bLgoigng: did you mean bLogging?", "", false}},
        // Lines the plugin reads nothing from, beside the entries.
        {"KeyMoreThanTwoEditsAway",
         kFirstPerson,
         "fFirstPersonMeleeLowerTime=2.5",
         {"", 2.0f, false,
          "line 4 has fFirstPersonMeleeLowerTime: did you mean fFirstPersonMeleeGunLowerTime?", "",
          false}},
        {"KeyThePluginDoesNotRead",
         kNonMelee,
         "fNonMeleeGunLowerTime=0.75\nfGunPlayerRelaxedWaitTime=3",
         kGoodEntries[kNonMelee],
         {{4,
           "the plugin reads no key fGunPlayerRelaxedWaitTime; it reads only bLogging, "
           "fNonMeleeGunLowerTime, fFirstPersonMeleeGunLowerTime and "
           "fThirdPersonMeleeGunLowerTime"}}},
        {"MisspeltKeyBesideTheRealOne",
         kNonMelee,
         "fNonMeleeGunLowerTime=0.75\nfNonMeleGunLowerTime=1",
         kGoodEntries[kNonMelee],
         {{4,
           "the plugin reads no key fNonMeleGunLowerTime: did you mean fNonMeleeGunLowerTime?"}}},
        {"KeyNearTwoKeys",
         kThirdPerson,
         "fThirdPersonMeleeGunLowerTime=4\nfFirdPersonMeleeGunLowerTime=3",
         kGoodEntries[kThirdPerson],
         {{6, "did you mean fFirstPersonMeleeGunLowerTime or fThirdPersonMeleeGunLowerTime?"}}},
        {"KeyWithLookAlikesBesideTheRealOne",
         kLogging,
         "bLogging=1\nbL\u043Egging=0",
         kGoodEntries[kLogging],
         {{3,
           "it is meant for bLogging, but its key holds \u043E (cyrillic small letter o, "
           "U+043E) at character 3"}}},
        {"TextWithoutEquals",
         kLogging,
         "bLogging=1\nload a save after editing",
         kGoodEntries[kLogging],
         {{3, "it has no \"=\": it is no entry, and the plugin reads nothing from it"}}},
        {"NotesAreNoMistake", kNonMelee,
         "; quicker than the default\n# and this too\nfNonMeleeGunLowerTime=0.75",
         kGoodEntries[kNonMelee]},
        // The plugin's fallback happens to be the number in front of the letter: still unused.
        {"RejectedEntryThatLooksLikeTheFallback",
         kNonMelee,
         "fNonMeleeGunLowerTime=0.5x",
         {"0.5x", 0.5f, false, "\"x\" at character 4 is not allowed"}},
        {"EntryEqualToTheFallback", kNonMelee, "fNonMeleeGunLowerTime=0.5", {"0.5", 0.5f, true}},
        {"LoneDot",
         kNonMelee,
         "fNonMeleeGunLowerTime=.",
         {".", 0.5f, false, "no digits",
          "std::stof exception at fNonMeleeGunLowerTime for input string: ."}},
        {"OutOfRange",
         kNonMelee,
         "fNonMeleeGunLowerTime=" + kFortyNines,
         {kFortyNines, 0.5f, false, "out of range",
          "std::stof exception at fNonMeleeGunLowerTime for input string: " + kFortyNines}},
        {"SecondDot",
         kNonMelee,
         "fNonMeleeGunLowerTime=1.2.3",
         {"1.2.3", 1.2f, false, "a second dot ends the number: the plugin reads only 1.2"}},
        {"EmptyEntry",
         kNonMelee,
         "fNonMeleeGunLowerTime=",
         {"", 0.5f, false, "the entry is empty"}},
        {"QuotedEntry", kNonMelee, "fNonMeleeGunLowerTime=\"1.25\"", {"1.25", 1.25f, true}},
        {"TrailingDot", kNonMelee, "fNonMeleeGunLowerTime=5.", {"5.", 5.0f, true}},
        {"BelowTheMinimum",
         kFirstPerson,
         "fFirstPersonMeleeGunLowerTime=1.5",
         {"1.5", 2.0f, false, "below the minimum, 2 seconds",
          "fFirstPersonMeleeGunLowerTime is set to 1.500000 in the INI"}},
        {"AtTheMinimum", kFirstPerson, "fFirstPersonMeleeGunLowerTime=2", {"2", 2.0f, true}},
        {"FirstPersonLeftOut", kFirstPerson, "", {"", 2.0f, true, "", "", false}},
        {"ThirdPersonZero", kThirdPerson, "fThirdPersonMeleeGunLowerTime=0", {"0", 0.0f, true}},
        {"LeadingDot", kThirdPerson, "fThirdPersonMeleeGunLowerTime=.5", {".5", 0.5f, true}},
        // With the file present the plugin's fallback is 2, not the default 3.
        {"ThirdPersonLeftOut",
         kThirdPerson,
         "",
         {"", 2.0f, false,
          "the [Settings] section (line 1) has no fThirdPersonMeleeGunLowerTime line, so the "
          "plugin uses 2 seconds, not the default 3",
          "", false}},
        // A NUL ends the key or value it stands in; the next line is read as ever.
        {"NulEndsAValue",
         kNonMelee,
         Z("fNonMeleeGunLowerTime=0.75\0junk"),
         {"0.75", 0.75f, false,
          "line 3 holds a NUL character (U+0000) in its value, after \"0.75\": the plugin's reader "
          "ends the value there, and the rest, \"junk\", is lost"}},
        {"NulInAKey",
         kNonMelee,
         Z("fNonMelee\0GunLowerTime=0.75"),
         {"", 0.5f, false,
          "line 3 (fNonMelee\\x00GunLowerTime=0.75) is meant for fNonMeleeGunLowerTime, but its "
          "key holds a NUL character (U+0000) at character 10: the plugin's reader ends the name "
          "there",
          "", false}},
        {"LineOfNulsBesideTheEntries",
         kNonMelee,
         Z("\0\0\0\nfNonMeleeGunLowerTime=0.75"),
         kGoodEntries[kNonMelee],
         {{3, "it holds nothing but NUL characters (U+0000), which the plugin reads as nothing"}}},
        {"NulStartsALine",
         kNonMelee,
         Z("fNonMeleeGunLowerTime=0.75\n\0x=1"),
         kGoodEntries[kNonMelee],
         {{4,
           "a NUL character (U+0000) at character 1 ends its key for the plugin's reader, so "
           "the plugin reads nothing from the line"}}},
        {"ThirdPersonInWords",
         kThirdPerson,
         "fThirdPersonMeleeGunLowerTime=four",
         {"four", 2.0f, false, "\"f\" at character 1 is not allowed"}},
    };
    return cases;
}

std::string FileOf(const CheckCase& c) {
    std::string file = "[Settings]\n";
    for (int key = 0; key < 4; ++key) {
        const std::string& line = key == c.key ? c.line : kGoodLines[key];
        if (!line.empty()) {
            file += line + "\n";
        }
    }
    return file;
}

void ExpectEntry(const test::JsonObject& line, const char* key, const Entry& expected) {
    SCOPED_TRACE(key);
    EXPECT_EQ(line.at("type").text, "entry");
    EXPECT_EQ(line.at("key").text, key);
    EXPECT_EQ(line.at("inFile").boolean, expected.inFile);
    EXPECT_EQ(line.at("found").text, expected.found);
    EXPECT_EQ(static_cast<float>(line.at("used").number), expected.used);
    EXPECT_EQ(line.at("asWritten").boolean, expected.asWritten);
    if (expected.asWritten) {
        EXPECT_EQ(line.at("why").kind, test::JsonValue::kNull);
    } else {
        EXPECT_THAT(line.at("why").text, HasSubstr(expected.why));
    }
    const std::vector<test::JsonValue>& log = line.at("log").items;
    if (expected.log.empty()) {
        EXPECT_TRUE(log.empty()) << log.front().text;
    } else {
        ASSERT_EQ(log.size(), 1u);
        EXPECT_THAT(log[0].text, HasSubstr(expected.log));
    }
}

// No line of text is wider than width characters, but the paths the report keeps whole on lines
// of their own, to be copied: those are as long as the machine's folders make them.
void ExpectWithin(const std::string& text, std::size_t width,
                  const std::vector<std::string>& paths) {
    for (const std::string& line : test::SplitLines(text)) {
        if (std::find(paths.begin(), paths.end(),
                      line.substr(std::min<std::size_t>(2, line.size()))) != paths.end()) {
            continue;
        }
        std::size_t characters = 0;
        for (const char c : line) {
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
        EXPECT_LE(characters, width) << line;
    }
}

std::vector<std::string> Texts(const test::JsonValue& array) {
    std::vector<std::string> texts;
    for (const test::JsonValue& item : array.items) {
        texts.push_back(item.text);
    }
    return texts;
}

class SettingsCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(SettingsCheck, TellsWhatThePluginMakesOfEachEntry) {
    const CheckCase& c = GetParam();
    test::Session session;
    const test::fs::path file = session.GameFolder() / "my settings.ini";
    test::WriteFile(file, FileOf(c));

    const test::ToolRun run =
        test::RunTool({"check", "--json", file.string()}, session.GameFolder() / "tool");

    const bool allAsWritten = c.key < 0 || c.entry.asWritten;
    const bool ok = allAsWritten && c.others.empty();
    EXPECT_EQ(run.status, ok ? 0 : 1) << run.err;
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u + c.others.size()) << run.out << run.err;
    for (int key = 0; key < 4; ++key) {
        ExpectEntry(lines[key], kKeys[key], key == c.key ? c.entry : kGoodEntries[key]);
    }
    // Every other line is accounted for: each one the plugin reads nothing from is named.
    for (std::size_t i = 0; i < c.others.size(); ++i) {
        const test::JsonObject& other = lines[4 + i];
        EXPECT_EQ(other.at("type").text, "line");
        EXPECT_EQ(other.at("line").number, c.others[i].line);
        EXPECT_THAT(other.at("why").text, HasSubstr(c.others[i].why));
    }
    const test::JsonObject& summary = lines.back();
    EXPECT_EQ(summary.at("type").text, "summary");
    EXPECT_EQ(summary.at("notAsWritten").number, allAsWritten ? 0 : 1);
    EXPECT_EQ(summary.at("otherLines").number, static_cast<double>(c.others.size()));
    EXPECT_EQ(summary.at("ok").boolean, ok);
    EXPECT_THAT(Texts(summary.at("notes")), testing::IsEmpty());
    EXPECT_EQ(test::ReadFile(file), FileOf(c)) << "the player's file was changed";
}

// The text a person reads: the verdict, and no line wider than the width, counted in characters.
TEST_P(SettingsCheck, SaysItInTextWithinTheWidth) {
    const CheckCase& c = GetParam();
    test::Session session;
    const test::fs::path file = session.GameFolder() / "my settings.ini";
    test::WriteFile(file, FileOf(c));

    const test::ToolRun run =
        test::RunTool({"check", file.string()}, session.GameFolder() / "tool");

    const bool allAsWritten = c.key < 0 || c.entry.asWritten;
    const bool ok = allAsWritten && c.others.empty();
    EXPECT_EQ(run.status, ok ? 0 : 1) << run.err;
    // The command that mends, to be copied whole, as the paths.
    ExpectWithin(run.out, 100,
                 {file.string(), sim::PluginBesideProgram(),
                  "holvane-run check --mend \"" + file.string() + "\""});
    EXPECT_THAT(run.out, HasSubstr(ok             ? "\nEvery entry is used as written."
                                   : allAsWritten ? "\nThe plugin reads nothing from 1 line"
                                                  : " not used as written"));
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsCheck, testing::ValuesIn(Cases()), test::RowName());

TEST(SettingsCheckFile, WithoutASettingsSectionNoEntryIsInTheFile) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file, "[General]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\n");

    const test::ToolRun run =
        test::RunTool({"check", "--json", file.string()}, session.Documents());

    EXPECT_EQ(run.status, 1);
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out << run.err;
    const auto at = [&](const char* line) {
        return std::string("the file has no [Settings] section; ") + line +
               " is in [General] (line 1): the plugin reads only the [Settings] section";
    };
    ExpectEntry(lines[0], kKeys[0], {"", 0.0f, false, at("line 2 (bLogging=1)"), "", false});
    ExpectEntry(lines[1], kKeys[1],
                {"", 0.5f, false, at("line 3 (fNonMeleeGunLowerTime=0.75)"), "", false});
    ExpectEntry(lines[2], kKeys[2], {"", 2.0f, true, "", "", false});
    ExpectEntry(
        lines[3], kKeys[3],
        {"", 2.0f, false, "the file has no [Settings] section, so the plugin uses 2", "", false});
}

using test::Utf16;

std::string Utf16(const std::string& ascii, bool bigEndian) {
    return test::Utf16(std::u16string(ascii.begin(), ascii.end()), bigEndian);
}

const std::string kGood =
    "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\nfFirstPersonMeleeGunLowerTime=2.5\n"
    "fThirdPersonMeleeGunLowerTime=4\n";

const std::string kGoodCrLf =
    "[Settings]\r\nbLogging=1\r\nfNonMeleeGunLowerTime=0.75\r\n"
    "fFirstPersonMeleeGunLowerTime=2.5\r\nfThirdPersonMeleeGunLowerTime=4\r\n";

struct FileCase {
    const char* name;
    std::string contents;
    int status;
    std::vector<std::string> why;         // part of each key's reason; empty: used as written
    std::vector<int> lines = {};          // each key's line, 0 for none; empty: not looked at
    std::vector<std::string> notes = {};  // part of each note
    std::vector<std::string> found = {};  // each key's text found; empty: not looked at
    // Parts of each problem with the whole file, one list a problem; as many as there are.
    std::vector<std::vector<std::string>> problems = {};
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

// Whole files: the section's name, a second section, keys left out, Notepad's encodings.
const std::vector<FileCase>& FileCases() {
    static const std::vector<FileCase> cases = {
        {"MisspeltSection",
         "[Setings]\nbLogging=1\n",
         1,
         {"the file has no [Settings] section; line 1 opens [Setings]: did you mean [Settings]?",
          "", "", "not the default 3"}},
        {"SecondSection",
         "[Settings]\nfNonMeleeGunLowerTime=0.75\nfThirdPersonMeleeGunLowerTime=3\n[Other]\n"
         "x=1\n[settings]\nbLogging=1\nfNonMeleeGunLowerTime=1\n",
         1,
         {"line 7 (bLogging=1) is in a second [Settings] section (line 6), which the plugin does "
          "not read: move it into the first",
          "the plugin reads line 2; line 8 (fNonMeleeGunLowerTime=1) is ignored: it is in a "
          "second [Settings] section (line 6)",
          "", ""},
         {},
         {"[Other] (line 4) is not the plugin's: it reads only [Settings], and passes over the "
          "line in it"}},
        {"KeyBeforeAnySection",
         "bLogging=1\n[Settings]\nfNonMeleeGunLowerTime=0.75\n",
         1,
         {"the [Settings] section (line 2) has no bLogging line; line 1 (bLogging=1) is before "
          "any section: the plugin reads only the [Settings] section",
          "", "", "not the default 3"}},
        // A section of the player's own is no mistake, and said so without alarm.
        {"SectionNotThePlugins",
         kGood + "[My notes]\nfavourite = 2.5\nweapon = knife\n",
         0,
         {"", "", "", ""},
         {},
         {"[My notes] (line 6) is not the plugin's: it reads only [Settings], and passes over the "
          "2 lines in it"}},
        // Not UTF-8: said so, and its bytes shown.
        {"AnsiCodePage",
         "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\xA0\n"
         "fFirstPersonMeleeGunLowerTime=2.5\nfThirdPersonMeleeGunLowerTime=4\n",
         1,
         {"",
          "the byte 0xA0, a no-break space in Windows-1252 (U+00A0) at character 5 is not allowed: "
          "a time holds only the digits 0-9 and a dot; it looks like a blank, and a time holds "
          "none: delete it",
          "", ""},
         {},
         {"this file is not UTF-8 text but ANSI"},
         // JSON writes a byte that is not UTF-8 as the character of its value.
         {"1", "0.75\xC2\xA0", "2.5", "4"}},
        // Notepad's "Unicode": the reader answers the characters in the ANSI code page, and the
        // check names them as the player typed them.
        {"NotepadUnicodeNoBreakSpaceInAKey",
         Utf16(u"[Settings]\r\nbLogging=1\r\nfNonMeleeGunLowerTime=0.75\r\n"
               u"fFirstPersonMeleeGunLowerTime\u00A0= 2.5\r\nfThirdPersonMeleeGunLowerTime=4\r\n",
               false),
         1,
         {"", "",
          "its key holds a no-break space (U+00A0) at character 30: type an ordinary blank "
          "instead, or none",
          ""}},
        {"NotepadUnicodeCurlyQuotes",
         Utf16(u"[Settings]\r\nbLogging=1\r\nfNonMeleeGunLowerTime=\u201C0.75\u201D\r\n"
               u"fFirstPersonMeleeGunLowerTime=2.5\r\nfThirdPersonMeleeGunLowerTime=4\r\n",
               false),
         1,
         {"", "\u201C (left double quotation mark, U+201C) at character 1 is not allowed", "", ""},
         {},
         {},
         {"1", "\u201C0.75\u201D", "2.5", "4"}},
        // The reader gives full-width digits as digits: the plugin uses what they say.
        {"NotepadUnicodeFullWidthDigits",
         Utf16(u"[Settings]\r\nbLogging=\uFF11\r\nfNonMeleeGunLowerTime=\uFF10.75\r\n"
               u"fFirstPersonMeleeGunLowerTime=2.5\r\nfThirdPersonMeleeGunLowerTime=4\r\n",
               false),
         0,
         {"", "", "", ""}},
        {"KeysLeftOut", "[Settings]\nfThirdPersonMeleeGunLowerTime = 3\n", 0, {"", "", "", ""}},
        // Text with a stray control character now and then: one in a hundred bytes, 200 bytes.
        {"AControlCharacterInAHundredBytes",
         kGood + "; " + std::string(80, '-') + "\x01\x02\n",
         0,
         {"", "", "", ""}},
        // As large as a settings file may be: 1 MiB, checked.
        {"AsLargeAsASettingsFileMayBe",
         test::PaddedWithComments(kGood, 1024 * 1024, ';'),
         0,
         {"", "", "", ""}},
        {"NotepadUnicode", Utf16(kGoodCrLf, false), 0, {"", "", "", ""}},
        // Read under Proton or Wine; by the Tera Term developers' notes not on Windows, which
        // takes only the little-endian mark for Unicode.
        {"NotepadUnicodeBigEndian",
         Utf16(kGoodCrLf, true),
         1,
         {"the plugin read nothing from line 2 (bLogging=1): the file is UTF-16 big endian, which "
          "Windows' reader does not take for Unicode",
          "the plugin read nothing from line 3", "the plugin read nothing from line 4",
          "the plugin read nothing from line 5 (fThirdPersonMeleeGunLowerTime=4): the file is "
          "UTF-16 big endian"},
         {},
         {},
         {},
         {{"The file is UTF-16 big endian (it begins with the byte order mark FE FF). Windows' "
           "reader takes only the little-endian mark",
           "Under Proton or Wine the reader reads it"}}},
        // Read here as under Proton or Wine; by public reports Windows takes the mark for part
        // of the first line, where it hides [Settings].
        // Windows first, the target; where Proton or Wine differ, each entry says so too.
        {"Utf8WithByteOrderMark",
         "\xEF\xBB\xBF" + kGoodCrLf,
         1,
         {"the file has no [Settings] section: line 1 (<U+FEFF>[Settings]) would open it, but it "
          "holds a byte order mark (U+FEFF) at character 1, so the reader takes the line for a "
          "key; --mend deletes what hides the heading; line 2 (bLogging=1) is below it",
          "line 3 (fNonMeleeGunLowerTime=0.75) is below it",
          "line 4 (fFirstPersonMeleeGunLowerTime=2.5) is below it",
          "line 5 (fThirdPersonMeleeGunLowerTime=4) is below it"},
         {},
         {},
         {},
         {{"The file begins with a UTF-8 byte order mark (the bytes EF BB BF",
           "right before [Settings] on line 1. On Windows the plugin's reader takes the mark for "
           "part of that line, so [Settings] is no section there, and the plugin reads nothing "
           "from it",
           "Under Proton or Wine the reader skips the mark and reads the section",
           "save the file as UTF-8 without the mark", "or put a comment line first"}}},
        // Where the mark is before a note, Windows takes it for part of the note.
        {"Utf8WithByteOrderMarkBeforeANote",
         "\xEF\xBB\xBF; my settings\r\n" + kGoodCrLf,
         0,
         {"", "", "", ""}},
        {"Utf16WithoutByteOrderMark",
         Utf16(kGoodCrLf, false).substr(2),
         1,
         {"the plugin reads no entry from this file, UTF-16 text without a byte order mark (see "
          "below); line 2 holds bLogging=1",
          "line 3 holds fNonMeleeGunLowerTime=0.75",
          "line 4 holds fFirstPersonMeleeGunLowerTime=2.5",
          "the plugin reads no entry from this file, UTF-16 text without a byte order mark (see "
          "below); line 5 holds fThirdPersonMeleeGunLowerTime=4"},
         {0, 0, 0, 0},
         {},
         {},
         {{"The file is UTF-16 text without a byte order mark", "the plugin reads no entry from it",
           "Save it again in Notepad, as UTF-8 or as \"Unicode\""}}},
        {"Utf16BigEndianWithoutByteOrderMark",
         Utf16(kGoodCrLf, true).substr(2),
         1,
         {"line 2 holds bLogging=1", "line 3 holds fNonMeleeGunLowerTime=0.75",
          "line 4 holds fFirstPersonMeleeGunLowerTime=2.5",
          "line 5 holds fThirdPersonMeleeGunLowerTime=4"},
         {},
         {},
         {},
         {{"The file is UTF-16 text without a byte order mark"}}},
        // A NUL in a value: the rest of it is lost, and the next line read as ever.
        {"NulInAValue",
         Z("[Settings]\nbLogging=1\0junk\nfNonMeleeGunLowerTime=0.75\n"
           "fFirstPersonMeleeGunLowerTime=2.5\0\0\0\nfThirdPersonMeleeGunLowerTime=4\n"),
         1,
         {"line 2 holds a NUL character (U+0000) in its value, after \"1\": the plugin's reader "
          "ends the value there, and the rest, \"junk\", is lost",
          "", "", ""},
         {2, 3, 4, 5},
         {},
         {"1", "0.75", "2.5", "4"},
         {{"The file holds 4 NUL characters (U+0000, zero bytes), the first on line 2"}}},
        {"Utf16NulInAValue",
         Utf16(Z(u"[Settings]\r\nbLogging=1\r\nfNonMeleeGunLowerTime=0.75\0 5\r\n"
                 u"fFirstPersonMeleeGunLowerTime=2.5\r\nfThirdPersonMeleeGunLowerTime=4\r\n")),
         1,
         {"",
          "line 3 holds a NUL character (U+0000) in its value, after \"0.75\": the plugin's reader "
          "ends the value there, and the rest, \" 5\", is lost",
          "", ""},
         {},
         {},
         {"1", "0.75", "2.5", "4"},
         {{"The file holds a NUL character (U+0000, zero bytes), the first on line 3"}}},
        // Bytes that are no UTF-8 (an encoded surrogate, an overlong form, a code point past
        // U+10FFFF) make the file ANSI text, and JSON gives each as the character of its value:
        // every line is UTF-8, as the test's reader, which takes well-formed UTF-8 only, holds.
        {"EncodedSurrogate",
         "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=1\xED\xA0\x80\n",
         1,
         {"", "the byte 0xED (not plain ASCII) at character 2", "", "not the default 3"},
         {},
         {"this file is not UTF-8 text but ANSI"},
         {"1", "1\u00ED\u00A0\u0080", "", ""}},
        {"OverlongForm",
         "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=1\xE0\x80\x80\n",
         1,
         {"", "the byte 0xE0 (not plain ASCII) at character 2", "", "not the default 3"},
         {},
         {"this file is not UTF-8 text but ANSI"},
         {"1", "1\u00E0\u0080\u0080", "", ""}},
        {"BeyondTheLastCodePoint",
         "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=1\xF4\x90\x80\x80\n",
         1,
         {"", "the byte 0xF4 (not plain ASCII) at character 2", "", "not the default 3"},
         {},
         {"this file is not UTF-8 text but ANSI"},
         {"1", "1\u00F4\u0090\u0080\u0080", "", ""}},
        // Without its "]" a heading opens no section.
        {"SectionHeadingWithoutItsBracket",
         "[Settings\nbLogging=1\nfNonMeleeGunLowerTime=0.75\n",
         1,
         {"the file has no [Settings] section: line 1 ([Settings) lacks its \"]\", so it opens no "
          "section; write [Settings]; line 2 (bLogging=1) is before any section",
          "line 3 (fNonMeleeGunLowerTime=0.75) is before any section", "",
          "the file has no [Settings] section: line 1 ([Settings) lacks its \"]\""}},
        // In a file read as ANSI, a byte is named as Windows-1252 reads it, with the advice a
        // UTF-8 file gets.
        {"AnsiCurlyQuotes",
         "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=\x93"
         "0.75\x94\nfFirstPersonMeleeGunLowerTime=2.5\nfThirdPersonMeleeGunLowerTime=4\n",
         1,
         {"",
          "the byte 0x93, a left double quotation mark in Windows-1252 (U+201C) at character 1 is "
          "not allowed: a time holds only the digits 0-9 and a dot; type plain quotes (\") around "
          "the whole value instead, or none",
          "", ""},
         {},
         {"this file is not UTF-8 text but ANSI"}},
        {"AnsiEnDash",
         "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\nfFirstPersonMeleeGunLowerTime=2.5\n"
         "fThirdPersonMeleeGunLowerTime=\x96"
         "4\n",
         1,
         {"", "", "",
          "the byte 0x96, an en dash in Windows-1252 (U+2013) at character 1 is not allowed: a "
          "time holds only the digits 0-9 and a dot; a time takes no sign"},
         {},
         {"this file is not UTF-8 text but ANSI"}},
        // Word makes "..." one character: 0x85 in Windows-1252.
        {"AnsiEllipsis",
         "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\x85\n"
         "fFirstPersonMeleeGunLowerTime=2.5\nfThirdPersonMeleeGunLowerTime=4\n",
         1,
         {"",
          "the byte 0x85, a horizontal ellipsis in Windows-1252 (U+2026) at character 5 is not "
          "allowed",
          "", ""},
         {},
         {"this file is not UTF-8 text but ANSI"}},
        {"AnsiNoBreakSpaceInAKey",
         "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\n"
         "fFirstPersonMeleeGunLowerTime\xA0= 2.5\nfThirdPersonMeleeGunLowerTime=4\n",
         1,
         {"", "",
          "line 4 (fFirstPersonMeleeGunLowerTime\\xA0= 2.5) is meant for "
          "fFirstPersonMeleeGunLowerTime, but its key holds the byte 0xA0, a no-break space in "
          "Windows-1252 (U+00A0) at character 30: type an ordinary blank instead, or none",
          ""},
         {},
         {"this file is not UTF-8 text but ANSI"}},
        // CR LF ends one line, as an editor counts them; a blank line counts too.
        {"WindowsLineEnds",
         "[Settings]\r\nbLogging=1\r\n\r\nfNonMeleeGunLowerTime 0.9\r\n"
         "fFirstPersonMeleeGunLowerTime=2.5\r\nfThirdPersonMeleeGunLowerTime=4\r\n",
         1,
         {"", "line 4 (fNonMeleeGunLowerTime 0.9) has no \"=\"", "", ""},
         {2, 0, 5, 6}},
        // A character beyond the 16-bit ones is a pair of UTF-16 units, and one UTF-8 character.
        {"NotepadUnicodeBeyondSixteenBits",
         Utf16(u"[Settings]\r\nbLogging=1\r\nfNonMeleeGunLowerTime \U0001F600\r\n"
               u"fFirstPersonMeleeGunLowerTime=2.5\r\nfThirdPersonMeleeGunLowerTime=4\r\n",
               false),
         1,
         {"",
          "line 3 (fNonMeleeGunLowerTime \xF0\x9F\x98\x80) has no \"=\", so the plugin sees no "
          "entry: write fNonMeleeGunLowerTime = \xF0\x9F\x98\x80",
          "", ""}},
    };
    return cases;
}

class SettingsCheckFiles : public testing::TestWithParam<FileCase> {};

TEST_P(SettingsCheckFiles, TellWhatThePluginMakesOfEachKey) {
    const FileCase& c = GetParam();
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file, c.contents);

    const test::ToolRun run =
        test::RunTool({"check", "--json", file.string()}, session.Documents());

    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out << run.err;
    for (int key = 0; key < 4; ++key) {
        SCOPED_TRACE(kKeys[key]);
        EXPECT_EQ(lines[key].at("asWritten").boolean, c.why[key].empty());
        if (!c.why[key].empty()) {
            EXPECT_THAT(lines[key].at("why").text, HasSubstr(c.why[key]));
        }
        if (!c.lines.empty()) {
            const test::JsonValue& line = lines[key].at("line");
            EXPECT_EQ(line.kind == test::JsonValue::kNull ? 0 : line.number, c.lines[key]);
        }
    }
    const std::vector<std::string> notes = Texts(lines[4].at("notes"));
    ASSERT_EQ(notes.size(), c.notes.size()) << run.out;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_THAT(notes[i], HasSubstr(c.notes[i]));
    }
    for (std::size_t key = 0; key < c.found.size(); ++key) {
        EXPECT_EQ(lines[key].at("found").text, c.found[key]) << kKeys[key];
    }
    const std::vector<std::string> problems = Texts(lines[4].at("problems"));
    ASSERT_EQ(problems.size(), c.problems.size()) << run.out;
    for (std::size_t i = 0; i < problems.size(); ++i) {
        for (const std::string& part : c.problems[i]) {
            EXPECT_THAT(problems[i], HasSubstr(part));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsCheckFiles, testing::ValuesIn(FileCases()),
                         test::RowName());

// A mark before [Settings] and a second [Settings]: Windows reads the second, Proton or Wine the
// first, and each entry and line says what Windows' reader makes of it.
TEST(SettingsCheckFile, AByteOrderMarkBeforeSettingsAndASecondOne) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file, "\xEF\xBB\xBF" + kGood + "[Settings]\nfNonMeleeGunLowerTime=1\n");

    const test::ToolRun run =
        test::RunTool({"check", "--json", file.string()}, session.Documents());

    EXPECT_EQ(run.status, 1);
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 7u) << run.out;
    EXPECT_EQ(lines[1].at("used").number, 1) << "on Windows, from the second section";
    EXPECT_EQ(lines[1].at("underWine").text, "under Proton or Wine the plugin uses 0.75 seconds");
    EXPECT_THAT(lines[0].at("why").text,
                HasSubstr("the [Settings] section (line 6) has no bLogging line"));
    EXPECT_EQ(lines[4].at("line").number, 1);
    EXPECT_THAT(lines[4].at("why").text,
                HasSubstr("it would be the section heading [Settings], but it holds a byte order "
                          "mark (U+FEFF) at character 1, so the plugin's reader takes the line for "
                          "a key"));
    EXPECT_THAT(Texts(lines[6].at("problems"))[0],
                HasSubstr("reads nothing from it (it reads the second one, line 6, instead)"));
}

// A reason of the file's own (UTF-16 without a mark) is no missing key: no word of the default.
TEST(SettingsCheckFile, TheDefaultIsAdvisedOnlyWhereTheKeyIsMissing) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    for (const auto& [contents, advised] : std::vector<std::pair<std::string, bool>>{
             {Utf16(kGoodCrLf, false).substr(2), false}, {"[Settings]\nbLogging=1\n", true}}) {
        test::WriteFile(file, contents);
        const test::ToolRun run =
            test::RunTool({"check", "--json", file.string()}, session.Documents());
        const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
        ASSERT_GE(lines.size(), 4u) << run.out;
        EXPECT_EQ(lines[3].at("why").text.find("not the default 3") != std::string::npos, advised)
            << lines[3].at("why").text;
    }
}

// A value of 10,000 characters: its start and its length, never the whole of it.
TEST(SettingsCheckFile, ALongValueIsShownByItsStartAndLength) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file, "[Settings]\nfNonMeleeGunLowerTime=" + std::string(10000, '9') + "\n");

    const test::ToolRun run = test::RunTool({"check", file.string()}, session.Documents());

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out,
                HasSubstr("  found: \"" + std::string(80, '9') + "\"... (9999 characters)"));
    EXPECT_EQ(run.out.find(std::string(300, '9')), std::string::npos) << "printed whole";
}

// A file of endless mistakes: each is counted, the first thousand listed.
TEST(SettingsCheckFile, ManyLinesThePluginReadsNothingFromAreCounted) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    std::string contents = kGood;
    for (int i = 0; i < 1200; ++i) {
        contents += "fGunPlayerRelaxedWaitTime=3\n";
    }
    test::WriteFile(file, contents);

    const test::ToolRun run =
        test::RunTool({"check", "--json", file.string()}, session.Documents());

    EXPECT_EQ(run.status, 1);
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 4u + 1000u + 1u) << run.err;
    EXPECT_EQ(lines[4].at("line").number, 6);
    EXPECT_EQ(lines[1003].at("line").number, 1005);
    EXPECT_EQ(lines.back().at("otherLines").number, 1200);
}

// Windows hides known extensions: a Holvane.ini.txt looks like Holvane.ini in Explorer.
TEST(SettingsCheckFile, AFileWithAHiddenExtensionIsPointedOut) {
    test::Session session;
    const test::fs::path plugins = session.GameFolder() / "Data" / "SFSE" / "Plugins";
    test::WriteFile(plugins / "Holvane.ini.txt", test::kIni);

    const test::ToolRun missing = test::RunTool({"check"}, session.Documents());
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err, HasSubstr("there is no such file; but Holvane.ini.txt is there: "
                                       "Windows hides known extensions"));
    EXPECT_THAT(missing.err, HasSubstr("rename it to Holvane.ini"));

    const test::ToolRun named = test::RunTool(
        {"check", "--json", (plugins / "Holvane.ini.txt").string()}, session.Documents());
    const std::vector<test::JsonObject> lines = test::JsonLines(named.out);
    ASSERT_EQ(lines.size(), 5u) << named.out << named.err;
    ASSERT_EQ(lines[4].at("notes").items.size(), 1u);
    EXPECT_THAT(lines[4].at("notes").items[0].text,
                HasSubstr("this file is named Holvane.ini.txt: Windows hides known extensions"));

    // Both: the plugin reads Holvane.ini, and Explorer shows two files of that name.
    test::WriteFile(plugins / "Holvane.ini",
                    "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\n"
                    "fFirstPersonMeleeGunLowerTime=2.5\n");
    const test::ToolRun both = test::RunTool({"check"}, session.Documents());
    EXPECT_EQ(both.status, 1) << both.out << both.err;
    EXPECT_THAT(both.out,
                HasSubstr("\nnote: Holvane.ini.txt is beside it: Windows hides known extensions"));
    EXPECT_THAT(both.out, HasSubstr("\n1 of 4 entries is not used as written."));
}

// What a player sees: each key with the text found, the value used and why, and the plugin's
// line where it writes one.
TEST(SettingsCheckFile, TextNamesEachMistakeAndWhatThePluginDoes) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file,
                    "[Settings]\nbLogging = yes\nfNonMeleeGunLowerTime = 0,75\n"
                    "fFirstPersonMeleeGunLowerTime = 1.5\nfThirdPersonMeleeGunLowerTime = 3.5\n");

    const test::ToolRun run = test::RunTool({"check", file.string()}, session.Documents());

    EXPECT_EQ(run.status, 1) << run.err;
    const std::string& out = run.out;
    EXPECT_THAT(out, HasSubstr("bLogging\n  found: \"yes\" (line 2)\n  used:  0 (logging off)\n"
                               "  why:   only the text 1, exactly, turns logging on"));
    EXPECT_THAT(out, HasSubstr("fNonMeleeGunLowerTime\n  found: \"0,75\" (line 3)\n  used:  0.5 "
                               "seconds\n  why:   \",\" at character 2 is not allowed"));
    EXPECT_THAT(out, HasSubstr("  log:   nothing about it"));
    EXPECT_THAT(out,
                HasSubstr("fFirstPersonMeleeGunLowerTime\n  found: \"1.5\" (line 4)\n  used:  2 "
                          "seconds\n  why:   it is below the minimum, 2 seconds\n  log:   "
                          "warning ReloadSettings: fFirstPersonMeleeGunLowerTime is set to "
                          "1.500000"));
    EXPECT_THAT(out,
                HasSubstr("fThirdPersonMeleeGunLowerTime\n  found: \"3.5\" (line 5)\n  used:  3.5 "
                          "seconds, as written\n"));
    EXPECT_THAT(out, HasSubstr("3 of 4 entries are not used as written. Changes take effect at "
                               "the next save load."));
}

// Without a file named, the check reads .\Data\SFSE\Plugins\Holvane.ini of the current folder.
TEST(SettingsCheckFile, ReadsTheGameFoldersFileByDefault) {
    test::Session session;  // the current folder is its game folder
    session.WriteIni("[Settings]\nbLogging=0\nfNonMeleeGunLowerTime=1.25\n");

    const test::ToolRun run = test::RunTool({"check", "--json"}, session.Documents());

    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out << run.err;
    ExpectEntry(lines[1], kKeys[1], {"1.25", 1.25f, true});
    EXPECT_EQ(test::fs::path(lines[4].at("file").text), session.IniPath());
    EXPECT_EQ(test::fs::current_path(), session.GameFolder());
}

struct Unreadable {
    const char* name;
    std::vector<std::string> args;  // after "check"; {} for the default file
    std::string message;
};

// Bytes no editor saves as text, the same on every run.
std::string NoiseBytes(std::size_t count) {
    std::string bytes;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(state >> 24));
    }
    return bytes;
}

TEST(SettingsCheckFile, AFileThatCannotBeReadGetsStatusTwo) {
    test::Session session;
    test::fs::create_directories(session.GameFolder() / "a folder.ini");
    const std::string folder = (session.GameFolder() / "a folder.ini").string();
    const std::string missing = (session.GameFolder() / "missing.ini").string();
    const auto written = [&](const char* name, const std::string& contents) {
        const test::fs::path file = session.GameFolder() / name;
        test::WriteFile(file, contents);
        return file.string();
    };
    const std::string noise = written("noise.ini", NoiseBytes(64 * 1024));
    const std::string program =
        written("program.ini", std::string("MZ\x90\0\x03\0\0\0", 8) + "[Settings]\nbLogging=1\n");
    std::string controls = "[Settings]\n";
    for (int i = 0; i < 16; ++i) {
        controls += "\x01\x02 bLogging=1\n";
    }
    const std::string control = written("controls.ini", controls);
    // More than one in a hundred bytes: three in 119.
    const std::string fewControls = written("few controls.ini", kGood + "\x01\x02\x03\n");
    const std::string halfPair =
        written("half a pair.ini", std::string("\xFF\xFE[\0\x3D\xD8]\0", 8));
    // Larger than any settings file: refused before it is read, whatever it holds.
    const std::string large =
        written("large.ini", "[Settings]\n" + std::string(1024 * 1024 - 11, '\n') + "x");
    std::vector<Unreadable> cases = {
        {"missing file", {missing}, "cannot read\n  " + missing + "\nthere is no such file"},
        {"folder", {folder}, "cannot read\n  " + folder + "\nit is a folder"},
        {"no file in the game folder", {}, "Run the check in the game folder"},
        {"noise",
         {noise},
         "cannot check\n  " + noise +
             "\nit is not a text file: 6732 of its bytes are control characters"},
        {"program",
         {program},
         "cannot check\n  " + program +
             "\nit is not a text file: it is a Windows program or library (it begins with MZ); is "
             "it "
             "the right file?"},
        {"control characters",
         {control},
         "cannot check\n  " + control +
             "\nit is not a text file: 32 of its bytes are control characters (the first, 0x01, "
             "is byte 12)"},
        {"a few control characters",
         {fewControls},
         "cannot check\n  " + fewControls +
             "\nit is not a text file: 3 of its bytes are control characters (the first, 0x01, "
             "is byte 116)"},
        {"half a UTF-16 pair",
         {halfPair},
         "cannot check\n  " + halfPair +
             "\nit is not a text file: it begins as UTF-16 text, but its character 2 is half of a "
             "pair whose other half is missing"},
        {"larger than any settings file",
         {large},
         "cannot read\n  " + large +
             "\nit is 1,048,577 bytes, more than the 1,048,576 bytes read here at most"},
    };
    // What is not a file at all: read as one, a pipe would wait for a writer, a device give
    // bytes without end or never answer.
#if defined(_WIN32)
    // Windows ignores what follows a device's name: COM1.ini is the port COM1 (the check makes the
    // path absolute as Windows does, which says so too).
    for (const char* const device : {"NUL", "CON", "COM1", "COM1.ini"}) {
        cases.push_back({device, {device}, "it is the name of a Windows device, not a file"});
    }
#else
    const std::string pipe = (session.GameFolder() / "pipe.ini").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const test::fs::path link = session.GameFolder() / "zeros.ini";
    test::fs::create_symlink("/dev/zero", link);
    cases.push_back({"a named pipe", {pipe}, "cannot read\n  " + pipe + "\nit is a named pipe"});
    cases.push_back({"a link to a device",
                     {link.string()},
                     "cannot read\n  " + link.string() + "\nit is a device, not a file"});
#endif
    for (const Unreadable& c : cases) {
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::ToolRun run = test::RunTool(args, session.Documents());
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
    }
}

// A stored (uncompressed) ZIP archive holding one file: its headers hold a few control bytes, its
// member the file's text as it is, so only its first bytes tell it from a settings file.
std::string StoredZip(const std::string& name, const std::string& data) {
    const auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
        }
        return out;
    };
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    crc = ~crc;
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto length = static_cast<std::uint32_t>(name.size());
    const std::string fields = le(10, 2) + le(0, 2) + le(0, 2) + le(0x6000, 2) + le(0x5821, 2) +
                               le(crc, 4) + le(size, 4) + le(size, 4) + le(length, 2) + le(0, 2);
    const std::string local = "PK\x03\x04" + fields + name + data;
    const std::string central = "PK\x01\x02" + le(20, 2) + fields + le(0, 2) + le(0, 2) + le(0, 2) +
                                le(0x20, 4) + le(0, 4) + name;
    return local + central + "PK\x05\x06" + le(0, 2) + le(0, 2) + le(1, 2) + le(1, 2) +
           le(static_cast<std::uint32_t>(central.size()), 4) +
           le(static_cast<std::uint32_t>(local.size()), 4) + le(0, 2);
}

struct Signature {
    const char* name;
    std::string_view begins;
    const char* kind;  // null: a text
};

void PrintTo(const Signature& row, std::ostream* out) {
    *out << row.name;
}

// The first bytes of each kind of file a player may take for a settings file, each followed by
// 6 KB of good settings, fewer control characters than the rule for text finds: the kind is
// named whatever follows. "MZ" is a program only with a zero byte in its first 64.
constexpr Signature kSignatures[] = {
    {"ALinuxProgram",
     "\x7F"
     "ELF\x02\x01\x01",
     "a Linux program or library"},
    {"AWindowsProgram", std::string_view("MZ\x90\0\x03\0", 6),
     "a Windows program or library (it begins with MZ)"},
    {"TextBeginningWithMZ", "MZ = 1\n", nullptr},
    {"AZipArchive", "PK\x03\x04", "a ZIP archive"},
    {"AnEmptyZipArchive", "PK\x05\x06", "a ZIP archive"},
    {"A7ZipArchive", "7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
    {"ARarArchive", "Rar!\x1A\x07", "a RAR archive"},
    {"AGzipArchive", "\x1F\x8B\x08", "a gzip archive"},
    {"AnXzArchive",
     std::string_view("\xFD"
                      "7zXZ\0",
                      6),
     "an xz archive"},
    {"APngPicture", "\x89PNG\r\n\x1A\n", "a PNG picture"},
    {"AJpegPicture", "\xFF\xD8\xFF", "a JPEG picture"},
    {"AGif87Picture", "GIF87a", "a GIF picture"},
    {"AGif89Picture", "GIF89a", "a GIF picture"},
    {"ATiffPictureLittleEndian", std::string_view("II*\0", 4), "a TIFF picture"},
    {"ATiffPictureBigEndian", std::string_view("MM\0*", 4), "a TIFF picture"},
    {"APdfDocument", "%PDF-", "a PDF document"},
    {"AnOfficeDocument", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "an Office document"},
};

class FileSignatures : public testing::TestWithParam<Signature> {};

TEST_P(FileSignatures, NameTheKindOfFileWhateverFollows) {
    const Signature& row = GetParam();
    std::string contents(row.begins);
    while (contents.size() < 6 * 1024) {
        contents += "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\n";
    }
    const std::string why = settings_check::WhyNotText(contents);
    if (row.kind == nullptr) {
        EXPECT_EQ(why, "");
    } else {
        EXPECT_EQ(why, std::string("it is not a text file: it is ") + row.kind +
                           "; is it the right file? A settings file is text, as Notepad saves it");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileSignatures, testing::ValuesIn(kSignatures), test::RowName());

// A Holvane.ini packed into a ZIP archive without compression, as a player downloads it, and
// given to the check unpacked: refused, never checked.
TEST(SettingsCheckFile, AStoredZipHoldingTheSettingsIsRefused) {
    test::Session session;
    std::string settings = kGood;
    while (settings.size() < 6 * 1024) {
        settings += "; " + std::string(70, '-') + "\n";
    }
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file, StoredZip("Holvane.ini", settings));

    const test::ToolRun run = test::RunTool({"check", file.string()}, session.Documents());

    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("\nit is not a text file: it is a ZIP archive; is it the right "
                                   "file?"));
}

// A name reaches the terminal through the escaper: a settings file in a folder whose name holds
// ESC and BEL around an OSC sequence (which sets a terminal's title), a C1 control (U+009B, CSI,
// which begins an escape sequence as ESC [ does) or a right-to-left override changes nothing
// there, in the report and in an error; --json gives the name as it is.
TEST(SettingsCheckFile, NamesReachTheTerminalEscaped) {
    struct Row {
        const char* name;
        std::string folder;  // UTF-8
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
        {"a right-to-left override", "a\xE2\x80\xAEz.ini", "a\\u202Ez.ini"},
    };
    test::Session session;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::fs::path folder = session.GameFolder() / sim::files::Utf8Path(row.folder);
        test::fs::create_directories(folder);
        test::WriteFile(folder / "Holvane.ini", kGood);
        const std::string file = sim::files::Utf8Text(folder / "Holvane.ini");
        const std::string shown = sim::files::Utf8Text(
            session.GameFolder() / sim::files::Utf8Path(row.shown) / "Holvane.ini");

        const test::ToolRun text = test::RunTool({"check", file}, session.Documents());
        EXPECT_EQ(text.status, 0) << text.out << text.err;
        EXPECT_THAT(text.out, HasSubstr("Settings check of\n  " + shown + "\n"));
        EXPECT_EQ(text.out.find(row.folder), std::string::npos) << text.out;

        const test::ToolRun missing = test::RunTool({"check", file + ".txt"}, session.Documents());
        EXPECT_EQ(missing.status, 2);
        EXPECT_THAT(missing.err, HasSubstr("\n  " + shown + ".txt\n"));
        EXPECT_EQ(missing.err.find(row.folder), std::string::npos) << missing.err;

        const test::ToolRun json = test::RunTool({"check", "--json", file}, session.Documents());
        const std::vector<test::JsonObject> lines = test::JsonLines(json.out);
        ASSERT_EQ(lines.size(), 5u) << json.out << json.err;
        EXPECT_EQ(lines[4].at("file").text, file);
        EXPECT_EQ(json.out.find(row.folder), std::string::npos) << json.out;

        // A mend names the file, its copy and the command to undo it: escaped too.
        test::WriteFile(folder / "Holvane.ini", "\xEF\xBB\xBF" + kGood);
        const test::ToolRun mend = test::RunTool({"check", "--mend", file}, session.Documents());
        EXPECT_EQ(mend.status, 0) << mend.out << mend.err;
        EXPECT_THAT(mend.out, HasSubstr("Written:\n  " + shown + "\n"));
        EXPECT_EQ(mend.out.find(row.folder), std::string::npos) << mend.out;
    }
}

TEST(SettingsCheckFile, AMissingPluginGetsStatusTwo) {
    test::Session session;
    session.WriteIni("[Settings]\nbLogging=1\n");
    const std::string plugin = (session.GameFolder() / "Holvane.dll").string();

    const test::ToolRun run = test::RunTool({"check", "--plugin", plugin}, session.Documents());

    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("the plugin binary\n  " + plugin + "\ndoes not exist"));
    EXPECT_EQ(run.out, "");
}

// A key in a second [Settings] section: the advice is to move the line, and what that gives.
TEST(SettingsCheckFile, ALineInASecondSectionIsToBeMovedForWhatItSays) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file,
                    "[Settings]\nbLogging=1\n[Settings]\nfThirdPersonMeleeGunLowerTime=4.0\n"
                    "fFirstPersonMeleeGunLowerTime=1.5\n");

    const test::ToolRun run =
        test::RunTool({"check", "--json", file.string()}, session.Documents());

    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out << run.err;
    const std::string third = lines[kThirdPerson].at("why").text;
    EXPECT_THAT(third, HasSubstr("line 4 (fThirdPersonMeleeGunLowerTime=4.0) is in a second "
                                 "[Settings] section (line 3), which the plugin does not read: "
                                 "move it into the first, so the plugin uses 2 seconds; moved "
                                 "there, it gives 4 seconds"));
    EXPECT_THAT(third, testing::Not(HasSubstr("fThirdPersonMeleeGunLowerTime = 3")));
    EXPECT_THAT(lines[kFirstPerson].at("why").text,
                HasSubstr("moved there, it gives 2 seconds, its minimum"));
}

// A key twice in a second [Settings] section: the first of the two is the one to move, and what
// it gives moved; the other is named as in that section, each line once.
TEST(SettingsCheckFile, AKeyTwiceInASecondSectionNamesTheFirstToMove) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file,
                    "[Settings]\nbLogging=1\n[Settings]\nfThirdPersonMeleeGunLowerTime=4.0\n"
                    "fThirdPersonMeleeGunLowerTime=5.0\n");

    const test::ToolRun run =
        test::RunTool({"check", "--json", file.string()}, session.Documents());

    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out << run.err;
    EXPECT_EQ(lines[kThirdPerson].at("why").text,
              "the [Settings] section (line 1) has no fThirdPersonMeleeGunLowerTime line; line 4 "
              "(fThirdPersonMeleeGunLowerTime=4.0) is in a second [Settings] section (line 3), "
              "which the plugin does not read: move it into the first, so the plugin uses 2 "
              "seconds; moved there, it gives 4 seconds");
    EXPECT_EQ(lines[4].at("type").text, "line");
    EXPECT_EQ(lines[4].at("line").number, 5);
    EXPECT_EQ(lines[4].at("why").text,
              "it is in a second [Settings] section (line 3), which the plugin does not read: move "
              "it into the first (line 1)");
    EXPECT_EQ(lines[5].at("otherLines").number, 1);
}

// A folder below parent whose Data\SFSE\Plugins\Holvane.ini has a full path of length characters.
test::fs::path GameFolderOfLength(const test::fs::path& parent, std::size_t length) {
    return test::FolderOfLength(parent, test::fs::path("Data") / "SFSE" / "Plugins" / "Holvane.ini",
                                length);
}

// In a game folder deep enough, the plugin finds its settings but reads nothing from them: the
// check, which reads a copy elsewhere, says so. Windows counts UTF-16 units: a character beyond
// U+FFFF (U+1F600 in a folder's name) is two.
TEST(SettingsCheckFile, AFileWhosePathIsTooLongForTheReaderIsNamed) {
    test::Session session;
    struct Row {
        std::size_t length;
        const char* folder;  // UTF-8, the first below the session's game folder
    };
    for (const Row row : {Row{259, "259"}, Row{260, "260"}, Row{260, "260 \xF0\x9F\x98\x80"}}) {
        const std::size_t length = row.length;
        SCOPED_TRACE(row.folder);
        const test::fs::path game = GameFolderOfLength(
            test::fs::absolute(session.GameFolder() / sim::files::Utf8Path(row.folder)), length);
        const test::fs::path file = game / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
        ASSERT_EQ(WindowsLength(file), length);
        test::fs::create_directories(LongForm(file.parent_path()));
        test::WriteFile(LongForm(file), FileOf({"", -1, "", {}}));

        const test::ToolRun run =
            test::RunTool({"check", "--json", sim::files::Utf8Text(file)}, session.Documents());

        const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
        ASSERT_EQ(lines.size(), 5u) << run.out << run.err;
        const std::vector<std::string> problems = Texts(lines[4].at("problems"));
        if (length == 259) {
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_THAT(problems, testing::IsEmpty());
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.out;
        // Never "as written": every key its fallback, there as on Windows.
        const float fallbacks[] = {0.0f, 0.5f, 2.0f, 2.0f};
        for (int key = 0; key < 4; ++key) {
            EXPECT_FALSE(lines[key].at("asWritten").boolean) << kKeys[key];
            EXPECT_EQ(static_cast<float>(lines[key].at("used").number), fallbacks[key]);
            EXPECT_THAT(lines[key].at("why").text,
                        HasSubstr("the plugin reads nothing from this file where it is, on "
                                  "Windows and under Proton or Wine alike"));
        }
        ASSERT_EQ(problems.size(), 1u) << run.out;
        EXPECT_THAT(problems[0],
                    HasSubstr("The full path of this file is 260 characters long, more than the "
                              "259 characters Windows' INI reader takes (under Wine too). There "
                              "the plugin finds the file, but reads nothing from it: every key "
                              "gets its fallback (0.5, 2 and 2 "
                              "seconds, logging off), and its log has no \"couldn't be found\" "
                              "line. Move the game to a folder of at most 229 characters (this one "
                              "has 230)."));
        // Elsewhere (Mod Organizer 2 keeps its copy in its own folder) the game reads it by the
        // game folder's path: no word of this one's.
        const test::fs::path elsewhere = game / "Data" / "SFSE" / "Holvane.ini";
        test::WriteFile(LongForm(elsewhere), FileOf({"", -1, "", {}}));
        const test::ToolRun other =
            test::RunTool({"check", sim::files::Utf8Text(elsewhere)}, session.Documents());
        EXPECT_EQ(other.status, 0) << other.out << other.err;
    }
}

// The check puts its copy where the reader can read it, or says why it cannot.
TEST(SettingsCheckFile, AFolderForTemporaryFilesTooDeepStopsTheCheck) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file, FileOf({"", -1, "", {}}));
    // Its copy, TEMP\\holvane-check-<32 hex digits>\\Game\\Data\\SFSE\\Plugins\\Holvane.ini, is 82
    // characters longer than TEMP: for one of 259, the longest the reader takes, a TEMP of 177;
    // for one of 260, a TEMP of 178, as a game folder of Data\\SFSE\\Plugins\\Holvane.ini (30
    // characters) of 208.
    const test::fs::path deepest =
        GameFolderOfLength(test::fs::absolute(session.Documents() / "temp 259"), 177 + 30);
    ASSERT_EQ(WindowsLength(deepest), 177u);
    test::fs::create_directories(LongForm(deepest));
    test::ToolRun run;
    {
        const test::ScopedTemporaryFolder temp(deepest);
        run = test::RunTool({"check", file.string()}, session.Documents());
    }
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(test::fs::is_empty(LongForm(deepest))) << "its scratch folder is left";

    const test::fs::path deep =
        GameFolderOfLength(test::fs::absolute(session.Documents() / "temp"), 178 + 30);
    ASSERT_EQ(WindowsLength(deep), 178u);
    test::fs::create_directories(LongForm(deep));
    {
        const test::ScopedTemporaryFolder temp(deep);
        run = test::RunTool({"check", file.string()}, session.Documents());
    }
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err,
                HasSubstr("the folder for temporary files is too deep for the check:\n  " +
                          deep.string() + "\nis 178" +
                          " characters long, and its copy of the settings file there "
                          "would be 260, more than the 259 the plugin's INI reader takes"));
    EXPECT_TRUE(test::fs::is_empty(LongForm(deep))) << "its scratch folder is left";
}

#if defined(_WIN32)
// On a network share the folder for temporary files is measured and named as Windows makes it
// full, \\localhost\..., not as the current drive's C:\localhost\..., a character longer.
TEST(SettingsCheckFile, AFolderForTemporaryFilesOnANetworkShareIsMeasuredAsItIs) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file, FileOf({"", -1, "", {}}));
    const test::fs::path shared = session.Documents() / "shared";
    test::fs::create_directories(shared);
    const test::NetworkShare share(shared);
    if (share.Path().empty()) {
        GTEST_SKIP() << share.Problem();
    }
    // As in AFolderForTemporaryFilesTooDeepStopsTheCheck: a TEMP of 178 characters, a copy of 260.
    const test::fs::path deep = GameFolderOfLength(share.Path() / "temp", 178 + 30);
    ASSERT_EQ(WindowsLength(deep), 178u);
    test::fs::create_directories(shared / deep.lexically_relative(share.Path()));
    test::ToolRun run;
    {
        const test::ScopedTemporaryFolder temp(deep);
        run = test::RunTool({"check", file.string()}, session.Documents());
    }
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_THAT(run.err,
                HasSubstr("the folder for temporary files is too deep for the check:\n  " +
                          deep.string() + "\nis 178" +
                          " characters long, and its copy of the settings file there "
                          "would be 260, more than the 259 the plugin's INI reader takes"));
}
#endif

// Told to look in a game folder that holds no settings, the check says where Mod Organizer 2
// keeps them.
TEST(SettingsCheckFile, AGameFolderWithoutTheSettingsPointsToModOrganizer) {
    test::Session session;  // the current folder is its game folder
    const test::ToolRun elsewhere = test::RunTool({"check"}, session.Documents());
    EXPECT_THAT(elsewhere.err, HasSubstr("Run the check in the game folder"));
    test::WriteFile(session.GameFolder() / "Starfield.exe", "MZ");

    const test::ToolRun run = test::RunTool({"check"}, session.Documents());

    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("there is no such file. The plugin's settings are not in this "
                                   "game folder. Mod Organizer 2 keeps them in its own folder: "
                                   "name mods\\Holvane\\SFSE\\Plugins\\Holvane.ini of its "
                                   "instance folder: holvane-run check FILE."));
    EXPECT_THAT(run.err, testing::Not(HasSubstr("Run the check in the game folder")));
}

#if defined(_WIN32)
// A file another program holds without read sharing: the plugin reads nothing from it while it
// does, and the check says so. Linux has no share modes.
TEST(SettingsCheckFile, AFileHeldByAnotherProgramIsNamed) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file, FileOf({"", -1, "", {}}));
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const test::ToolRun run = test::RunTool({"check", file.string()}, session.Documents());
    CloseHandle(held);

    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("another program holds it open and lets no one else read it, as "
                                   "some editors and sync tools do; while it does, the plugin "
                                   "finds the file but reads nothing from it"));
}
#endif

// Where the plugin reads nothing from a line the check's own reading finds (on Windows, a byte
// order mark before [Settings]), the check says exactly that, and never that the line lacks "=".
TEST(SettingsCheckReason, ALineThePluginReadNothingFromIsNamedWithWhatTheFileTells) {
    struct Row {
        const char* name;
        std::string contents;
        std::string why;
    };
    const std::string good = FileOf({"", -1, "", {}});
    const Row rows[] = {
        {"a byte order mark before [Settings]", "\xEF\xBB\xBF" + good,
         "the plugin read nothing from line 3 (fNonMeleeGunLowerTime=0.75): the file begins with "
         "a UTF-8 byte order mark right before [Settings] on line 1, which Windows' reader takes "
         "for part of that line (see below)"},
        {"nothing the file tells", good,
         "the plugin read nothing from line 3 (fNonMeleeGunLowerTime=0.75), and the check cannot "
         "tell why"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings_check::FileModel model = settings_check::ModelOf(row.contents);
        model.whyUnread = settings_check::WhyUnreadInTheFile(model);
        settings_check::PluginRun run;  // as Windows' reader answers a file it reads nothing from
        run.bLogging = 0;
        run.times[0] = 0.5f;
        for (settings_check::Found& found : run.found) {
            found = {"", false};
        }
        settings_check::Told told(model.keys.size(), false);
        const settings_check::Entry entry = settings_check::Evaluate(kNonMelee, run, model, &told);
        EXPECT_FALSE(entry.asWritten);
        EXPECT_THAT(entry.why, HasSubstr(row.why));
        EXPECT_THAT(entry.why, testing::Not(HasSubstr("\"=\"")));
    }
}

}  // namespace
