// holvane-run: loads the built plugin into the simulated game and plays a session, or checks a
// settings file (Tool.h; holvane-run --help).

#include <cstdio>
#include <string>
#include <vector>

#include "runner/Tool.h"
#include "text/Wide.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first
#include <io.h>
#include <shellapi.h>
#define dup _dup
#define fdopen _fdopen
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// The arguments as UTF-8. Windows hands main its arguments in the ANSI code page, which loses
// any letter outside it; the wide command line has them all.
std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        args.push_back(text::Utf8OfWide(wide[i]));
    }
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // What holvane-run writes is UTF-8; a console shows it so while the program runs.
    const UINT consoleOutput = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
#endif
    // The plugin copies its log lines to standard output, which a session captures; what
    // holvane-run shows goes to the original output.
    std::fflush(stdout);
    std::FILE* const out = fdopen(dup(fileno(stdout)), "w");
    const int status =
        runner::RunTool(Arguments(argc, argv), out != nullptr ? out : stdout, stderr);
    if (out != nullptr) {
        std::fclose(out);
    }
#if defined(_WIN32)
    if (consoleOutput != 0) {
        SetConsoleOutputCP(consoleOutput);
    }
#endif
    return status;
}
