// The settings file line by line, as the plugin's INI reader sees it, and the near misses in it:
// a misspelt key or section, a line without "=", a key written twice, in a second [Settings]
// section or outside any, and a file Windows shows under the name Holvane.ini.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "IniReader.h"

namespace check {

using sim::platform::ProfileLine;

// Names as the reader matches them: ASCII letters without regard to case.
bool SameName(std::string_view a, std::string_view b);

// A key line with the section it stands in.
struct KeyLine {
    const ProfileLine* line;
    const ProfileLine* section;  // null: before any section
    bool read;                   // in the first [Settings] section, where the reader looks
};

struct FileModel {
    std::vector<ProfileLine> lines;
    const ProfileLine* settings = nullptr;  // the first [Settings] section
    std::vector<const ProfileLine*> sections;
    std::vector<KeyLine> keys;
};

FileModel ModelOf(const std::string& contents);

// The line the reader answers key from, or null.
const KeyLine* ReadLine(const FileModel& model, const char* key);

// Why the plugin finds no entry for key, and whether the file tried to give one (a near miss),
// so that the entry is not merely left out.
struct Absence {
    std::string why;
    bool attempted = false;
};
Absence WhyAbsent(const FileModel& model, const char* key);

// The lines of key that the plugin ignores, said from the one it reads; empty when there are none.
std::string IgnoredLines(const FileModel& model, const char* key, const KeyLine& read);

// The name of a file beside path that Windows shows as a second Holvane.ini, since it hides known
// extensions; empty when there is none.
std::string LookAlike(const std::filesystem::path& path);
extern const char* const kHiddenExtension;

// What the player should know about the file's name.
std::vector<std::string> NotesAbout(const std::filesystem::path& file);

}  // namespace check
