// What one benchmark measures: an event the game delivers, how it ends, and who handles it (the
// plugin with logging off or on at the start of the event, or the event's floor).
#pragma once

#include <string>
#include <vector>

namespace bench {

enum class Event {
    kViewSwitch,
    kWeaponStateChange,
    kSaveLoadWithoutFile,  // no settings file
    kSaveLoadWithFile,     // the shipped settings file
};

// The player holds a gun in the game world and no menu is open, unless the outcome says otherwise.
enum class Outcome {
    kPatched,       // the game changed fGunPlayerRelaxedWaitTime since the last event
    kAlreadyEqual,  // it already holds the time that applies
    kEarlyExit,     // view and weapon: the player is not in the game world; save/load: main menu
    kOneLogLine,    // weapon-state change without a player character: one error line
};

enum class Subject { kLoggingOff, kLoggingOn, kFloor };

struct Scenario {
    Event event;
    Outcome outcome;
    Subject subject;
};

// "view-switch/patched/logging-off", "log-call/one-error-line/floor".
std::string NameOf(const Scenario& scenario);

// Every scenario the suite runs, floors last.
std::vector<Scenario> AllScenarios();

constexpr bool IsSaveLoad(Event event) {
    return event == Event::kSaveLoadWithoutFile || event == Event::kSaveLoadWithFile;
}

}  // namespace bench
