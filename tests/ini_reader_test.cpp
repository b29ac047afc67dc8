// The INI reader the plugin relies on, GetPrivateProfileStringA: the real one on Windows (under
// Wine), the stand-in on Linux. Both must give the answers of this one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform.h"
#include "Session.h"

namespace {

std::string Nines(std::size_t count) {
    return std::string(count, '9');
}

struct IniCase {
    const char* name;
    std::string contents;
    const char* section;
    const char* key;
    std::string expected;
    const char* defaultText = "";
    bool fileExists = true;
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
        {"WindowsLineEnds", "[Settings]\r\nk=1.25\r\nj=2\r\n", "Settings", "k", "1.25"},
        {"CarriageReturnEndsALine", "[Settings]\rk=1.25\rj=2\r", "Settings", "k", "1.25"},
        {"Utf8ByteOrderMarkIsSkipped", "\xEF\xBB\xBF[Settings]\nk=1.25\n", "Settings", "k", "1.25"},
        {"NoFinalLineEnd", "[Settings]\nk=1.25", "Settings", "k", "1.25"},
        {"ZeroByteEndsTheFile",
         std::string("[Settings]\nk=1\0"
                     "5\nj=2\n",
                     19),
         "Settings", "j", ""},
        {"ValueOfBufferSizeLessOne", "[Settings]\nk=" + Nines(9999) + "\n", "Settings", "k",
         Nines(9999)},
        {"VeryLongValueIsCut", "[Settings]\nk=" + Nines(20000) + "\n", "Settings", "k",
         Nines(9999)},
        {"QuotedValueThatJustFitsLosesOneMore", "[Settings]\nk=\"" + Nines(9999) + "\"\n",
         "Settings", "k", Nines(9998)},
        {"VeryLongLineBeforeAKey", "[Settings]\nk=" + Nines(70000) + "\nj=2\n", "Settings", "j",
         "2"},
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
    std::error_code ignored;
    test::fs::remove_all(folder, ignored);

    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(length, c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(Table, IniReader, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<IniCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
