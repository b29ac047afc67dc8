// What the programs that host the plugin share in their output: its log lines taken apart,
// numbers and texts as a person reads them, and JSON lines for scripts.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::stage {

// One line of the plugin's log:
//   [2024-05-01 13:45:07.00042] [SFSE] [info] [Main:113] [SFSEPlugin_Load] Holvane - ... v2.5
struct PluginLine {
    std::string raw;
    std::string level;     // info, warning, error
    std::string function;  // SFSEPlugin_Load
    std::string message;
};
// Null for a line in another format.
std::optional<PluginLine> ParsePluginLine(const std::string& line);
// "info SFSEPlugin_Load: Holvane - ..." for a log line, the line itself for anything else.
std::string Condensed(const std::string& line);
// The text split at its line ends, a CR before a LF dropped.
std::vector<std::string> SplitLines(std::string_view text);

// The columns UTF-8 text takes on a terminal: two for a wide character of East Asian scripts and
// full-width forms, none for a combining mark or a character of no width, one for any other.
std::size_t Columns(std::string_view text);

// left, then text beside it from column indent on, wrapped at width (in columns); the lines after
// the first begin at indent too. A left too wide for its column stands on a line of its own; an
// empty left takes no room.
std::string Hanging(const std::string& left, const std::string& text, std::size_t indent,
                    std::size_t width = 100);

// Six decimals, as the plugin's log shows a float: 0.500000.
std::string Seconds(float value);
// The shortest text that reads back as the same float: 0.5, 2, 1.25.
std::string Shortest(float value);
// The text with whatever would not show as itself on a terminal escaped (\t, \xNN): control
// characters other than the line end, and bytes that are not UTF-8.
std::string Printable(std::string_view text);
// A text in double quotes, with bytes that would not show as themselves escaped: "1,5 ;\t\xA0".
std::string Quoted(std::string_view text);

// Where a command's errors go: "holvane-run: message" (made printable) on err, or, for --json, a
// JSON line
// {"type":"error","message":...} on out, so that a script reading the lines sees them too.
struct Errors {
    std::FILE* out;
    std::FILE* err;
    bool json = false;
    std::string command = "holvane-run";

    void Say(const std::string& message) const;
    // An error at a line of a file: "file:line: message", or a JSON line with file and line.
    void SayAt(const std::string& file, int line, const std::string& message) const;
};

// One JSON object on one line, built member by member:
//   JsonLine line; line.Add("step", 3).Add("text", "load"); std::fputs(line.Text().c_str(), out);
class JsonLine {
  public:
    JsonLine& Add(std::string_view key, std::string_view value);
    JsonLine& Add(std::string_view key, const char* value) {
        return Add(key, std::string_view(value));
    }
    JsonLine& Add(std::string_view key, const std::string& value) {
        return Add(key, std::string_view(value));
    }
    JsonLine& Add(std::string_view key, bool value);
    JsonLine& Add(std::string_view key, int value);
    // A float that is no number (NaN, infinity) has no JSON form: null.
    JsonLine& Add(std::string_view key, float value);
    JsonLine& Add(std::string_view key, const std::vector<std::string>& values);
    JsonLine& AddNull(std::string_view key);
    // The object with a line end.
    std::string Text() const;

  private:
    JsonLine& Member(std::string_view key, const std::string& json);
    std::string members_;
};
// A JSON string literal. Bytes that are not UTF-8 become \u00XX, so the line stays valid JSON.
std::string JsonString(std::string_view text);

}  // namespace sim::stage
