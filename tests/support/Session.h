// One scenario: a fresh stage (sim/stage/Stage.h) with its game folder entered, the simulated game
// reset, and the plugin loaded through the simulated script extender. Each test runs in its own
// process, so the plugin's process-wide state is fresh too.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Control.h"
#include "sim/files/RemoveTree.h"
#include "sim/files/StdoutCapture.h"
#include "sim/game/SimGame.h"
#include "sim/sfse/ScriptExtender.h"
#include "sim/stage/PluginLog.h"
#include "sim/stage/Stage.h"
#include "text/Lines.h"

namespace test {

namespace fs = std::filesystem;

// One log line, taken apart as the programs that host the plugin take it (sim/stage/PluginLog.h);
// null when the line does not have the log's format.
using LogLine = sim::stage::PluginLine;
inline std::optional<LogLine> ParseLogLine(const std::string& line) {
    return sim::stage::ParsePluginLine(line);
}

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& contents);
// Sets a folder's time of last change to secondsAgo ago; false when it cannot.
bool SetChanged(const fs::path& folder, int secondsAgo);
// Text as Notepad's "Unicode" (little-endian) or "Unicode big endian" saves it: a byte order mark
// (unless mark is false), then two bytes a character.
std::string Utf16(std::u16string_view text, bool bigEndian = false, bool mark = true);
// The whole literal, zero characters and all (a string literal stops at its first one).
template <std::size_t N>
std::string Z(const char (&text)[N]) {
    return std::string(text, N - 1);
}
template <std::size_t N>
std::u16string Z(const char16_t (&text)[N]) {
    return std::u16string(text, N - 1);
}
// The length of a full path as Windows counts it: UTF-16 units; under Wine a Linux path is Z: and
// the path. Counted here on its own, not by the reader's rule it checks.
inline std::size_t WindowsLength(const fs::path& full) {
#if defined(_WIN32)
    return full.wstring().size();
#else
    return 2 + full.u16string().size();
#endif
}
// A folder below parent for which folder / tail has a full path of length characters, as
// WindowsLength counts them; made of names of at most 100 characters, as every file system takes
// them. length is at least 2 more than the length of parent / tail.
fs::path FolderOfLength(const fs::path& parent, const fs::path& tail, std::size_t length);
// The path in the only form Windows' own calls take one over MAX_PATH in; on Linux the path.
inline fs::path LongForm(const fs::path& path) {
#if defined(_WIN32)
    return fs::path(L"\\\\?\\" + path.wstring());
#else
    return path;
#endif
}
// The folder for temporary files, as the environment names it, for as long as this lives: TMP on
// Windows (GetTempPath's first choice), TMPDIR elsewhere; no folder unsets the variable. Its
// previous value, or its absence, comes back at the end.
class ScopedTemporaryFolder {
  public:
    explicit ScopedTemporaryFolder(const std::optional<fs::path>& folder);
    ~ScopedTemporaryFolder();
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

  private:
    std::optional<fs::path::string_type> previous_;
};
// A copy of the plugin beside the program, in folder, whose version record (the one the script
// extender reads) change has changed; its path. A fault fails the test and gives an empty path.
std::string PatchedPlugin(const fs::path& folder, void (*change)(sfse::PluginVersionData&));
// A game runtime the plugin is not built for: the build after the running one's, never listed.
inline constexpr std::uint32_t kOtherRuntime = sim::kGameRuntime + (1u << 4);
static_assert(kOtherRuntime != sim::kGameRuntime);
// text, then comment lines, each begun with mark, up to size bytes in all: a file of exactly that
// size. size is at least 3 bytes more than text.
std::string PaddedWithComments(std::string text, std::size_t size, char mark);

class Session {
    sim::stage::Stage stage_;

  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // SFSEPlugin_Load through the script extender; its result.
    bool Load();
    // Load, then every message up to the post-data-load ones: the plugin is installed.
    bool Start();

    fs::path GameFolder() const { return stage_.GameFolder(); }
    fs::path Documents() const { return stage_.Documents(); }
    fs::path LogPath() const { return stage_.LogPath(); }
    fs::path IniPath() const { return stage_.IniPath(); }
    fs::path PluginOutput() const { return stage_.PluginOutput(); }
    void WriteIni(const std::string& contents);
    void RemoveIni();

    // The log file's lines (line ends removed).
    std::vector<std::string> LogLines() const;
    // The log's lines as "level Function: message", for comparing with a list.
    std::vector<std::string> Messages() const;
    // Messages written since the last call of NewMessages.
    std::vector<std::string> NewMessages();

    sim::Game& game = stage_.game;
    sim::ScriptExtender& sfse = stage_.sfse;

  private:
    std::size_t seenMessages_ = 0;
};

// "level Function: message" of a log line, or the line itself when it has another format.
std::string MessageOf(const std::string& line);

using Lines = std::vector<std::string>;

// A settings file with logging on and every time other than its fallback: 0.75, 2.5 and 4 s.
inline constexpr const char* kIni =
    "[Settings]\n"
    "bLogging = 1\n"
    "fNonMeleeGunLowerTime = 0.75\n"
    "fFirstPersonMeleeGunLowerTime = 2.5\n"
    "fThirdPersonMeleeGunLowerTime = 4.0\n";

// The lines of a text, line ends (LF or CRLF) removed.
using text::SplitLines;
// The parts, one after the other.
Lines Concat(std::initializer_list<Lines> parts);
// The six lines of the settings report, as "level Function: message".
Lines SettingsReport(const std::string& nonMelee, const std::string& firstPerson,
                     const std::string& thirdPerson, int bLogging);

// What the plugin wrote to standard output while step ran. The capture ends before the caller
// looks, so that a failing check's message is not swallowed.
template <class Step>
std::string StandardOutputOf(const Session& session, Step step) {
    sim::files::StdoutCapture capture(session.PluginOutput().string());
    step();
    return capture.Text();
}

}  // namespace test
