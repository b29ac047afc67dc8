/*
 * Captures the image base during library initialisation, derives fixed game addresses from it, and
 * wraps the menu query in a short-lived host string.
 */
#include "SFSEPlugin/host/HostGame.h"

#include "platform/Platform.h"

namespace host {

// Dynamic initialisation: runs when the library is loaded for real, before SFSEPlugin_Load.
const std::uintptr_t startupImageBase = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
std::uintptr_t loadImageBase = 0;

// Must stay below startupImageBase: initialisation follows definition order here, and a still-zero
// base would leave the bare offset, 0x1534CD0.
FindFormByIdFn* const fixedFindFormById = Resolve(offsets::FindFormById);
MakeHostStringFn* const fixedMakeHostString = Resolve(offsets::MakeHostString);
ReleaseHostStringFn* const fixedReleaseHostString = Resolve(offsets::ReleaseHostString);
SettingCollection* const* const fixedSettingCollectionCell =
    reinterpret_cast<SettingCollection* const*>(startupImageBase +
                                                offsets::SettingCollectionSingleton.offset);

bool IsMenuOpen(UI* ui, const char* menuName) {
    std::uint8_t open;
    {
        // For a null menuName the query still runs, with a zero handle.
        ScopedHostString name(menuName);
        open = QueryMenuOpen(ui, name.get());
    }
    return open != 0;
}

}  // namespace host
