// The game's weapon-type keywords that make a weapon a melee weapon. Asked afresh on every call:
// the plugin keeps no keyword form.
#pragma once

#include "host/HostGame.h"

namespace timing {

host::Form* GetWeaponTypeMelee1H();
host::Form* GetWeaponTypeMelee2H();
host::Form* GetWeaponTypeUnarmed();

// Whether object holds a weapon with keyword; false without asking the game when either is null.
bool HasWeaponTypeKeyword(host::PlayerCharacter* object, host::Form* keyword);

}  // namespace timing
