// holvane-run check --mend: what it mends, what it leaves as the player wrote it, and how it
// writes: the file's bytes before and after held whole, and the player's own bytes in the copy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_check/Check.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"
#include "tests/support/ToolRun.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using test::Utf16;
using test::Z;
using testing::HasSubstr;

// A file with every entry used as written, Notepad's line ends; each case changes a line.
const std::vector<std::string> kLines = {
    "[Settings]",
    "bLogging=1",
    "fNonMeleeGunLowerTime=0.75",
    "fFirstPersonMeleeGunLowerTime=2.5",
    "fThirdPersonMeleeGunLowerTime=4",
};

// Every line gets its line end, the last one too, so a joined file closes with CR LF. Cases that
// need a file without that, such as UnixLineEnds, write their bytes out by hand.
std::string Joined(const std::vector<std::string>& lines) {
    std::string file;
    for (const std::string& line : lines) {
        file += line + "\r\n";
    }
    return file;
}

// Built from kLines when the program starts. Within one source file such constants are set up from
// top to bottom, so this has to stay below kLines, and whatever is built from it below this.
const std::string kGood = Joined(kLines);

// The good file with line `index` (0 the heading) replaced by text, which may be several lines.
std::string With(std::size_t index, const std::string& text) {
    // A copy is changed, so kLines stays the same for the next case.
    std::vector<std::string> lines = kLines;
    // The index is not checked: 0 to 4 are the lines there are. Text that holds CR LF itself
    // becomes several lines, and Joined adds the end of the last one. With(1, "#on\r\nbLogging=1")
    // thus gives a file of six lines.
    lines[index] = text;
    return Joined(lines);
}

std::string Utf16Of(const std::string& ascii, bool bigEndian, bool mark) {
    // The pair of iterators turns each char into one UTF-16 unit, which is right for ASCII alone.
    // A byte above 0x7F would become a wrong unit where char is signed, so text with other letters
    // cannot go through here.
    return Utf16(std::u16string(ascii.begin(), ascii.end()), bigEndian, mark);
}

std::string Utf32Of(const std::string& ascii, bool bigEndian, bool mark) {
    std::string bytes;
    const auto add = [&](char32_t c) {
        for (int b = 0; b < 4; ++b) {
            // The byte order lies in the shift alone: big endian takes bits 24, 16, 8, 0 in turn,
            // little endian 0, 8, 16, 24. "[" (0x5B) becomes 00 00 00 5B or 5B 00 00 00.
            const int shift = bigEndian ? 24 - 8 * b : 8 * b;
            bytes.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
    };
    if (mark) {
        // The mark goes through the same lambda as the text, so it takes the same byte order. In
        // little endian it is FF FE 00 00, which begins with the two bytes of the UTF-16 little
        // endian mark.
        add(0xFEFF);
    }
    for (const char c : ascii) {
        // Without the cast to unsigned char, a byte above 0x7F would be sign-extended to a huge
        // number where char is signed.
        add(static_cast<unsigned char>(c));
    }
    return bytes;
}

// One row of the table. Both parameterized tests read it: one mends the file and holds it to all
// the fields, the other runs the plain check and uses only before and whether after is empty.
struct MendCase {
    const char* name;
    std::string before;
    std::string after;  // the file once mended; empty: it stays as it was, and no copy is made
    // What the run with --mend returns. In the table 0 goes with files that need nothing more, 1
    // also with files that were mended in part, and 2 with a mend that was worked out but not
    // written. A row with 1 or 2 may therefore still have a mended text or something said.
    int status;
    // Each part is looked for by itself, so a row need not give the whole message. The default
    // lets a row leave the list out, and then nothing is asked of the messages.
    std::vector<std::string> said =
        {};  // parts of what the mend says it did, or why it left a line
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MendCase. It prints the row's name in place of the raw contents of the struct, which hold NUL
// bytes and whole files.
void PrintTo(const MendCase& c, std::ostream* out) {
    *out << c.name;
}

// The rows are built from kGood and With, so a change to kLines moves every row with it, and the
// line numbers quoted in the messages too. An empty after means "not written", so a row cannot say
// that a mend leaves an empty file.
const std::vector<MendCase>& MendCases() {
    static const std::vector<MendCase> cases = {
        {"NothingToMend", kGood, "", 0},
        // Notepad's "UTF-8 with BOM": on Windows the mark hides [Settings].
        {"ByteOrderMarkBeforeSettings",
         "\xEF\xBB\xBF" + kGood,
         kGood,
         0,
         {"the UTF-8 byte order mark (the bytes EF BB BF) before [Settings] deleted"}},
        // Before a note it does no harm on either system.
        {"ByteOrderMarkBeforeANote", "\xEF\xBB\xBF; mine\r\n" + kGood, "", 0},
        {"SecondByteOrderMarkBeforeSettings",
         "\xEF\xBB\xBF\xEF\xBB\xBF" + kGood,
         kGood,
         0,
         {"a byte order mark (U+FEFF) deleted"}},
        {"ByteOrderMarkAtALinesStart",
         With(2,
              "\xEF\xBB\xBF"
              "fNonMeleeGunLowerTime=0.75"),
         kGood,
         0,
         {"a byte order mark (U+FEFF) deleted"}},
        // Before a note the mark makes the line no note.
        {"ByteOrderMarkBeforeANoteLine",
         With(1, "\xEF\xBB\xBF; logging below\r\nbLogging=1"),
         With(1, "; logging below\r\nbLogging=1"),
         0,
         {"a byte order mark (U+FEFF) deleted"}},
        {"Utf16WithoutAMark",
         Utf16Of(kGood, false, false),
         kGood,
         0,
         {"written again as UTF-8 without a byte order mark; it was UTF-16 without a byte order "
          "mark"}},
        {"Utf16BigEndian",
         Utf16Of(kGood, true, true),
         kGood,
         0,
         {"written again as UTF-8 without a byte order mark; it was UTF-16 big endian"}},
        {"Utf16BigEndianWithoutAMark",
         Utf16Of(kGood, true, false),
         kGood,
         0,
         {"it was UTF-16 big endian without a byte order mark"}},
        {"Utf32", Utf32Of(kGood, false, true), kGood, 0, {"it was UTF-32"}},
        {"Utf32BigEndianWithoutAMark", Utf32Of(kGood, true, false), kGood, 0, {"it was UTF-32"}},
        // Notepad's "Unicode" is read alike on both systems: it stays so.
        {"NotepadUnicodeWithACommaStaysUnicode",
         Utf16Of(With(2, "fNonMeleeGunLowerTime=0,75"), false, true),
         Utf16Of(kGood, false, true),
         0,
         {"a decimal comma made a dot"}},
        {"ZeroBytes",
         With(1, Z("bLog\0ging=1")) + std::string(3, '\0'),
         kGood + "",
         0,
         {"a NUL character (U+0000) deleted", "3 NUL characters (U+0000) deleted"}},
        {"ZeroByteBeforeMoreText",
         With(2, Z("fNonMeleeGunLowerTime=0.75\0junk")),
         "",
         1,
         {"its value, 0.75junk, is no time in seconds the check can read for certain"}},
        {"DecimalComma",
         With(2, "fNonMeleeGunLowerTime=0,75"),
         kGood,
         0,
         {"a decimal comma made a dot"}},
        {"DecimalCommaInQuotes",
         With(2, "fNonMeleeGunLowerTime=\"0,75\""),
         With(2, "fNonMeleeGunLowerTime=\"0.75\""),
         0,
         {"a decimal comma made a dot"}},
        {"CommaThatMayGroupThousands",
         With(2, "fNonMeleeGunLowerTime=1,500"),
         "",
         1,
         {"the comma may group thousands (1500) or stand for a dot (1.500)"}},
        {"CurlyQuotes",
         With(2, "fNonMeleeGunLowerTime=\u201C0.75\u201D"),
         With(2, "fNonMeleeGunLowerTime=\"0.75\""),
         0,
         {"\u201C (left double quotation mark, U+201C) made \""}},
        {"NoBreakSpaceInAKey",
         With(3, "fFirstPersonMeleeGunLowerTime\u00A0= 2.5"),
         With(3, "fFirstPersonMeleeGunLowerTime = 2.5"),
         0,
         {"a no-break space (U+00A0) made a blank"}},
        {"ZeroWidthSpaceInAKey",
         With(2, "fNonMelee\u200BGunLowerTime=0.75"),
         kGood,
         0,
         {"a zero width space (U+200B) deleted"}},
        {"CyrillicLetterInAKey",
         With(1, "bL\u043Egging=1"),
         kGood,
         0,
         {"\u043E (cyrillic small letter o, U+043E) made o"}},
        {"GreekLetterForAZero",
         With(2, "fNonMeleeGunLowerTime=\u039F.75"),
         kGood,
         0,
         {"greek capital letter omicron", "a letter O made a zero"}},
        {"LetterOForAZero",
         With(4, "fThirdPersonMeleeGunLowerTime=1O"),
         With(4, "fThirdPersonMeleeGunLowerTime=10"),
         0,
         {"a letter O made a zero"}},
        {"FullWidthDigits",
         With(3, "fFirstPersonMeleeGunLowerTime=\uFF12.\uFF15"),
         kGood,
         0,
         {"fullwidth digit two"}},
        // A dash made a minus is still no time: the line stays as written.
        {"EnDashForAMinus",
         With(2, "fNonMeleeGunLowerTime=\u20131"),
         "",
         1,
         {"a time takes no sign"}},
        {"MisspeltKey",
         With(2, "fNonMeleGunLowerTme=0.75"),
         kGood,
         0,
         {"the misspelt key fNonMeleGunLowerTme made fNonMeleeGunLowerTime"}},
        {"MisspeltKeyWhoseKeyIsThere",
         With(2, "fNonMeleeGunLowerTime=0.75\r\nfNonMeleGunLowerTme=1"),
         "",
         1,
         {"it looks meant for fNonMeleeGunLowerTime, but line 3 holds that key already"}},
        {"KeyNearNone",
         With(2, "fNonMeleeGunLowerTime=0.75\r\nsomething=1"),
         "",
         1,
         {"a key the plugin does not read, near none of its keys"}},
        {"SectionHeadingWithoutItsEnd",
         With(0, "[Settings"),
         kGood,
         0,
         {"the \"]\" the heading lacked added"}},
        // Moved to the end of the section, below what is there.
        {"KeyBeforeAnySection",
         "bLogging=1\r\n" + With(1, "; logging above"),
         With(1, "; logging above") + "bLogging=1\r\n",
         0,
         {"moved into the [Settings] section, now line 6"}},
        {"KeyInAnotherSection",
         With(4, "[Other]\r\nfThirdPersonMeleeGunLowerTime=4"),
         With(4, "fThirdPersonMeleeGunLowerTime=4\r\n[Other]"),
         0,
         {"moved into the [Settings] section, now line 5"}},
        {"KeyInASecondSettingsSection",
         With(4, "\r\n[Other]\r\nx=1\r\n[Settings]\r\nfThirdPersonMeleeGunLowerTime=4"),
         With(4, "fThirdPersonMeleeGunLowerTime=4\r\n\r\n[Other]\r\nx=1\r\n[Settings]"),
         0,
         {"moved into the [Settings] section, now line 5"}},
        {"KeyOutsideThatSettingsHolds",
         kGood + "[Other]\r\nbLogging=0\r\n",
         "",
         1,
         {"the file holds entries for bLogging with different values"}},
        // No [Settings] at all: one is added at the end, for the keys moved into it.
        {"NoSettingsSection",
         "; mine\r\nbLogging=1\r\nfNonMeleeGunLowerTime=0,75",
         "; mine\r\n[Settings]\r\nbLogging=1\r\nfNonMeleeGunLowerTime=0.75",
         1,
         {"moved into a [Settings] section added at the end"}},
        {"NoteAfterTheValue",
         With(3, "  fFirstPersonMeleeGunLowerTime = 2.5 ; slower"),
         With(3, "  ; slower\r\n  fFirstPersonMeleeGunLowerTime = 2.5"),
         0,
         {"the note after the value moved onto a line of its own above it"}},
        {"HashNoteAfterTheValue",
         With(1, "bLogging=1#on"),
         With(1, "#on\r\nbLogging=1"),
         0,
         {"the note after the value moved"}},
        // Never guessed.
        {"ValueWithNoSingleReading",
         With(2, "fNonMeleeGunLowerTime=fast"),
         "",
         1,
         {"its value, fast, is no time in seconds"}},
        {"ValueWithTwoDots",
         With(2, "fNonMeleeGunLowerTime=1.2.3"),
         "",
         1,
         {"a time has one dot at most: 1.2.3 has no single reading"}},
        {"TwoEntriesWithDifferentValues",
         With(2, "fNonMeleeGunLowerTime=0,75\r\nfNonMeleeGunLowerTime=1"),
         "",
         1,
         {"the file holds entries for fNonMeleeGunLowerTime with different values"}},
        {"LoggingYes",
         With(1, "bLogging=yes"),
         "",
         1,
         {"only 1 turns logging on, and 0 off: the check does not guess what yes means"}},
        // A mend next to a line it leaves: the one written, the other as it was.
        {"OneMendedOneLeft",
         With(2, "fNonMeleeGunLowerTime=0,75\r\nfoo=bar"),
         With(2, "fNonMeleeGunLowerTime=0.75\r\nfoo=bar"),
         1,
         {"a decimal comma made a dot", "a key the plugin does not read"}},
        // Mended as written, though the plugin then takes its minimum.
        {"MendedBelowTheMinimum",
         With(3, "fFirstPersonMeleeGunLowerTime=1,5"),
         With(3, "fFirstPersonMeleeGunLowerTime=1.5"),
         1,
         {"a decimal comma made a dot"}},
        // The plugin itself judges the mended text first: a time too small for it (its conversion
        // reports a range error, where the check's reading does not) is no mend to write.
        {"ThePluginReadsTheMendOtherwise",
         With(2, "fNonMeleeGunLowerTime=0," + std::string(43, '0') + "1"),
         "",
         2,
         {"a decimal comma made a dot"}},
        // A file in an ANSI code page stays one: its other bytes as they were.
        {"AnsiNoBreakSpace",
         "; caf\xE9\r\n" + With(2, "fNonMeleeGunLowerTime=0.75\xA0"),
         "; caf\xE9\r\n" + With(2, "fNonMeleeGunLowerTime=0.75 "),
         0,
         {"the byte 0xA0, a no-break space in Windows-1252 (U+00A0) made a blank"}},
        // Unix line ends, and none at the end, stay so.
        {"UnixLineEnds",
         "[Settings]\nfNonMeleeGunLowerTime=0,75\nfThirdPersonMeleeGunLowerTime=4",
         "[Settings]\nfNonMeleeGunLowerTime=0.75\nfThirdPersonMeleeGunLowerTime=4",
         0,
         {"a decimal comma made a dot"}},
    };
    // In ThePluginReadsTheMendOtherwise, 43 zeros and a 1 after the comma make 1e-44, which is
    // above zero but below the smallest normal float, about 1.2e-38. With fewer zeros the number
    // could be an ordinary float, and the row would no longer test a range error.
    return cases;
}

// The text with every run of blanks and line ends one blank: words as a person reads them.
std::string Normalized(const std::string& text) {
    std::string words;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n';
        // A blank is kept only after a character that is not one, so blanks at the start vanish
        // and a run at the end leaves one. "\nWritten:\n  a" becomes "Written: a". Tabs and
        // carriage returns count as words here, not as blanks.
        if (!blank || (!words.empty() && words.back() != ' ')) {
            words.push_back(blank ? ' ' : c);
        }
    }
    return words;
}

// The copies a mend made beside file: FILE.before-mend-<date-time>.
std::vector<test::fs::path> Copies(const test::fs::path& file) {
    std::vector<test::fs::path> copies;
    for (const auto& entry : test::fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        // The file's whole name is part of the prefix, so the file itself and copies of other
        // files in the folder do not match.
        if (name.starts_with(file.filename().string() + ".before-mend-")) {
            copies.push_back(entry.path());
        }
    }
    // A directory is listed in no set order. Sorting makes copies[0] and copies[1] the same from
    // run to run.
    std::sort(copies.begin(), copies.end());
    return copies;
}

// What the mend said of each line, mended or left: every "what" and "why".
std::string Said(const std::vector<test::JsonObject>& lines) {
    std::string said;
    for (const test::JsonObject& line : lines) {
        const std::string& type = line.at("type").text;
        if (type == "mend") {
            // The line end after each text keeps a searched part from matching across the end of
            // one message and the start of the next.
            said += line.at("what").text + "\n";
        } else if (type == "leftAsWritten") {
            said += line.at("why").text + "\n";
        }
    }
    return said;
}

// The pointer leads into the caller's vector, so that vector must stay alive and unchanged while
// the result is used. It is null when the run reported no mend, which callers have to check before
// they read from it.
const test::JsonObject* Mended(const std::vector<test::JsonObject>& lines) {
    for (const test::JsonObject& line : lines) {
        if (line.at("type").text == "mended") {
            return &line;
        }
    }
    return nullptr;
}

// The fixture holds nothing but the parameter type. Each test makes its own Session, so no row
// sees the files of another.
class SettingsMend : public testing::TestWithParam<MendCase> {};

TEST_P(SettingsMend, WritesWhatHasOneMeaningAndKeepsThePlayersBytes) {
    const MendCase& c = GetParam();
    test::Session session;
    // The ini lies in a folder of its own, apart from the one handed to RunTool, so that Copies
    // looks only at what was put beside the ini.
    const test::fs::path file = session.GameFolder() / "player" / "Holvane.ini";
    test::WriteFile(file, c.before);

    const test::ToolRun run =
        test::RunTool({"check", "--mend", "--json", file.string()}, session.GameFolder() / "tool");

    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    // For a row with no mended text the file must come back byte for byte as it was written.
    const std::string expected = c.after.empty() ? c.before : c.after;
    EXPECT_EQ(test::ReadFile(file), expected);
    const std::vector<test::fs::path> copies = Copies(file);
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    // Only the file and the copies are looked at for these rows, not the "mended" record: some of
    // them have nothing to mend, others have a mend that was held back.
    if (c.after.empty()) {
        EXPECT_THAT(copies, testing::IsEmpty());
    } else {
        // This must stop the test when it fails, since copies[0] is read next. The null check on
        // mended below is an ASSERT for the same reason.
        ASSERT_EQ(copies.size(), 1u) << run.out;
        EXPECT_EQ(test::ReadFile(copies[0]), c.before) << "the player's bytes, kept";
        const test::JsonObject* mended = Mended(lines);
        ASSERT_NE(mended, nullptr) << run.out;
        EXPECT_TRUE(mended->at("written").boolean);
        EXPECT_EQ(mended->at("copy").text, copies[0].string());
        // The count of hard links to the file. A file just written has one;
        // AHardLinkStaysOneFileWithItsOtherNames expects 2.
        EXPECT_EQ(mended->at("names").number, 1);
    }
    for (const std::string& part : c.said) {
        EXPECT_THAT(Said(lines), HasSubstr(part));
    }
    // The summary closes the report, whether or not anything was written. Its ok is true for
    // status 0 alone, so 1 and 2 both give false.
    EXPECT_EQ(lines.back().at("type").text, "summary");
    EXPECT_EQ(lines.back().at("ok").boolean, c.status == 0);
}

// Without --mend nothing is written: the check says what it could mend.
TEST_P(SettingsMend, WithoutMendOnlySaysSo) {
    const MendCase& c = GetParam();
    test::Session session;
    const test::fs::path file = session.GameFolder() / "player" / "Holvane.ini";
    test::WriteFile(file, c.before);

    const test::ToolRun run =
        test::RunTool({"check", file.string()}, session.GameFolder() / "tool");

    EXPECT_EQ(test::ReadFile(file), c.before);
    EXPECT_THAT(Copies(file), testing::IsEmpty());
    // Taken from after and not from status: OneMendedOneLeft returns 1 and is still offered a
    // mend, while ThePluginReadsTheMendOtherwise has a mend worked out that must not be offered.
    const bool mendable = !c.after.empty();
    // The command on a line of its own, to be copied whole.
    const std::string named =
        file.string().find(' ') == std::string::npos ? file.string() : "\"" + file.string() + "\"";
    // Comparing the search with mendable tests both ways: the command must be there for a file
    // that can be mended, and be absent for the others. The line ends in the searched text make
    // sure that nothing else shares its line.
    EXPECT_EQ(run.out.find(":\n  holvane-run check --mend " + named + "\n") != std::string::npos,
              mendable)
        << run.out;
    // This sentence may be broken over lines anywhere in the output, so it is searched in the
    // normalized text. The command above is searched in the raw text, because there the line
    // breaks are what counts.
    EXPECT_EQ(Normalized(run.out).find("for you, keeping it as it is now in a copy beside it:") !=
                  std::string::npos,
              mendable);
}

// GoogleTest wants a distinct name for each row, made of letters, digits and underscores only. A
// new row needs a name that fits this.
INSTANTIATE_TEST_SUITE_P(Table, SettingsMend, testing::ValuesIn(MendCases()), test::RowName());

test::JsonObject MendedOf(const test::ToolRun& run) {
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    const test::JsonObject* mended = Mended(lines);
    // The object is copied out because Mended points into lines, which ends with this function.
    // Without a mend the result is an empty object, so a test that reads a field from it counts on
    // the record being there.
    return mended == nullptr ? test::JsonObject{} : *mended;
}

// One mendable line and nothing else wrong: mended, it is exactly kGood. The tests of single files
// below start from it, so that what differs between them is how the file can be written.
const std::string kComma = With(2, "fNonMeleeGunLowerTime=0,75");

// Vortex deploys Data\SFSE\Plugins\Holvane.ini as a hard link to its staging copy: the mend keeps
// it one file, so the staging copy holds the mend too, and says so.
TEST(SettingsMendFile, AHardLinkStaysOneFileWithItsOtherNames) {
    test::Session session;
    const test::fs::path staging = session.GameFolder() / "Vortex" / "Holvane.ini";
    const test::fs::path deployed = session.GameFolder() / "Plugins" / "Holvane.ini";
    test::WriteFile(staging, kComma);
    // Making a hard link does not make the folder it goes into.
    test::fs::create_directories(deployed.parent_path());
    test::fs::create_hard_link(staging, deployed);

    const test::ToolRun run = test::RunTool({"check", "--mend", "--json", deployed.string()},
                                            session.GameFolder() / "tool");

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(test::ReadFile(deployed), kGood);
    // This fails if the mend is written to a new file that is then moved over the old name:
    // deployed would hold the mend, and staging would still have the comma.
    EXPECT_EQ(test::ReadFile(staging), kGood);
    // Equal bytes are not enough, as two separate files could have them too. This holds only if
    // both names still lead to one file.
    EXPECT_TRUE(test::fs::equivalent(deployed, staging));
    ASSERT_EQ(Copies(deployed).size(), 1u);
    EXPECT_EQ(test::ReadFile(Copies(deployed)[0]), kComma);
    EXPECT_EQ(MendedOf(run).at("names").number, 2);

    // Run through the other name, and without --json. The mend already reached this name, so the
    // file is good and the status is 0.
    const test::ToolRun text =
        test::RunTool({"check", "--mend", staging.string()}, session.GameFolder() / "tool");
    EXPECT_EQ(text.status, 0) << "nothing left to mend";
}

TEST(SettingsMendFile, TheTextNamesTheHardLinkAndTheCopy) {
    test::Session session;
    const test::fs::path staging = session.GameFolder() / "Vortex" / "Holvane.ini";
    const test::fs::path deployed = session.GameFolder() / "Plugins" / "Holvane.ini";
    test::WriteFile(staging, kComma);
    test::fs::create_directories(deployed.parent_path());
    test::fs::create_hard_link(staging, deployed);

    const test::ToolRun run =
        test::RunTool({"check", "--mend", deployed.string()}, session.GameFolder() / "tool");

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_EQ(Copies(deployed).size(), 1u);
    // Paths are searched in the output as it is, since Normalized would also shorten a run of
    // blanks inside a path. The sentences below go through Normalized, because they may be broken
    // over lines.
    EXPECT_THAT(run.out, HasSubstr("\nWritten:\n  " + deployed.string() + "\n"));
    EXPECT_THAT(run.out, HasSubstr("\nYour file as it was, byte for byte:\n  " +
                                   Copies(deployed)[0].string() + "\n"));
    EXPECT_THAT(Normalized(run.out),
                HasSubstr("This file has 2 names (hard links; Vortex deploys"));
    EXPECT_THAT(Normalized(run.out), HasSubstr("the staging copy too, holds the mend"));
    EXPECT_THAT(Normalized(run.out),
                HasSubstr("To undo the mend, copy that file over Holvane.ini"));
    EXPECT_THAT(run.out, HasSubstr("\nEvery entry is now used as written."));
}

// A second mend never writes over the copy of the first.
TEST(SettingsMendFile, TwoMendsInARowKeepBothCopies) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "player" / "Holvane.ini";
    test::WriteFile(file, kComma);
    const test::ToolRun first =
        test::RunTool({"check", "--mend", file.string()}, session.GameFolder() / "tool");
    ASSERT_EQ(first.status, 0) << first.out;
    // It differs from kComma and needs another kind of mend, so the second run has something to
    // write and the two copies can be told apart by their bytes.
    const std::string second = With(1, "bLogging=1 ; on");
    test::WriteFile(file, second);

    const test::ToolRun run =
        test::RunTool({"check", "--mend", file.string()}, session.GameFolder() / "tool");

    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(test::ReadFile(file), With(1, "; on\r\nbLogging=1"));
    const std::vector<test::fs::path> copies = Copies(file);
    ASSERT_EQ(copies.size(), 2u);
    // Which copy sorts first by name is left open. Both lists are sorted by content, so the test
    // asks only that each earlier state was kept once.
    std::vector<std::string> kept = {test::ReadFile(copies[0]), test::ReadFile(copies[1])};
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> written = {kComma, second};
    std::sort(written.begin(), written.end());
    EXPECT_EQ(kept, written);
}

// The player, or another program, changes the file while the check runs (here while it asks):
// nothing is written over the change.
TEST(SettingsMendFile, AFileChangedDuringTheCheckIsNotWritten) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "player" / "Holvane.ini";
    test::WriteFile(file, kComma);
    const std::string changed = With(2, "fNonMeleeGunLowerTime=0.5");
    settings_check::CheckOptions options;
    options.pluginPath = sim::PluginBesideProgram();
    options.iniFile = file.string();
    std::string question;
    // The check is called in this process and not through RunTool, so that the test can act
    // between the reading of the file and the writing. The lambda holds references to question,
    // file and changed, which must outlive the call to CheckSettings.
    options.askToMend = [&](const std::string& asked) {
        question = asked;
        test::WriteFile(file, changed);
        // The answer is yes, so it is the change to the file that stops the mend, not a refusal.
        return true;
    };
    const test::fs::path out = session.GameFolder() / "out.txt";
    std::FILE* const stream = std::fopen(out.string().c_str(), "wb");

    const int status = settings_check::CheckSettings(options, stream, stream);

    // The output is buffered: until the stream is closed, the file may lack the end of the text
    // that is read next.
    std::fclose(stream);
    const std::string text = test::ReadFile(out);
    EXPECT_EQ(status, 2) << text;
    EXPECT_EQ(test::ReadFile(file), changed);
    EXPECT_THAT(Copies(file), testing::IsEmpty());
    EXPECT_THAT(question, HasSubstr("Mend 1 line of Holvane.ini as above? Your file as it is now "
                                    "stays beside it as Holvane.ini.before-mend-"));
    EXPECT_THAT(Normalized(text),
                HasSubstr("because it changed while the check ran. Your file is as it was."));
}

// No to the question: nothing written.
TEST(SettingsMendFile, ANoToTheQuestionWritesNothing) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "player" / "Holvane.ini";
    test::WriteFile(file, kComma);
    settings_check::CheckOptions options;
    options.pluginPath = sim::PluginBesideProgram();
    options.iniFile = file.string();
    // Counted and not just noted, so that a question asked again after the no would show.
    int asked = 0;
    options.askToMend = [&](const std::string&) {
        ++asked;
        return false;
    };
    const test::fs::path out = session.GameFolder() / "out.txt";
    std::FILE* const stream = std::fopen(out.string().c_str(), "wb");

    const int status = settings_check::CheckSettings(options, stream, stream);

    std::fclose(stream);
    // A mend that was declined gives 1, the status of a file that still has something wrong. A
    // mend that was wanted but could not be written gives 2, as in the tests around this one.
    EXPECT_EQ(status, 1) << test::ReadFile(out);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(test::ReadFile(file), kComma);
    EXPECT_THAT(Copies(file), testing::IsEmpty());
}

// ASSERT macros return from the function they stand in, so they need one that returns void. A
// failure here ends this helper and is recorded, but the calling test goes on.
void MakeReadOnly(const test::fs::path& file) {
#if defined(_WIN32)
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
#endif
}

// Marked read-only by the player: kept so, whoever runs the check (root too).
TEST(SettingsMendFile, AReadOnlyFileIsNotWritten) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "player" / "Holvane.ini";
    test::WriteFile(file, kComma);
    // This has to come after WriteFile, which could not fill a file already marked read-only.
    MakeReadOnly(file);

    const test::ToolRun run =
        test::RunTool({"check", "--mend", "--json", file.string()}, session.GameFolder() / "tool");

    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(test::ReadFile(file), kComma);
    EXPECT_THAT(Copies(file), testing::IsEmpty());
    const test::JsonObject mended = MendedOf(run);
    EXPECT_FALSE(mended.at("written").boolean);
    EXPECT_THAT(mended.at("why").text, HasSubstr("it is read-only"));
    // The key is there with a null value, so a reader of the JSON can tell that no copy was made
    // without testing for a missing key.
    EXPECT_EQ(mended.at("copy").kind, test::JsonValue::kNull);
#if defined(_WIN32)
    // Windows' DeleteFile refuses a file marked read-only, so the mark is taken off again to let
    // the folder be cleared away.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

// No copy can be made beside the file (here its name would be too long): nothing is written.
TEST(SettingsMendFile, NoRoomForTheCopyWritesNothing) {
    test::Session session;
    // 230 characters: the copy's name, 30 longer, is more than a file system's 255.
    const test::fs::path file = session.GameFolder() / "player" / (std::string(226, 'h') + ".ini");
    test::WriteFile(file, kComma);

    const test::ToolRun run =
        test::RunTool({"check", "--mend", "--json", file.string()}, session.GameFolder() / "tool");

    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(test::ReadFile(file), kComma);
    // All entries of the folder are counted, not just those Copies knows, so a leftover file under
    // some other name would be noticed too.
    EXPECT_EQ(std::distance(test::fs::directory_iterator(file.parent_path()),
                            test::fs::directory_iterator()),
              1)
        << "nothing but the file";
    EXPECT_THAT(MendedOf(run).at("why").text,
                HasSubstr("no new file can be made beside it for the copy of its bytes"));
}

#if defined(_WIN32)
// Another program holds the file, reading it and letting others only read: nothing is written.
TEST(SettingsMendFile, AFileHeldByAnotherProgramIsNotWritten) {
    test::Session session;
    const test::fs::path file = session.GameFolder() / "player" / "Holvane.ini";
    test::WriteFile(file, kComma);
    // Sharing for reading alone lets the tool open and read the file, but opening it for writing
    // fails while this handle is open. With FILE_SHARE_WRITE added, the mend would not be held up.
    HANDLE const held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const test::ToolRun run =
        test::RunTool({"check", "--mend", "--json", file.string()}, session.GameFolder() / "tool");

    // The handle must stay open until the tool has ended, or the mend could go through.
    CloseHandle(held);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(test::ReadFile(file), kComma);
    EXPECT_THAT(Copies(file), testing::IsEmpty());
    EXPECT_THAT(MendedOf(run).at("why").text,
                HasSubstr("another program holds it open and lets no one else write it"));
}
#else
// A symbolic link: the file it leads to is mended, and the link stays.
TEST(SettingsMendFile, ASymbolicLinksTargetIsMended) {
    test::Session session;
    const test::fs::path target = session.GameFolder() / "kept" / "Holvane.ini";
    const test::fs::path link = session.GameFolder() / "player" / "Holvane.ini";
    test::WriteFile(target, kComma);
    test::fs::create_directories(link.parent_path());
    test::fs::create_symlink(target, link);

    const test::ToolRun run =
        test::RunTool({"check", "--mend", "--json", link.string()}, session.GameFolder() / "tool");

    EXPECT_EQ(run.status, 0) << run.out;
    // Writing a new file over the link's own name would turn the link into a plain file and leave
    // the target as it was. This and the next check rule that out.
    EXPECT_TRUE(test::fs::is_symlink(link));
    EXPECT_EQ(test::ReadFile(target), kGood);
    // The copy is looked for beside the target, not beside the link, as that is where the mended
    // bytes are.
    ASSERT_EQ(Copies(target).size(), 1u);
    EXPECT_EQ(test::ReadFile(Copies(target)[0]), kComma);
    const test::JsonObject mended = MendedOf(run);
    EXPECT_TRUE(mended.at("throughLink").boolean);
    // The report names the file that was really written, not the path given on the command line.
    EXPECT_EQ(mended.at("file").text, target.string());
}
#endif

}  // namespace
