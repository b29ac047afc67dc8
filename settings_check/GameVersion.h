// The game folder and the game's version, read from Starfield.exe's version resource (its product
// version, which Explorer shows in the file's Properties), held to the game runtime this Holvane
// is built for (SFSEPlugin/PluginInfo.h): the script extender loads it into that runtime only.
#pragma once

#include <filesystem>
#include <string>

#include "settings_check/Finding.h"

namespace settings_check {

struct GameVersion {
    bool read = false;
    unsigned parts[4] = {};  // major, minor, build, revision
    std::string why;         // when it was not read: why not, as a sentence
};

// This Holvane's game runtime, "1.14.74", and the script extender release for it, "0.2.16".
std::string PluginRuntime();
std::string ExtenderRelease();

// About the game folder (which holds Starfield.exe) and the game's version: a game of another
// runtime is a reason the game runs no Holvane; a version not read is only said.
Finding GameFolderFinding(const std::filesystem::path& gameFolder, const GameVersion& version);

}  // namespace settings_check
