// The INI reader the plugin relies on, GetPrivateProfileStringA: the real one on Windows (under
// Wine), the stand-in on Linux. Both must give the answers of this one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "tests/support/Session.h"

namespace {

std::string Nines(std::size_t count) {
    return std::string(count, '9');
}

using test::Utf16;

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

std::ostream& operator<<(std::ostream& out, const IniCase& c) {
    return out << c.name;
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
        // The reader stops right at the zero: k is read up to it, the whole entry after it not.
        {"ZeroByteEndsTheFile",
         std::string("[Settings]\nk=1\0"
                     "5\nj=2\n",
                     19),
         "Settings",
         "j",
         "",
         "",
         true,
         {{"k", "1"}}},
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
        {"Utf16WithoutByteOrderMarkEndsAtItsFirstZeroByte",
         Utf16(u"[Settings]\r\nk=1.25\r\n", false, false), "Settings", "k", ""},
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
        {"Utf16ZeroCharacterEndsTheFile",
         Utf16(std::u16string(u"[Settings]\r\na=1\r\n\0b=2\r\n", 23)),
         "Settings",
         "b",
         "",
         "",
         true,
         {{"a", "1"}}},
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
    sim::platform::RemoveTree(folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(Table, IniReader, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<IniCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
