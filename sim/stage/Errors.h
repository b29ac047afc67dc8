// Where a program's errors go: holvane-run's and the settings check's.
#pragma once

#include <cstdio>
#include <string>

namespace sim::stage {

// "holvane-run: message" (made printable) on err, or, for --json, a JSON line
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

}  // namespace sim::stage
