// Starfield.exe's version, from its version resource as Windows reads it (GetFileVersionInfoW):
// the product version of its fixed part, which Explorer shows as Product version. version.dll is
// taken from System32 only (SystemLibrary.h); a game folder holds other mods' version.dll.
#pragma once

#include <filesystem>

#include "settings_check/GameVersion.h"

namespace holvane_check {

settings_check::GameVersion ReadGameVersion(const std::filesystem::path& exe);

}  // namespace holvane_check
