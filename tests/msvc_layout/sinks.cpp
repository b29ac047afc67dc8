// The plugin's three sink objects, compiled as MSVC would lay them out: emitting them emits their
// tables, which msvc_sink_layout_test.sh reads.
#include "SFSEPlugin/timing/EventSinks.h"

namespace timing {
FirstThirdPersonSwitchEventHolvaneClass firstThirdPersonSwitchSink;
PlayerSetWeaponStateEventHolvaneClass playerSetWeaponStateSink;
SaveLoadEventHolvaneClass saveLoadSink;
}  // namespace timing
