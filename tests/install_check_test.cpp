// holvane-run check in a game folder looks around the file: the script extender's files, where
// the plugin's two files are (in any case of their letters, as Wine finds them), Mod Organizer
// 2's mods when the files are nowhere, and the two logs in the Documents folder of the game's
// Proton prefix. Each game folder here lies in a Steam library, as Proton runs the game from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "settings_check/ExtenderLog.h"
#include "sim/files/Utf8Path.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"
#include "tests/support/ToolRun.h"

namespace {

using testing::HasSubstr;
using testing::Not;
namespace fs = test::fs;

// The values here are tied to the log tests further down: 0.75, 2.5, 4 and 1 reappear as 0.750000,
// 2.500000, 4.000000 and 1 in kFileNow and in the report called current. Changing a number here
// alone makes ProtonLogs compare the wrong settings.
const std::string kGoodIni =
    "[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=0.75\nfFirstPersonMeleeGunLowerTime=2.5\n"
    "fThirdPersonMeleeGunLowerTime=4\n";
// The tests that expect status 0 pass with this text as the DLL, so the check goes by the file's
// name and place and needs no loadable library.
const std::string kNoHolvaneDll = "MZ stands in for Holvane.dll";

// A path as the check shows it: with the system's separators.
std::string Shown(fs::path path) {
    // make_preferred changes the path in place, which is why it is taken by value. On Windows the
    // forward slashes of the tables become backslashes; on Linux the path stays as it is.
    return path.make_preferred().string();
}

// A file below folder, its folders made; the long form keeps a blank or a dot at a name's end.
void Put(const fs::path& path, const std::string& contents) {
    // The separators are settled before LongForm is applied, because Windows does not turn forward
    // slashes into backslashes in a path of the long form. The inner fs::path makes a copy, as
    // make_preferred cannot work on the const argument.
    const fs::path native = fs::path(path).make_preferred();
    fs::create_directories(test::LongForm(native.parent_path()));
    test::WriteFile(test::LongForm(native), contents);
}

// The contents a file of the plugin's gets: the settings, or a stand-in for the DLL.
std::string ContentsOf(const fs::path& file) {
    // Looks for ".ini" anywhere in the name instead of asking for the extension: "Holvane.ini."
    // has the extension ".", yet it must get settings. The search minds case, so a name such as
    // HOLVANE.INI would get the DLL's text; the tests with such names call Put with kGoodIni
    // themselves.
    return file.filename().string().find(".ini") != std::string::npos ? kGoodIni : kNoHolvaneDll;
}

// A Steam library below the session's folder, with the game folder (steamapps/common/Starfield)
// holding Starfield.exe and, unless told otherwise, the script extender's two files; the Proton
// prefix's Documents beside it.
struct Library {
    // The four paths are initialized in the order they are declared, and game, documents and logs
    // are built from the ones before them. Moving a member would make an initializer read a path
    // that is not constructed yet.
    fs::path root;
    fs::path game;
    fs::path documents;
    fs::path logs;

    // With extender false the game folder holds no script extender file at all, so a test can add
    // its own choice of them or show what the check says without them. The plugin's files are left
    // to Install or Put in either case.
    explicit Library(const test::Session& session, bool extender = true)
        : root(session.Documents() / "library"),
          game(root / "steamapps" / "common" / "Starfield"),
          documents(root / "steamapps" / "compatdata" / "1716740" / "pfx" / "drive_c" / "users" /
                    "steamuser" / "Documents"),
          logs(documents / "My Games" / "Starfield" / "SFSE" / "Logs") {
        Put(game / "Starfield.exe", "MZ stands in for the game");
        if (extender) {
            Put(game / "sfse_loader.exe", "MZ stands in for the loader");
            Put(game / "sfse_1_14_74.dll", "MZ stands in for the script extender");
        }
        // The folder for the logs is made but stays empty: a test that writes no log then meets a
        // prefix without logs, which the check reports differently from a prefix that does not
        // exist.
        fs::create_directories(logs);
    }
    // Both files of the plugin in folder, relative to the game folder.
    void Install(const std::string& folder) const {
        // The folder may also be a wrong one: the test of which game folder is taken installs into
        // SFSE/Plugins to get a misplaced pair.
        for (const char* name : {"Holvane.dll", "Holvane.ini"}) {
            Put(game / sim::files::Utf8Path(folder) / name, ContentsOf(name));
        }
    }
};

// holvane-run check run in folder, its output kept beside the library.
test::ToolRun CheckIn(const fs::path& folder, const test::Session& session,
                      std::vector<std::string> args = {}) {
    // The check takes the game folder from the current folder when the named file gives none, so
    // the whole process moves there for the run and back afterwards. Paths handed to the tool
    // should be absolute, since a relative one would be resolved against folder.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    // The subcommand must come first, before what the caller passes: {"--json"} becomes check
    // --json. The vector is a copy, so the caller's arguments stay as they were.
    args.insert(args.begin(), "check");
    const test::ToolRun run = test::RunTool(args, session.Documents() / "tool");
    fs::current_path(before);
    return run;
}

// Folds each run of blanks and line ends into one blank and drops those at both ends, so that a
// test can look for a sentence wherever the report wraps it. For example "  a\n  b \n" becomes "a
// b". Tabs and carriage returns are kept as characters.
std::string Normalized(const std::string& text) {
    std::string words;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\n') {
            // A blank is only noted here and written before the next word. While words is empty
            // the note stays false, so leading blanks vanish, and a note left at the end of the
            // text is never written.
            blank = !words.empty();
            continue;
        }
        if (blank) {
            words += ' ';
            blank = false;
        }
        words += c;
    }
    return words;
}

// ---- The settings file in any case of its letters
// -------------------------------------------------

struct CaseRow {
    // The paths in a row are relative to the game folder and use forward slashes. Shown turns them
    // into the system's form before they are compared with the report.
    const char* name;
    std::vector<std::string> files;   // below the game folder, each a settings file
    std::string read;                 // the one the check reads; empty: the first Wine lists
    std::vector<std::string> others;  // the twins it names after it; with read empty, all of them
};

// GoogleTest calls this to describe a parameter in its messages; without it, it would print the
// bytes of the struct.
void PrintTo(const CaseRow& row, std::ostream* out) {
    *out << row.name;
}

// An empty last list means that no twin exists, and the test then demands that the sentence about
// several paths is absent.
const CaseRow kCaseRows[] = {
    {"Exact", {"Data/SFSE/Plugins/Holvane.ini"}, "Data/SFSE/Plugins/Holvane.ini", {}},
    {"EveryLetterOtherwise",
     {"data/sfse/plugins/holvane.ini"},
     "data/sfse/plugins/holvane.ini",
     {}},
#if !defined(_WIN32)  // Windows makes no second name that differs only in case
    // Of two, the one named exactly as the plugin asks for it, wherever it is listed.
    {"TwoFilesOneNamedExactly",
     {"Data/SFSE/Plugins/holvane.ini", "Data/SFSE/Plugins/Holvane.ini"},
     "Data/SFSE/Plugins/Holvane.ini",
     {"Data/SFSE/Plugins/holvane.ini"}},
    {"TwoFoldersOneNamedExactly",
     {"Data/SFSE/plugins/Holvane.ini", "Data/SFSE/Plugins/Holvane.ini"},
     "Data/SFSE/Plugins/Holvane.ini",
     {"Data/SFSE/plugins/Holvane.ini"}},
    // Neither exactly so: the first the folder lists.
    {"TwoFilesNeitherNamedExactly",
     {"Data/SFSE/Plugins/holvane.ini", "Data/SFSE/Plugins/HOLVANE.INI"},
     "",
     {"Data/SFSE/Plugins/holvane.ini", "Data/SFSE/Plugins/HOLVANE.INI"}},
#endif
};

class SettingsInAnyCase : public testing::TestWithParam<CaseRow> {};

// Writes the row's settings files, works out which one must be read, and compares the report's
// heading and its list of twins with that. Status 0 also shows that twins alone are no reason for
// the check to call the settings ineffective.
TEST_P(SettingsInAnyCase, AreFoundAsWineFindsThemAndNamed) {
    const CaseRow& row = GetParam();
    test::Session session;
    const Library library(session);
    for (const std::string& file : row.files) {
        Put(library.game / file, kGoodIni);
    }
    // The plugin beside the file read, or where Wine lists them.
    Put(library.game / fs::path(row.read.empty() ? row.files.front() : row.read).parent_path() /
            "Holvane.dll",
        kNoHolvaneDll);
    // Copies, because a row without a named file is completed at run time: which twin comes first
    // depends on the file system and cannot stand in the table.
    std::string read = row.read;
    std::vector<std::string> others = row.others;
    if (read.empty()) {
        // As Wine does: the first entry the folder lists.
        for (const auto& entry : fs::directory_iterator(library.game / "Data/SFSE/Plugins")) {
            const std::string name = "Data/SFSE/Plugins/" + entry.path().filename().string();
            // The DLL lies in the same folder and is no twin, so it is passed over. Once read has
            // a value, later entries no longer replace it.
            if (entry.path().extension() != ".dll" && read.empty()) {
                read = name;
            }
        }
        // Relies on the row: when read is empty, others has to list every settings file of the
        // row, spelled as on disk. Otherwise find returns the end, which erase must not be given.
        // With two twins, one stays as the file not read.
        others.erase(std::find(others.begin(), others.end(), read));
    }

    const test::ToolRun run = CheckIn(library.game, session);

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // This part is compared without normalizing, so it also holds the check to printing the path
    // on a line of its own, indented by two blanks.
    EXPECT_THAT(run.out, HasSubstr("Settings check of\n  " + Shown(library.game / read) + "\n"));
    if (others.empty()) {
        EXPECT_THAT(run.out, Not(HasSubstr("The game reads the first of these paths")));
        return;
    }
    // The file that is read heads the list and the others follow in the row's order, as the
    // sentence speaks of the first of these paths.
    std::string paths = "  " + Shown(library.game / read) + "\n";
    for (const std::string& other : others) {
        paths += "  " + Shown(library.game / other) + "\n";
    }
    // Both sides are normalized because the report wraps this long sentence, and the paths after
    // it are part of the same comparison.
    EXPECT_THAT(Normalized(run.out),
                HasSubstr(Normalized("The game reads the first of these paths of Holvane.ini, and "
                                     "never the others, whose names differ from it only in case "
                                     "or in blanks and dots at their ends:\n" +
                                     paths)));
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsInAnyCase, testing::ValuesIn(kCaseRows), test::RowName());

#if !defined(_WIN32)
// name with the case of its letters turned by the bits of variant: variant 0 is name.
std::string CaseVariant(const std::string& name, unsigned variant) {
    // Each letter uses up one bit of variant, the lowest first; other characters use none. For
    // "Plugins", 1 gives "plugins", 2 gives "PLugins" and 5, binary 101, gives "plUgins".
    std::string turned = name;
    for (char& c : turned) {
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            // XOR of both cases with the letter itself leaves the other case: for 'P', the 'P'
            // from toupper cancels the letter and 'p' remains. This needs no test of which case
            // the letter had.
            c = static_cast<char>((variant & 1) != 0 ? std::tolower(c) ^ std::toupper(c) ^ c : c);
            variant >>= 1;
        }
    }
    return turned;
}

// The names of folder's entries, in the order the system lists them.
std::vector<std::string> Listed(const fs::path& folder) {
    // directory_iterator leaves out "." and ".." and promises no sorting, so the result holds real
    // entries in the very order that matters to the test.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The name written exactly as the plugin asks for it is the one read, also where the folder lists
// another first: twins in other cases are added until one is listed before it.
TEST(InstallCheck, TheNameWrittenExactlyIsReadWhereverItIsListed) {
    // Runs once with twin files in one folder and once with twin folders, since either part of the
    // path can exist in several cases. Every pass gets a new session, so twins of the first do not
    // reach the second.
    for (const bool folders : {false, true}) {
        SCOPED_TRACE(folders ? "twin folders" : "twin files");
        test::Session session;
        const Library library(session);
        const fs::path parent = library.game / (folders ? "Data/SFSE" : "Data/SFSE/Plugins");
        const std::string exact = folders ? "Plugins" : "Holvane.ini";
        // A twin folder gets a DLL as well as settings, so the plugin is complete in whichever
        // folder is taken. In the pass with files, one DLL is shared and is put in place
        // separately.
        const auto make = [&](const std::string& name) {
            Put(folders ? parent / name / "Holvane.ini" : parent / name, kGoodIni);
            if (folders) {
                Put(parent / name / "Holvane.dll", kNoHolvaneDll);
            }
        };
        // The exact name is created before any twin, so that the loop below starts from a folder
        // in which it exists and only adds names that differ from it.
        make(exact);
        if (!folders) {
            Put(parent / "Holvane.dll", kNoHolvaneDll);
        }
        // Variants below 64 use six bits and so turn only the first six letters of the name. Both
        // names have more letters than that, so the 63 variants are all different, and none equals
        // the exact name.
        for (unsigned variant = 1; Listed(parent).front() == exact && variant < 64; ++variant) {
            make(CaseVariant(exact, variant));
        }
        std::vector<std::string> listed = Listed(parent);
        // What remains are the names that compete with each other. With twin folders there is no
        // such entry and nothing is removed.
        std::erase(listed, "Holvane.dll");
        // A precondition of the test more than a result: if the exact name were also the first
        // listed, a check that simply took the first entry would pass.
        ASSERT_NE(listed.front(), exact) << "no twin is listed before it";

        const test::ToolRun run = CheckIn(library.game, session);

        const auto file = [&](const std::string& name) {
            return folders ? parent / name / "Holvane.ini" : parent / name;
        };
        const fs::path read = file(exact);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_THAT(run.out, HasSubstr("Settings check of\n  " + Shown(read) + "\n"));
        std::string twins;
        // The twins are collected in listing order, and the comparison below wants them directly
        // after the path that is read, so the order in which the check names them is tested too.
        for (const std::string& name : listed) {
            if (name != exact) {
                twins += "  " + Shown(file(name)) + "\n";
            }
        }
        EXPECT_THAT(run.out, HasSubstr("  " + Shown(read) + "\n" + twins));
    }
}
#endif

// ---- Files where the game does not look ---------------------------------------------------------

struct PlaceRow {
    // A status of 0 means that the settings take effect, 1 that a finding keeps them from doing
    // so, and 2 that no settings file could be read. The findings are on standard output for the
    // first two and on standard error for the last.
    const char* name;
    std::vector<std::string> files;  // below the game folder: Holvane.dll and Holvane.ini
    int status;
    std::string checked;  // the settings file checked; empty: none (status 2)
    // about is looked for as printed, on one line with the folder's path right below it. how is
    // looked for in normalized text, so it must be written with single blanks and no line ends.
    std::string about;    // the finding
    std::string folder;   // the folder it names
    std::string how;      // part of what it says
};

void PrintTo(const PlaceRow& row, std::ostream* out) {
    *out << row.name;
}

// Shared by the rows where both files lie in the same wrong place; rows with one misplaced file
// spell out their own sentence, in the singular.
const char* const kBothMisplaced =
    "Holvane.dll and Holvane.ini are not where the game looks for them, but in:";

// Paths in files and folder use forward slashes and pass through Shown, whereas the advice in how
// holds backslashes on every system, because that is how the check words it.
const PlaceRow kPlaceRows[] = {
    {"UnpackedIntoTheGameFolder",
     {"SFSE/Plugins/Holvane.dll", "SFSE/Plugins/Holvane.ini"},
     1,
     "SFSE/Plugins/Holvane.ini",
     kBothMisplaced,
     "SFSE/Plugins",
     "The archive was unpacked into the game folder itself, not into its Data folder. Move them "
     "into the game folder's Data\\SFSE\\Plugins, making the folders that are missing."},
    {"UnpackedIntoDataData",
     {"Data/Data/SFSE/Plugins/Holvane.dll", "Data/Data/SFSE/Plugins/Holvane.ini"},
     1,
     "Data/Data/SFSE/Plugins/Holvane.ini",
     kBothMisplaced,
     "Data/Data/SFSE/Plugins",
     "one Data folder too deep, into Data\\Data"},
    {"ExtractAllInsideData",
     {"Data/Holvane-2.5/SFSE/Plugins/Holvane.dll", "Data/Holvane-2.5/SFSE/Plugins/Holvane.ini"},
     1,
     "Data/Holvane-2.5/SFSE/Plugins/Holvane.ini",
     kBothMisplaced,
     "Data/Holvane-2.5/SFSE/Plugins",
     "into a folder of its own inside Data, as Explorer's Extract All makes one"},
    {"ExtractAllInsideTheGameFolder",
     {"Holvane-2.5/SFSE/Plugins/Holvane.dll", "Holvane-2.5/SFSE/Plugins/Holvane.ini"},
     1,
     "Holvane-2.5/SFSE/Plugins/Holvane.ini",
     kBothMisplaced,
     "Holvane-2.5/SFSE/Plugins",
     "into a folder of its own inside the game folder"},
    {"UnpackedIntoPlugins",
     {"Data/SFSE/Plugins/SFSE/Plugins/Holvane.dll", "Data/SFSE/Plugins/SFSE/Plugins/Holvane.ini"},
     1,
     "Data/SFSE/Plugins/SFSE/Plugins/Holvane.ini",
     kBothMisplaced,
     "Data/SFSE/Plugins/SFSE/Plugins",
     "into Data\\SFSE\\Plugins, not into Data"},
    {"LooseInData",
     {"Data/Holvane.dll", "Data/Holvane.ini"},
     1,
     "Data/Holvane.ini",
     kBothMisplaced,
     "Data",
     "It lies in Data, outside its SFSE\\Plugins folder"},
    {"OnlyTheDllMisplaced",
     {"Data/SFSE/Plugins/Holvane.ini", "SFSE/Plugins/Holvane.dll"},
     1,
     "Data/SFSE/Plugins/Holvane.ini",
     "Holvane.dll is not where the game looks for it, but in:",
     "SFSE/Plugins",
     "Move it into the game folder's Data\\SFSE\\Plugins"},
    // A copy left over beside the right ones changes nothing.
    {"ALeftoverBesideTheRightOnes",
     {"Data/SFSE/Plugins/Holvane.dll", "Data/SFSE/Plugins/Holvane.ini", "SFSE/Plugins/Holvane.ini"},
     0,
     "Data/SFSE/Plugins/Holvane.ini",
     "Holvane.ini is not where the game looks for it, but in:",
     "SFSE/Plugins",
     "unpacked into the game folder itself"},
    // Windows never finds these by the name asked for; nor does the check read them.
    {"AFolderNameEndingInABlank",
     {"Data/SFSE/Plugins /Holvane.dll", "Data/SFSE/Plugins /Holvane.ini"},
     2,
     "",
     kBothMisplaced,
     "Data/SFSE/Plugins ",
     "The name \"Plugins \" ends in a blank or a dot, which Windows drops from a name it looks "
     "for, so the game never finds it as Plugins. Rename it to Plugins."},
    {"AFileNameEndingInADot",
     {"Data/SFSE/Plugins/Holvane.dll", "Data/SFSE/Plugins/Holvane.ini."},
     2,
     "",
     "Holvane.ini. is not where the game looks for it, but in:",
     "Data/SFSE/Plugins",
     "The name \"Holvane.ini.\" ends in a blank or a dot"},
#if !defined(_WIN32)
    // The game under Proton takes the folder named exactly so.
    {"ATwinFolderInAnotherCase",
     {"Data/SFSE/Plugins/Other.dll", "Data/SFSE/plugins/Holvane.dll",
      "Data/SFSE/plugins/Holvane.ini"},
     1,
     "Data/SFSE/plugins/Holvane.ini",
     kBothMisplaced,
     "Data/SFSE/plugins",
     "The name plugins differs only in case from Plugins, the folder below, which the game under "
     "Proton takes instead"},
#endif
};

class MisplacedFiles : public testing::TestWithParam<PlaceRow> {};

// Places the row's files, runs the check in the game folder and looks for the finding, the folder
// it names and the advice. It then makes sure that nothing is said that would send the player
// elsewhere.
TEST_P(MisplacedFiles, AreNamedWithWhatToMoveWhere) {
    const PlaceRow& row = GetParam();
    test::Session session;
    const Library library(session);
    for (const std::string& file : row.files) {
        Put(library.game / file, ContentsOf(fs::path(file)));
    }

    const test::ToolRun run = CheckIn(library.game, session);

    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    const std::string& report = row.status == 2 ? run.err : run.out;
    if (!row.checked.empty()) {
        EXPECT_THAT(run.out,
                    HasSubstr("Settings check of\n  " + Shown(library.game / row.checked) + "\n"));
    } else {
        // With status 2 the message names the path where the settings belong, although files with
        // nearly that name exist: a trailing blank or dot must not be taken for the right name.
        EXPECT_THAT(run.err, HasSubstr("cannot read\n  " +
                                       Shown(library.game / "Data/SFSE/Plugins/Holvane.ini")));
    }
    EXPECT_THAT(report,
                HasSubstr("\n" + row.about + "\n  " + Shown(library.game / row.folder) + "\n"));
    EXPECT_THAT(Normalized(report), HasSubstr(row.how));
    // The files are there: no word of Mod Organizer 2. Nor is the right folder named as a wrong
    // one.
    EXPECT_THAT(report, Not(HasSubstr("Mod Organizer 2")));
    // The row with "Holvane.ini." is left out of this test, as its wrongly named file does lie in
    // the right folder and the finding must name that folder. The line end in the text keeps
    // "Plugins " from matching "Plugins".
    if (row.folder != "Data/SFSE/Plugins") {
        EXPECT_THAT(report, Not(HasSubstr("but in:\n  " +
                                          Shown(library.game / "Data/SFSE/Plugins") + "\n")));
    }
    // Status 1 must come with its reason in the closing sentence. The leftover copy has a finding
    // too, but its status is 0 and this does not apply to it.
    if (row.status == 1) {
        EXPECT_THAT(Normalized(run.out), HasSubstr("These settings take no effect: "));
        EXPECT_THAT(Normalized(run.out),
                    HasSubstr(" not in the game folder's Data\\SFSE\\Plugins"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MisplacedFiles, testing::ValuesIn(kPlaceRows), test::RowName());

// Mod Organizer 2 is named only when the files are nowhere in the game folder: with the settings
// of each mod that holds one, from an instance beside the game folder or in the prefix.
TEST(InstallCheck, ModOrganizerIsNamedWhenTheFilesAreNowhere) {
    // Paths start at the library's root and not at the game folder, since one instance lies beside
    // the game folder and the other inside the prefix.
    struct Row {
        const char* name;
        std::vector<std::string> settings;  // below the library's root
        std::string says;
    };
    // The rows take the three cases of none, one and several settings files, for which the advice
    // differs: name the mod's file, or first find out which mod wins.
    const Row rows[] = {
        {"no instance", {}, "Mod Organizer 2 keeps them in its own folder: name mods\\Holvane"},
        {"one mod beside the game",
         {"steamapps/common/MO2/mods/Holvane/SFSE/Plugins/Holvane.ini"},
         "The game sees it while its mod is ticked in Mod Organizer 2's left pane: name it: "
         "holvane-run check FILE."},
        {"two mods, one in the prefix's instance",
         {"steamapps/common/MO2/mods/Holvane/SFSE/Plugins/Holvane.ini",
          "steamapps/compatdata/1716740/pfx/drive_c/users/steamuser/AppData/Local/ModOrganizer/"
          "Starfield/mods/Holvane settings/SFSE/Plugins/Holvane.ini"},
         "The game sees the one of the mod lowest in Mod Organizer 2's left pane, and none of the "
         "others: name it: holvane-run check FILE."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::Session session;
        const Library library(session);
        std::string paths;
        for (const std::string& file : row.settings) {
            Put(library.root / file, kGoodIni);
        }

        const test::ToolRun run = CheckIn(library.game, session);

        // A settings file in a mod is pointed out but not read in place of the missing one, so the
        // status stays 2 even with a single candidate.
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(Normalized(run.err), HasSubstr(row.says)) << run.err;
        for (const std::string& file : row.settings) {
            // Every candidate must be on a line of its own. One of the paths holds a blank, in
            // "Holvane settings", so normalized text would not show where a path ends.
            EXPECT_THAT(run.err, HasSubstr("\n  " + Shown(library.root / file) + "\n"));
        }
    }
}

// ---- The script extender's files ----------------------------------------------------------------

TEST(InstallCheck, TheScriptExtendersFilesInTheGameFolder) {
    // A row creates exactly the files it lists and names the ones the finding must print. For a
    // file that is absent, named gives the expected spelling; for one that is there, the spelling
    // on disk.
    struct Row {
        const char* name;
        std::vector<std::string> files;  // in the game folder
        int status;
        std::string about;
        std::vector<std::string> named;  // the files the finding names
    };
    const std::string neither =
        "The script extender is not in the game folder: neither its loader nor its DLL for game "
        "runtime 1.14.74 is there:";
    // The loader and the DLL for this runtime are both needed: a row has status 0 when both are
    // there and 1 when either is missing. A DLL for another runtime does not fill the gap.
    const Row rows[] = {
        {"both",
         {"sfse_loader.exe", "sfse_1_14_74.dll"},
         0,
         "The script extender's loader and its DLL for game runtime 1.14.74 are in the game "
         "folder:",
         {"sfse_loader.exe", "sfse_1_14_74.dll"}},
        {"no loader",
         {"sfse_1_14_74.dll"},
         1,
         "The script extender's loader is not in the game folder:",
         {"sfse_loader.exe"}},
        {"no DLL for the runtime",
         {"sfse_loader.exe"},
         1,
         "The script extender's DLL for game runtime 1.14.74 is not in the game folder:",
         {"sfse_1_14_74.dll"}},
        {"neither", {}, 1, neither, {"sfse_loader.exe", "sfse_1_14_74.dll"}},
        // Only another runtime's DLL: it is no DLL for this one.
        {"another runtime's DLL",
         {"sfse_loader.exe", "sfse_1_13_61.dll"},
         1,
         "A script extender DLL for another game runtime is in the game folder:",
         {"sfse_1_13_61.dll"}},
        // Names as Windows matches them.
        {"names in other cases",
         {"SFSE_Loader.exe", "SFSE_1_14_74.DLL"},
         0,
         "are in the game folder:",
         {"SFSE_Loader.exe", "SFSE_1_14_74.DLL"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::Session session;
        // The library starts without the extender's files and the plugin is installed in the right
        // place, so the row's files alone decide the status.
        const Library library(session, false);
        library.Install("Data/SFSE/Plugins");
        for (const std::string& file : row.files) {
            Put(library.game / file, "MZ");
        }

        const test::ToolRun run = CheckIn(library.game, session);

        EXPECT_EQ(run.status, row.status) << run.out;
        std::string named;
        for (const std::string& file : row.named) {
            named += "  " + Shown(library.game / file) + "\n";
        }
        EXPECT_THAT(Normalized(run.out), HasSubstr(Normalized(row.about + "\n" + named)));
        // Tells from the row itself whether the finding about another runtime is due:
        // "sfse_1_13_61.dll" makes it true, while the loader and "sfse_1_14_74.dll" do not. The
        // names in capitals do not begin with "sfse_1_" and count as no other runtime either.
        const bool other =
            std::any_of(row.files.begin(), row.files.end(), [](const std::string& f) {
                return f.starts_with("sfse_1_") && !f.starts_with("sfse_1_14_74");
            });
        // Compared as two booleans, so the finding must appear in the row that has such a DLL and
        // must be absent from all the others.
        EXPECT_EQ(run.out.find("for another game runtime") != std::string::npos, other);
        if (row.status == 1) {
            EXPECT_THAT(Normalized(run.out),
                        HasSubstr("start the game through its loader, sfse_loader.exe, or your "
                                  "mod manager's entry for it"));
        }
    }
}

// ---- The logs of the game's prefix --------------------------------------------------------------

const std::string kLoaded =
    "plugin Holvane.dll (00000001 Holvane - SFSE Plugin by Dorvesk 02050000) loaded correctly "
    "(handle 1)\r\n";
// The 2 after "game" is a code, and the handle follows in brackets. The check is expected to drop
// both and to give the reason as "disabled, incompatible with current version of the game".
const std::string kRefused =
    "plugin Holvane.dll (00000001 Holvane - SFSE Plugin by Dorvesk 02050000) disabled, "
    "incompatible with current version of the game 2 (handle 0)\r\n";
// A line that the search for Holvane.dll has to pass over, whether it stands before or after the
// line that counts.
const std::string kOtherPlugin =
    "plugin Other.dll (00000001 Another Plugin 00010000) loaded correctly (handle 2)\r\n";

// A line of the plugin's log.
std::string Line(const std::string& time, const char* level, const char* function,
                 const std::string& message) {
    // Date and fraction are fixed and the caller gives only the time of day: "13:45:07" becomes
    // "2024-05-01 13:45:07.00042". The report is expected to repeat it without the fraction.
    return "[2024-05-01 " + time + ".00042] [SFSE] [" + level + "] [File:1] [" + function + "] " +
           message + "\r\n";
}

// The two lines of a start that went well. The log with errors does not use this, because it must
// lack the second line.
std::string Banner() {
    return Line("13:45:07", "info", "SFSEPlugin_Load", "Holvane - SFSE Plugin by Dorvesk v2.5") +
           Line("13:46:00", "info", "SFSEPlugin_HandleOnPostDataLoad", "installation complete");
}

// One whole settings report, from its opening arrow to its closing one, all with the same time.
// The numbers are passed as text so that they carry the six decimals of a real line and can be
// found again word for word in the check's answer.
std::string Report(const char* time, const char* nonMelee, const char* first, const char* third,
                   int logging) {
    return Line(time, "info", "ReloadSettings", "current settings --------> ") +
           Line(time, "info", "ReloadSettings",
                std::string("fNonMeleeGunLowerTime = ") + nonMelee) +
           Line(time, "info", "ReloadSettings",
                std::string("fFirstPersonMeleeGunLowerTime = ") + first) +
           Line(time, "info", "ReloadSettings",
                std::string("fThirdPersonMeleeGunLowerTime = ") + third) +
           Line(time, "info", "ReloadSettings", "bLogging = " + std::to_string(logging)) +
           Line(time, "info", "ReloadSettings", "<-------- current settings");
}

struct LogRow {
    const char* name;
    // A null pointer means that the file is not created, which is not the same as an empty log.
    // The pointers do not own their text, so it must live as long as the rows.
    const char* extender;  // sfse.txt; null: none
    const char* plugin;    // the plugin's log; null: none
    int status;
    std::vector<std::string> says;  // parts of the report, words normalized
};

void PrintTo(const LogRow& row, std::ostream* out) {
    *out << row.name;
}

// The values of kGoodIni as the check prints them, with six decimals. The two must be changed
// together.
const std::string kFileNow =
    "fNonMeleeGunLowerTime = 0.750000, fFirstPersonMeleeGunLowerTime = 2.500000, "
    "fThirdPersonMeleeGunLowerTime = 4.000000, bLogging = 1";

// The logs are static and declared before the rows because the rows keep their c_str() pointers;
// the text of a temporary string would be gone by the time a test writes it.
const std::vector<LogRow>& LogRows() {
    // The same four values as kGoodIni, so the check must find that log and file agree.
    static const std::string current =
        Banner() + Report("13:47:00", "0.750000", "2.500000", "4.000000", 1);
    // All three times differ from the file while logging is on. A later load would then have left
    // a newer report, which lets the check conclude that there was none.
    static const std::string older =
        Banner() + Report("13:47:00", "0.500000", "2.000000", "3.000000", 1);
    // Differs from older in the last argument alone: with bLogging 0 a later load would leave no
    // trace, so the same differences allow no conclusion.
    static const std::string quiet =
        Banner() + Report("13:47:00", "0.500000", "2.000000", "3.000000", 0);
    // The message comes just before a report of the same time. The check must tell of the missing
    // file at that load and not merely compare the numbers that follow.
    static const std::string notFound =
        Banner() +
        Line("13:47:00", "info", "ReloadSettings",
             "Holvane.ini couldn't be found, will use the default settings") +
        Report("13:47:00", "0.500000", "2.000000", "3.000000", 0);
    // Two of the three errors have the same message and function, and the check is expected to
    // fold them into one entry with "2 times". The missing completion line and settings report are
    // the other two things it must mention.
    static const std::string errors =
        Line("13:45:07", "info", "SFSEPlugin_Load", "Holvane - SFSE Plugin by Dorvesk v2.5") +
        Line("13:46:00", "error", "GetWeaponTypeMelee1H", "WeaponTypeMelee1H_Form is nullptr") +
        Line("13:46:00", "error", "ReevaluateLoweredState", "UI is nullptr") +
        Line("13:46:01", "error", "ReevaluateLoweredState", "UI is nullptr");
    // Holds one refusal, a line for another plugin and then a success. The later success has to
    // win, so the expected status is 0.
    static const std::string refusedTwice = kRefused + kOtherPlugin + kLoaded;
    // The other plugin's success stands first, so a check that took any "loaded correctly" for an
    // answer would miss the refusal.
    static const std::string refused = kOtherPlugin + kRefused;
    // The parts in says are compared with normalized output and need single blanks. Where a date
    // that depends on the run stands inside a sentence, the sentence is split into the parts
    // before and after it.
    static const std::vector<LogRow> rows = {
        {"ExtenderLoadedIt",
         kLoaded.c_str(),
         nullptr,
         0,
         {"The script extender's log, last written",
          "says it loaded Holvane.dll when the game last "
          "started:"}},
        {"ExtenderRefusedIt",
         refused.c_str(),
         nullptr,
         1,
         {"The script extender did not load Holvane.dll when the game last started: disabled, "
          "incompatible with current version of the game. The game, the script extender and "
          "Holvane must fit each other",
          "These settings take no effect: the script extender did not load Holvane.dll when the "
          "game last started (above)."}},
        // The last line for the plugin tells of the last start.
        {"ExtenderLoadedItLast", refusedTwice.c_str(), nullptr, 0, {"says it loaded Holvane.dll"}},
        {"ExtenderHasNoLineForIt",
         kOtherPlugin.c_str(),
         nullptr,
         0,
         {"has no line for Holvane.dll:",
          "the script extender did not find the plugin in its "
          "folder, the game folder's Data\\SFSE\\Plugins"}},
        {"NoExtenderLog",
         nullptr,
         nullptr,
         0,
         {"There is no log of the script extender's:", "There is no log of Holvane's:"}},
        {"TheSettingsInPlayAreTheFiles",
         nullptr,
         current.c_str(),
         0,
         {"The script extender loaded \"Holvane - SFSE Plugin by Dorvesk v2.5\" at 2024-05-01 "
          "13:45:07. \"installation complete\" at 2024-05-01 13:46:00. Its last settings report, "
          "at 2024-05-01 13:47:00, gives " +
              kFileNow,
          "It has no error line. These are the settings the plugin takes from the file now."}},
        {"NoSaveLoadedSinceTheFileChanged",
         nullptr,
         older.c_str(),
         0,
         {"The plugin takes other settings from the file now (fNonMeleeGunLowerTime 0.500000 "
          "there, 0.750000 now, fFirstPersonMeleeGunLowerTime 2.000000 there, 2.500000 now, "
          "fThirdPersonMeleeGunLowerTime 3.000000 there, 4.000000 now): the game has not loaded "
          "a save since the file changed."}},
        // Logging off after that load: a later one leaves no report.
        {"LoggingOffAfterTheLastReport",
         nullptr,
         quiet.c_str(),
         0,
         {"bLogging 0 there, 1 now): logging was off after that load (bLogging = 0), so a later "
          "one wrote no report, and the log cannot tell whether the game has loaded a save since "
          "the file changed"}},
        {"NoSettingsFileAtTheLastLoad",
         nullptr,
         notFound.c_str(),
         0,
         {"At its last save load, at 2024-05-01 13:47:00, the plugin found no Holvane.ini "
          "(\"Holvane.ini couldn't be found, will use the default settings\")"}},
        {"ErrorsAndNoSaveLoad",
         nullptr,
         errors.c_str(),
         0,
         {"It has no \"installation complete\" line. It has no settings report: the game had "
          "loaded no save when it was last written. Its errors: \"WeaponTypeMelee1H_Form is "
          "nullptr\" (GetWeaponTypeMelee1H, once); \"UI is nullptr\" (ReevaluateLoweredState, 2 "
          "times)."}},
        {"ALogOfAnotherFormat",
         nullptr,
         "Holvane started\r\n",
         0,
         {"It holds no line in the plugin's format."}},
    };
    return rows;
}

#if !defined(_WIN32)
// The process's time zone for as long as this lives.
class LocalZone {
  public:
    // The old value is copied into a string before setenv, since the pointer from getenv may no
    // longer be valid afterwards.
    explicit LocalZone(const char* zone) {
        if (const char* old = std::getenv("TZ"); old != nullptr) {
            previous_ = old;
        }
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again at once; the conversion localtime_r is not required to
        // do so by itself.
        tzset();
    }
    ~LocalZone() {
        // Tells a zone that was set, even to an empty text, from one that was not set at all. In
        // the second case the variable has to be removed to restore the earlier state.
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the zone a second time, perhaps after another object had set its own.
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

  private:
    std::optional<std::string> previous_;
};
#endif

class ProtonLogs : public testing::TestWithParam<LogRow> {};

// Writes the row's logs into the prefix, runs the check and looks for the expected sentences. It
// also demands that both log paths are named, present or not, and that the logs are unchanged
// afterwards.
TEST_P(ProtonLogs, AreToldAsTheySayWithTheirDate) {
    const LogRow& row = GetParam();
    test::Session session;
    const Library library(session);
    // Plugin, settings and extender are all in order here, so a status of 1 can come only from
    // what the log says.
    library.Install("Data/SFSE/Plugins");
    const fs::path extender = library.logs / "sfse.txt";
    const fs::path plugin = library.logs / "Holvane - SFSE Plugin by Dorvesk.log";
    for (const auto& [path, contents] : {std::pair{extender, row.extender}, {plugin, row.plugin}}) {
        if (contents != nullptr) {
            test::WriteFile(path, contents);
        }
    }
    // Each log is read only if the row created it. The joined text is the state to compare with
    // after the run.
    const std::string before =
        (row.extender ? test::ReadFile(extender) : "") + (row.plugin ? test::ReadFile(plugin) : "");
#if !defined(_WIN32)
    // Told in local time: here UTC+5:30 all year, the logs written at 2024-05-01 13:26:40 UTC.
    const LocalZone zone("Asia/Kolkata");
    // The times are set after the files are written and read, because writing would replace them
    // with the current time.
    for (const fs::path& log : {extender, plugin}) {
        if (fs::exists(log)) {
            // The file clock's epoch is left to the implementation, so the Unix seconds go through
            // from_sys instead of being used as a file time directly.
            fs::last_write_time(log, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(
                                         std::chrono::seconds(1714570000))));
        }
    }
#endif

    const test::ToolRun run = CheckIn(library.game, session);
#if !defined(_WIN32)
    // 13:26:40 UTC plus 5:30 is 18:56:40, printed to the minute. A check that told UTC would print
    // 13:26, and the half hour shows up an offset rounded to whole hours.
    if (row.extender != nullptr) {
        EXPECT_THAT(run.out, HasSubstr("The script extender's log, last written 2024-05-01 18:56"));
    }
#endif

    EXPECT_EQ(run.status, row.status) << run.out;
    for (const std::string& part : row.says) {
        EXPECT_THAT(Normalized(run.out), HasSubstr(part)) << run.out;
    }
    // Expected for every row, also where the log does not exist: the player is shown where it
    // would be.
    EXPECT_THAT(run.out, HasSubstr("\n  " + Shown(extender) + "\n"));
    EXPECT_THAT(run.out, HasSubstr("\n  " + Shown(plugin) + "\n"));
    EXPECT_EQ(
        (row.extender ? test::ReadFile(extender) : "") + (row.plugin ? test::ReadFile(plugin) : ""),
        before)
        << "a log changed";
}

INSTANTIATE_TEST_SUITE_P(Table, ProtonLogs, testing::ValuesIn(LogRows()), test::RowName());

// Where the logs cannot be looked at, the check says so and goes on.
TEST(InstallCheck, LogsThatCannotBeLookedAtAreNamed) {
    // The flags say what is left standing of a complete library: the test builds everything and
    // then takes away or replaces parts.
    struct Row {
        const char* name;
        bool steamLibrary;
        bool prefix;
        bool folders;  // each log a folder instead
        std::vector<std::string> says;
    };
    const Row rows[] = {
        {"outside a Steam library",
         false,
         false,
         false,
         {"The check did not look at the two logs, the script extender's and Holvane's: They are "
          "in the Documents folder of the game's Proton prefix, which the check finds only for a "
          "game folder in a Steam library"}},
        {"no prefix yet",
         true,
         false,
         false,
         {"The check did not look at the two logs", "Proton makes it when the game first starts."}},
        {"folders in the logs' places",
         true,
         true,
         true,
         {"The script extender's log cannot be read:", "Holvane's log cannot be read:",
          "The check did not look into it: it is a folder."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::Session session;
        const Library library(session);
        library.Install("Data/SFSE/Plugins");
        fs::path game = library.game;
        // Moves the whole game folder, with the plugin and the extender in it, out of
        // steamapps/common. Only its place changes, so the lack of a library is all that the check
        // can notice. In this row library.game no longer exists, and the run uses game.
        if (!row.steamLibrary) {
            game = library.root / "Starfield";
            fs::rename(library.game, game);
        }
        if (!row.prefix) {
            // Removes Documents and the log folder along with the prefix. The paths in library
            // remain and are used below to see that the missing folder is named.
            fs::remove_all(library.root / "steamapps" / "compatdata");
        }
        if (row.folders) {
            // Folders under the exact names of the logs: opening them as files cannot give a log,
            // and the check has to say why and carry on.
            fs::create_directories(library.logs / "sfse.txt");
            fs::create_directories(library.logs / "Holvane - SFSE Plugin by Dorvesk.log");
        }

        const test::ToolRun run = CheckIn(game, session);

        // Logs that cannot be examined prove nothing against the settings, so they must not change
        // the status.
        EXPECT_EQ(run.status, 0) << run.out;
        for (const std::string& part : row.says) {
            EXPECT_THAT(Normalized(run.out), HasSubstr(part)) << run.out;
        }
        if (row.steamLibrary && !row.prefix) {
            EXPECT_THAT(run.out, HasSubstr("\n  " + Shown(library.documents) + "\n"));
        }
    }
}

// ---- Which game folder --------------------------------------------------------------------------

// The named file's game folder, or else the current folder, whichever holds the game; where the
// plugin's files are only for the game folder's own file.
TEST(InstallCheck, TheGameFolderIsTheNamedFilesOrTheCurrentOne) {
    test::Session session;
    const Library library(session);
    library.Install("SFSE/Plugins");  // misplaced: told only for the game folder's own file
    // With this file in the right place only the DLL is truly missing from it, so naming this file
    // gives a finding about places, and the other two runs can show that the finding is left out.
    Put(library.game / "Data/SFSE/Plugins/Holvane.ini", kGoodIni);
    const fs::path elsewhere = library.root / "elsewhere" / "Holvane.ini";
    Put(elsewhere, kGoodIni);
    const std::string gameFolder = "The game folder:\n  " + Shown(library.game) + "\n";
    // game says whether the report must name the game folder, and placed whether it must speak of
    // misplaced files. The second row separates them: the current folder is the game's, but the
    // file belongs elsewhere, so game is true and placed false.
    struct Row {
        const char* name;
        fs::path cwd;
        std::string file;
        bool game;
        bool placed;
    };
    const Row rows[] = {
        {"the game folder's file from elsewhere", library.root,
         Shown(library.game / "Data/SFSE/Plugins/Holvane.ini"), true, true},
        {"another file in the game folder", library.game, Shown(elsewhere), true, false},
        {"another file elsewhere", library.root, Shown(elsewhere), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The file is given by its absolute path, so changing to row.cwd affects the choice of
        // game folder and not which file is read.
        const test::ToolRun run = CheckIn(row.cwd, session, {row.file});
        // Both comparisons work in either direction: a sentence that appears where it should not
        // fails the test just as a missing one does.
        EXPECT_EQ(run.out.find(gameFolder) != std::string::npos, row.game) << run.out;
        EXPECT_EQ(run.out.find("not where the game looks") != std::string::npos, row.placed)
            << run.out;
    }
}

// The findings as JSON lines, before the summary, whose ok they decide.
TEST(InstallCheck, FindingsAreJsonLines) {
    test::Session session;
    // Without the extender's files there is one finding that makes the settings ineffective, while
    // the plugin itself is in its right place.
    const Library library(session, false);
    library.Install("Data/SFSE/Plugins");

    const test::ToolRun run = CheckIn(library.game, session, {"--json"});

    EXPECT_EQ(run.status, 1);
    const std::vector<test::JsonObject> lines = test::JsonLines(run.out);
    // Stops the test on empty output, since lines.back() below needs at least one line.
    ASSERT_FALSE(lines.empty());
    // The kind is looked up only after the type has matched, so lines of other types need not have
    // that field. The search goes by content, which leaves the order among the findings open.
    const auto extender = std::find_if(lines.begin(), lines.end(), [](const test::JsonObject& o) {
        return o.at("type").text == "finding" && o.at("kind").text == "script-extender";
    });
    ASSERT_NE(extender, lines.end()) << run.out;
    EXPECT_EQ(extender->at("effect").text, "the script extender is not in the game folder");
    // The count must be right before an item is read by index. The loader is expected first and
    // the runtime's DLL after it.
    ASSERT_EQ(extender->at("paths").items.size(), 2u);
    EXPECT_EQ(extender->at("paths").items[0].text, Shown(library.game / "sfse_loader.exe"));
    // The summary has to be the last line, so that a reader of the stream has seen every finding
    // before ok. The finding's effect turns up again in noEffect as the reason why ok is false.
    EXPECT_EQ(lines.back().at("type").text, "summary");
    EXPECT_FALSE(lines.back().at("ok").boolean);
    EXPECT_THAT(lines.back().at("noEffect").text, HasSubstr("the script extender is not in"));
}

// ---- What the script extender's log says of the plugin ----------------------------------------

TEST(ExtenderLogWords, AreTheLastLineForThePlugin) {
    // reason is empty both for a plugin that was loaded and for one without a line; found tells
    // the two apart.
    struct Row {
        const char* name;
        std::string log;
        bool found;
        bool loaded;
        std::string reason;
    };
    // In the row with Pkg, "123456789)" has nine digits, so the eight before the bracket follow a
    // digit and no blank, and "Xyzplugs" is eight characters but not hex. Only " 02050000)" ends
    // the record, and the words after it decide. The .bak row shows that the file name must match
    // as a whole.
    const Row rows[] = {
        {"loaded", kLoaded, true, true, ""},
        {"refused, its code dropped", kRefused, true, false,
         "disabled, incompatible with current version of the game"},
        {"a code in hex",
         "plugin Holvane.dll (00000001 H 02050000) reported as incompatible "
         "during load 0x5 (handle 1)\n",
         true, false, "reported as incompatible during load"},
        {"a reason without a code",
         "plugin Holvane.dll (00000001 H 02050000) requires newer "
         "script extender (handle 3)\n",
         true, false, "requires newer script extender"},
        // The record's name may hold anything: it ends before the version of eight hex digits.
        {"a name with a bracket and digits",
         "plugin Holvane.dll (00000001 Odd) Name 12 02050000) loaded correctly (handle 1)\n", true,
         true, ""},
        // Neither eight hex digits without a blank before them, nor a blank and eight letters.
        {"a name with a number and a word before brackets",
         "plugin Holvane.dll (00000001 Pkg 123456789) Xyzplugs) v 02050000) loaded correctly "
         "(handle 1)\n",
         true, true, ""},
        {"the file named in another case",
         "plugin holvane.DLL (00000001 H 02050000) loaded correctly (handle 1)\n", true, true, ""},
        {"the last of two lines", kRefused + kLoaded, true, true, ""},
        {"the last of two lines, the other way", kLoaded + kRefused, true, false,
         "disabled, incompatible with current version of the game"},
        {"another plugin only", kOtherPlugin, false, false, ""},
        {"a plugin whose name begins like it",
         "plugin Holvane.dll.bak (00000001 H 02050000) loaded correctly (handle 1)\n", false, false,
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Called on the text directly, without a game folder or a log file, so that odd lines can
        // be tried one at a time. Rows end their lines with either "\n" or "\r\n", and both must
        // be understood.
        const settings_check::ExtenderWord word = settings_check::WordOn(row.log, "Holvane.dll");
        EXPECT_EQ(word.found, row.found);
        EXPECT_EQ(word.loaded, row.loaded);
        EXPECT_EQ(word.reason, row.reason);
    }
}

}  // namespace
