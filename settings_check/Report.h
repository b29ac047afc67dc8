// The check's answer, as text for a person or as JSON lines for a script.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "settings_check/Finding.h"
#include "settings_check/SettingsFile.h"
#include "settings_check/WhyNotUsed.h"

namespace settings_check {

struct Report {
    std::string file;                // UTF-8
    std::string plugin;              // the plugin binary the header names
    std::string pluginNote;          // lines below the header's plugin path, each with its end
    std::vector<std::string> notes;  // about the file's name, its encoding, sections not read
    std::vector<Entry> entries;
    OtherLineList otherLines;  // lines the plugin reads nothing from
    // What the plugin makes of the whole file where that is not what the player wrote (a byte
    // order mark on Windows, NUL characters, a path too long), each a paragraph.
    std::vector<std::string> problems;
    std::string noEffect;  // why the settings take no effect where the file is; empty: they do
    // Under Wine: what Windows does otherwise with the file, said after the verdict; no problem
    // here.
    std::vector<std::string> otherSystem;
    Findings findings;  // what the check found around the file
};

// 0 when every line is used as the player wrote it, the file has no problem and the settings take
// effect, otherwise 1.
int StatusOf(const Report& report);

void PrintText(std::FILE* out, const Report& report, std::size_t width);
// The entries and lines, then, with summary, the summary line.
void PrintJson(std::FILE* out, const Report& report, bool summary = true);
// The last line: the file, the counts, and ok, whether status (the check's) is 0.
void PrintJsonSummary(std::FILE* out, const Report& report, int status);

}  // namespace settings_check
