#include "benchmarks/Rig.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "SFSEPlugin/host/HostGame.h"
#include "benchmarks/Floors.h"
#include "sim/platform/PlatformControl.h"
#include "sim/platform/RemoveTree.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr sim::EventType kTypes[] = {sim::EventType::kFirstThirdPersonSwitch,
                                     sim::EventType::kPlayerSetWeaponState,
                                     sim::EventType::kSaveLoad};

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
// Folders left by runs that were killed are removed.
fs::path ScratchRoot() {
    std::error_code error;
    const fs::path shm = "/dev/shm";
    const fs::path base = fs::is_directory(shm, error) && access("/dev/shm", W_OK) == 0
                              ? shm
                              : fs::temp_directory_path();
    const std::string prefix = "holvane-bench-";
    for (const fs::directory_entry& entry : fs::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) &&
            kill(static_cast<pid_t>(std::atol(name.c_str() + prefix.size())), 0) != 0 &&
            errno == ESRCH) {
            sim::platform::RemoveTree(entry.path(), error);
        }
    }
    return base / (prefix + std::to_string(getpid()));
}

// Game folders by what their settings file says.
fs::path NoSettingsFolder(const fs::path& root) {
    return root / "no-settings";
}
fs::path SettingsFolder(const fs::path& root, bool logging) {
    return root / (logging ? "settings-logging-on" : "settings-logging-off");
}
fs::path LogFile(const fs::path& root) {
    return root / "Documents" / "My Games" / "Starfield" / "SFSE" / "Logs" /
           "Holvane - SFSE Plugin by Dorvesk.log";
}

// The settings file the mod ships, with bLogging as asked.
bool WriteSettings(const fs::path& folder, bool logging, std::string* error) {
    std::ifstream shipped(HOLVANE_SHIPPED_INI, std::ios::binary);
    std::ostringstream text;
    text << shipped.rdbuf();
    std::string contents = text.str();
    const std::string off = "\nbLogging=0";
    const std::size_t at = contents.find(off);
    if (at == std::string::npos) {
        *error = std::string("no bLogging=0 line in ") + HOLVANE_SHIPPED_INI;
        return false;
    }
    contents.replace(at, off.size(), logging ? "\nbLogging=1" : off);
    const fs::path plugins = folder / "Data" / "SFSE" / "Plugins";
    fs::create_directories(plugins);
    std::ofstream(plugins / "Holvane.ini", std::ios::binary) << contents;
    return true;
}

}  // namespace

Rig::~Rig() {
    std::error_code ignored;
    if (!previousFolder_.empty()) {
        fs::current_path(previousFolder_, ignored);
    }
    if (!root_.empty()) {
        sim::platform::RemoveTree(root_, ignored);
    }
}

bool Rig::Open(std::string* error) {
    root_ = ScratchRoot();
    if (std::error_code removal; !sim::platform::RemoveTree(root_, removal)) {
        *error = "cannot remove " + root_.string() + ": " + removal.message();
        return false;
    }
    fs::create_directories(root_ / "Documents");
    fs::create_directories(NoSettingsFolder(root_) / "Data" / "SFSE" / "Plugins");
    if (!WriteSettings(SettingsFolder(root_, false), false, error) ||
        !WriteSettings(SettingsFolder(root_, true), true, error)) {
        return false;
    }
    previousFolder_ = fs::current_path();
    EnterFolder(NoSettingsFolder(root_));

    sim::platform::SetDocumentsFolder((root_ / "Documents").string());
    sim::platform::SetMainModuleNull(false);
    game_.SetRecording(false);
    game_.Reset();
    if (!sfse_.Load(sim::PluginBesideProgram())) {
        *error = sfse_.Error();
        return false;
    }
    sfse_.SendPostLoad();
    sfse_.SendDataLoaded();
    for (std::size_t i = 0; i < pluginSinks_.size(); ++i) {
        const auto sinks = game_.AttachedSinks(kTypes[i]);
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
    fs::resize_file(LogFile(root_), 0, ignored);

    const bool logging = scenario.subject == Subject::kLoggingOn;
    if (scenario.subject == Subject::kFloor) {
        AttachThroughImage(TypeOf(scenario.event), FloorSink(scenario.event, scenario.outcome));
    } else {
        for (std::size_t i = 0; i < pluginSinks_.size(); ++i) {
            AttachThroughImage(kTypes[i], pluginSinks_[i]);
        }
        EnterFolder(SettingsFolder(root_, logging));
        game_.LoadSave();
    }
    EnterFolder(scenario.event == Event::kSaveLoadWithFile ? SettingsFolder(root_, logging)
                                                           : NoSettingsFolder(root_));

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

    if (NeedsRestore(scenario)) {
        Restore();
    }
    const std::uintmax_t logBefore = fs::file_size(LogFile(root_), ignored);
    Fire(scenario);
    const bool wroteLines = fs::file_size(LogFile(root_), ignored) > logBefore;
    const bool patches =
        scenario.outcome == Outcome::kPatched || scenario.outcome == Outcome::kAlreadyEqual;
    const float expected = patches ? kGunTime : kChangedTime;
    if (game_.RelaxedWaitTime() != expected) {
        return "fGunPlayerRelaxedWaitTime is " + std::to_string(game_.RelaxedWaitTime()) +
               " after the event, not " + std::to_string(expected);
    }
    if (wroteLines != (scenario.subject == Subject::kLoggingOn)) {
        return wroteLines ? "the event wrote log lines" : "the event wrote no log line";
    }
    return {};
}

void Rig::Restore() {
    EnterFolder(SettingsFolder(root_, true));
    game_.LoadSave();
    EnterFolder(NoSettingsFolder(root_));
}

fs::path Rig::ScratchFile() const {
    return LogFile(root_).parent_path() / "scratch.log";
}

// What the plugin's installation does, with the game's own functions at their addresses.
void Rig::AttachThroughImage(sim::EventType type, void* sink) {
    using namespace host::offsets;
    const std::uintptr_t base = game_.ImageBase();
    host::GetEventSourceFn* const source =
        type == sim::EventType::kFirstThirdPersonSwitch ? At(base, GetFirstThirdPersonSwitchSource)
        : type == sim::EventType::kPlayerSetWeaponState ? At(base, GetPlayerSetWeaponStateSource)
                                                        : At(base, GetSaveLoadSource);
    At(base, AttachEventSink)(source(), sink);
}

void Rig::EnterFolder(const fs::path& folder) {
    if (chdir(folder.c_str()) != 0) {
        std::perror(folder.c_str());
    }
}

}  // namespace bench
