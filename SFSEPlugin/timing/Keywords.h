// The game's weapon-type keywords that make a weapon a melee weapon. Asked afresh on every call:
// the plugin keeps no keyword form. Inline: every view switch and weapon-state change asks for
// all three, and most of those events end soon after.
#pragma once

#include <cstdint>

#include "SFSEPlugin/host/HostGame.h"
#include "SFSEPlugin/log/Log.h"

namespace timing {

namespace keywords {

// Form identifiers of the game's own data.
inline constexpr std::uint32_t kWeaponTypeMelee1H = 0x0004A0A4;
inline constexpr std::uint32_t kWeaponTypeMelee2H = 0x0004A0A5;
inline constexpr std::uint32_t kWeaponTypeUnarmed = 0x0005240E;

// The error line carries the getter's own name and line.
inline host::Form* Find(std::uint32_t formId, const char* getter, unsigned line,
                        const char* missingMessage) {
    host::Form* const form = host::FindFormById(formId);
    if (form == nullptr && logging::IsOn()) {
        logging::Write(logging::Level::kError, getter, __FILE__, line, missingMessage);
    }
    return form;
}

}  // namespace keywords

inline host::Form* GetWeaponTypeMelee1H() {
    return keywords::Find(keywords::kWeaponTypeMelee1H, __func__, __LINE__,
                          "WeaponTypeMelee1H_Form is nullptr");
}

inline host::Form* GetWeaponTypeMelee2H() {
    return keywords::Find(keywords::kWeaponTypeMelee2H, __func__, __LINE__,
                          "WeaponTypeMelee2H_Form is nullptr");
}

inline host::Form* GetWeaponTypeUnarmed() {
    return keywords::Find(keywords::kWeaponTypeUnarmed, __func__, __LINE__,
                          "WeaponTypeUnarmed_Form is nullptr");
}

// Whether object holds a weapon with keyword; false without asking the game when either is null.
inline bool HasWeaponTypeKeyword(host::PlayerCharacter* object, host::Form* keyword) {
    if (object == nullptr || keyword == nullptr) {
        return false;
    }
    return host::TestWeaponKeyword(object, keyword) != 0;
}

}  // namespace timing
