/*
 * Turns a mend plan into a written file, but first has the plugin itself read the mended text. A
 * Mending carries the state from step to step: PlanAndProve fills in the plan, the plugin's
 * reading of it and either proved or a reason in whyNot; WriteMend acts on a proved one and adds
 * what the write gave. PrintMendPlan and MendQuestion belong between those two, while
 * PrintMendOutcome, PrintMendJson and MendStatus read the finished state. A failed proof therefore
 * ends with the player's file untouched.
 */
#include "settings_check/Mending.h"

#include <ctime>

#include "settings_check/Keys.h"
#include "settings_check/PluginRun.h"
#include "settings_check/Report.h"
#include "settings_check/SettingsFile.h"
#include "sim/files/Utf8Path.h"
#include "text/Columns.h"
#include "text/Escape.h"
#include "text/Json.h"
#include "text/Numbers.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;
using sim::files::Utf8Text;
using text::Hanging;
using text::Printable;

// Gives a switch and a time as the same type, so that one comparison with ExpectedEntry::value
// serves both: a bLogging of 1 becomes 1.0, a time stays in seconds.
float ValueOf(const Key& key, const PluginRun& run) {
    return key.isSwitch ? static_cast<float>(run.bLogging)
                        : run.times[static_cast<int>(key.situation)];
}

std::string ValueText(const Key& key, float value) {
    if (key.isSwitch) {
        return value == 1.0f ? "1 (logging on)" : "0 (logging off)";
    }
    return SecondsText(value);
}

std::string Lines(std::size_t count) {
    return count == 1 ? "1 line" : std::to_string(count) + " lines";
}

std::size_t MendedLines(const MendPlan& plan) {
    std::size_t lines = 0;
    for (const MendedLine& mend : plan.mends) {
        lines += mend.line != 0 ? 1 : 0;
    }
    return lines;
}

// The undo, as a console command in the file's folder.
std::string UndoCommand(const fs::path& file, const fs::path& copy) {
#if defined(_WIN32)
    // Bare file names suffice because the command is run in the file's folder; /Y spares the
    // player the question about overwriting.
    return "copy /Y \"" + Utf8Text(copy.filename()) + "\" \"" + Utf8Text(file.filename()) + "\"";
#else
    // The -- ends cp's options, so a file name that begins with a dash is still taken as a name.
    return "cp -- '" + Utf8Text(copy.filename()) + "' '" + Utf8Text(file.filename()) + "'";
#endif
}

void PrintLines(std::FILE* out, const MendPlan& plan, bool done, std::size_t width) {
    if (plan.Changes()) {
        std::fputs(done ? "\nWhat the mend changed:\n" : "\nWhat the mend changes:\n", out);
    }
    for (const MendedLine& mend : plan.mends) {
        const std::string label =
            mend.line == 0 ? "file:" : "line " + std::to_string(mend.line) + ":";
        std::fputs(Hanging(label, mend.what, 9, width).c_str(), out);
        // A mend of the whole file has no single line to show before and after, so its description
        // stands alone.
        if (mend.line != 0) {
            std::fprintf(out, "  before: %s\n", Printable(mend.before).c_str());
            // The note is printed first because it goes above its entry in the mended file; the
            // ten blanks put the entry right under it.
            if (!mend.noteAbove.empty()) {
                std::fprintf(out, "  after:  %s\n          %s\n", Printable(mend.noteAbove).c_str(),
                             Printable(mend.after).c_str());
            } else {
                std::fprintf(out, "  after:  %s\n", Printable(mend.after).c_str());
            }
        }
    }
    if (!plan.left.empty()) {
        std::fputs("\nLeft as written, for you to mend:\n", out);
        for (const LeftLine& left : plan.left) {
            std::fputs(
                Hanging("line " + std::to_string(left.line) + ":", Printable(left.shown), 9, width)
                    .c_str(),
                out);
            std::fputs(Hanging("  why:", left.why, 9, width).c_str(), out);
        }
    }
}

}  // namespace

// The proof has two halves: each entry the plan expects must come out of the plugin with the
// expected value, and no entry that was used as written before may stop being so. The first half
// to fail sets whyNot and returns with proved not set. The vector before must be in the order of
// kKeys, since it is compared by index.
Mending PlanAndProve(const std::string& contents, const fs::path& file, sim::stage::Stage& stage,
                     const std::vector<Entry>& before) {
    Mending mending;
    mending.plan = PlanMend(contents);
    // With nothing to mend the plugin is not run again: whyNot gets no reason and after gets no
    // entries, so callers must look at plan.Changes() first.
    if (!mending.plan.Changes()) {
        return mending;
    }
    PluginRun run;
    std::string why;
    if (!RunPluginAgain(mending.plan.bytes, stage, &run, &why)) {
        mending.whyNot = "the plugin could not read the mended text: " + why;
        return mending;
    }
    // The model is made from the mended bytes, not from contents, so its line numbers are those of
    // the mended file, as are the ones in plan.expected.
    FileModel model = ModelOf(mending.plan.bytes);
    model.whyUnread = WhyUnreadInTheFile(model);
    Report report;
    report.problems = FileProblems(model, file.lexically_normal());
    // One flag for each key found in the file. Evaluate is given the flags in the loop and
    // OtherLines gets them afterwards, so the loop has to finish first.
    Told told(model.keys.size(), false);
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        report.entries.push_back(Evaluate(i, run, model, &told));
    }
    std::vector<std::string> notes;
    report.otherLines = OtherLines(model, told, &notes);
    mending.after = report.entries;
    // The status needs the whole report, so it comes after the problems, entries and other lines
    // are in. It is stored before the checks below and says nothing about whether they pass.
    mending.afterStatus = StatusOf(report);
    for (const ExpectedEntry& expected : mending.plan.expected) {
        const Key& key = kKeys[expected.key];
        const float value = ValueOf(key, run);
        // An exact comparison: for 0,75 mended to 0.75 the plan expects 0.75, and a plugin that
        // gives anything else, such as its default, stops the mend here. The plan has already
        // applied a time's minimum, so a time raised to it does not count as a difference.
        if (value != expected.value) {
            mending.whyNot = std::string("the plugin, reading the mended text, gives ") + key.name +
                             " " + ValueText(key, value) + ", not " +
                             ValueText(key, expected.value) + " as line " +
                             std::to_string(expected.line) + " says";
            return mending;
        }
    }
    // This also covers keys missing from plan.expected. An entry that was not used as written
    // before may stay so, since the plan can leave lines to the player. If before is shorter than
    // kKeys, the keys beyond its end are not compared.
    for (std::size_t i = 0; i < kKeyCount && i < before.size(); ++i) {
        if (before[i].asWritten && !mending.after[i].asWritten) {
            mending.whyNot =
                std::string("the plugin, reading the mended text, would no longer use ") +
                kKeys[i].name + " as written: " + mending.after[i].why;
            return mending;
        }
    }
    mending.proved = true;
    return mending;
}

// Local time down to the second, without colons, which Windows does not allow in file names: nine
// seconds past 14:07 ends in 140709. The 17 characters fit the buffer with room to spare.
std::string MendStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[32] = {};
    // %Y-%m-%d, not %F: the C runtime of Windows knows no %F.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    return stamp;
}

// contents must be the same bytes PlanAndProve was given, because plan.bytes was made from them.
void WriteMend(const fs::path& file, const std::string& contents, Mending* mending) {
    if (!mending->proved) {
        return;
    }
    // Set before the outcome is known, so that a write that failed can be told from one that was
    // not attempted, as when the player says no.
    mending->tried = true;
    mending->written =
        sim::files::WriteMendedFile(file, contents, mending->plan.bytes, MendStamp());
    if (!mending->written.written) {
        // Copied because PrintMendJson takes its reason from whyNot, whichever step failed.
        mending->whyNot = mending->written.why;
    }
}

// Print the plan first, since "as above" points to it. The copy's name is given as a pattern
// because WriteMend takes the time stamp later, when it writes.
std::string MendQuestion(const fs::path& file, const Mending& mending) {
    return "Mend " + Lines(MendedLines(mending.plan)) + " of " +
           Printable(Utf8Text(file.filename())) +
           " as above? Your file as it is now stays beside it as " +
           Printable(Utf8Text(file.filename())) + ".before-mend-<date and time>. [y/N]";
}

// 2 means the file was not mended. Once it is, any afterStatus other than 0 becomes 1, so a 2
// cannot be mistaken for a problem left in a mended file.
int MendStatus(const Mending& mending) {
    if (!mending.proved || !mending.written.written) {
        return 2;
    }
    return mending.afterStatus == 0 ? 0 : 1;
}

void PrintMendPlan(std::FILE* out, const Mending& mending, std::size_t width) {
    PrintLines(out, mending.plan, false, width);
}

void PrintMendOutcome(std::FILE* out, const fs::path& file, const Mending& mending,
                      std::size_t width) {
    // There are no mends to list here, so this prints just the lines left for the player, if there
    // are some.
    if (!mending.plan.Changes()) {
        PrintLines(out, mending.plan, false, width);
        return;
    }
    // A player who was asked has already seen the plan, so it is repeated only once written, now
    // worded as done. Without a question, a failed proof or write shows it here for the first
    // time.
    if (mending.tried || !mending.proved) {
        if (mending.written.written) {
            PrintLines(out, mending.plan, true, width);
        } else if (!mending.asked) {
            PrintLines(out, mending.plan, false, width);
        }
    }
    // Must come before the test of tried: WriteMend leaves tried alone when the proof failed, and
    // that case would otherwise be reported as a mend merely not made.
    if (!mending.proved) {
        std::fputs("\n", out);
        std::fputs(Hanging("",
                           "Nothing was written: " + mending.whyNot +
                               ". Your file is as it was. This is a fault of the check: "
                               "please report it.",
                           0, width)
                       .c_str(),
                   out);
        return;
    }
    if (!mending.tried) {
        std::fputs("\nNothing was mended: your file is as it was.\n", out);
        return;
    }
    const sim::files::MendedFile& written = mending.written;
    if (!written.written) {
        std::fprintf(out, "\nNothing was written to\n  %s\n", Printable(Utf8Text(file)).c_str());
        std::fputs(
            Hanging("", "because " + written.why + ". Your file is as it was.", 0, width).c_str(),
            out);
        return;
    }
    std::fputs("\nThe plugin reads the mended file so:\n", out);
    for (const Entry& entry : mending.after) {
        // A key absent from the file can count as asWritten too; found.present tells the two
        // apart, so it ends in ", the default" instead of ", as written".
        std::string line = entry.used + (!entry.asWritten      ? ""
                                         : entry.found.present ? ", as written"
                                                               : ", the default");
        if (!entry.asWritten) {
            line += ": " + entry.why;
        }
        std::fputs(Hanging("  " + std::string(entry.key->name) + ":", line, 33, width).c_str(),
                   out);
    }
    std::fprintf(out, "\nWritten:\n  %s\n", Printable(Utf8Text(written.file)).c_str());
    if (written.throughLink) {
        std::fputs(Hanging("",
                           Printable(Utf8Text(file.filename())) +
                               " is a symbolic link: the file it leads to, above, is the one "
                               "mended, and the link stays as it was.",
                           0, width)
                       .c_str(),
                   out);
    }
    // The count includes the file's own name, so 1 means there are no further hard links.
    if (written.names > 1) {
        std::fputs(Hanging("",
                           "This file has " + std::to_string(written.names) +
                               " names (hard links; Vortex deploys Holvane.ini so, as a "
                               "second name of its staging copy). It was written in place, "
                               "so it stays one file: every name of it, the staging copy "
                               "too, holds the mend, and Vortex sees no change from "
                               "outside.",
                           0, width)
                       .c_str(),
                   out);
    }
    if (!mending.plan.encoding.empty()) {
        std::fputs(Hanging("",
                           "It is now " + mending.plan.encoding +
                               ", which the plugin reads alike on Windows and under Proton "
                               "or Wine.",
                           0, width)
                       .c_str(),
                   out);
    }
    std::fprintf(out, "Your file as it was, byte for byte:\n  %s\n",
                 Printable(Utf8Text(written.copy)).c_str());
    std::fputs(Hanging("",
                       "To undo the mend, copy that file over " +
                           Printable(Utf8Text(written.file.filename())) +
                           " (a copy, not a rename, keeps its other names); in a console in "
                           "its folder:",
                       0, width)
                   .c_str(),
               out);
    // Built from written.file rather than file: through a symbolic link, the command must name the
    // file that was changed, not the link.
    std::fprintf(out, "  %s\n", Printable(UndoCommand(written.file, written.copy)).c_str());
    std::fputs("\n", out);
    std::fputs(Hanging("",
                       mending.afterStatus == 0
                           ? "Every entry is now used as written. Changes take effect at the next "
                             "save load."
                           : "Not everything is used as written yet: what the check left is "
                             "yours to mend (above). Changes take effect at the next save load.",
                       0, width)
                   .c_str(),
               out);
}

// Writes the mends first, then the lines left, then the entries after a write, and last one
// "mended" record with the result. Missing values are written as null, so a reader finds the same
// fields in each record of a type.
void PrintMendJson(std::FILE* out, const fs::path& file, const Mending& mending) {
    for (const MendedLine& mend : mending.plan.mends) {
        text::JsonLine line;
        line.Add("type", "mend");
        mend.line == 0 ? line.AddNull("line") : line.Add("line", mend.line);
        line.Add("what", mend.what).Add("before", mend.before).Add("after", mend.after);
        mend.noteAbove.empty() ? line.AddNull("noteAbove") : line.Add("noteAbove", mend.noteAbove);
        std::fputs(line.Text().c_str(), out);
    }
    for (const LeftLine& left : mending.plan.left) {
        std::fputs(text::JsonLine()
                       .Add("type", "leftAsWritten")
                       .Add("line", left.line)
                       .Add("text", left.shown)
                       .Add("why", left.why)
                       .Text()
                       .c_str(),
                   out);
    }
    // mending.after is filled even when the proof or the write fails, so it is reported only when
    // the file really holds the mended text.
    if (mending.written.written) {
        for (const Entry& entry : mending.after) {
            text::JsonLine line;
            line.Add("type", "afterMend").Add("key", entry.key->name);
            if (entry.key->isSwitch) {
                line.Add("used", entry.switchValue);
            } else {
                line.Add("used", entry.seconds);
            }
            line.Add("asWritten", entry.asWritten);
            entry.asWritten ? line.AddNull("why") : line.Add("why", entry.why);
            std::fputs(line.Text().c_str(), out);
        }
    }
    if (!mending.plan.Changes()) {
        return;
    }
    const sim::files::MendedFile& written = mending.written;
    text::JsonLine line;
    line.Add("type", "mended").Add("written", written.written);
    // Falls back to the path asked for when the write gave no file, for example because none was
    // tried.
    line.Add("file", Utf8Text(written.file.empty() ? file : written.file));
    written.copy.empty() ? line.AddNull("copy") : line.Add("copy", Utf8Text(written.copy));
    line.Add("throughLink", written.throughLink).Add("names", static_cast<int>(written.names));
    mending.plan.encoding.empty() ? line.AddNull("encoding")
                                  : line.Add("encoding", mending.plan.encoding);
    // With written false, a reason here means a failed proof or write, and null means that no
    // write was tried.
    mending.whyNot.empty() ? line.AddNull("why") : line.Add("why", mending.whyNot);
    std::fputs(line.Text().c_str(), out);
}

void PrintMendHint(std::FILE* out, const MendPlan& plan, const std::string& command,
                   std::size_t width) {
    const std::size_t lines = MendedLines(plan);
    std::fputs("\n", out);
    std::fputs(
        Hanging("",
                "The check can mend " +
                    (lines == 0 ? std::string("this file") : Lines(lines) + " of this file") +
                    " for you, keeping it as it is now in a copy beside it:",
                0, width)
            .c_str(),
        out);
    std::fprintf(out, "  %s\n", Printable(command).c_str());
}

}  // namespace settings_check
