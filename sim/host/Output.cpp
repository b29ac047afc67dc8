/*
 * Shapes text for people and for programs: it picks plugin log lines apart, splits and wraps text,
 * formats numbers and escapes strings for display, for a quoted form or for JSON. The escapers
 * share Hex, and Printable and JsonString use Utf8Length to let multi-byte characters through
 * whole. Errors chooses its stream and form by the json flag; the JSON form goes through JsonLine,
 * whose Add overloads turn a value into JSON text and hand it to Member, which gathers it in
 * members_ until Text puts braces around it.
 */
#include "sim/host/Output.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sim::host {

namespace {

// The text between "[" at from and the next "] ", or null; from moves past it.
std::optional<std::string> Bracketed(const std::string& line, std::size_t* from) {
    // Since from moves only on success, one missing field makes the later calls in ParsePluginLine
    // look at the same spot and fail too.
    if (*from >= line.size() || line[*from] != '[') {
        return std::nullopt;
    }
    // The bracket must have a space after it, so a lone "]" inside a field does not end it: "[a]b]
    // c" gives "a]b" and leaves from at "c".
    const std::size_t close = line.find("] ", *from);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::string text = line.substr(*from + 1, close - *from - 1);
    *from = close + 2;
    return text;
}

// Length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would pass U+10FFFF, so
    // they get 0, as ASCII and continuation bytes do.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    // Checked before the loop reads ahead, so a character cut off by the end of text gives 0 and
    // not a read past it.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

std::string Hex(unsigned char byte, const char* prefix) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string(prefix) + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

}  // namespace

// A line counts only with five bracketed fields in a row, the second exactly SFSE. The rest is the
// message, which may be empty.
std::optional<PluginLine> ParsePluginLine(const std::string& line) {
    std::size_t at = 0;
    const auto timestamp = Bracketed(line, &at);
    const auto tag = Bracketed(line, &at);
    const auto level = Bracketed(line, &at);
    const auto place = Bracketed(line, &at);
    const auto function = Bracketed(line, &at);
    // An empty optional also compares unequal to "SFSE", so a missing tag is turned away by the
    // same test.
    if (!timestamp || tag != "SFSE" || !level || !place || !function) {
        return std::nullopt;
    }
    return PluginLine{line, *level, *function, line.substr(at)};
}

// A line that does not parse comes back unchanged. "[t] [SFSE] [I] [a:1] [Run] done" becomes "I
// Run: done".
std::string Condensed(const std::string& line) {
    const auto parsed = ParsePluginLine(line);
    return parsed ? parsed->level + " " + parsed->function + ": " + parsed->message : line;
}

// A line feed ends a line and does not start another, so "a\n" gives one line and "a\n\n" gives
// "a" and an empty one.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The carriage return goes only when a line feed follows it; one at the end of
        // unterminated text stays.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Sets text in a column that begins at indent, beside left. With indent 4 and width 10, "aaa bbb"
// breaks before "bbb", because 4 + 3 + 1 + 3 = 11 is over 10.
std::string Hanging(const std::string& left, const std::string& text, std::size_t indent,
                    std::size_t width) {
    const std::string margin(indent, ' ');
    std::string result = left;
    if (!left.empty()) {
        // A left part that fills the indent would touch the text, so the text then starts on a
        // line of its own.
        result += left.size() < indent ? std::string(indent - left.size(), ' ') : "\n" + margin;
    }
    std::size_t column = indent;
    bool lineStart = true;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        // Columns are characters: the bytes of a UTF-8 character after its first take none.
        const std::size_t columns =
            static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }));
        // The 1 is the space that would part the words. A word at the start of a line is not moved
        // again, so one too long for width overruns it unbroken.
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
    char text[64];
    // %f gives six decimals. The largest float has 39 digits before the point, so 64 bytes hold
    // any value.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

std::string Shortest(float value) {
    char text[64];
    // to_chars gets the float itself, so 0.1f gives "0.1" and not the longer digits of its double.
    // It writes no terminating zero, hence the end taken from result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Line feeds stay, so a message may span lines; tabs, other control bytes and high bytes that
// begin no UTF-8 sequence are spelled out one by one.
std::string Printable(std::string_view text) {
    std::string printable;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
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

// Goes byte by byte, so the result is a single line of printable ASCII: the two UTF-8 bytes of
// U+00E9 come out as \xC3\xA9 and a line feed as \x0A.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20 || byte >= 0x7F) {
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

// The JSON form goes to out and is flushed at once. The plain form goes to err with the command in
// front, and only there is Printable needed, as JsonLine does its own escaping.
void Errors::Say(const std::string& message) const {
    if (json) {
        std::fputs(JsonLine().Add("type", "error").Add("message", message).Text().c_str(), out);
        std::fflush(out);
    } else {
        std::fprintf(err, "%s: %s\n", command.c_str(), Printable(message).c_str());
    }
}

// Works as Say does, but the plain form starts with file and line in place of the command.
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

// The value must already be JSON text, since it goes in unchecked; only the key is escaped here. A
// repeated key is appended again and does not replace the first.
JsonLine& JsonLine::Member(std::string_view key, const std::string& json) {
    if (!members_.empty()) {
        members_ += ',';
    }
    members_ += JsonString(key) + ":" + json;
    return *this;
}

JsonLine& JsonLine::Add(std::string_view key, std::string_view value) {
    return Member(key, JsonString(value));
}

JsonLine& JsonLine::Add(std::string_view key, bool value) {
    return Member(key, value ? "true" : "false");
}

JsonLine& JsonLine::Add(std::string_view key, int value) {
    return Member(key, std::to_string(value));
}

JsonLine& JsonLine::Add(std::string_view key, float value) {
    // JSON has no number for infinity or NaN, which Shortest would spell as words.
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

// Leaves members_ as it is, so more can be added after a call. Without members the line is "{}".
std::string JsonLine::Text() const {
    return "{" + members_ + "}\n";
}

}  // namespace sim::host
