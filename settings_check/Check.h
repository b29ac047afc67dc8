// holvane-run check: tells a player what the plugin makes of a Holvane.ini. For each of the four
// keys it shows the text found, the value the plugin uses and, where the text is not used as
// written, why, including the cases the plugin's log says nothing about.
//
// The answers come from the plugin itself: the file is put into a scratch game folder, the
// plugin is loaded there and sees one save load; the value used is what its settings report
// shows and what it writes into fGunPlayerRelaxedWaitTime for a gun and for a melee weapon in
// each view. The text found comes from the INI reader the plugin uses, asked as the plugin asks.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "settings_check/TwoSystems.h"
#include "sim/stage/Stage.h"

namespace settings_check {

struct Install;

struct CheckOptions {
    std::string pluginPath;  // absolute, UTF-8
    std::string iniFile;     // UTF-8; empty: .\Data\SFSE\Plugins\Holvane.ini of the current folder
    bool json = false;       // JSON lines instead of the text
    bool mend = false;       // --mend: write the mended file (settings_check/Mending.h)
    // Whose answer: HolvaneCheck's system, or for holvane-run what each does where they differ.
    System system = System::kBoth;

    // For a program of its own (HolvaneCheck.exe):
    std::string program = "holvane-run check";  // begins each error message
    std::string usage = "holvane-run check";    // how the reader runs the check, for advice
    std::string pluginShown = {};  // the plugin binary the header names; empty: pluginPath
    // Below the header's plugin path, as it is: lines of the caller's, each with its line end.
    std::string pluginNote = {};
    std::size_t width = 100;  // where the text wraps
    // Why these settings take no effect where the file is, when they do not (the game runs no
    // Holvane there): the report ends with it, and the status is 1.
    std::string noEffect = {};
    // Null: a stage of the check's own, in a scratch folder removed at its end. Given: the plugin
    // plays on it and the caller removes it.
    sim::stage::Stage* stage = nullptr;
    // Without mend, when there is something to mend: asked once, with the question (which names
    // the copy kept), after the report so far is on out; true: mend. Null: no question.
    std::function<bool(const std::string& question)> askToMend = {};
    // What the check found around the file (settings_check/Install.h), told below the header; its
    // reasons why the game runs no Holvane end the report. Null: nothing.
    const Install* install = nullptr;
    // Where the settings may be instead, said after "there is no such file"; empty: the check's
    // own advice.
    std::string hint = {};
};

// 0 when every entry is used as written (or left out with the documented default used) and every
// other line of the file is blank, a note or a section the plugin does not read; 1 when an entry
// or a line is not used as the player wrote it, or options.noEffect says why nothing is; 2 when
// the file cannot be read or the plugin cannot be run. With a mend (mend, or a yes to askToMend):
// 0 the file is mended, or had nothing to mend, and every entry is used as written; 1 something is
// left that the check may not mend; 2 nothing could be written. Results go to out,
// errors to err (with json, JSON lines on out). Paths are UTF-8 text. On Windows a scratch
// folder of the check's own goes when the process exits (sim/stage/Stage.h).
int CheckSettings(const CheckOptions& options, std::FILE* out, std::FILE* err);

// What to tell a player in a game folder (the one holding Starfield.exe) without the plugin's
// settings: Mod Organizer 2 keeps them in its own folder. how: what to do with that copy.
std::string ModOrganizer2Hint(const std::string& how);

}  // namespace settings_check
