// The four keys the plugin reads, as the settings check knows them.
#pragma once

#include <cstddef>
#include <iterator>

namespace settings_check {

// As the plugin names and reads its file, relative to the game folder.
inline constexpr const char* kPluginIniPath = ".\\Data\\SFSE\\Plugins\\Holvane.ini";
inline constexpr const char* kSection = "Settings";
inline constexpr unsigned kValueCapacity = 10000;

enum class Situation { kGun, kFirstPersonMelee, kThirdPersonMelee };

struct Key {
    const char* name;
    bool isSwitch;
    Situation situation;      // where a time shows in the game
    float documentedDefault;  // what docs/players/settings.md and the shipped file give; the
                              // plugin's value without any file
    float minimum;            // a smaller time gives this one
};

inline constexpr Key kKeys[] = {
    {"bLogging", true, Situation::kGun, 0.0f, 0.0f},
    {"fNonMeleeGunLowerTime", false, Situation::kGun, 0.5f, 0.0f},
    {"fFirstPersonMeleeGunLowerTime", false, Situation::kFirstPersonMelee, 2.0f, 2.0f},
    {"fThirdPersonMeleeGunLowerTime", false, Situation::kThirdPersonMelee, 3.0f, 0.0f},
};
inline constexpr std::size_t kKeyCount = std::size(kKeys);

// What the plugin uses for every key when it reads nothing from its file, in words.
inline constexpr const char* kFallbacks = "0.5, 2 and 2 seconds, logging off";

}  // namespace settings_check
