// Running the plugin on a copy of the settings file: it is loaded in a scratch game folder and
// sees one save load, then a gun, a melee weapon in first person and one in third person.
#pragma once

#include <string>
#include <vector>

#include "settings_check/Keys.h"
#include "sim/stage/PluginLog.h"
#include "sim/stage/Stage.h"

namespace settings_check {

// What the reader gives for one key.
struct Found {
    std::string text;
    bool present = true;  // false: the key is not in the section, or there is no section
};

// What the plugin did with the file at one save load.
struct PluginRun {
    std::vector<sim::stage::PluginLine> reload;  // the lines of ReloadSettings
    int bLogging = -1;                           // from the settings report
    float times[3] = {};                         // fGunPlayerRelaxedWaitTime in each Situation
    Found found[kKeyCount];  // what the reader gives for each key, read as the plugin reads
    bool copyHeld = false;   // another program held the copy open, and let no one read it
};

// The plugin loaded on the stage, in its game folder, which holds contents as its Holvane.ini.
// False, with why, when the plugin did not get as far as reading the file.
bool RunPlugin(const std::string& pluginPath, const std::string& contents, sim::stage::Stage& stage,
               PluginRun* run, std::string* why);

// The plugin RunPlugin started on the stage, at one more save load, of contents: as it would read
// them at its first (the mended file, or how Windows reads the file).
bool RunPluginAgain(const std::string& contents, sim::stage::Stage& stage, PluginRun* run,
                    std::string* why);

}  // namespace settings_check
