/*
 * Sets up the stage and the simulated game, and brings both into the state a scenario needs. Open
 * runs once, first: it writes two settings folders, starts the plugin and keeps the sink it
 * attached for each event type. Prepare then resets the game, attaches either those sinks or a
 * single floor, and fires a checked event to show that the scenario does what it claims. The
 * current folder is shared state: it decides which settings file a save/load finds, so the order
 * of folder changes and save/loads matters.
 */
#include "benchmarks/Rig.h"

#include <unistd.h>

#include <fstream>

#include "SFSEPlugin/host/HostGame.h"
#include "benchmarks/Floors.h"
#include "platform/Control.h"
#include "platform/FileText.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

// The order ties this array to pluginSinks_: Open stores and Prepare reads the sink of kTypes[i]
// at index i.
constexpr sim::EventType kTypes[] = {sim::EventType::kFirstThirdPersonSwitch,
                                     sim::EventType::kPlayerSetWeaponState,
                                     sim::EventType::kSaveLoad};

// Both save/load events are one type to the game; they differ only in the folder Prepare enters.
sim::EventType TypeOf(Event event) {
    switch (event) {
        case Event::kViewSwitch:
            return sim::EventType::kFirstThirdPersonSwitch;
        case Event::kWeaponStateChange:
            return sim::EventType::kPlayerSetWeaponState;
        case Event::kSaveLoadWithoutFile:
        case Event::kSaveLoadWithFile:
            return sim::EventType::kSaveLoad;
    }
    return sim::EventType::kSaveLoad;
}

template <class Fn>
Fn* At(std::uintptr_t base, host::Function<Fn> row) {
    return reinterpret_cast<Fn*>(base + row.offset);
}

// The log is written and flushed line by line, as the player's would be, but into memory.
fs::path TmpfsOrTemporaryFolder() {
    std::error_code error;
    const fs::path shm = "/dev/shm";
    // Taking an error code makes a missing /dev/shm a reason to fall back, not an exception.
    return fs::is_directory(shm, error) && access("/dev/shm", W_OK) == 0
               ? shm
               : sim::stage::TemporaryFolder(error);
}

// The settings file the mod ships, with bLogging as asked.
bool WriteSettings(const fs::path& folder, bool logging, std::string* error) {
    std::string contents = platform::ReadWholeFile(HOLVANE_SHIPPED_INI).value_or("");
    // The leading newline ties the match to the start of a line, so a commented-out ;bLogging=0 is
    // not taken. An unreadable file counts as empty and ends in the same error.
    const std::string off = "\nbLogging=0";
    const std::size_t at = contents.find(off);
    if (at == std::string::npos) {
        *error = std::string("no bLogging=0 line in ") + HOLVANE_SHIPPED_INI;
        return false;
    }
    contents.replace(at, off.size(), logging ? "\nbLogging=1" : off);
    const fs::path ini = sim::stage::Stage::IniPathIn(folder);
    fs::create_directories(ini.parent_path());
    std::ofstream(ini, std::ios::binary) << contents;
    return true;
}

}  // namespace

Rig::~Rig() = default;

bool Rig::Open(std::string* error) {
    if (std::string problem = stage_.Make(TmpfsOrTemporaryFolder(), "holvane-bench");
        !problem.empty()) {
        *error = problem;
        return false;
    }
    if (!WriteSettings(SettingsFolder(false), false, error) ||
        !WriteSettings(SettingsFolder(true), true, error)) {
        return false;
    }
    // The plugin starts where there is no settings file; Prepare gives it one later.
    if (std::string problem = stage_.Enter(NoSettingsFolder()); !problem.empty()) {
        *error = problem;
        return false;
    }

    platform::SetMainModuleNull(false);
    game_.SetRecording(false);
    game_.Reset();
    if (std::string problem = stage_.Start(sim::PluginBesideProgram()); !problem.empty()) {
        *error = problem;
        return false;
    }
    for (std::size_t i = 0; i < pluginSinks_.size(); ++i) {
        const auto sinks = game_.AttachedSinks(kTypes[i]);
        // Prepare attaches these sinks again after each Reset, so a missing or extra one would
        // make the benchmarks measure something other than the plugin.
        if (sinks.size() != 1) {
            *error =
                std::string("the plugin did not attach one sink to ") + sim::EventName(kTypes[i]);
            return false;
        }
        pluginSinks_[i] = sinks.front();
    }
    BindFloors(game_.ImageBase());
    return true;
}

std::string Rig::Prepare(const Scenario& scenario) {
    game_.Reset();
    // The plugin's stream goes on at its offset: the emptied file stays sparse.
    std::error_code ignored;
    fs::resize_file(stage_.LogPath(), 0, ignored);

    const bool logging = scenario.subject == Subject::kLoggingOn;
    // A floor gets one sink, for the scenario's event alone. The plugin gets all three back, then
    // a save/load with a settings file, which replaces the logging flag the previous scenario
    // left.
    if (scenario.subject == Subject::kFloor) {
        AttachThroughImage(TypeOf(scenario.event), FloorSink(scenario.event, scenario.outcome));
    } else {
        for (std::size_t i = 0; i < pluginSinks_.size(); ++i) {
            AttachThroughImage(kTypes[i], pluginSinks_[i]);
        }
        EnterFolder(SettingsFolder(logging));
        game_.LoadSave();
    }
    EnterFolder(scenario.event == Event::kSaveLoadWithFile ? SettingsFolder(logging)
                                                           : NoSettingsFolder());

    // Set after the save/load above, whose own event could change the setting again. kPatched
    // needs nothing here, because Fire puts the setting to 1.0 before each event.
    switch (scenario.outcome) {
        case Outcome::kPatched:
            break;
        case Outcome::kAlreadyEqual:
            game_.SetRelaxedWaitTime(kGunTime);
            break;
        case Outcome::kEarlyExit:
            // A time the plugin would replace, had it gone on.
            game_.SetRelaxedWaitTime(kChangedTime);
            if (IsSaveLoad(scenario.event)) {
                game_.SetMenuOpen("MainMenu", true);
            } else {
                game_.SetPlayerInWorld(false);
            }
            break;
        case Outcome::kOneLogLine:
            game_.SetRelaxedWaitTime(kChangedTime);
            game_.SetPlayerPresent(false);
            break;
    }
    for (int i = 0; i < 4; ++i) {
        if (NeedsRestore(scenario)) {
            Restore();
        }
        Fire(scenario);
    }

    // Must come before the log is sized, or lines written by the restoring save/load would count
    // as the event's.
    if (NeedsRestore(scenario)) {
        Restore();
    }
    const std::uintmax_t logBefore = fs::file_size(stage_.LogPath(), ignored);
    Fire(scenario);
    const bool wroteLines = fs::file_size(stage_.LogPath(), ignored) > logBefore;
    const bool patches =
        scenario.outcome == Outcome::kPatched || scenario.outcome == Outcome::kAlreadyEqual;
    // The gun time, 0.5, shows that the event patched the setting or left it equal. The other
    // outcomes start at 1.0 and must still have it, which shows that the plugin stopped early.
    const float expected = patches ? kGunTime : kChangedTime;
    if (game_.RelaxedWaitTime() != expected) {
        return "fGunPlayerRelaxedWaitTime is " + std::to_string(game_.RelaxedWaitTime()) +
               " after the event, not " + std::to_string(expected);
    }
    // Holds for kOneLogLine too: with logging off, or on a floor, even that event must leave the
    // log as it was.
    if (wroteLines != (scenario.subject == Subject::kLoggingOn)) {
        return wroteLines ? "the event wrote log lines" : "the event wrote no log line";
    }
    return {};
}

// The save/load with the file turns logging on; going back to the folder without one lets the next
// event find no file, as its scenario demands.
void Rig::Restore() {
    EnterFolder(SettingsFolder(true));
    game_.LoadSave();
    EnterFolder(NoSettingsFolder());
}

fs::path Rig::ScratchFile() const {
    return stage_.LogPath().parent_path() / "scratch.log";
}

// What the plugin's installation does, with the game's own functions at their addresses.
void Rig::AttachThroughImage(sim::EventType type, void* sink) {
    using namespace host::offsets;
    const std::uintptr_t base = game_.ImageBase();
    // Any type other than the first two gets the save/load source, so a new event type needs its
    // own branch here.
    host::GetEventSourceFn* const source =
        type == sim::EventType::kFirstThirdPersonSwitch ? At(base, GetFirstThirdPersonSwitchSource)
        : type == sim::EventType::kPlayerSetWeaponState ? At(base, GetPlayerSetWeaponStateSource)
                                                        : At(base, GetSaveLoadSource);
    At(base, AttachEventSink)(source(), sink);
}

// A failure is printed, not returned, so the caller carries on. It goes to standard error because
// the benchmark program sends standard output to /dev/null.
void Rig::EnterFolder(const fs::path& folder) {
    if (const std::string problem = stage_.Enter(folder); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
}

}  // namespace bench
