/*
 * Builds a game's folder tree inside a scratch folder, hosts the plugin there and clears up
 * afterwards. Make creates the tree, Enter points the process and the plugin at it, Start goes
 * through Load before sending the script extender's messages, and Remove leaves the tree before
 * deleting it. Failures travel as text, with an empty string for success. On Windows a deletion
 * that fails while the plugin's log may be open goes on a process-wide list instead, which an exit
 * handler works through; ClosePluginLog sets the flag that ends this deferral for every stage.
 */
#include "sim/stage/Stage.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "SFSEPlugin/PluginInfo.h"
#include "platform/Control.h"
#include "sim/files/RemoveTree.h"
#include "sim/files/Utf8Path.h"

namespace sim::stage {

namespace {

using sim::files::Utf8Path;
using sim::files::Utf8Text;

#if defined(_WIN32)
// What is to go once every stream is closed, at the exit.
struct Leftover {
    // Held by value, since the stage that left the folder may be destroyed before the exit handler
    // runs.
    fs::path folder;
    ScratchWords words;
};
std::mutex leftoversMutex;
std::vector<Leftover>& Leftovers() {
    static std::vector<Leftover> folders;
    return folders;
}
// Never goes back to false: after the first ClosePluginLog, a failed removal is reported to the
// caller at once.
bool logClosed = false;

// Runs from atexit, where no caller is left to take a returned problem, so failures go to stderr,
// which _fcloseall leaves open.
void RemoveLeftovers() {
    Stage::ClosePluginLog();  // the plugin's last call is over
    std::lock_guard lock(leftoversMutex);
    for (const Leftover& leftover : Leftovers()) {
        std::error_code error;
        if (!sim::files::RemoveTree(leftover.folder, error)) {
            std::fprintf(stderr, "%s: %s\n", leftover.words.command.c_str(),
                         ScratchProblem(leftover.words, leftover.words.cannotRemove,
                                        leftover.folder, error.message())
                             .c_str());
        }
    }
}
#endif

// What is left of a folder, said now, or on Windows, while the plugin's log may be open, at the
// exit.
std::string SaidNowOrAtTheExit(const fs::path& folder, const ScratchWords& words,
                               std::string problem) {
#if defined(_WIN32)
    if (!problem.empty() && !logClosed) {
        std::lock_guard lock(leftoversMutex);
        // Entries are never taken out, so the list is empty only the first time and the handler is
        // registered once. This call also constructs the static vector before atexit runs; exit
        // works in reverse order, so the handler finishes before the vector is destroyed.
        if (Leftovers().empty()) {
            std::atexit(&RemoveLeftovers);
        }
        Leftovers().push_back({folder, words});
        return {};
    }
#else
    (void)folder;
    (void)words;
#endif
    return problem;
}

}  // namespace

Stage::~Stage() {
    Remove();
}

std::string Stage::Make(const fs::path& below, std::string_view prefix, const ScratchWords& words) {
    if (std::string problem = scratch_.Make(below, prefix, words); !problem.empty()) {
        return problem;
    }
    for (const fs::path& folder : {IniPath().parent_path(), Documents()}) {
        // Each folder down from the root, made as the root is: its user's alone, whatever the
        // umask (the folders the plugin makes take the umask's modes, as on Windows its own).
        fs::path made = Root();
        // For ROOT/Game/Data/SFSE/Plugins the parts are Game, Data, SFSE and Plugins, so made
        // grows by one level each round. A folder that already exists is no error to
        // create_directory.
        for (const fs::path& part : folder.lexically_relative(Root())) {
            made /= part;
            std::error_code error;
            fs::create_directory(made, error);
#if !defined(_WIN32)
            if (!error) {
                fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace, error);
            }
#endif
            if (error) {
                return "cannot create\n  " + Utf8Text(made) + "\n" + error.message();
            }
        }
    }
    return {};
}

std::string Stage::MakeInTemporaryFolder(std::string_view prefix, const ScratchWords& words) {
    std::error_code error;
    const fs::path temp = TemporaryFolder(error);
    if (!error) {
        return Make(temp, prefix, words);
    }
    // Only the first variable with a value is named: with TMPDIR empty and TMP set to /x, the text
    // gains " (TMP is /x)"; with none set it gains nothing.
    std::string named;
    for (const char* const name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* const value = std::getenv(name);
            value != nullptr && *value != '\0' && named.empty()) {
            named = std::string(" (") + name + " is " + value + ")";
        }
    }
    return "no folder for temporary files" + named + ": " + error.message() +
           "; set TMPDIR (on Windows TMP) to a folder that exists";
}

fs::path Stage::LogPathIn(const fs::path& documents) {
    return documents / "My Games" / "Starfield" / "SFSE" / "Logs" / (HOLVANE_DISPLAY_NAME ".log");
}

fs::path Stage::IniPathIn(const fs::path& gameFolder) {
    return gameFolder / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
}

std::string Stage::Enter(const fs::path& folder) {
    std::error_code error;
    // A second Enter without a Leave keeps the folder from before the first, so Leave goes back to
    // where the program began.
    const fs::path previous = previous_.empty() ? fs::current_path(error) : previous_;
    if (error) {
        return "cannot tell the current folder: " + error.message();
    }
    fs::current_path(folder, error);
    if (error) {
        return "cannot enter the game folder\n  " + Utf8Text(folder) + "\n" + error.message();
    }
    // Stored only once the change has succeeded, so after a failed first Enter there is nothing
    // for Leave to undo.
    previous_ = previous;
    platform::SetDocumentsFolder(Utf8Text(Documents()));
    return {};
}

void Stage::Leave() {
    if (!previous_.empty()) {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        // Cleared even if going back failed: a further Leave does nothing, and the next Enter
        // records the current folder afresh.
        previous_.clear();
    }
}

std::string Stage::Load(const std::string& pluginPath) {
    if (!sfse.Open(pluginPath)) {
        return "the script extender refused the plugin: " + sfse.Error();
    }
    if (!sfse.CallLoadEntry()) {
        return "the plugin did not start: " + sfse.Error();
    }
    return {};
}

std::string Stage::Start(const std::string& pluginPath) {
    if (std::string problem = Load(pluginPath); !problem.empty()) {
        return problem;
    }
    sfse.SendPostLoad();
    sfse.SendDataLoaded();
    return {};
}

void Stage::ClosePluginLog() {
#if defined(_WIN32)
    _fcloseall();
    logClosed = true;
#endif
}

std::string Stage::Remove() {
    // Windows removes no folder that is the current one.
    Leave();
    // Copies, because Root and Words return references into scratch_, which its Remove may change
    // before they are used.
    const fs::path folder = Root();
    const ScratchWords words = scratch_.Words();
    return SaidNowOrAtTheExit(folder, words, scratch_.Remove());
}

// Works from the path alone, with no stage to leave the folder first, so on Windows the current
// folder must not be inside root.
std::string Stage::RemoveKept(const fs::path& root, const ScratchWords& words) {
    std::error_code error;
    return SaidNowOrAtTheExit(
        root, words,
        sim::files::RemoveTree(root, error)
            ? ""
            : ScratchProblem(words, words.cannotRemove, root, error.message()));
}

std::string MissingPlugin(const std::string& path) {
    std::error_code error;
    if (fs::is_regular_file(Utf8Path(path), error)) {
        return {};
    }
    if (fs::is_directory(Utf8Path(path), error)) {
        return "the plugin binary\n  " + path +
               "\nis a folder; --plugin names the file itself, such as\n  " +
               Utf8Text(Utf8Path(path) / Utf8Path(sim::PluginBesideProgram()).filename());
    }
    // Reached for what is neither a regular file nor a folder, such as a device. A path that
    // cannot be examined makes exists return false, and so is reported as not existing.
    const char* const what = fs::exists(Utf8Path(path), error) ? "is not a file" : "does not exist";
    return "the plugin binary\n  " + path + "\n" + what +
           "; build it first (see README.md), or name another with --plugin PATH";
}

}  // namespace sim::stage
