// The rig the benchmarks play on: the real Holvane.so loaded by the simulated script extender
// into the simulated game and installed by the post-data-load message, on a stage
// (sim/stage/Stage.h) on a tmpfs; the game's record off. A scenario is prepared once, then fired
// many times.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "benchmarks/BenchScenario.h"
#include "sim/game/SimGame.h"
#include "sim/stage/Stage.h"

namespace bench {

class Rig {
  public:
    Rig() = default;
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Makes the stage, loads, starts and installs the plugin. False, with error set, on failure.
    bool Open(std::string* error);

    // Resets the game and attaches the scenario's sinks (the plugin's three, or the floor), sets
    // the logging flag through a save/load with the matching settings file, enters the event's
    // game folder, sets the game state for the outcome and fires a few warm-up events. Then checks
    // one more event: the setting as the outcome leaves it, and log lines exactly while logging
    // is on. What went wrong, or empty.
    std::string Prepare(const Scenario& scenario);

    // A save/load without the settings file turns logging off: with logging on, each such event
    // needs a save/load with the file first, outside the measurement.
    static bool NeedsRestore(const Scenario& scenario) {
        return scenario.event == Event::kSaveLoadWithoutFile &&
               scenario.subject == Subject::kLoggingOn;
    }
    void Restore();

    // One event as the game makes it; for kPatched the game first changes the setting.
    void Fire(const Scenario& scenario) {
        if (scenario.outcome == Outcome::kPatched) {
            game_.SetRelaxedWaitTime(kChangedTime);
        }
        switch (scenario.event) {
            case Event::kViewSwitch:
                game_.SwitchView();
                break;
            case Event::kWeaponStateChange:
                game_.ChangeWeaponState();
                break;
            case Event::kSaveLoadWithoutFile:
            case Event::kSaveLoadWithFile:
                game_.LoadSave();
                break;
        }
    }

    // A scratch file in the log's folder, for writes beside the plugin's.
    std::filesystem::path ScratchFile() const;

  private:
    static constexpr float kChangedTime = 1.0f;

    void AttachThroughImage(sim::EventType type, void* sink);
    void EnterFolder(const std::filesystem::path& folder);
    // Game folders by what their settings file says.
    std::filesystem::path NoSettingsFolder() const { return stage_.GameFolder(); }
    std::filesystem::path SettingsFolder(bool logging) const {
        return stage_.Root() / (logging ? "settings-logging-on" : "settings-logging-off");
    }

    sim::stage::Stage stage_;
    sim::Game& game_ = sim::Game::Instance();
    std::array<void*, 3> pluginSinks_{};
};

}  // namespace bench
