#include "settings_check/ScriptExtenderFiles.h"

#include <cctype>

#include "SFSEPlugin/PluginInfo.h"
#include "settings_check/GameFiles.h"
#include "settings_check/GameVersion.h"
#include "settings_check/SettingsFile.h"
#include "sim/files/Utf8Path.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;
using sim::files::Utf8Text;

constexpr const char* kLoader = "sfse_loader.exe";

// The runtime a script extender DLL's name is for ("1.13.61" of sfse_1_13_61.dll); empty for any
// other name.
std::string RuntimeOf(const std::string& name) {
    constexpr std::string_view prefix = "sfse_";
    constexpr std::string_view suffix = ".dll";
    if (name.size() <= prefix.size() + suffix.size() ||
        !SameName(std::string_view(name).substr(0, prefix.size()), prefix) ||
        !SameName(std::string_view(name).substr(name.size() - suffix.size()), suffix)) {
        return {};
    }
    std::string runtime;
    int parts = 1;
    bool digit = false;
    for (const char c : name.substr(prefix.size(), name.size() - prefix.size() - suffix.size())) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            runtime += c;
            digit = true;
        } else if (c == '_' && digit && parts < 3) {
            runtime += '.';
            ++parts;
            digit = false;
        } else {
            return {};
        }
    }
    return parts == 3 && digit ? runtime : "";
}

std::string StartThroughIt() {
    return "Install the script extender for game runtime " + PluginRuntime() + " (SFSE " +
           ExtenderRelease() +
           ") into the game folder, beside Starfield.exe, and start the game through its "
           "loader, sfse_loader.exe, or your mod manager's entry for it: a game started from "
           "Starfield.exe or Steam alone runs no plugin of the script extender's.";
}

}  // namespace

std::string ExtenderDllName() {
    return "sfse_" + std::to_string(HOLVANE_RUNTIME_MAJOR) + "_" +
           std::to_string(HOLVANE_RUNTIME_MINOR) + "_" + std::to_string(HOLVANE_RUNTIME_BUILD) +
           ".dll";
}

Findings ScriptExtenderFindings(const fs::path& gameFolder) {
    const fs::path loader = FindAsTheGame(gameFolder, kLoader).path;
    const fs::path dll = FindAsTheGame(gameFolder, ExtenderDllName()).path;
    Findings findings;
    if (!loader.empty() && !dll.empty()) {
        findings.push_back({.kind = "script-extender",
                            .about = "The script extender's loader and its DLL for game runtime " +
                                     PluginRuntime() + " are in the game folder:",
                            .paths = {loader, dll}});
    } else {
        Finding missing{.kind = "script-extender"};
        if (loader.empty() && dll.empty()) {
            missing.about =
                "The script extender is not in the game folder: neither its loader "
                "nor its DLL for game runtime " +
                PluginRuntime() + " is there:";
            missing.effect = "the script extender is not in the game folder";
        } else if (loader.empty()) {
            missing.about = "The script extender's loader is not in the game folder:";
            missing.effect =
                "the script extender's loader, sfse_loader.exe, is not in the game "
                "folder";
        } else {
            missing.about = "The script extender's DLL for game runtime " + PluginRuntime() +
                            " is not in the game folder:";
            missing.effect =
                "the script extender's " + ExtenderDllName() + " is not in the game folder";
        }
        if (loader.empty()) {
            missing.paths.push_back(gameFolder / kLoader);
        }
        if (dll.empty()) {
            missing.paths.push_back(gameFolder / sim::files::Utf8Path(ExtenderDllName()));
        }
        missing.text = StartThroughIt();
        findings.push_back(std::move(missing));
    }
    // Another runtime's DLL, as one left from before a game update.
    std::error_code error;
    for (fs::directory_iterator it(gameFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = Utf8Text(it->path().filename());
        const std::string runtime = RuntimeOf(name);
        if (!runtime.empty() && runtime != PluginRuntime()) {
            findings.push_back(
                {.kind = "script-extender",
                 .about = "A script extender DLL for another game runtime is in the game folder:",
                 .paths = {it->path()},
                 .text = "It is for game runtime " + runtime + "; this Holvane needs the one for " +
                         PluginRuntime() + ", " + ExtenderDllName() + "."});
        }
    }
    return findings;
}

}  // namespace settings_check
