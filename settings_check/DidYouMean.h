// The "did you mean" rule: which of the plugin's keys, or which section name, a name the player
// wrote looks meant for, and how the check says so ("did you mean bLogging?").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings_check/Characters.h"

namespace settings_check {

// Whether written looks meant for name, and how far the two are (distance): the edits between them
// (a character added, dropped, changed, or two swapped), counted on characters and without regard
// to the case of ASCII letters. A name two edits away (written of four characters or more), or
// within a third of its length, or one a part of the other (of four characters or more), looks
// meant for it.
bool LooksMeantFor(Typed written, std::string_view name, std::size_t* distance);

// The plugin's keys (by their index in kKeys) name looks meant for once its look-alike characters
// are replaced (Meant), the nearest first; several when tied, none when it looks meant for none.
std::vector<int> NearKeys(Typed name);

// "did you mean fNonMeleeGunLowerTime?", "did you mean fA, fB or fC?" for those keys.
std::string DidYouMean(const std::vector<int>& nearest);

}  // namespace settings_check
