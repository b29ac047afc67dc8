/*
 * Looks up the three weapon-type keyword forms and asks the game whether the player's weapon
 * carries one. Each getter goes through FindKeyword, which logs a miss and still returns the null;
 * HasWeaponTypeKeyword takes such a null and answers false.
 */
#include "timing/Keywords.h"

#include "log/Log.h"

namespace timing {

namespace {

// Form identifiers of the game's own data.
constexpr std::uint32_t kWeaponTypeMelee1H = 0x0004A0A4;
constexpr std::uint32_t kWeaponTypeMelee2H = 0x0004A0A5;
constexpr std::uint32_t kWeaponTypeUnarmed = 0x0005240E;

// The error line carries the getter's own name and line.
host::Form* FindKeyword(std::uint32_t formId, const char* getter, unsigned line,
                        const char* missingMessage) {
    host::Form* const form = host::FindFormById(formId);
    // Write is called directly here, so the flag is tested first.
    if (form == nullptr && logging::IsOn()) {
        logging::Write(logging::Level::kError, getter, __FILE__, line, missingMessage);
    }
    return form;
}

}  // namespace

host::Form* GetWeaponTypeMelee1H() {
    // __func__ and __LINE__ have to stand in the getter; inside FindKeyword they would name the
    // helper.
    return FindKeyword(kWeaponTypeMelee1H, __func__, __LINE__, "WeaponTypeMelee1H_Form is nullptr");
}

host::Form* GetWeaponTypeMelee2H() {
    return FindKeyword(kWeaponTypeMelee2H, __func__, __LINE__, "WeaponTypeMelee2H_Form is nullptr");
}

host::Form* GetWeaponTypeUnarmed() {
    return FindKeyword(kWeaponTypeUnarmed, __func__, __LINE__, "WeaponTypeUnarmed_Form is nullptr");
}

bool HasWeaponTypeKeyword(host::PlayerCharacter* object, host::Form* keyword) {
    if (object == nullptr || keyword == nullptr) {
        return false;
    }
    return host::TestWeaponKeyword(object, keyword) != 0;
}

}  // namespace timing
