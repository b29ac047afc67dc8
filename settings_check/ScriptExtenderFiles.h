// The script extender in the game folder: its loader, sfse_loader.exe, which the game is started
// through, and its DLL for the game's runtime, named after the runtime (sfse_1_14_74.dll). Either
// missing, the game runs no plugin of the script extender's; a DLL for another runtime is named.
#pragma once

#include <filesystem>

#include "settings_check/Finding.h"

namespace settings_check {

// The DLL's name for this Holvane's game runtime: "sfse_1_14_74.dll".
std::string ExtenderDllName();

// What is there and what is missing; gameFolder holds Starfield.exe.
Findings ScriptExtenderFindings(const std::filesystem::path& gameFolder);

}  // namespace settings_check
