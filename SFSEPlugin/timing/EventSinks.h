// The three game event sinks. View switches and weapon-state changes re-evaluate the lowered
// state; a save/load reads the settings again first, and re-evaluates unless the main menu is
// open.
#pragma once

#include <type_traits>

#include "SFSEPlugin/host/GameEvents.h"

namespace timing {

class FirstThirdPersonSwitchEventHolvaneClass final
    : public BSTEventSink<FirstThirdPersonSwitch::Event> {
  public:
    BSEventNotifyControl ProcessEvent(
        const FirstThirdPersonSwitch::Event& event,
        BSTEventSource<FirstThirdPersonSwitch::Event>* source) override;
};

class PlayerSetWeaponStateEventHolvaneClass final : public BSTEventSink<PlayerSetWeaponStateEvent> {
  public:
    BSEventNotifyControl ProcessEvent(const PlayerSetWeaponStateEvent& event,
                                      BSTEventSource<PlayerSetWeaponStateEvent>* source) override;
};

class SaveLoadEventHolvaneClass final : public BSTEventSink<SaveLoadEvent> {
  public:
    BSEventNotifyControl ProcessEvent(const SaveLoadEvent& event,
                                      BSTEventSource<SaveLoadEvent>* source) override;
};

// One pointer to the table of virtual operations, nothing else.
static_assert(sizeof(FirstThirdPersonSwitchEventHolvaneClass) == 8);
static_assert(sizeof(PlayerSetWeaponStateEventHolvaneClass) == 8);
static_assert(sizeof(SaveLoadEventHolvaneClass) == 8);
static_assert(std::is_polymorphic_v<SaveLoadEventHolvaneClass>);
static_assert(!std::has_virtual_destructor_v<BSTEventDetail::SinkBase>,
              "a virtual destructor takes two slots under GCC; the game calls slot 1");

// Attached by the installation; they stay attached for the life of the process.
extern FirstThirdPersonSwitchEventHolvaneClass firstThirdPersonSwitchSink;
extern PlayerSetWeaponStateEventHolvaneClass playerSetWeaponStateSink;
extern SaveLoadEventHolvaneClass saveLoadSink;

}  // namespace timing
