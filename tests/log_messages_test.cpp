// Every message the plugin can write is explained in the players' list "Every message of the log"
// (docs/players/log.md), and every message that list explains is one the plugin writes. The
// messages are read out of the plugin's own sources, not from a list kept beside them: each Log
// call (LOG_INFO, LOG_WARNING, LOG_ERROR, logging::Write), each printf (the lines that reach
// standard output only, when the log cannot be opened) and the installation-error box. A message
// that reaches its Log call through a parameter is followed to each caller. Any other way of
// writing, in the plugin's code outside the log writer itself, fails the test until the reader
// below knows it.
//
// The reading is checked against the plugin: in each scene of the simulated game, every line the
// plugin writes must be one of the messages read, of the same source file, function and level.
// A message whose sources hold no text at all (the banner, made at run time) takes its text from
// the line the plugin writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "SFSEPlugin/log/LogFormat.h"
#include "platform/Control.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"

namespace {

namespace fs = std::filesystem;

// ---- The plugin's sources, read -------------------------------------------------------------

// The end of the string or character literal that starts at i.
std::size_t SkipLiteral(const std::string& code, std::size_t i) {
    const char quote = code[i];
    for (++i; i < code.size() && code[i] != quote; ++i) {
        if (code[i] == '\\') {
            ++i;
        }
    }
    return i + 1;
}

// Whether a character literal starts at i; after a digit the quote is a digit separator (10'000).
bool StartsCharLiteral(const std::string& code, std::size_t i) {
    return code[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(code[i - 1])));
}

// The text of a source with its comments and preprocessor directives blanked, line ends kept, so
// that offsets still give lines and nothing in a comment or a macro definition counts as code.
std::string CodeOf(const std::string& text) {
    std::string code = text;
    std::size_t i = 0;
    bool lineStart = true;
    while (i < code.size()) {
        const char c = code[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            // The directive, with its continuation lines.
            while (i < code.size() && code[i] != '\n') {
                if (code[i] == '\\' && i + 1 < code.size() && code[i + 1] == '\n') {
                    code[i] = ' ';
                    i += 2;
                    continue;
                }
                code[i++] = ' ';
            }
            continue;
        }
        if (c != ' ' && c != '\t') {
            lineStart = false;
        }
        if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
            while (i < code.size() && code[i] != '\n') {
                code[i++] = ' ';
            }
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            const std::size_t end = code.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? code.size() : end + 2;
            for (; i < stop; ++i) {
                if (code[i] != '\n') {
                    code[i] = ' ';
                }
            }
        } else if (c == '"' || StartsCharLiteral(code, i)) {
            i = SkipLiteral(code, i);
        } else {
            ++i;
        }
    }
    return code;
}

bool IsIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// One call, or one function's head: its name with its qualification, its arguments (or
// parameters) as written, where it is, and the function it is in.
struct Call {
    std::string name;       // "logging::Write", "LOG_INFO"
    std::string shortName;  // "Write", "LOG_INFO"
    std::vector<std::string> args;
    std::string file;  // relative to the source folder
    unsigned line = 0;
    int function = -1;  // index into Source::functions; -1: outside any function
};

struct Function {
    std::string name;  // unqualified, as __func__ gives it
    std::vector<std::string> parameters;
};

struct Sources {
    std::vector<Function> functions;
    std::vector<Call> calls;
    std::vector<std::string> problems;
};

std::string Trim(std::string text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The arguments between the parenthesis at open and its match, split at top-level commas; the
// offset of the closing parenthesis in *close.
std::vector<std::string> ArgumentsAt(const std::string& code, std::size_t open,
                                     std::size_t* close) {
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    std::size_t i = open;
    for (; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"' || StartsCharLiteral(code, i)) {
            const std::size_t end = SkipLiteral(code, i);
            current += code.substr(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ == 0) {
                continue;
            }
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                break;
            }
        } else if (c == ',' && depth == 1) {
            args.push_back(Trim(current));
            current.clear();
            continue;
        }
        current += c;
    }
    *close = i;
    if (!Trim(current).empty() || !args.empty()) {
        args.push_back(Trim(current));
    }
    return args;
}

// Whether a function body follows the parenthesis at close: only qualifiers stand between.
bool BodyFollows(const std::string& code, std::size_t close, std::size_t* brace) {
    std::size_t i = close + 1;
    for (;;) {
        while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) {
            ++i;
        }
        if (i < code.size() && code[i] == '{') {
            *brace = i;
            return true;
        }
        std::size_t end = i;
        while (end < code.size() && IsIdentifierChar(code[end])) {
            ++end;
        }
        const std::string word = code.substr(i, end - i);
        if (word != "const" && word != "noexcept" && word != "override" && word != "final") {
            return false;
        }
        i = end;
    }
}

void Read(const fs::path& root, const fs::path& path, Sources* sources) {
    const std::string relative = path.lexically_relative(root).generic_string();
    const std::string code = CodeOf(test::ReadFile(path));
    std::vector<std::size_t> lineStarts = {0};
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\n') {
            lineStarts.push_back(i + 1);
        }
    }
    const auto lineOf = [&](std::size_t offset) {
        return static_cast<unsigned>(
            std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
    };

    static const std::set<std::string> kNotCalls = {
        "if",     "for",      "while",         "switch",  "catch",    "return",
        "sizeof", "decltype", "static_assert", "alignof", "noexcept", "alignas"};
    std::map<std::size_t, int> functionBodies;  // offset of a body's "{" -> function
    std::vector<int> braces;                    // per open brace: its function, or -1
    const auto enclosing = [&] {
        for (auto it = braces.rbegin(); it != braces.rend(); ++it) {
            if (*it >= 0) {
                return *it;
            }
        }
        return -1;
    };

    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"' || StartsCharLiteral(code, i)) {
            i = SkipLiteral(code, i) - 1;
            continue;
        }
        if (c == '{') {
            const auto body = functionBodies.find(i);
            braces.push_back(body != functionBodies.end() ? body->second : -1);
            continue;
        }
        if (c == '}') {
            if (!braces.empty()) {
                braces.pop_back();
            }
            continue;
        }
        if (!IsIdentifierChar(c) || (i > 0 && IsIdentifierChar(code[i - 1])) ||
            std::isdigit(static_cast<unsigned char>(c))) {
            continue;
        }
        // A name, with its qualification: a::b::c.
        std::size_t end = i;
        std::size_t lastStart = i;
        for (;;) {
            while (end < code.size() && IsIdentifierChar(code[end])) {
                ++end;
            }
            if (code.compare(end, 2, "::") == 0 && end + 2 < code.size() &&
                IsIdentifierChar(code[end + 2])) {
                end += 2;
                lastStart = end;
                continue;
            }
            break;
        }
        const std::string name = code.substr(i, end - i);
        const std::string shortName = code.substr(lastStart, end - lastStart);
        std::size_t open = end;
        while (open < code.size() && (code[open] == ' ' || code[open] == '\t')) {
            ++open;
        }
        if (name == "std::cout" || name == "std::cerr" || name == "std::clog") {
            sources->problems.push_back(relative + ":" + std::to_string(lineOf(i)) + " writes to " +
                                        name + ", which this test does not read");
        }
        if (open >= code.size() || code[open] != '(' || kNotCalls.count(shortName) != 0) {
            i = end - 1;
            continue;
        }
        std::size_t close = open;
        std::vector<std::string> args = ArgumentsAt(code, open, &close);
        std::size_t brace = 0;
        if (BodyFollows(code, close, &brace)) {
            Function function{shortName, {}};
            for (const std::string& parameter : args) {
                std::size_t nameEnd = parameter.size();
                while (nameEnd > 0 && !IsIdentifierChar(parameter[nameEnd - 1])) {
                    --nameEnd;
                }
                std::size_t nameStart = nameEnd;
                while (nameStart > 0 && IsIdentifierChar(parameter[nameStart - 1])) {
                    --nameStart;
                }
                function.parameters.push_back(parameter.substr(nameStart, nameEnd - nameStart));
            }
            sources->functions.push_back(function);
            functionBodies[brace] = static_cast<int>(sources->functions.size() - 1);
        } else {
            sources->calls.push_back(
                {name, shortName, std::move(args), relative, lineOf(i), enclosing()});
        }
        // The arguments are read on: a call inside them counts too.
        i = open;
    }
}

// ---- The messages -------------------------------------------------------------------------

// Where a message goes.
enum class Kind { kLog, kStandardOutput, kBox };

// A message: its text as pieces, each a literal or a value filled in when it is written.
struct Message {
    Kind kind = Kind::kLog;
    std::string level;     // info, warning, error; for a log message
    std::string file;      // relative to the source folder
    std::string function;  // the function whose name the line carries
    unsigned line = 0;
    std::vector<std::optional<std::string>> pieces;  // nullopt: a value
    std::regex pattern;  // the pieces as PatternOf makes them, once they are final

    bool HasText() const {
        return std::any_of(pieces.begin(), pieces.end(),
                           [](const auto& p) { return p.has_value(); });
    }
    std::string Where() const { return file + ":" + std::to_string(line); }
    std::string Writer() const {
        return kind == Kind::kLog              ? function
               : kind == Kind::kStandardOutput ? "standard output only"
                                               : "a message box";
    }
};

std::string RegexEscape(const std::string& text) {
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string escaped;
    for (const char c : text) {
        if (special.find(c) != std::string::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// The message as a pattern for a text that shows it: each value some text; blanks at either end
// do not count, as they cannot be seen.
std::regex PatternOf(const Message& message) {
    std::string pattern;
    for (const auto& piece : message.pieces) {
        pattern += piece ? RegexEscape(*piece) : std::string("(.+)");
    }
    const std::size_t first = pattern.find_first_not_of(" \n");
    const std::size_t last = pattern.find_last_not_of(" \n");
    return std::regex(first == std::string::npos ? "" : pattern.substr(first, last - first + 1));
}

// The text of an argument made of string literals only ("a" "b"); nullopt for anything else.
std::optional<std::string> LiteralText(const std::string& argument) {
    std::string text;
    std::size_t i = 0;
    bool any = false;
    while (i < argument.size()) {
        if (std::isspace(static_cast<unsigned char>(argument[i]))) {
            ++i;
            continue;
        }
        if (argument[i] != '"') {
            return std::nullopt;
        }
        any = true;
        for (++i; i < argument.size() && argument[i] != '"'; ++i) {
            if (argument[i] == '\\' && i + 1 < argument.size()) {
                const char escaped = argument[++i];
                text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            } else {
                text += argument[i];
            }
        }
        ++i;
    }
    if (!any) {
        return std::nullopt;
    }
    return text;
}

bool IsIdentifier(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsIdentifierChar) &&
           std::isdigit(static_cast<unsigned char>(text[0])) == 0;
}

// A printf format as pieces: each conversion a value, "%%" a percent sign.
std::vector<std::optional<std::string>> FormatPieces(const std::string& format) {
    static const std::regex conversion(
        R"(%[-+ #0]*\d*(\.\d+)?(hh|h|ll|l|z|j|t|L)?[diouxXfFeEgGcsp%])");
    std::vector<std::optional<std::string>> pieces;
    std::string literal;
    auto it = std::sregex_iterator(format.begin(), format.end(), conversion);
    std::size_t at = 0;
    for (; it != std::sregex_iterator(); ++it) {
        literal += format.substr(at, static_cast<std::size_t>(it->position()) - at);
        at = static_cast<std::size_t>(it->position() + it->length());
        if (it->str() == "%%") {
            literal += '%';
            continue;
        }
        pieces.push_back(literal);
        literal.clear();
        pieces.push_back(std::nullopt);
    }
    pieces.push_back(literal + format.substr(at));
    return pieces;
}

// An argument as a message sees it, in the function the call is in: a literal, the function's
// own name (__func__), a parameter of that function, or a value.
struct Value {
    enum { kLiteral, kFunctionName, kParameter, kOther } kind = kOther;
    std::string text;  // the literal, or the parameter's name
};

Value ValueOf(const std::string& argument, const Sources& sources, int function) {
    if (const auto literal = LiteralText(argument)) {
        return {Value::kLiteral, *literal};
    }
    if (argument == "__func__") {
        return {Value::kFunctionName, ""};
    }
    if (function >= 0 && IsIdentifier(argument)) {
        const auto& parameters = sources.functions[static_cast<std::size_t>(function)].parameters;
        if (std::find(parameters.begin(), parameters.end(), argument) != parameters.end()) {
            return {Value::kParameter, argument};
        }
    }
    return {};
}

// What a message site says before it is followed to its callers.
struct Site {
    Message message;
    std::vector<Value> pieces;
    Value function;
};

std::string LevelOf(const std::string& argument) {
    for (const char* level : {"Info", "Warning", "Error"}) {
        if (argument.find(std::string("::k") + level) != std::string::npos) {
            std::string name = level;
            name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
            return name;
        }
    }
    return "";
}

// The output calls this test cannot read; outside the log writer, each is a problem.
// clang-format off
const std::set<std::string> kUnreadWriters = {
    "fwrite", "fputs", "puts", "fprintf", "putchar", "fputc", "putc", "vprintf", "vfprintf",
    "WriteFile", "WriteConsoleA", "WriteConsoleW", "OutputDebugStringA", "OutputDebugStringW",
    "MessageBoxW", "MessageBoxExA", "MessageBoxExW", "HOLVANE_LOG", "Log", "Write"};
// clang-format on

struct Reading {
    std::vector<Message> messages;
    std::vector<std::string> problems;
};

// Every message of the plugin's sources: SFSEPlugin/ and sfse_common/ below the source folder.
Reading ReadMessages(const fs::path& root) {
    Sources sources;
    std::vector<fs::path> files;
    for (const char* folder : {"SFSEPlugin", "sfse_common"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        Read(root, file, &sources);
    }

    Reading reading;
    reading.problems = sources.problems;
    std::vector<Site> sites;
    for (const Call& call : sources.calls) {
        Site site;
        site.message.file = call.file;
        site.message.line = call.line;
        std::size_t first = 0;
        const std::string& name = call.shortName;
        if (name == "LOG_INFO" || name == "LOG_WARNING" || name == "LOG_ERROR") {
            std::string level = name.substr(4);
            std::transform(level.begin(), level.end(), level.begin(),
                           [](char c) { return static_cast<char>(std::tolower(c)); });
            site.message.level = level;
            site.function = {Value::kFunctionName, ""};
        } else if (call.name.ends_with("logging::Write") && call.args.size() >= 5) {
            site.message.level = LevelOf(call.args[0]);
            site.function = ValueOf(call.args[1], sources, call.function);
            first = 4;
        } else if ((name == "printf") && !call.args.empty()) {
            site.message.kind = Kind::kStandardOutput;
            const auto format = LiteralText(call.args[0]);
            if (!format) {
                reading.problems.push_back(call.file + ":" + std::to_string(call.line) +
                                           ": printf of a format that is not a literal");
                continue;
            }
            for (const auto& piece : FormatPieces(*format)) {
                site.pieces.push_back(piece ? Value{Value::kLiteral, *piece} : Value{});
            }
            sites.push_back(site);
            continue;
        } else if (name == "MessageBoxA" && call.args.size() == 4) {
            site.message.kind = Kind::kBox;
            site.pieces.push_back(ValueOf(call.args[1], sources, call.function));
            sites.push_back(site);
            continue;
        } else {
            if (kUnreadWriters.count(name) != 0 && !call.file.starts_with("SFSEPlugin/log/")) {
                reading.problems.push_back(call.file + ":" + std::to_string(call.line) +
                                           " writes with " + call.name +
                                           ", which this test does not read");
            }
            continue;
        }
        if (site.message.level.empty()) {
            reading.problems.push_back(call.file + ":" + std::to_string(call.line) +
                                       ": a Log call whose level this test cannot tell");
        }
        for (std::size_t i = first; i < call.args.size(); ++i) {
            site.pieces.push_back(ValueOf(call.args[i], sources, call.function));
        }
        // A Log call in a function of its own, whose message the callers pass in.
        const bool forwarded =
            site.function.kind == Value::kParameter ||
            std::any_of(site.pieces.begin(), site.pieces.end(),
                        [](const Value& v) { return v.kind == Value::kParameter; });
        if (!forwarded) {
            if (site.function.kind == Value::kLiteral) {
                site.message.function = site.function.text;
            } else if (site.function.kind == Value::kFunctionName && call.function >= 0) {
                site.message.function =
                    sources.functions[static_cast<std::size_t>(call.function)].name;
            }
            sites.push_back(site);
            continue;
        }
        const Function& writer = sources.functions[static_cast<std::size_t>(call.function)];
        bool called = false;
        for (const Call& caller : sources.calls) {
            if (caller.shortName != writer.name || caller.args.size() != writer.parameters.size()) {
                continue;
            }
            called = true;
            const auto argumentFor = [&](const Value& value) -> Value {
                if (value.kind != Value::kParameter) {
                    return value;
                }
                const auto at =
                    std::find(writer.parameters.begin(), writer.parameters.end(), value.text) -
                    writer.parameters.begin();
                return ValueOf(caller.args[static_cast<std::size_t>(at)], sources, caller.function);
            };
            Site passed = site;
            passed.message.file = caller.file;
            passed.message.line = caller.line;
            for (Value& piece : passed.pieces) {
                piece = argumentFor(piece);
            }
            passed.function = argumentFor(site.function);
            if (passed.function.kind == Value::kFunctionName && caller.function >= 0) {
                passed.message.function =
                    sources.functions[static_cast<std::size_t>(caller.function)].name;
            } else if (passed.function.kind == Value::kLiteral) {
                passed.message.function = passed.function.text;
            }
            sites.push_back(passed);
        }
        if (!called) {
            reading.problems.push_back(call.file + ":" + std::to_string(call.line) +
                                       ": a Log call that takes its message from " + writer.name +
                                       "'s callers, and there are none");
        }
    }

    for (const Site& site : sites) {
        Message message = site.message;
        for (const Value& piece : site.pieces) {
            if (piece.kind == Value::kLiteral) {
                message.pieces.push_back(piece.text);
            } else {
                message.pieces.push_back(std::nullopt);
            }
        }
        message.pattern = PatternOf(message);
        if (message.kind == Kind::kLog && message.function.empty()) {
            reading.problems.push_back(message.Where() +
                                       ": a Log call whose function this test cannot tell");
        }
        reading.messages.push_back(message);
    }
    return reading;
}

bool Shows(const Message& message, const std::string& text) {
    return std::regex_match(Trim(text), message.pattern);
}

std::string TextOf(const Message& message) {
    std::string text;
    for (const auto& piece : message.pieces) {
        text += piece ? *piece : "…";
    }
    return Trim(text);
}

const Reading& PluginMessages() {
    static const Reading reading = ReadMessages(HOLVANE_SOURCE_DIR);
    return reading;
}

// ---- The players' list ---------------------------------------------------------------------

constexpr const char* kPage = "docs/players/log.md";
constexpr const char* kSection = "## Every message of the log";

struct Shown {
    std::string text;
    unsigned line;
};

// Every message the players' list shows: the bold code spans (**`...`**) of its section.
std::vector<Shown> ListedMessages() {
    std::vector<Shown> shown;
    const test::Lines lines =
        test::SplitLines(test::ReadFile(std::string(HOLVANE_SOURCE_DIR "/") + kPage));
    bool inSection = false;
    static const std::regex span(R"(\*\*`([^`]+)`\*\*)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.starts_with("#")) {
            inSection = line == kSection;
            continue;
        }
        if (!inSection) {
            continue;
        }
        for (auto it = std::sregex_iterator(line.begin(), line.end(), span);
             it != std::sregex_iterator(); ++it) {
            shown.push_back({(*it)[1], static_cast<unsigned>(i + 1)});
        }
    }
    return shown;
}

// ---- Scenes of the simulated game --------------------------------------------------------

// The lines run gives, run in a child process: the plugin keeps process-wide state (its log, its
// flag) from one load to the next, so each scene plays in a process where the plugin loads for the
// first time, whatever ran before in this one. A failure in the child (shown above, as it happens)
// fails the test.
std::vector<std::string> InAProcessOfItsOwn(const std::function<std::vector<std::string>()>& run) {
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string text;
        for (const std::string& line : run()) {
            text += line + "\n";
        }
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t written = write(ends[1], text.data() + at, text.size() - at);
            if (written <= 0 && errno != EINTR) {
                _exit(3);
            }
            at += written > 0 ? static_cast<std::size_t>(written) : 0;
        }
        std::fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ADD_FAILURE() << "cannot read from the child: " << std::strerror(errno);
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    EXPECT_EQ(child > 0 ? waitpid(child, &status, 0) : -1, child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child failed (status " << status << "); what it said is above";
    return test::SplitLines(text);
}

struct Scene {
    const char* name;
    void (*play)(test::Session&);
};

void PrintTo(const Scene& scene, std::ostream* out) {
    *out << scene.name;
}

void Events(test::Session& session) {
    sim::Game& game = session.game;
    game.LoadSave();
    game.SwitchView();
    game.SetWeaponKeywords({sim::kWeaponTypeMelee1H});
    game.ChangeWeaponState();
    game.SwitchView();
    game.ChangeWeaponState();
    game.SetWeaponKeywords({});
    game.ChangeWeaponState();
    game.SetMenuOpen("LoadingMenu", true);
    game.LoadSave();
    game.SetMenuOpen("LoadingMenu", false);
    game.SetMenuOpen("MainMenu", true);
    game.LoadSave();
}

const Scene kScenes[] = {
    {"AGoodSession",
     [](test::Session& s) {
         s.WriteIni(test::kIni);
         ASSERT_TRUE(s.Start());
         Events(s);
     }},
    {"SettingsThatFallBack",
     [](test::Session& s) {
         s.WriteIni(
             "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=.\n"
             "fFirstPersonMeleeGunLowerTime=1.5\nfThirdPersonMeleeGunLowerTime=" +
             std::string(40, '9') + "\n");
         ASSERT_TRUE(s.Start());
         s.game.LoadSave();
         s.WriteIni("[Settings]\nfFirstPersonMeleeGunLowerTime=..\n");
         s.game.LoadSave();
         s.WriteIni("[Settings]\nbLogging=1\n");
         s.game.LoadSave();
         s.RemoveIni();
         s.game.LoadSave();
     }},
    {"NoPlayerNoCellNoUI",
     [](test::Session& s) {
         ASSERT_TRUE(s.Start());
         s.game.SetPlayerInWorld(false);
         s.game.SwitchView();
         s.game.SetPlayerPresent(false);
         s.game.SwitchView();
         s.game.SetPlayerPresent(true);
         s.game.SetPlayerInWorld(true);
         s.game.SetUIPresent(false);
         s.game.SwitchView();
     }},
    {"KeywordsMissing",
     [](test::Session& s) {
         s.game.SetFormPresent(sim::kWeaponTypeMelee1H, false);
         s.game.SetFormPresent(sim::kWeaponTypeMelee2H, false);
         s.game.SetFormPresent(sim::kWeaponTypeUnarmed, false);
         ASSERT_TRUE(s.Start());
         s.game.SetFormPresent(sim::kWeaponTypeMelee1H, true);
         s.game.SetFormPresent(sim::kWeaponTypeMelee2H, true);
         s.sfse.Send(2);
         s.game.SetFormPresent(sim::kWeaponTypeUnarmed, false);
         s.game.SwitchView();
     }},
    {"EventSourcesMissing",
     [](test::Session& s) {
         s.game.SetEventSourcePresent(sim::EventType::kFirstThirdPersonSwitch, false);
         s.game.SetEventSourcePresent(sim::EventType::kPlayerSetWeaponState, false);
         s.game.SetEventSourcePresent(sim::EventType::kSaveLoad, false);
         ASSERT_TRUE(s.Start());
     }},
    {"GameSettingMissing",
     [](test::Session& s) {
         ASSERT_TRUE(s.Start());
         s.game.SwitchView();
         s.game.RemoveRelaxedWaitTimeAfter(1);
         s.game.SetRelaxedWaitTime(7.0f);
         s.game.SwitchView();
         s.game.SwitchView();
     }},
    {"NoMessagingInterface",
     [](test::Session& s) {
         s.sfse.WithholdMessaging(true);
         EXPECT_FALSE(s.Load());
     }},
    {"NoGameModuleHandle",
     [](test::Session& s) {
         platform::SetMainModuleNull(true);
         EXPECT_FALSE(s.Load());
     }},
    {"NoDocumentsFolder",
     [](test::Session& s) {
         platform::FailDocumentsFolder(static_cast<std::int32_t>(0x80070005), 5);
         ASSERT_TRUE(s.Start());
     }},
    {"LogPathTooLong",
     [](test::Session& s) {
         std::string documents = s.Documents().string() + "-";
         documents.append(documents.size() < 260 ? 260 - documents.size() : 0, 'd');
         platform::SetDocumentsFolder(documents);
         ASSERT_TRUE(s.Start());
     }},
};

class LogMessagesInScene : public testing::TestWithParam<Scene> {};

// Every line the plugin writes in the scene, to its log, to standard output only, or in a box, is
// one of the messages read from its sources: the same file, function and level.
TEST_P(LogMessagesInScene, EveryLineWrittenIsAMessageOfTheSources) {
    const Reading& reading = PluginMessages();
    const std::vector<std::string> lines = InAProcessOfItsOwn([this] {
        test::Session session;
        const std::string out = test::StandardOutputOf(session, [&] { GetParam().play(session); });
        std::vector<std::string> written = session.LogLines();
        for (const std::string& line : test::SplitLines(out)) {
            written.push_back(line);  // log lines again, and the lines of standard output only
        }
        for (const auto& box : platform::MessageBoxes()) {
            written.push_back("box: " + box.text);
        }
        return written;
    });
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        const auto logLine = test::ParseLogLine(line);
        const bool box = line.starts_with("box: ");
        const std::string text = logLine ? logLine->message : box ? line.substr(5) : line;
        const Kind kind = logLine ? Kind::kLog : box ? Kind::kBox : Kind::kStandardOutput;
        const bool found =
            std::any_of(reading.messages.begin(), reading.messages.end(), [&](const Message& m) {
                if (m.kind != kind || !Shows(m, text)) {
                    return false;
                }
                if (!logLine) {
                    return true;
                }
                return fs::path(m.file).stem().string() == logLine->file &&
                       m.function == logLine->function && m.level == logLine->level;
            });
        EXPECT_TRUE(found) << "the plugin wrote \"" << line
                           << "\", which is no message of its sources as this test reads them";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, LogMessagesInScene, testing::ValuesIn(kScenes), test::RowName());

// The banner's text is made when the plugin loads: it is taken from the line the plugin writes.
std::vector<Message> MessagesWithText(const Reading& reading) {
    std::vector<Message> messages;
    const test::Lines lines = InAProcessOfItsOwn([] {
        test::Session session;
        bool loaded = false;
        test::StandardOutputOf(session, [&] { loaded = session.Load(); });
        EXPECT_TRUE(loaded);
        return loaded ? session.LogLines() : test::Lines{};
    });
    const bool loaded = !lines.empty();
    for (Message message : reading.messages) {
        if (!message.HasText()) {
            for (const std::string& line : lines) {
                const auto written = test::ParseLogLine(line);
                if (loaded && written && written->function == message.function &&
                    written->file == fs::path(message.file).stem().string()) {
                    message.pieces = {written->message};
                    message.pattern = PatternOf(message);
                    break;
                }
            }
        }
        messages.push_back(message);
    }
    return messages;
}

// The messages the tools look for, and the function and level they look for them at
// (SFSEPlugin/log/LogFormat.h), are the plugin's own: a message of its sources begins with each,
// or holds it in one of its pieces. The plugin writes them as literals, so that its bytes owe
// nothing to the tools; this holds the two together.
TEST(LogMessages, TheOnesTheToolsLookForAreThePlugins) {
    namespace format = logging::format;
    enum How { kWhole, kStart, kPiece };
    struct Sought {
        std::string_view text;
        std::string_view level;
        std::string_view function;  // empty: any
        How how;
    };
    const Sought sought[] = {
        {format::kInstallationComplete, format::kInfo, "", kWhole},
        {format::kSettingsReportStart, format::kInfo, format::kSettingsFunction, kWhole},
        {format::kSettingsReportEnd, format::kInfo, format::kSettingsFunction, kWhole},
        {format::kLoggingReport, format::kInfo, format::kSettingsFunction, kStart},
        {format::kSettingsNotFound, format::kInfo, format::kSettingsFunction, kWhole},
        {format::kConversionFailure, format::kError, format::kSettingsFunction, kStart},
        {format::kBelowMinimum, format::kWarning, format::kSettingsFunction, kPiece},
    };
    for (const Sought& s : sought) {
        const bool found = std::any_of(
            PluginMessages().messages.begin(), PluginMessages().messages.end(),
            [&](const Message& m) {
                if (m.kind != Kind::kLog || m.level != s.level ||
                    (!s.function.empty() && m.function != s.function) || m.pieces.empty()) {
                    return false;
                }
                const std::optional<std::string>& first = m.pieces.front();
                switch (s.how) {
                    case kWhole:
                        return m.pieces.size() == 1 && first && *first == s.text;
                    case kStart:
                        return first && first->starts_with(s.text);
                    case kPiece:
                        return std::any_of(m.pieces.begin(), m.pieces.end(), [&](const auto& p) {
                            return p && p->find(s.text) != std::string::npos;
                        });
                }
                return false;
            });
        EXPECT_TRUE(found) << "no " << s.level << " message of the plugin's "
                           << (s.function.empty() ? "" : "in " + std::string(s.function) + " ")
                           << (s.how == kWhole   ? "is"
                               : s.how == kStart ? "begins with"
                                                 : "holds")
                           << " \"" << s.text << "\"";
    }
}

TEST(LogMessages, TheSourcesAreReadWhole) {
    const Reading& reading = PluginMessages();
    EXPECT_THAT(reading.problems, testing::IsEmpty());
    // The reading finds the plugin's messages at all: a few of each kind.
    EXPECT_GT(std::count_if(reading.messages.begin(), reading.messages.end(),
                            [](const Message& m) { return m.kind == Kind::kLog; }),
              30);
    EXPECT_EQ(std::count_if(reading.messages.begin(), reading.messages.end(),
                            [](const Message& m) { return m.kind == Kind::kStandardOutput; }),
              2);
    EXPECT_EQ(std::count_if(reading.messages.begin(), reading.messages.end(),
                            [](const Message& m) { return m.kind == Kind::kBox; }),
              1);
}

TEST(LogMessages, EveryMessageThePluginCanWriteIsExplainedInThePlayersList) {
    const std::vector<Message> messages = MessagesWithText(PluginMessages());
    const std::vector<Shown> shown = ListedMessages();
    ASSERT_FALSE(shown.empty()) << "no \"" << kSection << "\" with messages in " << kPage;
    for (const Message& message : messages) {
        if (!message.HasText()) {
            ADD_FAILURE() << message.Where() << ": the sources hold no text of this message, and "
                          << "loading the plugin does not write it; give it a literal, or load it "
                          << "here";
            continue;
        }
        const bool explained = std::any_of(shown.begin(), shown.end(),
                                           [&](const Shown& s) { return Shows(message, s.text); });
        EXPECT_TRUE(explained) << message.Where() << " (" << message.Writer() << ") writes \""
                               << TextOf(message) << "\", which the list \"" << kSection << "\" of "
                               << kPage << " does not explain: add it there as **`"
                               << TextOf(message) << "`**, with what it means and what to do";
    }
}

TEST(LogMessages, EveryMessageThePlayersListExplainsIsOneThePluginWrites) {
    const std::vector<Message> messages = MessagesWithText(PluginMessages());
    for (const Shown& s : ListedMessages()) {
        const bool written = std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
            return m.HasText() && Shows(m, s.text);
        });
        EXPECT_TRUE(written) << kPage << ":" << s.line << " explains \"" << s.text
                             << "\", which the plugin does not write";
    }
}

}  // namespace
