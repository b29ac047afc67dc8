// A soak: game events on several threads at once, in phases that turn logging on and off and
// change the settings and the player's situation, with settings reloads between and during them.
// Checked afterwards:
//   - every log line whole and well-formed, and every re-evaluation of a logging phase in it;
//   - standard output holding the same lines as the log file;
//   - every host string given back;
//   - memory flat: the phases run twice, and the second round leaves as many live allocations
//     and (without a sanitizer) about the same resident size as the first;
//   - after each phase the game setting holding the time its events chose, and during a phase
//     never another one.
//
// HOLVANE_SOAK_EVENTS sets the number of events, 20000 unless given; the soak command of
// docs/maintainers/testing.md runs a million.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "sim/files/StdoutCapture.h"
#include "tests/support/Session.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first
#include <psapi.h>
#else
#include <unistd.h>
#endif

// ---- Live allocations of the whole process ----------------------------------------------------
// On Linux the plugin's C++ runtime is the program's, so this counts the plugin's allocations
// too; the Windows DLL carries its own runtime, and there the resident size has to tell.

namespace {
std::atomic<long> liveAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
    void* const memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    liveAllocations.fetch_add(1, std::memory_order_relaxed);
    return memory;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* memory) noexcept {
    if (memory != nullptr) {
        liveAllocations.fetch_sub(1, std::memory_order_relaxed);
        std::free(memory);
    }
}
void operator delete[](void* memory) noexcept {
    operator delete(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    operator delete(memory);
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's own bookkeeping (AddressSanitizer's quarantine, say) grows the resident size.
constexpr bool kResidentSizeTells = false;
#else
constexpr bool kResidentSizeTells = true;
#endif

std::size_t ResidentBytes() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
#else
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

long EventsToRun() {
    const char* const text = std::getenv("HOLVANE_SOAK_EVENTS");
    const long events = text != nullptr ? std::atol(text) : 0;
    return events > 0 ? events : 20000;
}

// ---- The phases ---------------------------------------------------------------------------------

struct Situation {
    const char* name;
    std::uint32_t keyword;  // of the weapon the player holds; 0 for a gun
    bool firstPerson;
    const char* openMenu;                  // or null
    float (*chosen)(float, float, float);  // nonMelee, firstPerson, thirdPerson -> the time
};

float NonMelee(float nonMelee, float, float) {
    return nonMelee;
}
float FirstPerson(float, float firstPerson, float) {
    return firstPerson < 2.0f ? 2.0f : firstPerson;
}
float ThirdPerson(float, float, float thirdPerson) {
    return thirdPerson;
}

const Situation kSituations[] = {
    {"a gun", 0, false, nullptr, NonMelee},
    {"one-handed melee, first person", sim::kWeaponTypeMelee1H, true, nullptr, FirstPerson},
    {"unarmed, third person", sim::kWeaponTypeUnarmed, false, nullptr, ThirdPerson},
    {"loading menu over a melee weapon", sim::kWeaponTypeMelee2H, true, "LoadingMenu", NonMelee},
    // Save/loads leave the setting alone; view and weapon events still re-evaluate.
    {"main menu over two-handed melee, third person", sim::kWeaponTypeMelee2H, false, "MainMenu",
     ThirdPerson},
    // Below the minimum: only 2.0 may ever reach the game.
    {"one-handed melee, first person, time below the minimum", sim::kWeaponTypeMelee1H, true,
     nullptr, FirstPerson},
};
constexpr int kSituationCount = sizeof kSituations / sizeof kSituations[0];

struct Phase {
    const Situation* situation;
    bool logging;
    float nonMelee, firstPerson, thirdPerson;
    float Chosen() const { return situation->chosen(nonMelee, firstPerson, thirdPerson); }
    std::string Ini() const {
        return "[Settings]\nbLogging=" + std::string(logging ? "1" : "0") +
               "\nfNonMeleeGunLowerTime=" + std::to_string(nonMelee) +
               "\nfFirstPersonMeleeGunLowerTime=" + std::to_string(firstPerson) +
               "\nfThirdPersonMeleeGunLowerTime=" + std::to_string(thirdPerson) + "\n";
    }
};

// Every situation with logging on and with it off; times that change from phase to phase.
std::vector<Phase> MakePhases() {
    std::vector<Phase> phases;
    for (int i = 0; i < 2 * kSituationCount; ++i) {
        const Situation& situation = kSituations[i % kSituationCount];
        const bool belowMinimum = &situation == &kSituations[kSituationCount - 1];
        phases.push_back({&situation, (i / kSituationCount + i) % 2 == 0, 0.25f * (i % 5),
                          belowMinimum ? 1.5f : 2.0f + 0.5f * (i % 4), 0.125f * (i % 7)});
    }
    return phases;
}

constexpr int kEventThreads = 4;
constexpr int kEventsPerReload = 16;  // how much rarer reloads are than one thread's events

// ---- Reading the log afterwards -----------------------------------------------------------------

// Order-independent digest of a file's lines, for comparing the log with standard output, whose
// lines from different threads may come in another order.
struct LineDigest {
    std::size_t lines = 0;
    std::uint64_t sum = 0;
    std::uint64_t mix = 0;
    bool operator==(const LineDigest&) const = default;
};

std::uint64_t Hash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

void Add(LineDigest* digest, const std::string& line) {
    const std::uint64_t hash = Hash(line);
    ++digest->lines;
    digest->sum += hash;
    digest->mix ^= hash * 0x9E3779B97F4A7C15ull;
}

// Whether the message is one the plugin writes while events and reloads run.
bool KnownMessage(const test::LogLine& line) {
    static const char* const kPrefixes[] = {
        "ReloadSettings: current settings --------> ",
        "ReloadSettings: fNonMeleeGunLowerTime = ",
        "ReloadSettings: fFirstPersonMeleeGunLowerTime = ",
        "ReloadSettings: fThirdPersonMeleeGunLowerTime = ",
        "ReloadSettings: bLogging = ",
        "ReloadSettings: <-------- current settings",
        "ReloadSettings: turning off logging...",
        "ReloadSettings: logging is on",
        "ReloadSettings: fFirstPersonMeleeGunLowerTime is set to 1.500000 in the INI. Minimum "
        "value is 2.00f. Ignoring setting and will use value 2.00f.",
        "PatchVar: sCurrentLowerTime = ",
        "PatchVar: sCurrentLowerTime != sTime; patching var",
        "PatchVar: Success: var patched!",
        "PatchVar: sCurrentLowerTime == sTime; skipping patching var",
        "ReevaluateLoweredState: LoadingMenu is open; patching var 01; result = ",
        "ReevaluateLoweredState: player doesn't have melee weapon; patching var 01; result = ",
        "ReevaluateLoweredState: player has a melee weapon; patching var 02; result = ",
        "SFSEPlugin_Load: ",
        "SFSEPlugin_HandleOnPostDataLoad: PostDataLoad!",
        "SFSEPlugin_HandleOnPostDataLoad: installation complete",
    };
    const std::string said = line.function + ": " + line.message;
    for (const char* prefix : kPrefixes) {
        if (said.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

bool IsReevaluation(const test::LogLine& line) {
    return line.function == "ReevaluateLoweredState";
}

// What the phases leave for the checks; everything is set aside before the phases run, so that
// they allocate nothing that stays.
struct PhaseResults {
    explicit PhaseResults(std::size_t phases)
        : leftAfter(phases), strayWritten(phases), strayCount(phases) {}
    std::vector<float> leftAfter;     // the game setting after the phase
    std::vector<float> strayWritten;  // a time other than the chosen one, seen during the phase
    std::vector<long> strayCount;
    long reevaluationsLogged = 0;  // re-evaluations that ran while logging was on
};

// One phase: the new situation and settings while nothing runs, one save/load, then events on
// every thread at once while one thread keeps reloading the same settings and another watches
// the game setting.
void RunPhase(test::Session& session, const Phase& phase, long eventsPerThread,
              long reloadsPerPhase, std::size_t index, std::vector<std::thread>& threads,
              PhaseResults& results) {
    sim::Game& game = session.game;
    if (phase.situation->keyword != 0) {
        game.SetWeaponKeywords({phase.situation->keyword});
    } else {
        game.SetWeaponKeywords({});
    }
    game.SetFirstPerson(phase.situation->firstPerson);
    game.SetMenuOpen("LoadingMenu", false);
    game.SetMenuOpen("MainMenu", false);
    session.WriteIni(phase.Ini());
    game.LoadSave();  // with the main menu closed: reloads, then re-evaluates
    long reevaluations = 1;
    bool saveLoadReevaluates = true;
    if (phase.situation->openMenu != nullptr) {
        game.SetMenuOpen(phase.situation->openMenu, true);
        game.ChangeWeaponState();  // the open menu's answer takes effect
        ++reevaluations;
        saveLoadReevaluates = std::string(phase.situation->openMenu) != "MainMenu";
    }

    const float chosen = phase.Chosen();
    std::atomic<bool> running{true};
    for (int t = 0; t < kEventThreads; ++t) {
        threads.emplace_back([&game, eventsPerThread, t] {
            for (long i = 0; i < eventsPerThread; ++i) {
                if ((i + t) % 2 == 0) {
                    game.Dispatch(sim::EventType::kFirstThirdPersonSwitch);
                } else {
                    game.ChangeWeaponState();
                }
            }
        });
    }
    threads.emplace_back([&game, reloadsPerPhase] {
        for (long i = 0; i < reloadsPerPhase; ++i) {
            game.LoadSave();
        }
    });
    threads.emplace_back([&game, &running, &results, index, chosen] {
        while (running.load()) {
            const float now = game.RelaxedWaitTime();
            if (std::bit_cast<std::uint32_t>(now) != std::bit_cast<std::uint32_t>(chosen)) {
                results.strayWritten[index] = now;
                ++results.strayCount[index];
            }
        }
    });
    for (std::size_t t = 0; t + 1 < threads.size(); ++t) {
        threads[t].join();
    }
    running = false;
    threads.back().join();
    threads.clear();

    reevaluations += kEventThreads * eventsPerThread;
    reevaluations += saveLoadReevaluates ? reloadsPerPhase : 0;
    if (phase.logging) {
        results.reevaluationsLogged += reevaluations;
    }
    results.leftAfter[index] = game.RelaxedWaitTime();
    game.ClearCalls();  // the record would grow with every event
}

// Reads a file's lines, line ends removed, into a digest; check sees each line.
LineDigest DigestOf(const test::fs::path& path,
                    const std::function<void(const std::string&)>& check) {
    LineDigest digest;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        Add(&digest, line);
        check(line);
    }
    return digest;
}

TEST(Soak, EventsOnSeveralThreadsWithLoggingOnAndOffLoseNothing) {
    test::Session session;
    // Two rounds through the same phases: the first reaches every high-water mark (of the
    // game's record, say), so that the second must leave memory as the first did.
    const std::vector<Phase> round = MakePhases();
    std::vector<Phase> phases = round;
    phases.insert(phases.end(), round.begin(), round.end());
    const long eventsPerThread =
        std::max(1L, EventsToRun() / static_cast<long>(phases.size()) / kEventThreads);
    const long reloadsPerPhase = std::max(1L, eventsPerThread / kEventsPerReload);

    PhaseResults results(phases.size());
    std::vector<std::thread> threads;
    threads.reserve(kEventThreads + 2);
    bool started = false;
    long liveAfterFirstRound = 0;
    long liveAfterSecondRound = 0;
    std::size_t residentAfterFirstRound = 0;
    std::size_t residentAfterSecondRound = 0;
    {
        // Nothing may print here but the plugin: a failure's message would land in the capture.
        sim::files::StdoutCapture capture((session.GameFolder() / "stdout.txt").string());
        session.WriteIni(phases[0].Ini());
        started = session.Start();
        for (std::size_t p = 0; started && p < phases.size(); ++p) {
            RunPhase(session, phases[p], eventsPerThread, reloadsPerPhase, p, threads, results);
            if (p + 1 == round.size()) {
                liveAfterFirstRound = liveAllocations.load();
                residentAfterFirstRound = ResidentBytes();
            }
        }
        liveAfterSecondRound = liveAllocations.load();
        residentAfterSecondRound = ResidentBytes();
        capture.Text();  // flushes standard output into the file
    }
    ASSERT_TRUE(started);

    for (std::size_t p = 0; p < phases.size(); ++p) {
        const Phase& phase = phases[p];
        EXPECT_EQ(results.leftAfter[p], phase.Chosen())
            << "phase " << p << " (" << phase.situation->name << ")";
        EXPECT_EQ(results.strayCount[p], 0)
            << "phase " << p << " (" << phase.situation->name << "): the game setting once held "
            << results.strayWritten[p] << " instead of " << phase.Chosen();
    }
    EXPECT_EQ(session.game.OutstandingHostStrings(), 0);
    EXPECT_EQ(session.game.BadHostStringReleases(), 0);
    EXPECT_EQ(liveAfterSecondRound, liveAfterFirstRound)
        << "allocations made in the second round are still live";
    if (kResidentSizeTells) {
        EXPECT_LT(residentAfterSecondRound, residentAfterFirstRound + (4u << 20))
            << "the second round grew the resident size by more than 4 MiB";
    }

    // The log: whole lines, all of a known kind, and one re-evaluation line for each event
    // that ran while logging was on. Standard output: the same lines.
    long reevaluations = 0;
    long bad = 0;
    const LineDigest log = DigestOf(session.LogPath(), [&](const std::string& line) {
        const auto parsed = test::ParseLogLine(line);
        if (!parsed || !KnownMessage(*parsed)) {
            if (++bad <= 5) {
                ADD_FAILURE() << "log line: " << line;
            }
            return;
        }
        reevaluations += IsReevaluation(*parsed) ? 1 : 0;
    });
    EXPECT_EQ(bad, 0) << "malformed or unknown log lines";
    EXPECT_EQ(reevaluations, results.reevaluationsLogged);
    const LineDigest out = DigestOf(session.GameFolder() / "stdout.txt", [](const std::string&) {});
    EXPECT_EQ(out.lines, log.lines);
    EXPECT_TRUE(out == log) << "standard output and the log hold different lines";

    std::fprintf(stderr,
                 "soak: %zu phases, %ld events on %d threads and %ld reloads on one more, %zu log "
                 "lines; resident size %zu KiB after the first round, %zu KiB after the second\n",
                 phases.size(),
                 static_cast<long>(phases.size()) * (kEventThreads * eventsPerThread + 1),
                 kEventThreads, static_cast<long>(phases.size()) * reloadsPerPhase, log.lines,
                 residentAfterFirstRound >> 10, residentAfterSecondRound >> 10);
}

}  // namespace
