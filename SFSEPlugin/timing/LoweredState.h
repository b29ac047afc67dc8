// Decides which lower time applies right now (loading menu, melee weapon, view) and has PatchVar
// write it.
#pragma once

namespace timing {

void ReevaluateLoweredState();

// Whether the game shows the first-person view.
bool IsFirstPersonView();

}  // namespace timing
