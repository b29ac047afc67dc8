// The one write the plugin makes into the game: the chosen lower time into the game setting
// fGunPlayerRelaxedWaitTime, when the value there differs.
#pragma once

#include <cstdint>

#include "SFSEPlugin/host/HostGame.h"

namespace timing {

enum PatchResult : std::int32_t {
    kNotPatched = 0,    // the setting was not found, or is not a float
    kPatched = 1,       // the new time was written
    kAlreadyEqual = 2,  // the setting already held the new time
};

// Picks fNonMeleeGunLowerTime when melee is false, else the first- or third-person melee time,
// and writes it into fGunPlayerRelaxedWaitTime. Returns a PatchResult.
std::int32_t PatchVar(bool firstPerson, bool melee);

// The type a game setting's name gives by its first letter: b 0, c 1, h 2, i 3, u 4, f 5,
// S or s 6, r 7, a 8; anything else, an empty name or no name 9.
std::int32_t SettingTypeOf(const host::GameSetting* setting);

inline constexpr std::int32_t kFloatSetting = 5;

}  // namespace timing
