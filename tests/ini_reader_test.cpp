// The INI reader the plugin relies on, GetPrivateProfileStringA: the real one on Windows (under
// Wine), the stand-in on Linux. Both must give the answers of this one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

std::string Nines(std::size_t count) {
    return std::string(count, '9');
}

using test::Utf16;

using test::WindowsLength;
using test::Z;

struct IniCase {
    const char* name;
    std::string contents;
    const char* section;
    const char* key;
    std::string expected;
    const char* defaultText = "";
    bool fileExists = true;
    // More keys of the same section and their answers, where one answer cannot show the rule.
    std::vector<std::pair<const char*, std::string>> more = {};
};

void PrintTo(const IniCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<IniCase>& Cases() {
    static const std::vector<IniCase> cases = {
        {"NamesMatchWithoutCase", "[settings]\nFNONMELEE=1.25\n", "Settings", "fNonMelee", "1.25"},
        {"BlanksAroundKeyAndValueGo", "[Settings]\n  k  =  1.25  \n", "Settings", "k", "1.25"},
        {"TabsAroundKeyAndValueGo", "[Settings]\n\tk\t=\t1.25\t\n", "Settings", "k", "1.25"},
        {"BlanksInsideQuotesStay", "[Settings]\nk = \" 1.25 \" \n", "Settings", "k", " 1.25 "},
        {"DoubleQuotesGo", "[Settings]\nk=\"1.25\"\n", "Settings", "k", "1.25"},
        {"SingleQuotesGo", "[Settings]\nk='1.25'\n", "Settings", "k", "1.25"},
        {"EmptyQuotesGiveEmpty", "[Settings]\nk=\"\"\n", "Settings", "k", ""},
        {"MismatchedQuotesStay", "[Settings]\nk=\"1.25'\n", "Settings", "k", "\"1.25'"},
        {"OpeningQuoteAloneStays", "[Settings]\nk=\"1.25\n", "Settings", "k", "\"1.25"},
        {"LoneQuoteStays", "[Settings]\nk=\"\n", "Settings", "k", "\""},
        {"QuoteInTheMiddleStays", "[Settings]\nk=1\"25\n", "Settings", "k", "1\"25"},
        {"QuotedValueBeforeCommentKeepsBoth", "[Settings]\nk=\"2.5\" ; c\n", "Settings", "k",
         "\"2.5\" ; c"},
        {"SemicolonAtLineStartHidesTheKey", "[Settings]\n;k=1.25\n", "Settings", "k", ""},
        {"SemicolonAtLineStartIsPartOfTheKey", "[Settings]\n  ;k=1.25\n", "Settings", ";k", "1.25"},
        {"SemicolonAfterValueIsNoComment", "[Settings]\nk=1.25 ; c\n", "Settings", "k", "1.25 ; c"},
        {"SemicolonRightAfterValueIsNoComment", "[Settings]\nk=1.25;c\n", "Settings", "k",
         "1.25;c"},
        {"RepeatedKeyGivesTheFirst", "[Settings]\nK=1\nk=2\n", "Settings", "k", "1"},
        {"KeyWithoutEqualsHidesALaterOne", "[Settings]\nk\nk=2\n", "Settings", "k", ""},
        {"RepeatedSectionIsNotSearched", "[Settings]\na=1\n[Other]\nx=0\n[SETTINGS]\nk=2\n",
         "Settings", "k", ""},
        {"FirstOfRepeatedSectionsIsSearched", "[Settings]\na=1\n[Other]\nx=0\n[Settings]\na=3\n",
         "Settings", "a", "1"},
        {"KeyBeforeAnySectionIsInNone", "k=1\n[Settings]\nj=2\n", "Settings", "k", ""},
        {"EmptyValue", "[Settings]\nk=\nj=2\n", "Settings", "k", ""},
        {"BlankValue", "[Settings]\nk=   \nj=2\n", "Settings", "k", ""},
        {"EqualsSignInValueStays", "[Settings]\nk=a=b\n", "Settings", "k", "a=b"},
        {"MissingSection", "[Other]\nk=1\n", "Settings", "k", ""},
        {"MissingKey", "[Settings]\nj=1\n", "Settings", "k", ""},
        {"BlanksInsideBracketsGo", "[ Settings ]\nk=1\n", "Settings", "k", "1"},
        {"TextAfterSectionIsIgnored", "[Settings] ; c\nk=1\n", "Settings", "k", "1"},
        {"UnclosedBracketIsNoSection", "[Settings\nk=1\n", "Settings", "k", ""},
        {"BlankLinesAreSkipped", "\n[Settings]\n\n  \t\n\nk=1.25\n\n", "Settings", "k", "1.25"},
        {"WindowsLineEnds", "[Settings]\r\nk=1.25\r\nj=2\r\n", "Settings", "k", "1.25"},
        {"CarriageReturnEndsALine", "[Settings]\rk=1.25\rj=2\r", "Settings", "k", "1.25"},
        {"Utf8ByteOrderMarkIsSkipped", "\xEF\xBB\xBF[Settings]\nk=1.25\n", "Settings", "k", "1.25"},
        {"NoFinalLineEnd", "[Settings]\nk=1.25", "Settings", "k", "1.25"},
        // A zero byte cuts the name or value it stands in; the line goes on to its end, and the
        // next line is read as ever.
        {"ZeroByteCutsOnlyItsValue",
         Z("[a]\r\nx=1\0junk\r\ny=2\r\n"),
         "a",
         "y",
         "2",
         "",
         true,
         {{"x", "1"}}},
        {"ZeroByteLineEndsNothing", Z("[a]\r\nx=1\r\n\0\r\n[b]\r\ny=2\r\n"), "b", "y", "2"},
        // The line's key is the empty text before the zero.
        {"ZeroByteAtALinesStartHidesItsKey",
         Z("[a]\r\nx=1\r\n\0y=2\r\nz=3\r\n"),
         "a",
         "y",
         "none",
         "none",
         true,
         {{"x", "1"}, {"z", "3"}}},
        // The line is trimmed before the zero cuts: blanks in front of it stay.
        {"ZeroByteKeepsTheBlanksBeforeIt",
         Z("[a]\r\nx=1 \0junk\r\ny=\t2\t\0\r\nw= \0 2\r\n"),
         "a",
         "x",
         "1 ",
         "none",
         true,
         {{"y", "2\t"}, {"w", ""}}},
        {"ZeroByteCutsTheKey",
         Z("[a]\r\nx\0y=1\r\nk \0z=2\r\n"),
         "a",
         "k",
         "none",
         "none",
         true,
         {{"x", "1"}}},
        {"ZeroByteCutsTheSectionName", Z("[a\0b]\r\nx=1\r\n"), "a", "x", "1"},
        {"ZeroByteBeforeTheClosingQuote",
         Z("[a]\r\nx=\"1\0\"\r\ny='2'\0\r\n"),
         "a",
         "x",
         "\"1",
         "",
         true,
         {{"y", "2"}}},
        {"Utf8ByteOrderMarkZeroByte",
         Z("\xEF\xBB\xBF[a]\r\nx=1\0junk\r\ny=2\r\n"),
         "a",
         "y",
         "2",
         "",
         true,
         {{"x", "1"}}},
        {"ValueOfBufferSizeLessOne", "[Settings]\nk=" + Nines(9999) + "\n", "Settings", "k",
         Nines(9999)},
        {"VeryLongValueIsCut", "[Settings]\nk=" + Nines(20000) + "\n", "Settings", "k",
         Nines(9999)},
        {"QuotedValueThatJustFitsLosesOneMore", "[Settings]\nk=\"" + Nines(9999) + "\"\n",
         "Settings", "k", Nines(9998)},
        {"VeryLongLineBeforeAKey", "[Settings]\nk=" + Nines(70000) + "\nj=2\n", "Settings", "j",
         "2"},
        {"ControlZIsABlank",
         "[Settings]\n\x1Ak\x1A=\x1A"
         "1.25\x1A\n",
         "Settings", "k", "1.25"},
        // Bytes of the ANSI code page stand for themselves, whatever they are.
        {"AnsiBytesPassThrough", "[Settings]\nk=1\xE9\x81\xC3\xA9\n", "Settings", "k",
         "1\xE9\x81\xC3\xA9"},
        {"AnsiSectionName",
         "[S\xE9"
         "c]\nk=1\n",
         "S\xE9\x63", "k", "1"},
        // After a UTF-8 byte order mark the answer is ANSI text all the same.
        {"Utf8ByteOrderMarkAnswersAnsi", "\xEF\xBB\xBF[Settings]\nk=1\xC3\xA9\xE2\x82\xAC\n",
         "Settings", "k", "1\xE9\x80"},
        {"Utf8ByteOrderMarkBestFit", "\xEF\xBB\xBF[Settings]\nk=1\xCE\xA9\n", "Settings", "k",
         "1O"},
        {"Utf8ByteOrderMarkInvalidByte", "\xEF\xBB\xBF[Settings]\nk=a\xC3(b\xFF\n", "Settings", "k",
         "a?(b?"},
        // Four bytes of UTF-8, one character beyond 16 bits: a pair of units, each a "?".
        {"Utf8ByteOrderMarkFourByteCharacter", "\xEF\xBB\xBF[Settings]\nk=1\xF0\x9F\x98\x80\n",
         "Settings", "k", "1??"},
        {"Utf8ByteOrderMarkSectionName",
         "\xEF\xBB\xBF[S\xC3\xA9"
         "c]\nk=1\n",
         "S\xE9\x63", "k", "1"},
        {"Utf16LittleEndian", Utf16(u"[Settings]\r\nbLogging = 1\r\nk = 1.25\r\n"), "Settings", "k",
         "1.25"},
        {"Utf16BigEndian", Utf16(u"[Settings]\r\nk=1.25\r\n", true), "Settings", "k", "1.25"},
        // Read as ANSI, a zero byte after each character: the first line opens a section whose
        // name is empty, and every later line begins with a zero, so its key is empty too.
        {"Utf16WithoutByteOrderMarkGivesNoKey",
         Utf16(u"[Settings]\r\nk=1.25\r\n", false, false),
         "Settings",
         "k",
         "none",
         "none",
         true,
         {}},
        // Only a key on the first line keeps its name, and its value is cut at once.
        {"Utf16WithoutByteOrderMarkFirstLine",
         Utf16(u"k=1\r\n[Settings]\r\nj=2\r\n", false, false),
         "",
         "k",
         "",
         "none",
         true,
         {}},
        {"Utf16CharacterOfTheCodePage", Utf16(u"[Settings]\r\nk=1\u00E9\u20AC\r\n"), "Settings",
         "k", "1\xE9\x80"},
        {"Utf16CharacterOfTheCodePageBigEndian", Utf16(u"[Settings]\r\nk=1\u00E9\r\n", true),
         "Settings", "k", "1\xE9"},
        {"Utf16BestFit", Utf16(u"[Settings]\r\nk=\u0100\u03A9\u2212\r\n"), "Settings", "k", "AO-"},
        // Fullwidth digits and dot, as an East Asian keyboard types them, read as a number.
        {"Utf16FullwidthDigitsBecomeDigits", Utf16(u"[Settings]\r\nk=\uFF11\uFF0E\uFF15\r\n"),
         "Settings", "k", "1.5"},
        {"Utf16WithoutBestFit", Utf16(u"[Settings]\r\nk=1\u4E2D\r\n"), "Settings", "k", "1?"},
        {"Utf16SurrogatePairIsTwoQuestionMarks", Utf16(u"[Settings]\r\nk=1\U0001F600\r\n"),
         "Settings", "k", "1??"},
        {"Utf16QuotesGo", Utf16(u"[Settings]\r\nk=\"2\u00E9\"\r\n"), "Settings", "k", "2\xE9"},
        {"Utf16SectionAndKeyOutsideAscii", Utf16(u"[S\u00E9c]\r\nk\u00E9y=8\r\n"), "S\xE9\x63",
         "k\xE9y", "8"},
        {"Utf16ZeroCharacterCutsOnlyItsValue",
         Utf16(Z(u"[Settings]\r\na=1\r\n\0b=2\r\nc=3\0x\r\n")),
         "Settings",
         "b",
         "none",
         "none",
         true,
         {{"a", "1"}, {"c", "3"}}},
        {"Utf16OddLastByteIsACharacter", Utf16(u"[Settings]\r\nk=1.25") + "X", "Settings", "k",
         "1.25X"},
        {"Utf16BigEndianOddLastByte", Utf16(u"[Settings]\r\nk=1.25", true) + "X", "Settings", "k",
         "1.25X"},
        {"Utf16ByteOrderMarkAlone", "\xFF\xFE", "Settings", "k", ""},
        // Characters a player cannot see or tell apart, as pasted from a web page: none is a
        // blank to the reader, so a key that holds one is another key, and a value keeps it.
        {"AnsiNoBreakSpaceIsNoBlank",
         "[Settings]\nk\xA0=1\n",
         "Settings",
         "k",
         "",
         "",
         true,
         {{"k\xA0", "1"}}},
        {"Utf8NoBreakSpaceIsNoBlank",
         "[Settings]\nk\xC2\xA0=1\nj=\xC2\xA0"
         "2\n",
         "Settings",
         "k",
         "",
         "",
         true,
         {{"k\xC2\xA0", "1"},
          {"j",
           "\xC2\xA0"
           "2"}}},
        {"Utf16NoBreakSpaceIsNoBlank",
         Utf16(u"[Settings]\r\nk\u00A0=1\r\nj=\u00A0"
               u"2\r\n"),
         "Settings",
         "k",
         "",
         "",
         true,
         {{"k\xA0", "1"},
          {"j",
           "\xA0"
           "2"}}},
        {"Utf16SpacesOfOtherWidthsAreNoBlanks",
         Utf16(u"[Settings]\r\nk\u2009=1\r\nj\u3000=2\r\nm=3\u202F\r\n"),
         "Settings",
         "k",
         "",
         "",
         true,
         {{"j", ""}, {"m", "3?"}}},
        {"Utf16ZeroWidthSpaceIsPartOfTheKey", Utf16(u"[Settings]\r\nk\u200B=1\r\n"), "Settings",
         "k", ""},
        {"Utf16ByteOrderMarkInMidLineIsACharacter",
         Utf16(u"[Settings]\r\nj=1\uFEFF\r\n\uFEFFk=2\r\n"),
         "Settings",
         "k",
         "",
         "",
         true,
         {{"j", "1?"}}},
        {"Utf16ByteOrderMarkBeforeTheSectionHidesIt", Utf16(u"\uFEFF[Settings]\r\nk=1\r\n"),
         "Settings", "k", ""},
        {"Utf16SoftHyphenIsPartOfTheKey",
         Utf16(u"[Settings]\r\nke\u00ADy=1\r\n"),
         "Settings",
         "key",
         "",
         "",
         true,
         {{"ke\xADy", "1"}}},
        {"Utf16LookAlikeLettersAreOtherLetters",
         Utf16(u"[\u0405ettings]\r\nk=1\r\n[Settings]\r\nk\u043Ey=2\r\n"),
         "Settings",
         "koy",
         "",
         "",
         true,
         {{"k", ""}}},
        {"Utf16CurlyQuotesStay",
         Utf16(u"[Settings]\r\nk=\u201C2.5\u201D\r\nj=\u20181\u2019\r\n"),
         "Settings",
         "k",
         "\x93"
         "2.5\x94",
         "",
         true,
         {{"j",
           "\x91"
           "1\x92"}}},
        {"Utf16DashesStay",
         Utf16(u"[Settings]\r\nk=\u2013"
               u"1\r\nj=\u2014"
               u"1\r\n"),
         "Settings",
         "k",
         "\x96"
         "1",
         "",
         true,
         {{"j",
           "\x97"
           "1"}}},
        {"Utf8CurlyQuotesStayBytes",
         "[Settings]\nk=\xE2\x80\x9C"
         "2.5\xE2\x80\x9D\n",
         "Settings", "k",
         "\xE2\x80\x9C"
         "2.5\xE2\x80\x9D"},
        {"DefaultLosesTrailingBlanks", "[Settings]\n", "Settings", "k", "  x \t", "  x \t  "},
        {"MissingFileGivesTheDefault", "", "Settings", "k", "x", "x", false},
    };
    return cases;
}

class IniReader : public testing::TestWithParam<IniCase> {};

TEST_P(IniReader, AnswersAsTheTableSays) {
    const IniCase& c = GetParam();
    const test::fs::path folder =
        test::fs::temp_directory_path() / ("holvane-ini-" + std::string(c.name));
    test::fs::create_directories(folder);
    const test::fs::path file = folder / "Holvane.ini";
    if (c.fileExists) {
        test::WriteFile(file, c.contents);
    }

    // The plugin's buffer: 10000 bytes, zero-filled.
    std::vector<char> buffer(10000, '\0');
    const DWORD length =
        GetPrivateProfileStringA(c.section, c.key, c.defaultText, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), file.string().c_str());
    const std::string text(buffer.data());
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(length, c.expected.size());
    for (const auto& [key, expected] : c.more) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        GetPrivateProfileStringA(c.section, key, c.defaultText, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), file.string().c_str());
        EXPECT_EQ(std::string(buffer.data()), expected) << key;
    }
    std::error_code ignored;
    sim::files::RemoveTree(folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(Table, IniReader, testing::ValuesIn(Cases()), test::RowName());

// Where the file is, rather than what it holds: each test reads one file two ways, one that the
// reader takes and one that it does not.

// The value of k in [a], or "none".
std::string ValueOfK(const std::string& fileName) {
    char buffer[64] = {};
    GetPrivateProfileStringA("a", "k", "none", buffer, sizeof buffer, fileName.c_str());
    return buffer;
}

// A folder of its own below the folder for temporary files, gone at the end.
struct Folder {
    explicit Folder(const std::string& name)
        : path(test::fs::absolute(test::fs::temp_directory_path() / name)) {
        std::error_code ignored;
        sim::files::RemoveTree(path, ignored);
        test::fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ignored;
        test::fs::current_path(path.parent_path(), ignored);
        sim::files::RemoveTree(path, ignored);
    }
    test::fs::path path;
};

// The reader makes the full path in a buffer of MAX_PATH characters: a longer one opens nothing,
// the file is there all the same.
TEST(IniReaderPath, AFullPathOverTwoHundredFiftyNineCharactersGivesTheDefault) {
    const Folder folder("holvane-ini-long-path");
    for (const std::size_t length : {258u, 259u, 260u, 261u}) {
        SCOPED_TRACE(length);
        const std::size_t shortest = WindowsLength(folder.path / "x.ini");
        ASSERT_LT(shortest + 10, length)
            << "the folder for temporary files is too deep for the test";
        const test::fs::path file = test::FolderOfLength(folder.path, "x.ini", length) / "x.ini";
        ASSERT_EQ(WindowsLength(file), length);
        // Windows' own calls would refuse to make such a path without this form of it.
        const test::fs::path made = test::LongForm(file);
        test::fs::create_directories(made.parent_path());
        test::WriteFile(made, "[a]\r\nk=1\r\n");
        const std::string expected = length <= 259 ? "1" : "none";
        EXPECT_EQ(ValueOfK(file.string()), expected) << "absolute";
        // Relative, as the plugin asks: the full path counts.
        test::fs::current_path(file.parent_path().parent_path());
        EXPECT_EQ(
            ValueOfK((test::fs::path(".") / file.parent_path().filename() / "x.ini").string()),
            expected)
            << "relative";
        // ".." resolved, as Windows makes the full path.
        const test::fs::path here = file.parent_path().parent_path();
        EXPECT_EQ(ValueOfK((test::fs::path("..") / here.filename() / file.parent_path().filename() /
                            "x.ini")
                               .string()),
                  expected)
            << "relative, through ..";
        test::fs::current_path(folder.path);
    }
}

// A name without a folder is looked for in the Windows folder, not the current one.
TEST(IniReaderPath, ANameWithoutAFolderIsNotLookedForInTheCurrentFolder) {
    const Folder folder("holvane-ini-bare-name");
    test::WriteFile(folder.path / "holvane-ini-bare-name.ini", "[a]\r\nk=1\r\n");
    test::fs::current_path(folder.path);
    EXPECT_EQ(ValueOfK((test::fs::path(".") / "holvane-ini-bare-name.ini").string()), "1");
    EXPECT_EQ(ValueOfK("holvane-ini-bare-name.ini"), "none");
}

#if defined(_WIN32)
// A file another program holds open without read sharing (an editor or a sync tool that locks
// it) gives the default; with read sharing it is read. Linux has no share modes: the stand-in
// reads such a file all the same, so this holds on Windows only.
TEST(IniReaderPath, AFileHeldWithoutReadSharingGivesTheDefault) {
    const Folder folder("holvane-ini-held");
    const test::fs::path file = folder.path / "Holvane.ini";
    test::WriteFile(file, "[a]\r\nk=1\r\n");
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_WRITE}, DWORD{FILE_SHARE_READ},
                              DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        SCOPED_TRACE(share);
        const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(ValueOfK(file.string()), (share & FILE_SHARE_READ) != 0 ? "1" : "none");
        // The file is there to the existence test all the while.
        EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
        CloseHandle(held);
    }
}
#endif

}  // namespace
