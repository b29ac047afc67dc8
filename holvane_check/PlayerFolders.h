// The player's folders, as Windows gives them to programs: Documents (a folder OneDrive moved is
// followed; under Proton, the prefix's), where the script extender and the plugin keep their logs,
// and %LOCALAPPDATA%, where Mod Organizer 2 keeps its instance. shell32.dll comes from System32
// only (SystemLibrary.h). Nothing is made: a folder that is missing stays missing.
#pragma once

#include <filesystem>
#include <string>

namespace holvane_check {

// Empty, with why, when Windows gives none.
std::filesystem::path DocumentsFolder(std::string* why);
// Where Mod Organizer 2 keeps its Starfield instance: %LOCALAPPDATA%\ModOrganizer\Starfield; empty
// without %LOCALAPPDATA%.
std::filesystem::path ModOrganizerInstance();

}  // namespace holvane_check
