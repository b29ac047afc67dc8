/*
 * Works out which Holvane.dll and Holvane.ini the game would open, and turns every other copy it
 * comes across into a finding with advice. For each file it first takes the path the game's own
 * lookup gives, then the paths that differ from it only in spelling, then a table of likely wrong
 * folders. Wrong copies are gathered into groups by folder and explanation, shared by both files,
 * and only after both files are done do the groups become findings, so that one sentence can speak
 * of the two together.
 */
#include "settings_check/Placement.h"

#include <algorithm>

#include "settings_check/GameFiles.h"
#include "sim/files/Utf8Path.h"

namespace settings_check {

namespace {

namespace fs = std::filesystem;
using sim::files::Utf8Text;

const std::vector<std::string> kPluginsSteps = {"Data", "SFSE", "Plugins"};
// The order counts: PlacementIn and the findings take the first as the plugin and the second as
// the settings. PlacementIn compares the pointers, not the text, which works because its loop
// variable is copied from this array.
constexpr const char* kFiles[] = {"Holvane.dll", "Holvane.ini"};

// A place players put the files by mistake, relative to the game folder ("*": any folder), and
// how they came there.
struct Place {
    std::vector<std::string> steps;
    const char* how;
};
// Earlier rows win, since a file already reported is skipped later. Data\Data\SFSE\Plugins also
// fits the row with Data, any folder, SFSE, Plugins, so the exact row has to stand before it to
// give the more precise explanation.
const Place kPlaces[] = {
    {{"SFSE", "Plugins"},
     "The archive was unpacked into the game folder itself, not into its Data folder"},
    {{"Data", "Data", "SFSE", "Plugins"},
     "The archive was unpacked one Data folder too deep, into Data\\Data"},
    {{"Data", "SFSE", "Plugins", "SFSE", "Plugins"},
     "The archive was unpacked into Data\\SFSE\\Plugins, not into Data"},
    {{"Data", "*", "SFSE", "Plugins"},
     "The archive was unpacked into a folder of its own inside Data, as Explorer's Extract All "
     "makes one named like the archive"},
    {{"Data", "SFSE", "Plugins", "*", "SFSE", "Plugins"},
     "The archive was unpacked into a folder of its own inside Data\\SFSE\\Plugins, as "
     "Explorer's Extract All makes one named like the archive"},
    {{"*", "SFSE", "Plugins"},
     "The archive was unpacked into a folder of its own inside the game folder, as Explorer's "
     "Extract All makes one named like the archive"},
    {{}, "It lies in the game folder itself, outside any SFSE\\Plugins folder"},
    {{"Data"}, "It lies in Data, outside its SFSE\\Plugins folder"},
    {{"Data", "SFSE"}, "It lies in Data\\SFSE, outside its Plugins folder"},
};

const char* const kHowWineFinds =
    "Windows drops the blanks and dots at the end of a name it looks for; Wine, which the game "
    "runs on under Proton, takes the name written exactly as the game asks for it, and otherwise "
    "the first of the folder's entries whose name matches without regard to case.";

// Comparing the paths first settles equal ones without asking the disk. equivalent then catches
// two spellings of one file, and its false on an error makes paths that cannot be compared count
// as different.
bool Same(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return a == b || fs::equivalent(a, b, error);
}

std::vector<std::string> With(std::vector<std::string> steps, const std::string& last) {
    steps.push_back(last);
    return steps;
}

// The files of a group, as the subject of a sentence: "Holvane.dll is", "... and ... are".
std::string Subject(const std::vector<std::string>& names) {
    return names.size() == 1 ? names.front() + " is"
                             : names.front() + " and " + names.back() + " are";
}

// One folder that holds misplaced files, how they came there and what to do.
struct Group {
    fs::path folder;
    std::vector<std::string> names;
    std::string how;
    std::vector<fs::path> more;  // paths named after the folder
    std::string move;            // what to do, a sentence
};

// Files with the same folder and the same explanation share a group, so Holvane.dll and
// Holvane.ini unpacked together give one finding. The group keeps the more and move of the file
// that opened it; those of a later file are dropped.
void Add(std::vector<Group>* groups, const fs::path& file, const std::string& how,
         std::vector<fs::path> more, const std::string& move) {
    const fs::path folder = file.parent_path();
    for (Group& group : *groups) {
        if (Same(group.folder, folder) && group.how == how) {
            group.names.push_back(Utf8Text(file.filename()));
            return;
        }
    }
    groups->push_back({folder, {Utf8Text(file.filename())}, how, std::move(more), move});
}

// Why the game does not find variant, a path the same as gameFolder / steps to Windows but for
// case or the blanks and dots at the end of a name: how, more paths to name, and what to do.
// True for a name with blanks or dots at its end, which Windows never opens by that name.
bool Explain(const fs::path& gameFolder, const std::vector<std::string>& steps,
             const fs::path& variant, std::string* how, std::vector<fs::path>* more,
             std::string* move) {
    // Walks two paths side by side: at follows what the game opens, component follows variant. It
    // stops at the first step where they part, because that name alone keeps the game from the
    // file. With both Data and data in the game folder, a file under data stops at the first step,
    // and more then names Data.
    fs::path at = gameFolder;
    const fs::path relative = variant.lexically_relative(gameFolder);
    auto component = relative.begin();
    for (const std::string& step : steps) {
        const GameEntry entry = FindAsTheGame(at, step);
        // component moves on once for each step, so variant must have at least as many parts below
        // gameFolder as there are steps. Building mine on at is right because the earlier parts
        // were found equal.
        const fs::path mine = at / *component++;
        if (!entry.path.empty() && mine == entry.path) {
            at = entry.path;
            continue;
        }
        // This test comes before the explanation by case: a name with a blank or dot at its end
        // needs other advice, and the caller files it as unreadable.
        if (std::find(entry.padded.begin(), entry.padded.end(), mine) != entry.padded.end()) {
            *how = "The name \"" + Utf8Text(mine.filename()) +
                   "\" ends in a blank or a dot, which Windows drops from a name it looks for, "
                   "so the game never finds it as " +
                   step;
            // With no properly named entry in the way, renaming is enough. Otherwise the name is
            // taken, so the advice is to move the contents into that entry, which is added to more
            // so the finding lists it below.
            if (entry.path.empty()) {
                *move = "Rename it to " + step + ".";
            } else {
                *move = "Move {it} into the one named " + step + ", below, which the game finds.";
                more->push_back(entry.path);
            }
            return true;
        }
        *how = "The name " + Utf8Text(mine.filename()) + " differs only in case from " +
               Utf8Text(entry.path.filename()) +
               ", the folder below, which the game under Proton takes instead: Wine takes the "
               "name written exactly as the game asks for it, and otherwise the first of the "
               "folder's entries whose name matches without regard to case";
        // The finding lists the group's folder first and more after it, so this path is the second
        // one that the advice speaks of.
        more->push_back(entry.path);
        *move = "Move {it} into the second.";
        return false;
    }
    return false;
}

}  // namespace

fs::path PluginsFolder(const fs::path& gameFolder) {
    const fs::path found = PathAsTheGame(gameFolder, kPluginsSteps);
    // When the lookup finds no such folder, the plain spelling is returned, so a caller gets a
    // path that may not exist yet.
    return found.empty() ? gameFolder / "Data" / "SFSE" / "Plugins" : found;
}

Placement PlacementIn(const fs::path& gameFolder) {
    Placement placement;
    const fs::path plugins = PathAsTheGame(gameFolder, kPluginsSteps);
    std::vector<Group> groups;
    // The folders of each place, looked for once for both files: a modded Data folder holds
    // folders of thousands of loose files.
    std::vector<std::vector<fs::path>> placeFolders;
    for (const Place& place : kPlaces) {
        placeFolders.push_back(PathsLike(gameFolder, place.steps));
    }
    for (const char* const name : kFiles) {
        const std::vector<std::string> steps = With(kPluginsSteps, name);
        // Without a Plugins folder the game can find neither file, so taken is empty for both and
        // the variants below are explained as misplaced.
        const fs::path taken = plugins.empty() ? fs::path() : FindAsTheGame(plugins, name).path;
        std::vector<fs::path> misplaced;
        std::vector<fs::path> unreadable;
        std::vector<fs::path> twins;
        // The right place's twins: names the same but for case, or for blanks and dots at the end.
        const std::vector<fs::path> variants = PathsLike(gameFolder, steps);
        for (const fs::path& variant : variants) {
            // Once the game finds the file, other spellings do not hide it. They are only listed
            // as twins, and Same keeps taken itself out of that list.
            if (!taken.empty()) {
                if (!Same(variant, taken)) {
                    twins.push_back(variant);
                }
                continue;
            }
            std::string how;
            std::vector<fs::path> more;
            std::string move;
            // move may still hold the mark {it}, since it is not known yet whether the group will
            // end up with one file or two.
            const bool padded = Explain(gameFolder, steps, variant, &how, &more, &move);
            Add(&groups, variant, how, more, move);
            // Found, but not to be read by its name as it stands.
            (padded ? unreadable : misplaced).push_back(variant);
        }
        // The places players put the files by mistake.
        for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
            // The wrong places are searched even when taken is set, so a stray second copy is
            // reported too.
            std::vector<fs::path> files;
            for (const fs::path& folder : placeFolders[i]) {
                const std::vector<fs::path> here = PathsLike(folder, {name});
                files.insert(files.end(), here.begin(), here.end());
            }
            const Place& place = kPlaces[i];
            for (const fs::path& found : files) {
                const auto known = [&](const fs::path& other) { return Same(found, other); };
                // Skips a file that was already dealt with: one in the right place under some
                // spelling, or one that an earlier row found. misplaced grows within this loop,
                // which is what lets the earlier row win.
                if (std::any_of(variants.begin(), variants.end(), known) ||
                    std::any_of(misplaced.begin(), misplaced.end(), known) ||
                    std::any_of(unreadable.begin(), unreadable.end(), known)) {
                    continue;
                }
                Add(&groups, found, place.how, {},
                    "Move {it} into the game folder's Data\\SFSE\\Plugins, making the folders "
                    "that are missing.");
                misplaced.push_back(found);
            }
        }
        if (!twins.empty()) {
            // The sentence below says the game reads the first path, so taken has to be put at the
            // front.
            twins.insert(twins.begin(), taken);
            placement.findings.push_back(
                {.kind = "placement",
                 .about = "The game reads the first of these paths of " + std::string(name) +
                          ", and never the others, whose names differ from it only in case or "
                          "in blanks and dots at their ends:",
                 .paths = twins,
                 .text = std::string(kHowWineFinds) +
                         " Remove the others, or move what you want kept into the first."});
        }
        (name == kFiles[0] ? placement.plugin : placement.settings) = taken;
        (name == kFiles[0] ? placement.misplacedPlugins : placement.misplacedSettings) = misplaced;
        (name == kFiles[0] ? placement.pluginElsewhere : placement.settingsElsewhere) =
            !misplaced.empty() || !unreadable.empty();
    }
    for (Group& group : groups) {
        Finding finding{.kind = "placement",
                        .about = Subject(group.names) + " not where the game looks for " +
                                 (group.names.size() == 1 ? "it" : "them") + ", but in:",
                        .paths = {group.folder}};
        finding.paths.insert(finding.paths.end(), group.more.begin(), group.more.end());
        std::string move = group.move;
        // The mark is four characters long. Advice without it, such as that to rename a folder,
        // stays as it is.
        if (const std::size_t it = move.find("{it}"); it != std::string::npos) {
            move.replace(it, 4, group.names.size() == 1 ? "it" : "them");
        }
        finding.text = group.how + ". " + move;
        const bool plugin =
            std::find(group.names.begin(), group.names.end(), kFiles[0]) != group.names.end();
        const bool settings =
            std::find(group.names.begin(), group.names.end(), kFiles[1]) != group.names.end();
        // effect is set only if the game lacks at least one of the group's files. A stray copy
        // beside a working one gives a finding without an effect.
        if ((plugin && placement.plugin.empty()) || (settings && placement.settings.empty())) {
            finding.effect = Subject(group.names) + " not in the game folder's Data\\SFSE\\Plugins";
        }
        placement.findings.push_back(std::move(finding));
    }
    return placement;
}

}  // namespace settings_check
