// holvane-bench: what each game event costs the game, beside its floor.
//
//   holvane-bench [Google Benchmark flags]   times per event, with allocations, existence tests
//                                            and file opens per event as counters
//   holvane-bench --instructions [events]    under valgrind --tool=callgrind --collect-atstart=no:
//                                            one dump per scenario holding that many events
//
// The plugin copies every log line to standard output, so standard output goes to /dev/null and
// the reports go to standard error (and to --benchmark_out).

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "benchmarks/BenchScenario.h"
#include "benchmarks/Counting.h"
#include "benchmarks/Rig.h"
#include "sim/files/StdoutCapture.h"

namespace {

// The length of the plugin's line for the one-line event:
// [2024-05-01 13:45:07.00042] [SFSE] [error] [LoweredState:28] [ReevaluateLoweredState] ...
constexpr const char* kSampleLine =
    "[2024-05-01 13:45:07.00042] [SFSE] [error] [LoweredState:28] [ReevaluateLoweredState] "
    "PlayerCharacter is nullptr\n";
constexpr const char* kLineWriteName = "line-write/fwrite-fflush/bare";

constexpr int kCountedEvents = 16;

// Scenarios whose event did not do what the scenario set up: the run fails, so that a smoke run
// catches a rig that measures the wrong thing.
int faultyScenarios = 0;

void MeasureScenario(benchmark::State& state, bench::Rig& rig, const bench::Scenario& scenario) {
    if (const std::string fault = rig.Prepare(scenario); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        ++faultyScenarios;
        return;
    }
    const bool restore = bench::Rig::NeedsRestore(scenario);
    for (auto _ : state) {
        if (restore) {
            state.PauseTiming();
            rig.Restore();
            state.ResumeTiming();
        }
        rig.Fire(scenario);
    }
    bench::Counts counted;
    for (int i = 0; i < kCountedEvents; ++i) {
        if (restore) {
            rig.Restore();
        }
        const bench::Counts before = bench::CountsNow();
        rig.Fire(scenario);
        counted += bench::CountsNow() - before;
    }
    state.counters["allocs"] = static_cast<double>(counted.allocations) / kCountedEvents;
    state.counters["tests"] = static_cast<double>(counted.existenceTests) / kCountedEvents;
    state.counters["opens"] = static_cast<double>(counted.fileOpens) / kCountedEvents;
}

// What the log writer's I/O costs alone: the line to the log's folder and standard output, then
// the flush of the file.
struct LineWrite {
    explicit LineWrite(const bench::Rig& rig)
        : file(std::fopen(rig.ScratchFile().c_str(), "w")), length(std::strlen(kSampleLine)) {}
    ~LineWrite() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    void operator()() const {
        std::fwrite(kSampleLine, 1, length, file);
        std::fwrite(kSampleLine, 1, length, stdout);
        std::fflush(file);
    }
    std::FILE* file;
    std::size_t length;
};

void MeasureLineWrite(benchmark::State& state, const bench::Rig& rig) {
    const LineWrite write(rig);
    if (write.file == nullptr) {
        state.SkipWithError("cannot open the scratch file");
        return;
    }
    for (auto _ : state) {
        write();
    }
}

template <class Step>
void DumpInstructions(const std::string& name, int events, Step step) {
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < events; ++i) {
        step();
    }
    CALLGRIND_DUMP_STATS_AT(name.c_str());
}

// Only the events themselves are collected: the restoring save/load stays outside.
int CountInstructions(bench::Rig& rig, int events) {
    for (const bench::Scenario& scenario : bench::AllScenarios()) {
        if (const std::string fault = rig.Prepare(scenario); !fault.empty()) {
            std::fprintf(stderr, "%s: %s\n", bench::NameOf(scenario).c_str(), fault.c_str());
            return 1;
        }
        const bool restore = bench::Rig::NeedsRestore(scenario);
        DumpInstructions(bench::NameOf(scenario), events, [&] {
            if (restore) {
                rig.Restore();
            }
            CALLGRIND_TOGGLE_COLLECT;
            rig.Fire(scenario);
            CALLGRIND_TOGGLE_COLLECT;
        });
    }
    const LineWrite write(rig);
    DumpInstructions(kLineWriteName, events, [&] {
        CALLGRIND_TOGGLE_COLLECT;
        write();
        CALLGRIND_TOGGLE_COLLECT;
    });
    std::fprintf(stderr, "%zu dumps of %d events each\n", bench::AllScenarios().size() + 1, events);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    sim::files::StdoutCapture quiet("/dev/null");
    bench::Rig rig;
    std::string error;
    if (!rig.Open(&error)) {
        std::fprintf(stderr, "holvane-bench: %s\n", error.c_str());
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--instructions") == 0) {
        return CountInstructions(rig, argc > 2 ? std::atoi(argv[2]) : 200);
    }

    for (const bench::Scenario& scenario : bench::AllScenarios()) {
        const auto measure = [&rig, scenario](benchmark::State& state) {
            MeasureScenario(state, rig, scenario);
        };
        benchmark::RegisterBenchmark(bench::NameOf(scenario).c_str(), measure)->UseRealTime();
    }
    const auto measureLineWrite = [&rig](benchmark::State& state) { MeasureLineWrite(state, rig); };
    benchmark::RegisterBenchmark(kLineWriteName, measureLineWrite)->UseRealTime();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::ConsoleReporter console;
    console.SetOutputStream(&std::cerr);
    console.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();
    if (faultyScenarios != 0) {
        std::fprintf(stderr, "holvane-bench: %d scenario(s) did not behave as set up (see above)\n",
                     faultyScenarios);
        return 1;
    }
    return 0;
}
