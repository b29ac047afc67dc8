// holvane-run: loads the built plugin into the simulated game and plays a session, or checks a
// settings file (Tool.h; holvane-run --help).

#include <cstdio>
#include <string>
#include <vector>

#include "Tool.h"

#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define fdopen _fdopen
#define fileno _fileno
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    // The plugin copies its log lines to standard output, which a session captures; what
    // holvane-run shows goes to the original output.
    std::fflush(stdout);
    std::FILE* const out = fdopen(dup(fileno(stdout)), "w");
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = runner::RunTool(args, out != nullptr ? out : stdout, stderr);
    if (out != nullptr) {
        std::fclose(out);
    }
    return status;
}
