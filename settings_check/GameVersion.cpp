/*
 * Writes the finding about the game folder by comparing the game's runtime with the one this
 * Holvane is built for, and gives the versions fixed at build time as dotted text.
 */
#include "settings_check/GameVersion.h"

#include "SFSEPlugin/PluginInfo.h"

namespace settings_check {

namespace {

std::string Dotted(unsigned major, unsigned minor, unsigned build) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

}  // namespace

std::string PluginRuntime() {
    return Dotted(HOLVANE_RUNTIME_MAJOR, HOLVANE_RUNTIME_MINOR, HOLVANE_RUNTIME_BUILD);
}

std::string ExtenderRelease() {
    return Dotted(HOLVANE_SFSE_MAJOR, HOLVANE_SFSE_MINOR, HOLVANE_SFSE_BUILD);
}

Finding GameFolderFinding(const std::filesystem::path& gameFolder, const GameVersion& version) {
    Finding finding{.kind = "game", .about = "The game folder:", .paths = {gameFolder}};
    if (!version.read) {
        // The effect stays empty: a version that was not read is no proof that the game is of
        // another runtime.
        finding.text = version.why;
        return finding;
    }
    // A runtime is named by its first three parts, as the script extender names its DLL for it.
    const std::string game = Dotted(version.parts[0], version.parts[1], version.parts[2]);
    const std::string product = game + "." + std::to_string(version.parts[3]);
    if (game == PluginRuntime()) {
        finding.text = "Starfield.exe is version " + product + ", game runtime " + game +
                       ", the one this Holvane is built for.";
        return finding;
    }
    finding.text = "Starfield.exe is version " + product + ", game runtime " + game +
                   ", but this Holvane is built for game runtime " + PluginRuntime() +
                   ": the script extender does not load it into this game. Every game update "
                   "needs a Holvane release of its own: look for the one for game runtime " +
                   game +
                   " in the table \"Which release fits which game\" of Holvane's README, with "
                   "the script extender for that runtime; until there is "
                   "one, the game runs without Holvane.";
    // Beside the advice in the text, this makes the finding one of the reasons that NoEffectOf
    // joins for the report's last line.
    finding.effect = "the game is runtime " + game + ", not the " + PluginRuntime() +
                     " this Holvane is built for";
    return finding;
}

}  // namespace settings_check
