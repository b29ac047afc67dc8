/*
 * Measures UTF-8 text in terminal columns and wraps it beside a label. Columns decodes one
 * character at a time and looks it up in two range tables. Hanging pads and wraps by those counts
 * rather than by bytes, so text with wide or combining characters still lines up.
 */
#include "text/Columns.h"

#include <algorithm>
#include <iterator>

#include "text/Utf8.h"

namespace text {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// East Asian Wide and Fullwidth characters, as terminals show them.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x2E80, 0x303E}, {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};
// Combining marks and characters of no width.
constexpr Range kNoWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

bool In(const Range* begin, const Range* end, char32_t c) {
    return std::any_of(begin, end, [c](const Range& r) { return c >= r.first && c <= r.last; });
}

}  // namespace

// A broken sequence decodes to U+FFFD, which is in neither table and so takes one column. The
// letter a, U+4E00 and U+0301 together take 1 + 2 + 0 = 3.
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = text::DecodeUtf8At(text, &at);
        columns += In(std::begin(kWide), std::end(kWide), c)         ? 2
                   : In(std::begin(kNoWidth), std::end(kNoWidth), c) ? 0
                                                                     : 1;
    }
    return columns;
}

std::string Hanging(const std::string& left, const std::string& text, std::size_t indent,
                    std::size_t width) {
    const std::string margin(indent, ' ');
    std::string result = left;
    if (!left.empty()) {
        const std::size_t leftColumns = Columns(left);
        // A left exactly indent columns wide also gets its own line, since no gap would remain
        // before the text.
        result += leftColumns < indent ? std::string(indent - leftColumns, ' ') : "\n" + margin;
    }
    std::size_t column = indent;
    bool lineStart = true;
    for (std::size_t start = 0; start < text.size();) {
        // Only spaces separate words. Two in a row give an empty word, which keeps the second
        // space in the output.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        const std::size_t columns = Columns(word);
        // The 1 is the space before the word. With indent 4 and width 10, "one two" breaks: 4 + 3
        // = 7, then 7 + 1 + 3 = 11. A line's first word skips this test, so an overlong word
        // overruns width unsplit.
        if (!lineStart && column + 1 + columns > width) {
            result += "\n" + margin;
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            result += ' ';
            ++column;
        }
        result += word;
        column += columns;
        lineStart = false;
    }
    return result + "\n";
}

}  // namespace text
