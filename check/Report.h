// The check's answer, as text for a person or as JSON lines for a script.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "WhyNotUsed.h"

namespace check {

struct Report {
    std::string file;                // UTF-8
    std::string plugin;              // the plugin binary the header names
    std::string pluginNote;          // lines below the header's plugin path, each with its end
    std::vector<std::string> notes;  // about the file's name
    std::vector<Entry> entries;
};

// The number of entries not used as written.
int NotAsWritten(const Report& report);

void PrintText(std::FILE* out, const Report& report, std::size_t width);
void PrintJson(std::FILE* out, const Report& report);

}  // namespace check
