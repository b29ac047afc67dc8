/*
 * Gives a run its scratch folder, makes the game folder the current one, and checks and loads the
 * plugin binary. Apart from Absolute and the path builders, the functions report by string: empty
 * means success, anything else is the message for the user. GameFolder holds the state of an
 * entered folder, and its destructor brings the previous current folder back. On Windows, folders
 * that cannot be removed yet go into a process-wide list that an exit handler works through.
 */
#include "sim/host/GameFolder.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

#include "SFSEPlugin/PluginInfo.h"
#include "sim/platform/PlatformControl.h"
#include "sim/platform/RemoveTree.h"
#include "sim/platform/Utf8Path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace sim::host {

namespace {

std::string Problem(const std::string& what, const fs::path& path, const std::error_code& error) {
    return what + " " + Utf8Text(path) + ": " + error.message();
}

#if defined(_WIN32)
struct Leftover {
    fs::path folder;
    std::string command;  // who says what is left
};
// Guards the list that Leftovers returns; hold it for every access.
std::mutex leftoversMutex;
std::vector<Leftover>& Leftovers() {
    static std::vector<Leftover> folders;
    return folders;
}

void RemoveLeftovers() {
    // The plugin's last call is over: close its log (and every other stream but the standard
    // ones), so that Windows lets its folder go.
    _fcloseall();
    std::lock_guard lock(leftoversMutex);
    // A folder that still cannot go is only reported, and the loop carries on with the rest.
    for (const Leftover& leftover : Leftovers()) {
        std::error_code error;
        if (!sim::platform::RemoveTree(leftover.folder, error)) {
            std::fprintf(
                stderr, "%s: %s\n", leftover.command.c_str(),
                Problem("cannot remove the scratch folder", leftover.folder, error).c_str());
        }
    }
}

#endif

// Where the folder for temporary files is named, as the C++ library looks for it.
constexpr const char* kTemporaryFolderVariables[] = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};

// The folder for temporary files, absolute: a run enters its game folder, so a relative one would
// lead elsewhere from there. On POSIX, as mktemp takes TMPDIR, an empty variable counts as unset.
fs::path TemporaryFolder(std::error_code& error) {
#if defined(_WIN32)
    fs::path temp = fs::temp_directory_path(error);
#else
    // The first variable with a value wins: with TMPDIR empty and TMP=/var/tmp the result is
    // /var/tmp. /tmp stays only when none has one.
    fs::path temp = "/tmp";
    for (const char* const name : kTemporaryFolderVariables) {
        if (const char* const value = std::getenv(name); value != nullptr && *value != '\0') {
            temp = value;
            break;
        }
    }
    // For a path that exists but is a file, is_directory answers false without an error, so one is
    // set here; otherwise the caller would take the path as usable.
    if (!fs::is_directory(temp, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
#endif
    return error ? temp : fs::absolute(temp, error).lexically_normal();
}

}  // namespace

std::string MakeScratchFolder(std::string_view prefix, fs::path* folder) {
    std::error_code error;
    const fs::path temp = TemporaryFolder(error);
    if (error) {
        std::string named;
        for (const char* const name : kTemporaryFolderVariables) {
            if (const char* const value = std::getenv(name);
                value != nullptr && *value != '\0' && named.empty()) {
                // Only the first variable with a value is named, for example " (TMPDIR is /nope)",
                // the same one the POSIX search settles on.
                named = std::string(" (") + name + " is " + value + ")";
            }
        }
        return "no folder for temporary files" + named + ": " + error.message() +
               "; set TMPDIR (on Windows TMP) to a folder that exists";
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = temp / (std::string(prefix) + "-" + std::to_string(random()));
        // Creating the folder is also the test that its name is free, so two runs cannot both get
        // it. False without an error means the folder already exists, and the next random name is
        // tried; a real error ends the search at once.
        if (fs::create_directory(candidate, error)) {
            *folder = candidate;
            return {};
        }
        if (error) {
            return Problem("cannot create the scratch folder", candidate, error);
        }
    }
    return "cannot find a free name for a scratch folder in " + Utf8Text(temp);
}

std::string RemoveScratchFolder(const fs::path& folder, std::string_view command) {
    std::error_code error;
    if (sim::platform::RemoveTree(folder, error)) {
        return {};
    }
#if defined(_WIN32)
    std::lock_guard lock(leftoversMutex);
    // This call constructs the static list before atexit registers the handler. Exit work runs in
    // reverse order, so the handler still finds the list alive. As the list never shrinks, the
    // handler is registered once.
    if (Leftovers().empty()) {
        std::atexit(&RemoveLeftovers);
    }
    Leftovers().push_back({folder, std::string(command)});
    return {};
#else
    (void)command;
    return Problem("cannot remove the scratch folder", folder, error);
#endif
}

GameFolder::~GameFolder() {
    // previous_ is empty unless Enter succeeded, so an object that never entered a folder changes
    // nothing here.
    if (!previous_.empty()) {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }
}

std::string GameFolder::Enter(const fs::path& folder, const fs::path& documents) {
    std::error_code error;
    const fs::path previous = fs::current_path(error);
    if (error) {
        return "cannot tell the current folder: " + error.message();
    }
    fs::current_path(folder, error);
    if (error) {
        return Problem("cannot enter the game folder", folder, error);
    }
    // The members are set only once the folder has changed, so a failed Enter leaves the
    // destructor nothing to undo.
    previous_ = previous;
    folder_ = folder;
    documents_ = documents;
    sim::platform::SetDocumentsFolder(Utf8Text(documents));
    return {};
}

fs::path GameFolder::LogPath() const {
    return documents_ / "My Games" / "Starfield" / "SFSE" / "Logs" / (HOLVANE_DISPLAY_NAME ".log");
}

fs::path GameFolder::IniPathIn(const fs::path& folder) {
    return folder / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    // Resolves against the current folder at the time of the call, so call it before
    // GameFolder::Enter. From /runs, "../bin/x" becomes /bin/x.
    const fs::path absolute = fs::absolute(Utf8Path(path), error).lexically_normal();
    return error ? path : Utf8Text(absolute);
}

std::string MissingPlugin(const std::string& path) {
    std::error_code error;
    if (fs::is_regular_file(Utf8Path(path), error)) {
        return {};
    }
    if (fs::is_directory(Utf8Path(path), error)) {
        return "the plugin binary " + path +
               " is a folder; --plugin names the file itself, such as " +
               Utf8Text(Utf8Path(path) / Utf8Path(sim::PluginBesideProgram()).filename());
    }
    // Folders have already returned above, so "is not a file" is left for things such as a device
    // or a socket.
    const char* const what = fs::exists(Utf8Path(path), error) ? "is not a file" : "does not exist";
    return "the plugin binary " + path + " " + what +
           "; build it first (see README.md), or name another with --plugin PATH";
}

std::string LoadPlugin(sim::ScriptExtender& sfse, const std::string& path) {
    if (!sfse.Open(path)) {
        return "the script extender refused the plugin: " + sfse.Error();
    }
    if (!sfse.CallLoadEntry()) {
        return "the plugin did not start: " + sfse.Error();
    }
    return {};
}

}  // namespace sim::host
