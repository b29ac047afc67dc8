// The mend as a step of the check (--mend, or a yes to HolvaneCheck's question): the plan
// (Mend.h) judged by the plugin itself before anything is written, as the check judges a file,
// then written with the player's bytes kept (sim/files/MendedFile.h), and what the report says of
// it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "settings_check/Mend.h"
#include "settings_check/WhyNotUsed.h"
#include "sim/files/MendedFile.h"
#include "sim/stage/Stage.h"

namespace settings_check {

struct Mending {
    MendPlan plan;
    // The plugin's judgement of the mended text, on the stage: every entry.
    bool proved = false;
    std::string whyNot;  // why nothing is written: not proved, or the file's state
    std::vector<Entry> after;
    int afterStatus = 1;  // the check's status for the mended text
    bool asked = false;
    bool accepted = false;  // mend, asked or not
    bool tried = false;     // the write was tried
    sim::files::MendedFile written;
};

// The plan for contents, proved on the stage on which the plugin read it: every entry the mend
// gives a value must give that value, and no entry used as written may be used otherwise.
// file: the file's full path, for what the report says of it.
Mending PlanAndProve(const std::string& contents, const std::filesystem::path& file,
                     sim::stage::Stage& stage, const std::vector<Entry>& before);

// The copy's date and time, now: "2027-01-04-153012".
std::string MendStamp();

// Writes the proved mend over file, which held contents when it was read.
void WriteMend(const std::filesystem::path& file, const std::string& contents, Mending* mending);

// The question HolvaneCheck asks, naming the copy it will keep.
std::string MendQuestion(const std::filesystem::path& file, const Mending& mending);

// The check's exit status once it mended or tried to: 0 mended and every entry used as written, 1
// something left that the check may not mend, 2 nothing could be written.
int MendStatus(const Mending& mending);

// The report's part: what the mend would do (before the question), or did.
void PrintMendPlan(std::FILE* out, const Mending& mending, std::size_t width);
void PrintMendOutcome(std::FILE* out, const std::filesystem::path& file, const Mending& mending,
                      std::size_t width);
void PrintMendJson(std::FILE* out, const std::filesystem::path& file, const Mending& mending);

// Without --mend, where something could be mended: the lines that say so, and the command that
// mends, on a line of its own.
void PrintMendHint(std::FILE* out, const MendPlan& plan, const std::string& command,
                   std::size_t width);

}  // namespace settings_check
