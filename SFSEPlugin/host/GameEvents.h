// The game's event sink template, in the layout its event sources call.
//
// The game is built with MSVC: a source calls a sink through vtable slot 1 with (sink, event,
// source) and reads a 32-bit result; slot 0 is the destructor, which MSVC gives one slot (the
// scalar deleting destructor). GCC gives a virtual destructor two slots and would push the
// handler to slot 2, so slot 0 is declared as a plain virtual function instead, and the C++
// destructor is not virtual. Checked by the static_asserts in timing/EventSinks.h and by the
// simulated game, which dispatches through slot 1 only.
#pragma once

#include <cstdint>

// The game's event types; the plugin never reads one.
namespace FirstThirdPersonSwitch {
struct Event;
}
struct PlayerSetWeaponStateEvent;
struct SaveLoadEvent;

enum class BSEventNotifyControl : std::int32_t {
    kContinue = 0,
    kStop = 1,
};

template <class Event>
class BSTEventSource;

namespace BSTEventDetail {

class SinkBase {
  public:
    // Slot 0: where MSVC puts the scalar deleting destructor. The sinks are static objects that
    // the game never deletes, so there is nothing to do.
    virtual void* ScalarDeletingDestructor(std::uint32_t /*flags*/) { return this; }

  protected:
    SinkBase() = default;
    ~SinkBase() = default;
};

}  // namespace BSTEventDetail

template <class Event>
class BSTEventSink : public BSTEventDetail::SinkBase {
  public:
    // Slot 1: called by the event source for each event.
    virtual BSEventNotifyControl ProcessEvent(const Event& /*event*/,
                                              BSTEventSource<Event>* /*source*/) {
        return BSEventNotifyControl::kContinue;
    }

  protected:
    BSTEventSink() = default;
    ~BSTEventSink() = default;
};

// One pointer to the table, slot 0 the destructor stand-in, slot 1 the handler.
static_assert(sizeof(BSTEventDetail::SinkBase) == 8);
static_assert(sizeof(BSTEventSink<SaveLoadEvent>) == 8);
