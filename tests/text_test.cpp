// The text room on either target: the one UTF-8 decoder held to the Unicode standard's table of
// well-formed sequences (Table 3-7), and what is built on it: UTF-16, Windows' wide text, escaping
// for a terminal and for JSON, and columns.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Rows.h"
#include "text/Columns.h"
#include "text/Escape.h"
#include "text/Json.h"
#include "text/Utf16.h"
#include "text/Utf8.h"
#include "text/Wide.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// ---- UTF-8 --------------------------------------------------------------------------------------

struct Sequence {
    const char* name;
    std::string_view bytes;
    std::size_t length;  // of the well-formed character at the start; 0: none
    char32_t character;  // what the decoder reads there: U+FFFD for none
    std::size_t passed;  // how far the decoder moves
};

void PrintTo(const Sequence& row, std::ostream* out) {
    *out << row.name;
}

// Each boundary of the table, on both sides.
constexpr Sequence kSequences[] = {
    {"Ascii", "A", 1, U'A', 1},
    {"TwoBytesLowest", "\xC2\x80", 2, 0x80, 2},
    {"TwoBytesOverlong", "\xC1\xBF", 0, 0xFFFD, 1},
    {"ThreeBytesLowest", "\xE0\xA0\x80", 3, 0x800, 3},
    {"ThreeBytesOverlong", "\xE0\x9F\xBF", 0, 0xFFFD, 3},
    {"BelowTheSurrogates", "\xED\x9F\xBF", 3, 0xD7FF, 3},
    {"ASurrogate", "\xED\xA0\x80", 0, 0xFFFD, 3},
    {"TheLastSurrogate", "\xED\xBF\xBF", 0, 0xFFFD, 3},
    {"AboveTheSurrogates", "\xEE\x80\x80", 3, 0xE000, 3},
    {"TheReplacementCharacter", "\xEF\xBF\xBD", 3, 0xFFFD, 3},
    {"FourBytesLowest", "\xF0\x90\x80\x80", 4, 0x10000, 4},
    {"FourBytesOverlong", "\xF0\x8F\xBF\xBF", 0, 0xFFFD, 4},
    {"TheHighest", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, 4},
    {"BeyondTheHighest", "\xF4\x90\x80\x80", 0, 0xFFFD, 4},
    {"LeadF5", "\xF5\x80\x80\x80", 0, 0xFFFD, 1},
    {"ALoneContinuation", "\x80", 0, 0xFFFD, 1},
    {"CutShortByTheEnd", "\xE2\x82", 0, 0xFFFD, 2},
    {"CutShortByAnAsciiByte",
     "\xE2\x82"
     "A",
     0, 0xFFFD, 2},
    // A lead byte ends the sequence before it, and begins its own: "notes\xE2\x82\xC3\xA9=1".
    {"CutShortByALeadByte", "\xE2\x82\xC3\xA9", 0, 0xFFFD, 2},
};

class Utf8Sequences : public testing::TestWithParam<Sequence> {};

TEST_P(Utf8Sequences, AreReadAsTheStandardHasThem) {
    const Sequence& row = GetParam();
    EXPECT_EQ(text::Utf8Length(row.bytes, 0), row.length);
    std::size_t at = 0;
    EXPECT_EQ(text::DecodeUtf8At(row.bytes, &at), row.character);
    EXPECT_EQ(at, row.passed);
    EXPECT_EQ(text::IsUtf8(row.bytes), row.length == row.bytes.size());
    if (row.length != 0) {
        EXPECT_EQ(text::Utf8Of(row.character), row.bytes.substr(0, row.length));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Sequences, testing::ValuesIn(kSequences), test::RowName());

// ---- UTF-16 and Windows' wide text --------------------------------------------------------------

TEST(Utf16, CharactersBeyond16BitsArePairsBothWays) {
    const std::string utf8 = "a\xC3\xA9\xE2\x80\x9C\xF0\x9F\x98\x80";  // a, é, “, U+1F600
    const std::u16string utf16 = u"a\u00E9\u201C\U0001F600";
    EXPECT_EQ(text::Utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(text::Utf16ToUtf8(utf16), utf8);
    // What is not UTF-8, or a half of a pair alone, becomes U+FFFD.
    EXPECT_EQ(text::Utf8ToUtf16("x\xED\xA0\x80y"), u"x\uFFFDy");
    EXPECT_EQ(text::Utf16ToUtf8(std::u16string{u'x', char16_t{0xD83D}, u'y'}), "x\xEF\xBF\xBDy");
}

#if defined(_WIN32)

// The wide text the programs hand Windows is the one Windows makes of the same UTF-8 itself, and
// back; a half of a pair alone becomes U+FFFD, as WideCharToMultiByte makes it.
TEST(WideText, IsWhatWindowsMakesOfTheSameText) {
    const std::string utf8 = "C:\\Games\\Starfield \xC3\xA9\xE2\x80\x9C\xF0\x9F\x98\x80";
    std::wstring windows(utf8.size(), L'\0');
    windows.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), windows.data(),
                            static_cast<int>(windows.size()))));
    EXPECT_EQ(text::Wide(utf8), windows);
    EXPECT_EQ(text::Utf8OfWide(windows), utf8);

    const std::wstring lone = {L'x', static_cast<wchar_t>(0xDC00), L'y'};
    std::string back(16, '\0');
    back.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, lone.data(),
                                                             static_cast<int>(lone.size()),
                                                             back.data(), 16, nullptr, nullptr)));
    EXPECT_EQ(text::Utf8OfWide(lone), back);
}

#endif

// ---- Escaping -----------------------------------------------------------------------------------

struct Escaping {
    const char* name;
    std::string_view text;
    const char* printable;
    const char* quoted;
    const char* json;
};

void PrintTo(const Escaping& row, std::ostream* out) {
    *out << row.name;
}

// Bytes that are not UTF-8 never pass as they are: a terminal would show another character, and
// a JSON reader would refuse the line.
constexpr Escaping kEscapings[] = {
    {"Plain", "2.5", "2.5", "\"2.5\"", "\"2.5\""},
    {"QuotesAndBackslashes", "\"C:\\x\"", "\"C:\\x\"", "\"\\\"C:\\\\x\\\"\"",
     "\"\\\"C:\\\\x\\\"\""},
    {"ATabAndALineEnd", "a\tb\nc", "a\\tb\nc", "\"a\\tb\\x0Ac\"", "\"a\\tb\\nc\""},
    {"ControlCharacters", std::string_view("\0\x1B\x7F", 3), "\\x00\\x1B\\x7F",
     "\"\\x00\\x1B\\x7F\"", "\"\\u0000\\u001B\x7F\""},
    {"Utf8", "\xC2\xA0\xE2\x80\x9C", "\xC2\xA0\xE2\x80\x9C", "\"\\xC2\\xA0\\xE2\\x80\\x9C\"",
     "\"\xC2\xA0\xE2\x80\x9C\""},
    {"AnAnsiByte", "1\xA0", "1\\xA0", "\"1\\xA0\"", "\"1\\u00A0\""},
    {"ASurrogateInUtf8", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\"\\xED\\xA0\\x80\"",
     "\"\\u00ED\\u00A0\\u0080\""},
    {"TheLastControlCharacterAndABlank", "\x1F ", "\\x1F ", "\"\\x1F \"", "\"\\u001F \""},
    // A terminal title set by a name (OSC 0): ESC and BEL escaped, the rest as it is.
    {"AnOscSequence", "\x1B]0;x\x07", "\\x1B]0;x\\x07", "\"\\x1B]0;x\\x07\"",
     "\"\\u001B]0;x\\u0007\""},
    // C1 controls (U+009B is CSI, as ESC [ is), and the no-break space after them.
    {"C1Controls", "\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0", "\\u0080\\u009B\\u009F\xC2\xA0",
     "\"\\xC2\\x80\\xC2\\x9B\\xC2\\x9F\\xC2\\xA0\"", "\"\\u0080\\u009B\\u009F\xC2\xA0\""},
    // U+202A to U+202E and U+2066 to U+2069, which show the text after them in another order;
    // the characters on either side of each range as they are.
    {"BidirectionalControls",
     "\xE2\x80\xA9\xE2\x80\xAA\xE2\x80\xAE\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xA6\xE2\x81\xA9\xE2\x81"
     "\xAA",
     "\xE2\x80\xA9\\u202A\\u202E\xE2\x80\xAF\xE2\x81\xA5\\u2066\\u2069\xE2\x81\xAA",
     "\"\\xE2\\x80\\xA9\\xE2\\x80\\xAA\\xE2\\x80\\xAE\\xE2\\x80\\xAF\\xE2\\x81\\xA5\\xE2\\x81\\xA6"
     "\\xE2\\x81\\xA9\\xE2"
     "\\x81\\xAA\"",
     "\"\xE2\x80\xA9\\u202A\\u202E\xE2\x80\xAF\xE2\x81\xA5\\u2066\\u2069\xE2\x81\xAA\""},
};

class Escapings : public testing::TestWithParam<Escaping> {};

TEST_P(Escapings, LeaveNothingThatWouldNotShowAsItself) {
    const Escaping& row = GetParam();
    EXPECT_EQ(text::Printable(row.text), row.printable);
    EXPECT_EQ(text::Quoted(row.text), row.quoted);
    EXPECT_EQ(text::JsonString(row.text), row.json);
}

INSTANTIATE_TEST_SUITE_P(Table, Escapings, testing::ValuesIn(kEscapings), test::RowName());

TEST(JsonLine, MembersInTheOrderAdded) {
    const std::string line = text::JsonLine()
                                 .Add("type", "step")
                                 .Add("ok", true)
                                 .Add("line", 3)
                                 .Add("value", 0.5f)
                                 .Add("none", std::numeric_limits<float>::quiet_NaN())
                                 .Add("log", std::vector<std::string>{"a", "b"})
                                 .AddNull("failure")
                                 .Text();
    EXPECT_EQ(line,
              "{\"type\":\"step\",\"ok\":true,\"line\":3,\"value\":0.5,\"none\":null,"
              "\"log\":[\"a\",\"b\"],\"failure\":null}\n");
}

// JSON has no form for an infinity (a scenario's "relaxed-wait-time inf"): null, as for NaN.
TEST(JsonLine, NumbersWithoutAJsonFormAreNull) {
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(text::JsonLine().Add("a", infinity).Add("b", -infinity).Add("c", 3.5f).Text(),
              "{\"a\":null,\"b\":null,\"c\":3.5}\n");
}

// ---- Columns ------------------------------------------------------------------------------------

TEST(Columns, CountAsATerminalShowsTheText) {
    EXPECT_EQ(text::Columns("abc"), 3u);
    EXPECT_EQ(text::Columns("\xE2\x80\x9C"
                            "2.5"
                            "\xE2\x80\x9D"),
              5u);                                              // curly quotes: one each
    EXPECT_EQ(text::Columns("\xEF\xBC\x92.\xEF\xBC\x95"), 5u);  // full-width digits: two
    EXPECT_EQ(text::Columns("e\xCC\x81"
                            "\xE2\x80\x8B"),
              1u);  // a combining mark, U+200B
    // A left too wide for its column stands on a line of its own; the text wraps at the width.
    EXPECT_EQ(text::Hanging("why:", "one two three", 8, 16), "why:    one two\n        three\n");
    EXPECT_EQ(text::Hanging("a long label", "x", 8, 16), "a long label\n        x\n");
}

struct HangingText {
    const char* name;
    const char* left;
    const char* text;
    std::size_t indent;
    std::size_t width;
    const char* hanging;
};

void PrintTo(const HangingText& row, std::ostream* out) {
    *out << row.name;
}

// Each boundary on both sides: a label that leaves a blank before its text, and one that does not
// ("line 100:" beside an indent of 9); a line that fills the width, and one a column wider.
constexpr HangingText kHangings[] = {
    {"ALabelNarrowerThanItsIndent", "line 10:", "x", 9, 100, "line 10: x\n"},
    {"ALabelAsWideAsItsIndent", "line 100:", "x", 9, 100, "line 100:\n         x\n"},
    {"ALineAsWideAsTheWidth", "why:", "one two", 8, 15, "why:    one two\n"},
    {"ALineAColumnWiderThanTheWidth", "why:", "one two", 8, 14, "why:    one\n        two\n"},
    {"WideCharactersCountTwice", "why:", "one \xEF\xBC\x92\xEF\xBC\x95", 8, 15,
     "why:    one\n        \xEF\xBC\x92\xEF\xBC\x95\n"},
};

class Hangings : public testing::TestWithParam<HangingText> {};

TEST_P(Hangings, WrapAtTheWidthBesideTheirLabel) {
    const HangingText& row = GetParam();
    EXPECT_EQ(text::Hanging(row.left, row.text, row.indent, row.width), row.hanging);
}

INSTANTIATE_TEST_SUITE_P(Table, Hangings, testing::ValuesIn(kHangings), test::RowName());

}  // namespace
