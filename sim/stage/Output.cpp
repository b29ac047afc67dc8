/*
 * Takes plugin log lines apart and builds text for two readers, a person at a terminal and a
 * script. Log parsing walks one position through the bracketed fields, and Condensed falls back to
 * the raw line when that fails. The escaping functions go byte by byte and share Utf8Length and
 * Hex, so that Printable and JsonString agree on which bytes count as UTF-8. JsonLine gathers
 * encoded members in one string, through Member, until Text puts the braces around them; Errors
 * picks between that form and Printable text.
 */
#include "sim/stage/Output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "text/Utf16.h"

namespace sim::stage {

namespace {

// The text between "[" at from and the next "] ", or null; from moves past it.
std::optional<std::string> Bracketed(const std::string& line, std::size_t* from) {
    if (*from >= line.size() || line[*from] != '[') {
        return std::nullopt;
    }
    const std::size_t close = line.find("] ", *from);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    // For "[a] [b] " and from 0, close is 2: the text is "a" and from becomes 4, the next "[". On
    // failure from stays put, so the calls after it fail at the same place.
    std::string text = line.substr(*from + 1, close - *from - 1);
    *from = close + 2;
    return text;
}

// Length of the UTF-8 character at text[i], or 0 when the bytes there are none, as the one
// decoder of the project tells: an overlong form, a surrogate or a code point past U+10FFFF is
// none.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    std::size_t end = i;
    const char32_t c = text::DecodeUtf8At(text, &end);
    // The decoder answers U+FFFD for bad bytes, but a text may also hold a real U+FFFD. Only the
    // real one is spelled EF BF BD, so comparing the bytes tells the two apart.
    return c != 0xFFFD || text.substr(i, end - i) == "\xEF\xBF\xBD" ? end - i : 0;
}

// Both ends belong to the range.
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

std::string Hex(unsigned char byte, const char* prefix) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The high half of the byte comes first: 0xA0 with the prefix \x gives \xA0.
    return std::string(prefix) + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

}  // namespace

std::optional<PluginLine> ParsePluginLine(const std::string& line) {
    std::size_t at = 0;
    const auto timestamp = Bracketed(line, &at);
    const auto tag = Bracketed(line, &at);
    const auto level = Bracketed(line, &at);
    const auto place = Bracketed(line, &at);
    const auto function = Bracketed(line, &at);
    // A missing tag is caught too, since an empty optional is unequal to any string.
    if (!timestamp || tag != "SFSE" || !level || !place || !function) {
        return std::nullopt;
    }
    // When nothing follows the last "] ", at equals the line's size, which substr still accepts,
    // and the message is empty.
    return PluginLine{line, *level, *function, line.substr(at)};
}

std::string Condensed(const std::string& line) {
    const auto parsed = ParsePluginLine(line);
    return parsed ? parsed->level + " " + parsed->function + ": " + parsed->message : line;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    // A line end closes a line and opens none: "a\n\nb\n" gives "a", "" and "b", and an empty text
    // gives no lines.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A CR at the very end of the text, with no LF after it, stays in the line.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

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
        // At least one space must part left from the text, so a left exactly indent columns wide
        // already pushes the text to the next line.
        result += leftColumns < indent ? std::string(indent - leftColumns, ' ') : "\n" + margin;
    }
    std::size_t column = indent;
    bool lineStart = true;
    for (std::size_t start = 0; start < text.size();) {
        // Without a further space find gives npos, which min turns into the text's end; start then
        // passes the size and the loop stops. Two spaces in a row give an empty word, which keeps
        // the second space.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        const std::size_t columns = Columns(word);
        // The 1 is the space before the word. With indent 4 and width 10, "abc" brings column to
        // 7, and "def" would need 7 + 1 + 3 = 11, so it wraps. A word at the start of a line is
        // placed whatever its width, so a long one overruns and is never split.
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

std::string Seconds(float value) {
    // The largest float has 39 digits before the point; with sign, point, six decimals and the
    // closing null that is 48 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

std::string Shortest(float value) {
    char text[64];
    // The value must stay a float here: as a double, 0.1f would need many more digits to read back
    // the same. to_chars writes no closing null, hence the end taken from result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Printable(std::string_view text) {
    std::string printable;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A length of 0 sends the byte on to be escaped alone, and decoding starts afresh at the
        // next byte, so one bad byte does not cost the good characters after it.
        const std::size_t length = byte >= 0x80 ? Utf8Length(text, i) : 0;
        if (length != 0) {
            printable.append(text.substr(i, length));
            i += length;
            continue;
        }
        if (byte == '\t') {
            printable += "\\t";
        } else if ((byte < 0x20 && byte != '\n') || byte >= 0x7F) {
            printable += Hex(byte, "\\x");
        } else {
            printable += static_cast<char>(byte);
        }
        ++i;
    }
    return printable;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // char may be signed, which would make bytes from 0x80 up negative and pass them off as
        // less than 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Unlike in Printable, a line end and each byte of a UTF-8 character are escaped as
            // well: a line end gives \x0A, and the two bytes C3 A9 give \xC3\xA9.
            quoted += Hex(byte, "\\x");
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            if (length == 0) {
                json += Hex(byte, "\\u00");
                ++i;
            } else {
                json.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    json += Hex(byte, "\\u00");
                } else {
                    json += c;
                }
        }
        ++i;
    }
    return json + "\"";
}

void Errors::Say(const std::string& message) const {
    if (json) {
        // The message goes in raw because Add escapes it; Printable first would escape it twice.
        std::fputs(JsonLine().Add("type", "error").Add("message", message).Text().c_str(), out);
        std::fflush(out);
    } else {
        std::fprintf(err, "%s: %s\n", command.c_str(), Printable(message).c_str());
    }
}

void Errors::SayAt(const std::string& file, int line, const std::string& message) const {
    if (json) {
        std::fputs(JsonLine()
                       .Add("type", "error")
                       .Add("file", file)
                       .Add("line", line)
                       .Add("message", message)
                       .Text()
                       .c_str(),
                   out);
        std::fflush(out);
    } else {
        std::fprintf(err, "%s:%d: %s\n", Printable(file).c_str(), line, Printable(message).c_str());
    }
}

JsonLine& JsonLine::Member(std::string_view key, const std::string& json) {
    // The comma goes before each member but the first, so Text needs no trimming. The value must
    // already be JSON, as only the key is encoded here: "step" and "3" append "step":3. A key
    // added twice appears twice.
    if (!members_.empty()) {
        members_ += ',';
    }
    members_ += JsonString(key) + ":" + json;
    return *this;
}

JsonLine& JsonLine::Add(std::string_view key, std::string_view value) {
    return Member(key, JsonString(value));
}

// A string literal converts to bool more readily than to string_view; the const char* overload
// keeps literals from ending up here.
JsonLine& JsonLine::Add(std::string_view key, bool value) {
    return Member(key, value ? "true" : "false");
}

JsonLine& JsonLine::Add(std::string_view key, int value) {
    return Member(key, std::to_string(value));
}

JsonLine& JsonLine::Add(std::string_view key, float value) {
    return Member(key, std::isfinite(value) ? Shortest(value) : "null");
}

JsonLine& JsonLine::Add(std::string_view key, const std::vector<std::string>& values) {
    std::string json = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            json += ',';
        }
        json += JsonString(values[i]);
    }
    return Member(key, json + "]");
}

JsonLine& JsonLine::AddNull(std::string_view key) {
    return Member(key, "null");
}

std::string JsonLine::Text() const {
    // members_ is left as it is, so more can be added afterwards. With no members the result is {}
    // and a line end.
    return "{" + members_ + "}\n";
}

}  // namespace sim::stage
