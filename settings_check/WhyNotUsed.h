// Why an entry is not used as written: for each key, what the plugin made of the text it found,
// judged against what the text says, with the reason in the player's words.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "settings_check/Keys.h"
#include "settings_check/PluginRun.h"
#include "settings_check/SettingsFile.h"

namespace settings_check {

struct Entry {
    const Key* key = nullptr;
    Found found;
    // The text found as the player typed it (UTF-8, or ANSI bytes when ansi), where the reader's
    // answer is what that text gives; otherwise the answer itself.
    std::string typed;
    bool ansi = false;
    int line = 0;                          // the line the plugin reads; 0: none
    std::string used;                      // "0.5 seconds", "0 (logging off)"
    float seconds = 0.0f;                  // a time's value
    int switchValue = 0;                   // bLogging's value
    std::vector<std::string> pluginLines;  // what the plugin logs about this entry
    bool asWritten = false;                // or left out, with the documented default used
    std::string why;                       // empty when used as written
    // holvane-run: what Proton or Wine make of it, where that differs from Windows; else empty.
    std::string underWine;
};

// The entry of kKeys[index]. As written: the plugin wrote no line about the entry, uses exactly
// what the text says, and no other line of the file sets the key. Left out: the documented
// default is used, and no line looks like an attempt at the entry. The lines its reason speaks of
// go into told.
Entry Evaluate(std::size_t index, const PluginRun& run, const FileModel& model, Told* told);

// "1 second", "0.5 seconds".
std::string SecondsText(float value);

}  // namespace settings_check
