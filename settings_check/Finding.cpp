/*
 * Turns the list of findings into what the check reports, as wrapped text, as JSON and as one
 * closing sentence of reasons, reading the same list in the same order each time and changing
 * nothing in it.
 */
#include "settings_check/Finding.h"

#include "sim/files/Utf8Path.h"
#include "text/Columns.h"
#include "text/Escape.h"
#include "text/Json.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;
using sim::files::Utf8Text;

}  // namespace

std::string FindingsText(const Findings& findings, std::size_t width) {
    std::string text;
    for (const Finding& finding : findings) {
        // Piece by piece: GCC 12 at -O3 warns falsely of a literal + a temporary.
        text += "\n";
        text += text::Hanging("", text::Printable(finding.about), 0, width);
        for (const fs::path& path : finding.paths) {
            text += "  ";
            text += text::Printable(Utf8Text(path));
            text += "\n";
        }
        if (!finding.text.empty()) {
            text += "  ";
            text += text::Hanging("", text::Printable(finding.text), 2, width);
        }
    }
    return text;
}

std::string FindingsJson(const Findings& findings) {
    std::string lines;
    for (const Finding& finding : findings) {
        std::vector<std::string> paths;
        for (const fs::path& path : finding.paths) {
            paths.push_back(Utf8Text(path));
        }
        text::JsonLine line;
        line.Add("type", "finding")
            .Add("kind", finding.kind)
            .Add("about", finding.about)
            .Add("paths", paths)
            .Add("text", finding.text);
        // The key is written even without an effect, as null, so that a reader of the JSON finds
        // the same keys for each finding.
        finding.effect.empty() ? line.AddNull("effect") : line.Add("effect", finding.effect);
        lines += line.Text();
    }
    return lines;
}

std::string NoEffectOf(const Findings& findings) {
    std::string reasons;
    for (const Finding& finding : findings) {
        if (!finding.effect.empty()) {
            // The separator goes before a reason unless it is the first: effects "a", "" and "b"
            // give "a; b".
            reasons += (reasons.empty() ? "" : "; ") + finding.effect;
        }
    }
    return reasons.empty() ? "" : "These settings take no effect: " + reasons + " (above).";
}

}  // namespace settings_check
