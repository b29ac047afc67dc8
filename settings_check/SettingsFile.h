// The settings file line by line, as the plugin's INI reader sees it, and what becomes of each
// line: the one the plugin reads a key from, and why it reads nothing from any other (a misspelt
// key or section, a key of look-alike characters, a line without "=", a key written twice, in a
// second [Settings] section or outside it, a key the plugin does not read), and a file Windows
// shows under the name Holvane.ini.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniReader.h"
#include "settings_check/Characters.h"

namespace settings_check {

using platform::ProfileLine;

// Names as the reader matches them: ASCII letters without regard to case.
bool SameName(std::string_view a, std::string_view b);

// A key line with the section it stands in, and which of the plugin's keys it is or is meant for.
struct KeyLine {
    const ProfileLine* line;
    const ProfileLine* section;  // null: before any section
    bool read;                   // in the first [Settings] section, where the reader looks
    bool comment = false;        // begins with ; or #: a note of the player's
    bool unclosed = false;       // begins with [ but has no ]: a section heading without its end
    int key = -1;                // the plugin's key it names, as the reader matches names
    int meant = -1;              // the key it names once look-alike characters are replaced
    std::vector<int> nearKeys;   // the keys it looks meant for, the nearest (several when tied)
};

struct FileModel {
    // Names, values and texts as the player typed them: UTF-8, or for a file in an ANSI code page
    // (no byte order mark, not UTF-8) its bytes.
    std::vector<ProfileLine> lines;
    bool ansi = false;
    // No byte order mark: the reader takes the file's bytes as ANSI text, whatever they are.
    bool readAsAnsi = true;
    const ProfileLine* settings = nullptr;  // the first [Settings] section
    std::vector<const ProfileLine*> sections;
    std::vector<KeyLine> keys;
    bool utf8Mark = false;        // the file begins with UTF-8's byte order mark
    bool utf16BigEndian = false;  // with UTF-16 big endian's (FE FF)
    // UTF-16 text without a byte order mark, which the reader takes for ANSI text, a zero byte
    // after each character: writtenLines are its lines as the player wrote them.
    bool utf16WithoutMark = false;
    std::vector<ProfileLine> writtenLines;
    bool utf32 = false;    // UTF-32 text, which no reader takes: nothing of it is read
    std::size_t nuls = 0;  // NUL characters in the file
    // What the check can tell of why the plugin read nothing from a line the reader above finds
    // (the byte order mark on Windows, a copy held by another program); empty: nothing.
    std::string whyUnread;

    Typed TypedOf(std::string_view text) const { return {text, ansi}; }
};

FileModel ModelOf(const std::string& contents);

// The line the reader answers key from, or null.
const KeyLine* ReadLine(const FileModel& model, const char* key);

// Which key lines a reason has spoken of, by their index in FileModel::keys.
using Told = std::vector<bool>;

// Why the plugin finds no entry for key, and whether the file tried to give one (a near miss),
// so that the entry is not merely left out. The line it speaks of goes into told.
struct Absence {
    std::string why;
    bool attempted = false;
    const KeyLine* line =
        nullptr;  // a line that holds a value for key, where the plugin reads none
};
Absence WhyAbsent(const FileModel& model, int key, Told* told);

// The lines of key that the plugin ignores, said from the one it reads; empty when there are none.
std::string IgnoredLines(const FileModel& model, int key, const KeyLine& read, Told* told);

// A line the plugin reads nothing from, that no entry speaks of.
struct LineReport {
    int number = 0;
    std::string text;   // as typed
    std::string shown;  // as ShownLine shows it
    std::string why;
};
struct OtherLineList {
    std::vector<LineReport> listed;  // the first kListed, in order
    std::size_t count = 0;           // all of them
    static constexpr std::size_t kListed = 1000;
};
// Every such line. Lines in a section not the plugin's, that look meant for no key of it, are no
// mistake: notes get one line about each such section. Beyond the first kListed lines only the
// count is kept, so that a file of endless mistakes gives a report a person can read, in memory
// in proportion to the file.
OtherLineList OtherLines(const FileModel& model, const Told& told, std::vector<std::string>* notes);

// A line's text for a reason: as typed, characters that do not show marked, a long one cut.
std::string ShownLine(const FileModel& model, std::string_view text);

// The name of a file beside path that Windows shows as a second Holvane.ini, since it hides known
// extensions; empty when there is none.
std::string LookAlike(const std::filesystem::path& path);
extern const char* const kHiddenExtension;

// The folder above Data\SFSE\Plugins, where a settings file lies that the plugin reads from a game
// folder; empty when file lies elsewhere (a mod manager's folders).
std::filesystem::path GameFolderOfSettings(const std::filesystem::path& file);

// What the plugin makes of the whole file, where that is not what the player wrote: UTF-16
// without a mark, NUL characters, a path Windows' reader does not take. path: the file's full
// path.
std::vector<std::string> FileProblems(const FileModel& model, const std::filesystem::path& path);
// Where Windows' reader reads the file otherwise than Wine's, each a paragraph that says what each
// does: a UTF-8 byte order mark before [Settings], UTF-16 big endian. contents: the file's bytes.
std::vector<std::string> WindowsOnlyProblems(const FileModel& model, const std::string& contents);
// Why the plugin read nothing from a line the reader finds, as far as the file tells: the byte
// order mark before [Settings], on Windows; empty when it tells nothing.
std::string WhyUnreadInTheFile(const FileModel& model);

// What the player should know about the file's name.
std::vector<std::string> NotesAbout(const std::filesystem::path& file);

}  // namespace settings_check
