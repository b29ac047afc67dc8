/*
 * Sets up a stage for one test, runs the plugin in it and takes it down again, with helpers that
 * make the files and expected texts a test needs. Log text flows one way: read whole from disk,
 * split into lines, condensed to messages, then cut down to those not yet handed out. Between
 * calls a session keeps its stage and the count of messages already seen. FolderOfLength and
 * PatchedPlugin report bad input as a non-fatal test failure and still return, so the calling test
 * runs on with the value they give.
 */
#include "tests/support/Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/FileText.h"
#include "sim/files/Utf8Path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace test {

std::string MessageOf(const std::string& line) {
    return sim::stage::Condensed(line);
}

Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The times are text, so the caller must spell the digits exactly as the log prints them; the
// lines have the form Messages() gives and can be compared with it directly.
Lines SettingsReport(const std::string& nonMelee, const std::string& firstPerson,
                     const std::string& thirdPerson, int bLogging) {
    return {
        "info ReloadSettings: current settings --------> ",
        "info ReloadSettings: fNonMeleeGunLowerTime = " + nonMelee,
        "info ReloadSettings: fFirstPersonMeleeGunLowerTime = " + firstPerson,
        "info ReloadSettings: fThirdPersonMeleeGunLowerTime = " + thirdPerson,
        "info ReloadSettings: bLogging = " + std::to_string(bLogging),
        "info ReloadSettings: <-------- current settings",
    };
}

// A file that cannot be read gives the same result as an empty one, so a test that cares about the
// difference must check for the file itself.
std::string ReadFile(const fs::path& path) {
    return platform::ReadWholeFile(path).value_or("");
}

std::string Utf16(std::u16string_view text, bool bigEndian, bool mark) {
    std::string bytes = !mark ? "" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        // The strings are built from a list of two chars, which keeps zero bytes: 'A' (0x0041)
        // becomes 41 00 in little-endian order and 00 41 in big-endian.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

fs::path FolderOfLength(const fs::path& parent, const fs::path& tail, std::size_t length) {
    const std::size_t shortest = WindowsLength(parent / tail);
    // The smallest possible step is a one-letter folder and its separator, 2 characters. The check
    // also keeps the unsigned subtraction below from wrapping.
    if (length < shortest + 2) {
        ADD_FAILURE() << parent / tail << " is already " << shortest << " characters long, no room "
                      << "for a folder that makes it " << length;
        return parent;
    }
    // Each folder adds its name and a separator.
    fs::path folder = parent;
    for (std::size_t rest = length - shortest; rest > 0;) {
        // A remainder of 1 could not be filled, since it leaves no room for a name. So 102 is
        // split as 99 + 1 and then 1 + 1, where a name of 100 would strand 1. With 220 to fill,
        // the names are 100, 100 and 17 long: 101 + 101 + 18.
        const std::size_t name = rest > 101 ? (rest == 102 ? 99 : 100) : rest - 1;
        folder /= std::string(name, 'd');
        rest -= name + 1;
    }
    return folder;
}

std::string PatchedPlugin(const fs::path& folder, void (*change)(sfse::PluginVersionData&)) {
    const std::string plugin = sim::PluginBesideProgram();
    const sim::VersionRecordRead read = sim::ReadVersionRecord(plugin);
    if (!read.record) {
        ADD_FAILURE() << "no version record in " << plugin << ": " << read.error;
        return {};
    }
    const std::string original = ReadFile(sim::files::Utf8Path(plugin));
    const auto* const bytes = reinterpret_cast<const char*>(&*read.record);
    // The record is found by its raw bytes, so the file must hold it exactly as it was read; the
    // first match is the one patched.
    const auto at =
        std::search(original.begin(), original.end(), bytes, bytes + sizeof *read.record);
    if (at == original.end()) {
        ADD_FAILURE() << "record not found in the file";
        return {};
    }
    std::string patched = original;
    const auto position = static_cast<std::size_t>(at - original.begin());
    sfse::PluginVersionData record = *read.record;
    change(record);
    // The new record overwrites the old one at the same offset and size, so nothing else in the
    // file moves. The plugin itself stays untouched: only the copy in folder gets the change.
    std::memcpy(&patched[position], &record, sizeof record);
    const fs::path copy = folder / sim::files::Utf8Path(plugin).filename();
    WriteFile(copy, patched);
    return copy.string();
}

std::string PaddedWithComments(std::string text, std::size_t size, char mark) {
    const std::string comment = mark + (" " + std::string(61, '-')) + "\n";
    // A full comment line is 64 bytes, and the last line needs at least 3: mark, space and line
    // end. Looping only while 67 or more remain leaves 3 to 66 for it. With 200 to fill, three
    // full lines leave 8, and the last line gets 5 dashes.
    while (size - text.size() >= comment.size() + 3) {
        text += comment;
    }
    return text + mark + " " + std::string(size - text.size() - 3, '-') + "\n";
}

namespace {

#if defined(_WIN32)
constexpr const wchar_t* kTemporaryVariable = L"TMP";
#else
constexpr const char* kTemporaryVariable = "TMPDIR";
#endif

std::optional<fs::path::string_type> TemporaryVariable() {
#if defined(_WIN32)
    // A size of 0 does not by itself mean the variable is missing; the last error decides, so it
    // is cleared first to keep an older error from being read.
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(kTemporaryVariable, nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::wstring();
    }
    std::wstring value(size, L'\0');
    // The first call's size counts the terminating null, while this call returns the length
    // without it, so the resize drops the null.
    value.resize(GetEnvironmentVariableW(kTemporaryVariable, value.data(), size));
    return value;
#else
    const char* const value = std::getenv(kTemporaryVariable);
    if (value == nullptr) {
        return std::nullopt;
    }
    return value;
#endif
}

void SetTemporaryVariable(const std::optional<fs::path::string_type>& value) {
#if defined(_WIN32)
    // The C library's copy first, which getenv reads and which drops a variable set empty; then
    // Windows' own, which GetTempPath reads and which keeps one set empty, as it passes it over.
    _wputenv_s(kTemporaryVariable, value ? value->c_str() : L"");
    SetEnvironmentVariableW(kTemporaryVariable, value ? value->c_str() : nullptr);
#else
    if (value) {
        setenv(kTemporaryVariable, value->c_str(), 1);
    } else {
        unsetenv(kTemporaryVariable);
    }
#endif
}

}  // namespace

// The old value is saved in the initializer list, before the body replaces it. Nested scopes must
// therefore end in reverse order, as locals do, for the first value to come back.
ScopedTemporaryFolder::ScopedTemporaryFolder(const std::optional<fs::path>& folder)
    : previous_(TemporaryVariable()) {
    SetTemporaryVariable(folder ? std::optional(folder->native()) : std::nullopt);
}

ScopedTemporaryFolder::~ScopedTemporaryFolder() {
    SetTemporaryVariable(previous_);
}

void WriteFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps Windows from turning LF into CRLF, so the bytes and size on disk are those
    // of contents.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

Session::Session() {
    const sim::stage::ScratchWords words{.command = "holvane-test"};
    // An empty text means success. Enter() runs only if the stage was made, and either problem
    // ends in the throw; the destructor's body does not run then.
    if (std::string problem = stage_.MakeInTemporaryFolder("holvane-test", words);
        !problem.empty() || !(problem = stage_.Enter()).empty()) {
        throw std::runtime_error(problem);
    }
    platform::SetMainModuleNull(false);
    game.Reset();
}

// The log is closed before the stage is removed, because on Windows an open file can keep its
// folder from being deleted.
Session::~Session() {
    // Each test has a process of its own, and the session is its last user of the plugin.
    sim::stage::Stage::ClosePluginLog();
    stage_.Remove();
}

bool Session::Load() {
    // An empty result means success; the text of a problem is dropped, and the caller gets only
    // false.
    return stage_.Load(sim::PluginBesideProgram()).empty();
}

bool Session::Start() {
    return stage_.Start(sim::PluginBesideProgram()).empty();
}

void Session::WriteIni(const std::string& contents) {
    WriteFile(IniPath(), contents);
}

void Session::RemoveIni() {
    // With an error code passed, a file that is missing or cannot be removed does not throw.
    std::error_code ignored;
    fs::remove(IniPath(), ignored);
}

std::vector<std::string> Session::LogLines() const {
    return SplitLines(ReadFile(LogPath()));
}

std::vector<std::string> Session::Messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : LogLines()) {
        messages.push_back(MessageOf(line));
    }
    return messages;
}

std::vector<std::string> Session::NewMessages() {
    std::vector<std::string> all = Messages();
    // The min keeps the start within the list if the log has become shorter: with 5 seen and 3
    // lines now, the result is empty and the count drops to 3.
    std::vector<std::string> fresh(
        all.begin() + static_cast<std::ptrdiff_t>(std::min(seenMessages_, all.size())), all.end());
    seenMessages_ = all.size();
    return fresh;
}

bool SetChanged(const fs::path& folder, int secondsAgo) {
#if defined(_WIN32)
    // MinGW's last_write_time cannot open a folder.
    HANDLE const handle =
        CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    // File times count 100 ns ticks, 10,000,000 a second, so 60 s is 600,000,000. Subtracting from
    // the joined 64-bit value carries a borrow from the low half into the high one.
    ticks.QuadPart -= static_cast<ULONGLONG>(secondsAgo) * 10'000'000;
    const FILETIME then{ticks.LowPart, ticks.HighPart};
    const bool set = SetFileTime(handle, nullptr, nullptr, &then) != 0;
    CloseHandle(handle);
    return set;
#else
    std::error_code error;
    fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo),
                        error);
    return !error;
#endif
}

}  // namespace test
