#include "settings_check/Report.h"

#include "settings_check/Characters.h"
#include "sim/stage/PluginLog.h"
#include "text/Columns.h"
#include "text/Escape.h"
#include "text/Json.h"

namespace settings_check {

namespace {

using sim::stage::Condensed;
using text::Hanging;
using text::JsonLine;
using text::Printable;

// A text in double quotes as the player typed it, with what does not show marked: "1,5 ;\t".
std::string Quoted(const Typed& text) {
    std::string quoted = "\"";
    for (const char c : Shown(text)) {
        if (c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// A paragraph beside its label, wrapped; a line of it that begins with two blanks (text to type,
// as ; Holvane settings) stays whole on a line of its own.
std::string Paragraph(const std::string& label, const std::string& text, std::size_t indent,
                      std::size_t width) {
    std::string result;
    std::size_t start = 0;
    for (bool first = true; start <= text.size(); first = false) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string part = text.substr(start, end - start);
        result += !first && part.starts_with("  ")
                      ? part + "\n"
                      : Hanging(first ? label : "", part, first ? indent : 0, width);
        start = end + 1;
    }
    return result;
}

// A value as found, or, when it is long, its start and its length: read once, not printed whole.
std::string FoundText(const Entry& entry) {
    constexpr std::size_t kLongest = 80;
    const Typed typed{entry.typed, entry.ansi};
    const std::size_t count = CharacterCount(typed);
    if (count <= kLongest) {
        return Quoted(typed);
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < kLongest; ++i) {
        NextCharacter(typed, &at);
    }
    return Quoted({entry.typed.substr(0, at), entry.ansi}) + "... (" + std::to_string(count) +
           " characters)";
}

// A log line, or its start when it quotes a long value.
std::string LogText(const std::string& line) {
    constexpr std::size_t kLongest = 200;
    const std::string condensed = Condensed(line);
    if (condensed.size() <= kLongest) {
        return condensed;
    }
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(condensed[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return condensed.substr(0, cut) + "... (" + std::to_string(condensed.size()) + " bytes)";
}

void PrintEntry(std::FILE* out, const Entry& entry, std::size_t width) {
    std::fprintf(out, "\n%s\n", entry.key->name);
    if (entry.found.present) {
        std::fprintf(out, "  found: %s%s\n", FoundText(entry).c_str(),
                     entry.line != 0 ? (" (line " + std::to_string(entry.line) + ")").c_str() : "");
    } else {
        std::fprintf(out, "  found: (no entry)\n");
    }
    const char* const verdict = !entry.asWritten      ? ""
                                : entry.found.present ? ", as written"
                                                      : ", the default";
    std::fprintf(out, "  used:  %s%s\n", entry.used.c_str(), verdict);
    if (!entry.underWine.empty()) {
        std::fputs(Hanging("  Wine:", entry.underWine, 9, width).c_str(), out);
    }
    if (entry.asWritten) {
        return;
    }
    std::fputs(Hanging("  why:", Printable(entry.why), 9, width).c_str(), out);
    if (entry.pluginLines.empty()) {
        std::fputs(
            Hanging("  log:", "nothing about it; the settings report only shows the value used", 9,
                    width)
                .c_str(),
            out);
    }
    for (const std::string& line : entry.pluginLines) {
        std::fputs(Hanging("  log:", Printable(LogText(line)), 9, width).c_str(), out);
    }
}

void PrintJsonEntry(std::FILE* out, const Entry& entry) {
    JsonLine line;
    line.Add("type", "entry").Add("key", entry.key->name).Add("inFile", entry.found.present);
    line.Add("found", entry.typed);
    if (entry.line != 0) {
        line.Add("line", entry.line);
    } else {
        line.AddNull("line");
    }
    if (entry.key->isSwitch) {
        line.Add("used", entry.switchValue);
    } else {
        line.Add("used", entry.seconds);
    }
    line.Add("asWritten", entry.asWritten);
    if (entry.asWritten) {
        line.AddNull("why");
    } else {
        line.Add("why", entry.why);
    }
    line.Add("log", entry.pluginLines);
    entry.underWine.empty() ? line.AddNull("underWine") : line.Add("underWine", entry.underWine);
    std::fputs(line.Text().c_str(), out);
}

int NotAsWritten(const Report& report) {
    int notAsWritten = 0;
    for (const Entry& entry : report.entries) {
        notAsWritten += entry.asWritten ? 0 : 1;
    }
    return notAsWritten;
}

std::string Lines(std::size_t count) {
    return count == 1 ? "1 line" : std::to_string(count) + " lines";
}

}  // namespace

int StatusOf(const Report& report) {
    return NotAsWritten(report) == 0 && report.otherLines.count == 0 && report.problems.empty() &&
                   report.noEffect.empty()
               ? 0
               : 1;
}

void PrintJson(std::FILE* out, const Report& report, bool summary) {
    for (const Entry& entry : report.entries) {
        PrintJsonEntry(out, entry);
    }
    for (const LineReport& other : report.otherLines.listed) {
        std::fputs(JsonLine()
                       .Add("type", "line")
                       .Add("line", other.number)
                       .Add("text", other.text)
                       .Add("why", other.why)
                       .Text()
                       .c_str(),
                   out);
    }
    std::fputs(FindingsJson(report.findings).c_str(), out);
    if (summary) {
        PrintJsonSummary(out, report, StatusOf(report));
    }
}

void PrintJsonSummary(std::FILE* out, const Report& report, int status) {
    JsonLine summary;
    summary.Add("type", "summary")
        .Add("file", report.file)
        .Add("entries", static_cast<int>(report.entries.size()))
        .Add("notAsWritten", NotAsWritten(report))
        .Add("otherLines", static_cast<int>(report.otherLines.count))
        .Add("ok", status == 0)
        .Add("notes", report.notes)
        .Add("problems", report.problems);
    report.noEffect.empty() ? summary.AddNull("noEffect")
                            : summary.Add("noEffect", report.noEffect);
    summary.Add("otherSystem", report.otherSystem);
    std::fputs(summary.Text().c_str(), out);
}

// Every text that holds a name, a path or the player's bytes goes out through Printable: a name
// holding ESC or U+009B would otherwise be a terminal's escape sequence.
void PrintText(std::FILE* out, const Report& report, std::size_t width) {
    // The paths on lines of their own, to be read and copied whole.
    std::fprintf(out, "Settings check of\n  %s\nas the plugin reads it at a save load:\n  %s\n%s",
                 Printable(report.file).c_str(), Printable(report.plugin).c_str(),
                 Printable(report.pluginNote).c_str());
    std::fputs(FindingsText(report.findings, width).c_str(), out);
    for (const std::string& note : report.notes) {
        std::fputs(Paragraph("note:", Printable(note), 6, width).c_str(), out);
    }
    for (const Entry& entry : report.entries) {
        PrintEntry(out, entry, width);
    }
    for (const LineReport& other : report.otherLines.listed) {
        std::fputs("\n", out);
        std::fputs(
            Hanging("line " + std::to_string(other.number) + ":", other.shown, 9, width).c_str(),
            out);
        std::fputs(Hanging("  why:", Printable(other.why), 9, width).c_str(), out);
    }
    if (const std::size_t unlisted = report.otherLines.count - report.otherLines.listed.size();
        unlisted != 0) {
        std::fputs("\n", out);
        std::fputs((Hanging("",
                            "and " + std::to_string(unlisted) +
                                (unlisted == 1 ? " more line" : " more lines") +
                                " the plugin reads nothing from, not listed",
                            0, width))
                       .c_str(),
                   out);
    }
    const int notAsWritten = NotAsWritten(report);
    const std::size_t others = report.otherLines.count;
    std::string verdict;
    if (notAsWritten == 0 && others == 0) {
        verdict = "Every entry is used as written.";
    } else {
        if (notAsWritten != 0) {
            verdict = std::to_string(notAsWritten) + " of " +
                      std::to_string(report.entries.size()) +
                      (notAsWritten == 1 ? " entries is" : " entries are") +
                      " not used as written" + (others == 0 ? "." : ", and ");
        }
        if (others != 0) {
            verdict += std::string(notAsWritten == 0 ? "The" : "the") +
                       " plugin reads nothing from " + Lines(others) + " of the file, above.";
        }
    }
    if (report.problems.empty() && report.noEffect.empty()) {
        std::fputs(("\n" + verdict + " Changes take effect at the next save load.\n").c_str(), out);
        for (const std::string& other : report.otherSystem) {
            std::fputs("\n", out);
            std::fputs(Paragraph("note:", Printable(other), 6, width).c_str(), out);
        }
        return;
    }
    // What matters most comes last, where a player looks first.
    std::fputs(("\n" + verdict + "\n").c_str(), out);
    // A blank line before each; piece by piece: GCC 12 at -O3 warns falsely of "\n" + a temporary.
    for (const std::string& problem : report.problems) {
        std::fputs("\n", out);
        std::fputs(Paragraph("", Printable(problem), 0, width).c_str(), out);
    }
    if (!report.noEffect.empty()) {
        std::fputs(report.problems.empty() ? "" : "\n", out);
        std::fputs(Hanging("", Printable(report.noEffect), 0, width).c_str(), out);
    }
    for (const std::string& other : report.otherSystem) {
        std::fputs("\n", out);
        std::fputs(Paragraph("note:", Printable(other), 6, width).c_str(), out);
    }
}

}  // namespace settings_check
