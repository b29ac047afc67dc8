#include "settings_check/PluginRun.h"

#include <cstdlib>
#include <cstring>

#include "SFSEPlugin/log/LogFormat.h"
#include "platform/Platform.h"
#include "sim/files/NewFile.h"
#include "sim/files/RegularFile.h"
#include "sim/files/StdoutCapture.h"
#include "sim/files/Utf8Path.h"
#include "sim/game/SimGame.h"
#include "text/Lines.h"

namespace settings_check {

namespace {

using sim::files::Utf8Text;
namespace format = logging::format;
using sim::stage::ParsePluginLine;
using sim::stage::PluginLine;
using text::SplitLines;
Found ReadEntry(const char* key) {
    std::vector<char> value(kValueCapacity, '\0');
    GetPrivateProfileStringA(kSection, key, "", value.data(), kValueCapacity, kPluginIniPath);
    value.back() = '\0';
    Found found{value.data(), true};
    if (found.text.empty()) {
        // Only an absent key gives the default back.
        char probe[4] = {};
        GetPrivateProfileStringA(kSection, key, "?", probe, sizeof probe, kPluginIniPath);
        found.present = std::strcmp(probe, "?") != 0;
    }
    return found;
}

}  // namespace

namespace {

// Plays one save load of contents on the stage, then a gun, a melee weapon in first person and one
// in third person; pluginPath: the plugin to start first, or empty for one started already.
bool Play(const std::string& pluginPath, const std::string& contents, sim::stage::Stage& stage,
          PluginRun* run, std::string* why) {
    const auto write = [&](const std::string& text) {
        std::error_code error;
        if (!sim::files::WriteNewFile(stage.IniPath(), text, sim::files::FileAccess::kPrivate,
                                      error)) {
            *why = "cannot write\n  " + Utf8Text(stage.IniPath()) + "\n" + error.message();
            return false;
        }
        return true;
    };
    if (!write(contents)) {
        return false;
    }
    if (const std::string problem = stage.Enter(); !problem.empty()) {
        *why = problem;
        return false;
    }
    sim::Game& simGame = stage.game;
    bool installed = true;
    if (!pluginPath.empty()) {
        sim::files::StdoutCapture capture(Utf8Text(stage.PluginOutput()));
        *why = stage.Start(pluginPath);
        installed = false;
        for (const std::string& raw : SplitLines(capture.Text())) {
            const auto line = ParsePluginLine(raw);
            installed = installed || (line && line->message == format::kInstallationComplete);
        }
        if (!installed && why->empty()) {
            *why = "the plugin did not install itself; its log:\n" + capture.Text();
        }
    }
    // A save load of a file that turns logging on brings the plugin to where it was when it was
    // loaded, logging on, whatever it read before (each reload replaces every value, and only the
    // file sets the logging flag): so every reading is as its first, and after the last the
    // plugin is as loaded for the next check in the process.
    const auto rest = [&] {
        if (!write("[Settings]\nbLogging=1\n")) {
            return false;
        }
        sim::files::StdoutCapture unheard(Utf8Text(stage.PluginOutput()));
        simGame.LoadSave();
        return true;
    };
    if (why->empty()) {
        if (!rest() || !write(contents)) {
            stage.Leave();
            return false;
        }
    }
    std::string captured;
    if (why->empty()) {
        sim::files::StdoutCapture capture(Utf8Text(stage.PluginOutput()));
        simGame.LoadSave();
        simGame.SetWeaponKeywords({});
        simGame.ChangeWeaponState();
        run->times[0] = simGame.RelaxedWaitTime();
        simGame.SetWeaponKeywords({sim::kWeaponTypeMelee1H});
        simGame.SetFirstPerson(true);
        simGame.ChangeWeaponState();
        run->times[1] = simGame.RelaxedWaitTime();
        simGame.SetFirstPerson(false);
        simGame.ChangeWeaponState();
        run->times[2] = simGame.RelaxedWaitTime();
        captured = capture.Text();
    }
    // The copy the plugin read, from the same folder and by the same path.
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        run->found[i] = ReadEntry(kKeys[i].name);
    }
    // Read as the reader reads it, with every kind of sharing: refused only while another program
    // holds it without read sharing.
    run->copyHeld = sim::files::ReadRegularFile(stage.IniPath(), std::uintmax_t{1} << 20).held;
    if (why->empty() && !rest()) {
        stage.Leave();
        return false;
    }
    stage.Leave();
    if (!why->empty()) {
        return false;
    }
    bool reported = false;
    for (const std::string& raw : SplitLines(captured)) {
        const auto line = ParsePluginLine(raw);
        if (!line) {
            continue;
        }
        if (line->function != format::kSettingsFunction) {
            continue;
        }
        run->reload.push_back(*line);
        reported = reported || line->message.starts_with(format::kSettingsReportStart);
        if (line->message.starts_with(format::kLoggingReport)) {
            run->bLogging = std::atoi(line->message.c_str() + format::kLoggingReport.size());
        }
    }
    if (!reported || run->bLogging < 0) {
        *why = "the plugin did not read the file at the save load; its log:\n" + captured;
        return false;
    }
    return true;
}

}  // namespace

bool RunPlugin(const std::string& pluginPath, const std::string& contents, sim::stage::Stage& stage,
               PluginRun* run, std::string* why) {
    return Play(pluginPath, contents, stage, run, why);
}

bool RunPluginAgain(const std::string& contents, sim::stage::Stage& stage, PluginRun* run,
                    std::string* why) {
    return Play("", contents, stage, run, why);
}

}  // namespace settings_check
