/*
 * Sets up the folder a session plays in and brings the plugin from a path on disk to a started
 * state. A GameFolder changes state of the whole process, the current folder and the Documents
 * folder, so relative paths have to be made absolute before one exists. MissingPlugin only looks
 * at the file, while LoadPlugin opens it and then calls its load entry.
 */
#include "GameFolder.h"

#include "PlatformControl.h"
#include "Utf8Path.h"

namespace runner {

GameFolder::GameFolder(const fs::path& folder) : folder_(fs::absolute(folder)) {
    fs::create_directories(folder_ / "Data" / "SFSE" / "Plugins");
    fs::create_directories(folder_ / "Documents");
    // Saved before the switch, or the destructor would have no way back.
    previous_ = fs::current_path();
    fs::current_path(folder_);
    sim::platform::SetDocumentsFolder((folder_ / "Documents").string());
}

GameFolder::~GameFolder() {
    // With an error_code a failed switch is dropped instead of thrown out of the destructor.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

fs::path GameFolder::IniPath() const {
    return folder_ / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
}

fs::path GameFolder::LogPath() const {
    return folder_ / "Documents" / "My Games" / "Starfield" / "SFSE" / "Logs" /
           "Holvane - SFSE Plugin by Dorvesk.log";
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.string();
}

std::string MissingPlugin(const std::string& path) {
    std::error_code error;
    const fs::path file = sim::platform::Utf8Path(path);
    if (fs::is_regular_file(file, error)) {
        return {};
    }
    const char* const what = fs::exists(file, error) ? "is not a file" : "does not exist";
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

}  // namespace runner
