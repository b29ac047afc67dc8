/*
 * Looks names up in folders the way the game would, and also finds the near misses that it passes
 * over. FindAsTheGame does the matching for one name in one folder. PathAsTheGame repeats it down
 * a path and keeps what the game takes, while PathsLike follows the twins and the padded names
 * too. A folder that cannot be listed is no error here.
 */
#include "settings_check/GameFiles.h"

#include "settings_check/SettingsFile.h"
#include "sim/files/Utf8Path.h"

namespace settings_check {

namespace {

using sim::files::Utf8Text;

// The folder's entries in the order the system lists them; none when it cannot be listed.
std::vector<fs::path> Listing(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    // If the listing breaks off part way, the entries read up to then are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    return entries;
}

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace

std::string_view AsWindowsTakesIt(std::string_view name) {
    // "Plugins ." gives "Plugins"; a name of blanks and dots alone gives an empty one.
    const std::size_t end = name.find_last_not_of(" .");
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

GameEntry FindAsTheGame(const fs::path& folder, std::string_view name) {
    GameEntry entry;
    std::vector<fs::path> matches;  // the same but for case, in the listing's order
    for (const fs::path& path : Listing(folder)) {
        const std::string entryName = Utf8Text(path.filename());
        if (entryName == name) {
            matches.insert(matches.begin(), path);  // taken first, wherever it is listed
        } else if (SameName(entryName, name)) {
            matches.push_back(path);
        } else if (SameName(AsWindowsTakesIt(entryName), name)) {
            entry.padded.push_back(path);
        }
    }
    if (matches.empty()) {
        // A folder that can be passed through but not listed: the name asked for, if it is there.
        std::error_code error;
        const fs::path asked = folder / sim::files::Utf8Path(name);
        // symlink_status does not follow a link, so one that leads nowhere still counts as there.
        if (fs::exists(fs::symlink_status(asked, error))) {
            entry.path = asked;
        }
        return entry;
    }
    // For Plugins in a listing of PLUGINS, Plugins, plugins, the exact name has gone to the front:
    // it is the path, and the other two are the twins.
    entry.path = matches.front();
    entry.twins.assign(matches.begin() + 1, matches.end());
    return entry;
}

fs::path PathAsTheGame(const fs::path& folder, const std::vector<std::string>& names) {
    fs::path path = folder;
    for (const std::string& name : names) {
        path = FindAsTheGame(path, name).path;
        if (path.empty()) {
            return {};
        }
    }
    return path;
}

std::vector<fs::path> PathsLike(const fs::path& folder, const std::vector<std::string>& names) {
    // Holds the paths that match the names so far; a step that matches nothing empties it, and the
    // result with it.
    std::vector<fs::path> paths = {folder};
    for (const std::string& name : names) {
        std::vector<fs::path> next;
        for (const fs::path& at : paths) {
            if (name == "*") {
                for (const fs::path& entry : Listing(at)) {
                    if (IsFolder(entry)) {
                        next.push_back(entry);
                    }
                }
                continue;
            }
            const GameEntry entry = FindAsTheGame(at, name);
            if (!entry.path.empty()) {
                next.push_back(entry.path);
            }
            next.insert(next.end(), entry.twins.begin(), entry.twins.end());
            next.insert(next.end(), entry.padded.begin(), entry.padded.end());
        }
        paths = std::move(next);
    }
    return paths;
}

}  // namespace settings_check
