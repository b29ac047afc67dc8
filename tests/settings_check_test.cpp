// holvane-run check: for each key of a Holvane.ini, the text found, the value the plugin uses,
// whether that is the text as written, and why not, with the plugin's own line or none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Session.h"
#include "ToolRun.h"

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

struct CheckCase {
    const char* name;
    int key;           // the key whose line changes: an index into kKeys, or -1 for none
    std::string line;  // its new line; empty: the line is left out
    Entry entry;       // what the check says about it
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c) {
    return out << c.name;
}

enum { kLogging, kNonMelee, kFirstPerson, kThirdPerson };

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
        {"ByteOutsideAscii",
         kNonMelee,
         "fNonMeleeGunLowerTime=0.75\xC2\xA0",
         {"0.75\xC2\xA0", 0.5f, false, "the byte 0xC2 (not plain ASCII) at character 5"}},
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
    EXPECT_EQ(run.status, allAsWritten ? 0 : 1) << run.err;
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out << run.err;
    for (int key = 0; key < 4; ++key) {
        ExpectEntry(lines[key], kKeys[key], key == c.key ? c.entry : kGoodEntries[key]);
    }
    EXPECT_EQ(lines[4].at("type").text, "summary");
    EXPECT_EQ(lines[4].at("notAsWritten").number, allAsWritten ? 0 : 1);
    EXPECT_EQ(lines[4].at("ok").boolean, allAsWritten);
    EXPECT_THAT(Texts(lines[4].at("notes")), testing::IsEmpty());
    EXPECT_EQ(test::ReadFile(file), FileOf(c)) << "the player's file was changed";
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsCheck, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CheckCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(SettingsCheckFile, WithoutASettingsSectionNoEntryIsInTheFile) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "Holvane.ini";
    test::WriteFile(file, "[General]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\n");

    const test::ToolRun run =
        test::RunTool({"check", "--json", file.string()}, session.Documents());

    EXPECT_EQ(run.status, 1);
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out << run.err;
    const char* const inGeneral =
        "the file has no [Settings] section; line N has one, but in [General] (line 1): the "
        "plugin reads only the [Settings] section";
    const auto at = [&](char line) {
        std::string why = inGeneral;
        why[why.find('N')] = line;
        return why;
    };
    ExpectEntry(lines[0], kKeys[0], {"", 0.0f, false, at('2'), "", false});
    ExpectEntry(lines[1], kKeys[1], {"", 0.5f, false, at('3'), "", false});
    ExpectEntry(lines[2], kKeys[2], {"", 2.0f, true, "", "", false});
    ExpectEntry(
        lines[3], kKeys[3],
        {"", 2.0f, false, "the file has no [Settings] section, so the plugin uses 2", "", false});
}

using test::Utf16;

std::string Utf16(const std::string& ascii, bool bigEndian) {
    return test::Utf16(std::u16string(ascii.begin(), ascii.end()), bigEndian);
}

const std::string kGoodCrLf =
    "[Settings]\r\nbLogging=1\r\nfNonMeleeGunLowerTime=0.75\r\n"
    "fFirstPersonMeleeGunLowerTime=2.5\r\nfThirdPersonMeleeGunLowerTime=4\r\n";

struct FileCase {
    const char* name;
    std::string contents;
    int status;
    std::vector<std::string> why;  // part of each key's reason; empty: used as written
    std::vector<int> lines = {};   // each key's line, 0 for none; empty: not looked at
};

std::ostream& operator<<(std::ostream& out, const FileCase& c) {
    return out << c.name;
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
         {"line 7 has one, but in a second [Settings] section (line 6), which the plugin does not "
          "read: move it into the first",
          "the plugin reads line 2; line 8 (fNonMeleeGunLowerTime=1) is ignored: it is in a "
          "second [Settings] section (line 6)",
          "", ""}},
        {"KeysLeftOut", "[Settings]\nfThirdPersonMeleeGunLowerTime = 3\n", 0, {"", "", "", ""}},
        {"NotepadUnicode", Utf16(kGoodCrLf, false), 0, {"", "", "", ""}},
        {"NotepadUnicodeBigEndian", Utf16(kGoodCrLf, true), 0, {"", "", "", ""}},
        {"Utf8WithByteOrderMark", "\xEF\xBB\xBF" + kGoodCrLf, 0, {"", "", "", ""}},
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
    // Nothing beside the file looks like it.
    EXPECT_THAT(Texts(lines[4].at("notes")), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsCheckFiles, testing::ValuesIn(FileCases()),
                         [](const testing::TestParamInfo<FileCase>& row) {
                             return std::string(row.param.name);
                         });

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
    std::string noMark;
    for (const char c : std::string("[Settings]\r\nbLogging=1\r\n")) {
        noMark += std::string{c, '\0'};
    }
    const std::string utf16 = written("utf16 without a mark.ini", noMark);
    const std::string halfPair =
        written("half a pair.ini", std::string("\xFF\xFE[\0\x3D\xD8]\0", 8));
    const Unreadable cases[] = {
        {"missing file", {missing}, "cannot read " + missing + ": there is no such file"},
        {"folder", {folder}, "cannot read " + folder + ": it is a folder"},
        {"no file in the game folder", {}, "Run the check in the game folder"},
        {"noise",
         {noise},
         "cannot check " + noise + ": it is not a text file: it holds a zero byte"},
        {"program",
         {program},
         "cannot check " + program +
             ": it is not a text file: it holds a zero byte (byte 4), as programs, archives and "
             "pictures do"},
        {"control characters",
         {control},
         "cannot check " + control +
             ": it is not a text file: 32 of its bytes are control characters (the first, 0x01, "
             "is byte 12)"},
        {"UTF-16 without a byte order mark",
         {utf16},
         "cannot check " + utf16 +
             ": it is UTF-16 text without a byte order mark (a zero byte in every other place), "
             "which the plugin reads as ANSI text, only up to its first zero byte; save it again "
             "in Notepad, as UTF-8 or \"Unicode\""},
        {"half a UTF-16 pair",
         {halfPair},
         "cannot check " + halfPair +
             ": it is not a text file: it begins as UTF-16 text, but its character 2 is half of a "
             "pair whose other half is missing"},
    };
    for (const Unreadable& c : cases) {
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::ToolRun run = test::RunTool(args, session.Documents());
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
    }
}

TEST(SettingsCheckFile, AMissingPluginGetsStatusTwo) {
    test::Session session;
    session.WriteIni("[Settings]\nbLogging=1\n");
    const std::string plugin = (session.GameFolder() / "Holvane.dll").string();

    const test::ToolRun run = test::RunTool({"check", "--plugin", plugin}, session.Documents());

    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("the plugin binary " + plugin + " does not exist"));
    EXPECT_EQ(run.out, "");
}

}  // namespace
