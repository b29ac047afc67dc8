// The stage every program that hosts the plugin plays it on (holvane-run, the settings check and
// HolvaneCheck, the tests, the benchmarks, the fuzzer): a scratch folder of its own
// (ScratchFolder.h) laid out as the game's folders are, the simulated game and script extender,
// and the plugin loaded by the script extender there.
//
//   ROOT/Game/Data/SFSE/Plugins/Holvane.ini    the game folder and the plugin's settings file
//   ROOT/Documents/My Games/Starfield/SFSE/Logs/Holvane - SFSE Plugin by Dorvesk.log
//   ROOT/plugin-stdout.txt                      the plugin's standard output, where it is kept
//
// While entered, a game folder is the current folder, as it is the game's, so the plugin finds
// its settings at .\Data\SFSE\Plugins\Holvane.ini, and the Documents folder is the one the plugin
// is given for its log.
//
// One stage at a time: the plugin talks to the script extender made last.
//
// The plugin never closes its log: the stream belongs to the C runtime it shares with the host,
// and Windows removes no open file. So on Windows the folder goes at once only once the host says
// it calls the plugin no more (ClosePluginLog); otherwise what cannot go at Remove is removed when
// the process exits, every stream closed, and what is left then the command says on standard
// error.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sim/game/SimGame.h"
#include "sim/sfse/ScriptExtender.h"
#include "sim/stage/ScratchFolder.h"

namespace sim::stage {

class Stage {
  public:
    Stage() = default;
    ~Stage();  // Remove, unheard
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Makes the scratch folder prefix-<random> in below, with the game folder and the Documents
    // folder in it. Empty on success, otherwise what went wrong, in words.
    std::string Make(const fs::path& below, std::string_view prefix,
                     const ScratchWords& words = {});
    // The same in the folder for temporary files; without one, why, naming the variable that
    // names it.
    std::string MakeInTemporaryFolder(std::string_view prefix, const ScratchWords& words = {});

    const fs::path& Root() const { return scratch_.Path(); }
    fs::path GameFolder() const { return Root() / "Game"; }
    fs::path Documents() const { return Root() / "Documents"; }
    fs::path IniPath() const { return IniPathIn(GameFolder()); }
    fs::path LogPath() const { return LogPathIn(Documents()); }
    fs::path PluginOutput() const { return Root() / "plugin-stdout.txt"; }
    // Where the plugin reads its settings in a game folder.
    static fs::path IniPathIn(const fs::path& gameFolder);
    // Where the plugin writes its log below a Documents folder.
    static fs::path LogPathIn(const fs::path& documents);

    // Makes folder the current folder, and the Documents folder the plugin's. The current folder
    // before the first Enter comes back at Leave. Empty on success, otherwise what went wrong.
    std::string Enter(const fs::path& folder);
    std::string Enter() { return Enter(GameFolder()); }
    void Leave();

    // The script extender loads the plugin and calls its load entry. Empty on success, otherwise
    // who said no and why.
    std::string Load(const std::string& pluginPath);
    // Load, then every message up to the post-data-load ones: the plugin is installed.
    std::string Start(const std::string& pluginPath);

    // Later runs leave the scratch folder alone, and Remove leaves it where it is (--keep).
    std::string Keep() { return scratch_.Keep(); }

    // The host calls the plugin no more: its log is closed (on Windows every stream of the C
    // runtime but the standard ones), so that Remove can take its folder at once.
    static void ClosePluginLog();
    // Leaves the game folder and removes the scratch folder, unless it is kept. Empty when it is
    // gone (on Windows also when it is to go at the exit), otherwise what is left and why.
    std::string Remove();
    // Removes the scratch folder of a stage that kept it, as Remove would have.
    static std::string RemoveKept(const fs::path& root, const ScratchWords& words = {});

    sim::Game& game = sim::Game::Instance();
    sim::ScriptExtender sfse;

  private:
    ScratchFolder scratch_;
    fs::path previous_;
};

// Why the plugin binary cannot be used, for a person to act on; empty when it is a file.
std::string MissingPlugin(const std::string& path);

}  // namespace sim::stage
