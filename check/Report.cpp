/*
 * Writes a finished Report to a stream in two shapes. PrintText gives a heading, the notes, a
 * block for each entry and a closing verdict; PrintJson gives one object for each entry and then a
 * summary object. Both walk report.entries in order and take their count from NotAsWritten, so the
 * two shapes agree. The verdicts and reasons arrive ready in Entry and are only laid out here.
 */
#include "Report.h"

#include "Output.h"

namespace check {

namespace {

using sim::host::Condensed;
using sim::host::Hanging;
using sim::host::JsonLine;
using sim::host::Quoted;

void PrintEntry(std::FILE* out, const Entry& entry, std::size_t width) {
    std::fprintf(out, "\n%s\n", entry.key->name);
    if (entry.found.present) {
        // Line number 0 stands for no line, and the suffix is then left out. The temporary string
        // behind c_str() lives until fprintf returns, so the pointer holds.
        std::fprintf(out, "  found: %s%s\n", Quoted(entry.found.text).c_str(),
                     entry.line != 0 ? (" (line " + std::to_string(entry.line) + ")").c_str() : "");
    } else {
        std::fprintf(out, "  found: (no entry)\n");
    }
    // An absent entry counts as written when the value used is the documented default (see
    // Evaluate), hence the third wording.
    const char* const verdict = !entry.asWritten      ? ""
                                : entry.found.present ? ", as written"
                                                      : ", the default";
    std::fprintf(out, "  used:  %s%s\n", entry.used.c_str(), verdict);
    if (entry.asWritten) {
        return;
    }
    // The indent of 9 is the width of "  found: " and "  used:  ", so wrapped reasons line up
    // below the values.
    std::fputs(Hanging("  why:", entry.why, 9, width).c_str(), out);
    if (entry.pluginLines.empty()) {
        std::fputs(
            Hanging("  log:", "nothing about it; the settings report only shows the value used", 9,
                    width)
                .c_str(),
            out);
    }
    for (const std::string& line : entry.pluginLines) {
        std::fputs(Hanging("  log:", Condensed(line), 9, width).c_str(), out);
    }
}

void PrintJsonEntry(std::FILE* out, const Entry& entry) {
    JsonLine line;
    // The found text is added for an absent entry too, so a script must look at inFile to tell an
    // absent entry from an empty one.
    line.Add("type", "entry").Add("key", entry.key->name).Add("inFile", entry.found.present);
    line.Add("found", entry.found.text);
    if (entry.line != 0) {
        line.Add("line", entry.line);
    } else {
        // Null keeps the object's set of keys the same from entry to entry; why is treated
        // likewise.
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
    std::fputs(line.Text().c_str(), out);
}

}  // namespace

int NotAsWritten(const Report& report) {
    int notAsWritten = 0;
    for (const Entry& entry : report.entries) {
        notAsWritten += entry.asWritten ? 0 : 1;
    }
    return notAsWritten;
}

void PrintJson(std::FILE* out, const Report& report) {
    for (const Entry& entry : report.entries) {
        PrintJsonEntry(out, entry);
    }
    const int notAsWritten = NotAsWritten(report);
    // For a report without entries the count is 0, so ok is true.
    std::fputs(JsonLine()
                   .Add("type", "summary")
                   .Add("file", report.file)
                   .Add("entries", static_cast<int>(report.entries.size()))
                   .Add("notAsWritten", notAsWritten)
                   .Add("ok", notAsWritten == 0)
                   .Add("notes", report.notes)
                   .Text()
                   .c_str(),
               out);
}

void PrintText(std::FILE* out, const Report& report, std::size_t width) {
    // The paths on lines of their own, to be read and copied whole.
    std::fprintf(out, "Settings check of\n  %s\nas the plugin reads it at a save load:\n  %s\n%s",
                 report.file.c_str(), report.plugin.c_str(), report.pluginNote.c_str());
    for (const std::string& note : report.notes) {
        std::fputs(Hanging("note:", note, 6, width).c_str(), out);
    }
    for (const Entry& entry : report.entries) {
        PrintEntry(out, entry, width);
    }
    const int notAsWritten = NotAsWritten(report);
    if (notAsWritten == 0) {
        std::fprintf(out, "\nEvery entry is used as written.");
    } else {
        std::fprintf(out, "\n%d of %d entries %s not used as written.", notAsWritten,
                     static_cast<int>(report.entries.size()), notAsWritten == 1 ? "is" : "are");
    }
    // Ends the line that either branch above has left open.
    std::fprintf(out, " Changes take effect at the next save load.\n");
}

}  // namespace check
