/*
 * Connects three game events to the lowered state. The handlers ignore the event's contents and
 * its source: ReevaluateLoweredState asks the game for its present state instead, and every path
 * returns kContinue.
 */
#include "SFSEPlugin/timing/EventSinks.h"

#include "SFSEPlugin/host/HostGame.h"
#include "SFSEPlugin/settings/Settings.h"
#include "SFSEPlugin/timing/LoweredState.h"

namespace timing {

FirstThirdPersonSwitchEventHolvaneClass firstThirdPersonSwitchSink;
PlayerSetWeaponStateEventHolvaneClass playerSetWeaponStateSink;
SaveLoadEventHolvaneClass saveLoadSink;

BSEventNotifyControl FirstThirdPersonSwitchEventHolvaneClass::ProcessEvent(
    const FirstThirdPersonSwitch::Event& /*event*/,
    BSTEventSource<FirstThirdPersonSwitch::Event>* /*source*/) {
    ReevaluateLoweredState();
    return BSEventNotifyControl::kContinue;
}

BSEventNotifyControl PlayerSetWeaponStateEventHolvaneClass::ProcessEvent(
    const PlayerSetWeaponStateEvent& /*event*/,
    BSTEventSource<PlayerSetWeaponStateEvent>* /*source*/) {
    ReevaluateLoweredState();
    return BSEventNotifyControl::kContinue;
}

BSEventNotifyControl SaveLoadEventHolvaneClass::ProcessEvent(
    const SaveLoadEvent& /*event*/, BSTEventSource<SaveLoadEvent>* /*source*/) {
    // Must come first: the re-evaluation below picks its time from the values stored here.
    settings::ReloadSettings();
    // Without a UI object there is no menu to ask; the re-evaluation reports it.
    host::UI* const ui = host::UISingleton();
    const bool mainMenuOpen = ui != nullptr && host::IsMenuOpen(ui, "MainMenu");
    // With the main menu open, the new times are stored but not yet written into the game; that is
    // left to a later event.
    if (!mainMenuOpen) {
        ReevaluateLoweredState();
    }
    return BSEventNotifyControl::kContinue;
}

}  // namespace timing
