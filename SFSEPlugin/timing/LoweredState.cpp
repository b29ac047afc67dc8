#include "SFSEPlugin/timing/LoweredState.h"

#include "SFSEPlugin/host/HostGame.h"
#include "SFSEPlugin/log/Log.h"
#include "SFSEPlugin/timing/Keywords.h"
#include "SFSEPlugin/timing/PatchVar.h"

namespace timing {

// Out of line: the view query's answer cell, and the stack-protector check that comes with it,
// are paid only when a melee weapon asks for the view.
[[gnu::noinline]] bool IsFirstPersonView() {
    std::uint32_t firstPerson = 0;
    host::QueryFirstPerson(&firstPerson);
    return firstPerson != 0;
}

void ReevaluateLoweredState() {
    // All three, always: each getter reports its own missing form.
    host::Form* const melee1H = GetWeaponTypeMelee1H();
    host::Form* const melee2H = GetWeaponTypeMelee2H();
    host::Form* const unarmed = GetWeaponTypeUnarmed();
    if (melee1H == nullptr || melee2H == nullptr || unarmed == nullptr) {
        LOG_ERROR("mandatory keyword is nullptr");
        return;
    }

    host::PlayerCharacter* const player = host::PlayerCharacterSingleton();
    if (player == nullptr) {
        LOG_ERROR("PlayerCharacter is nullptr");
        return;
    }
    if (player->parentCell == nullptr) {
        LOG_ERROR("PlayerCharacter->parentCell is nullptr, not in game world");
        return;
    }
    host::UI* const ui = host::UISingleton();
    if (ui == nullptr) {
        LOG_ERROR("UI is nullptr");
        return;
    }

    if (host::IsMenuOpen(ui, "LoadingMenu")) {
        const std::int32_t result = PatchVar(false, false);
        LOG_INFO("LoadingMenu is open; patching var 01; result = ", result);
        return;
    }

    if (HasWeaponTypeKeyword(player, melee1H) || HasWeaponTypeKeyword(player, melee2H) ||
        HasWeaponTypeKeyword(player, unarmed)) {
        const bool firstPerson = IsFirstPersonView();
        const std::int32_t result = PatchVar(firstPerson, true);
        LOG_INFO("player has a melee weapon; patching var 02; result = ", result);
        return;
    }

    const std::int32_t result = PatchVar(false, false);
    LOG_INFO("player doesn't have melee weapon; patching var 01; result = ", result);
}

}  // namespace timing
