// Where holvane-run check looks around a settings file: the game folder (the named file's, or the
// current folder, whichever holds Starfield.exe, as the game finds it), and the logs in the
// Documents folder of the game's Proton prefix. Without a game folder it looks at nothing more.
#pragma once

#include <string>

#include "settings_check/Install.h"

namespace runner {

struct CheckAround {
    bool looked = false;  // there is a game folder
    settings_check::Install install;
    std::string iniFile;  // UTF-8: the file to check, when none was named and one was found
    std::string hint;     // when none was found: where the settings may be instead
};

// file: the file named, UTF-8; empty: none. usage: how the reader runs the check, for advice.
CheckAround LookAround(const std::string& file, const std::string& usage);

}  // namespace runner
