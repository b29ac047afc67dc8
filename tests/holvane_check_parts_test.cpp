// HolvaneCheck's parts that keep foreign code and foreign files out, under Wine: the SHA-256 it
// vouches for bytes with, the copy of the plugin it holds so that nothing can swap it between the
// hash and the load (one of another size is never copied, and a file put in its place by moving
// the folders above it is not run), the paths it is given, made absolute as Windows makes them,
// its verdict on an installed DLL, and its console's text. Its scratch folders are every stage's:
// scratch_folder_test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SFSEPlugin/PluginInfo.h"
#include "holvane_check/CarriedCopy.h"
#include "holvane_check/Console.h"
#include "holvane_check/InstalledPlugin.h"
#include "holvane_check/Sha256.h"
#include "sim/files/FullPath.h"
#include "sim/files/RemoveTree.h"
#include "sim/files/Utf8Path.h"
#include "tests/support/Links.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"
#include "text/Columns.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// ---- SHA-256 ------------------------------------------------------------------------------------

struct Vector {
    const char* name;
    std::string message;
    std::size_t piece;  // fed in pieces of this size; 0: at once
    const char* digest;
};

void PrintTo(const Vector& vector, std::ostream* out) {
    *out << vector.name;
}

class Sha256Vectors : public testing::TestWithParam<Vector> {};

TEST_P(Sha256Vectors, GivesTheKnownDigest) {
    const Vector& vector = GetParam();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(vector.message.data());
    holvane_check::Sha256 hash;
    if (vector.piece == 0) {
        hash.Add({bytes, vector.message.size()});
    } else {
        for (std::size_t at = 0; at < vector.message.size(); at += vector.piece) {
            hash.Add({bytes + at, std::min(vector.piece, vector.message.size() - at)});
        }
    }
    EXPECT_EQ(hash.Hex(), vector.digest) << hash.Error();
}

// FIPS 180-2's examples, and the empty message.
INSTANTIATE_TEST_SUITE_P(
    Nist, Sha256Vectors,
    testing::Values(
        Vector{"Empty", "", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        Vector{"Abc", "abc", 0, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        Vector{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 0,
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Vector{"TwoBlocksInPieces", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 5,
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Vector{"Long",
               "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklm"
               "nopqrlmnopqrsmnopqrstnopqrstu",
               0, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        Vector{"MillionAInPieces", std::string(1000000, 'a'), 997,
               "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    test::RowName());

// A folder below the test's own for temporary files, as %TEMP% is to the check.
class Temp {
  public:
    Temp() {
        std::random_device random;
        std::string name = "holvane_check_parts_test-";
        for (int i = 0; i < 4; ++i) {
            name += std::to_string(random());
        }
        path_ = fs::temp_directory_path() / name;
        fs::create_directories(path_);
    }
    ~Temp() {
        std::error_code ignored;
        sim::files::RemoveTree(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

// ---- The carried copy ---------------------------------------------------------------------------

TEST(CarriedCopy, CannotBeSwappedWhileHeld) {
    const Temp temp;
    holvane_check::CarriedCopy copy;
    ASSERT_EQ(copy.Make(sim::files::Utf8Path(sim::PluginBesideProgram()), temp.Path()), "");
    EXPECT_EQ(copy.Version(), "2.5");
    const std::wstring path = copy.Path().wstring();
    const std::wstring elsewhere = (temp.Path() / "elsewhere.dll").wstring();
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE)
        << "opened for writing";
    EXPECT_FALSE(DeleteFileW(path.c_str())) << "deleted";
    EXPECT_FALSE(MoveFileW(path.c_str(), elsewhere.c_str())) << "renamed";
    // The loader's own opening is let through: the plugin loads from the copy, and the script
    // extender's load finds it loaded.
    EXPECT_EQ(copy.Load(), "");
    HMODULE const module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(module, GetModuleHandleW(path.c_str()));
    copy.Release();
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "still loaded";
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

// A copy of another size is another file: refused before anything is copied into the scratch
// folder, however large it is, and however short.
TEST(CarriedCopy, OfAnotherSizeIsRefusedBeforeItIsCopied) {
    const std::string plugin = test::ReadFile(sim::files::Utf8Path(sim::PluginBesideProgram()));
    for (const auto& [what, bytes] : {std::pair{"one byte more", plugin + '\0'},
                                      std::pair{"one byte less", plugin.substr(1)}}) {
        SCOPED_TRACE(what);
        const Temp temp;
        const fs::path carried = temp.Path() / "carried" / "Holvane.dll";
        test::WriteFile(carried, bytes);
        fs::create_directories(temp.Path() / "scratch");
        holvane_check::CarriedCopy copy;
        EXPECT_THAT(copy.Make(carried, temp.Path() / "scratch"),
                    HasSubstr("bytes long, where this check's is " + std::to_string(plugin.size()) +
                              " bytes."));
        EXPECT_TRUE(fs::is_empty(temp.Path() / "scratch")) << "copied before it was refused";
    }
}

// Under Wine a program can move a folder above the scratch folder while the check holds the copy
// in it (Windows refuses to), and put another file at the copy's path before it is loaded: the
// same bytes, another file. The file loaded is not the one held, and it does not stay loaded.
TEST(CarriedCopy, AFilePutInItsPlaceIsNotRun) {
    const Temp temp;
    const fs::path above = temp.Path() / "Temp";
    fs::create_directories(above / "scratch");
    const fs::path carried = sim::files::Utf8Path(sim::PluginBesideProgram());
    holvane_check::CarriedCopy copy;
    ASSERT_EQ(copy.Make(carried, above / "scratch"), "");
    if (!MoveFileW(above.c_str(), (temp.Path() / "Temp moved").c_str())) {
        GTEST_SKIP() << "this system moves no folder that holds an open file, as Windows";
    }
    test::WriteFile(copy.Path(), test::ReadFile(carried));

    EXPECT_THAT(copy.Load(), HasSubstr("is not the copy the check holds and checked"));
    EXPECT_EQ(GetModuleHandleW(copy.Path().c_str()), nullptr) << "left loaded";
    copy.Release();
}

// Under Wine the copy's share modes bind Windows programs only: a program of the Linux side
// renames another file over the held copy itself. The check, comparing the file it loads with the
// one it holds, does not run it.
TEST(CarriedCopy, AUnixProgramCanReplaceItUnderWineAndItIsNotRun) {
    if (!test::UnderWine()) {
        GTEST_SKIP() << "Windows has no Linux side";
    }
    const Temp temp;
    fs::create_directories(temp.Path() / "scratch");
    const fs::path carried = sim::files::Utf8Path(sim::PluginBesideProgram());
    holvane_check::CarriedCopy copy;
    ASSERT_EQ(copy.Make(carried, temp.Path() / "scratch"), "");
    const fs::path other = temp.Path() / "other.dll";
    test::WriteFile(other, test::ReadFile(carried));
    const std::wstring path = copy.Path().wstring();
    EXPECT_FALSE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "a Windows program replaced the held copy";

    ASSERT_EQ(test::RunOnLinuxSide("/bin/mv",
                                   "mv -f \"" + test::UnixPathOf(other) + "\" \"" +
                                       test::UnixPathOf(copy.Path()) + "\"",
                                   [&] { return !test::Exists(other); }),
              "");

    EXPECT_THAT(copy.Load(), HasSubstr("is not the copy the check holds and checked"));
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "left loaded";
    copy.Release();
}

// ---- Paths --------------------------------------------------------------------------------------

struct PathCase {
    const char* name;
    std::wstring given;
    std::wstring full;  // empty: the current folder's, then rest
    std::wstring rest = {};
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class FullPaths : public testing::TestWithParam<PathCase> {};

TEST_P(FullPaths, AreAsWindowsReadsThem) {
    const PathCase& c = GetParam();
    const fs::path expected = c.full.empty() ? fs::current_path() / c.rest : fs::path(c.full);
    EXPECT_EQ(sim::files::FullPath(c.given).wstring(), expected.wstring());
}

INSTANTIATE_TEST_SUITE_P(Forms, FullPaths,
                         testing::Values(
                             // A Mod Organizer 2 instance on a network share.
                             PathCase{"NetworkShare", L"\\\\server\\share\\Holvane.ini",
                                      L"\\\\server\\share\\Holvane.ini"},
                             PathCase{"NetworkShareWithSlashes", L"//server/share/MO2/Holvane.ini",
                                      L"\\\\server\\share\\MO2\\Holvane.ini"},
                             // Handed to the file system as written, ".." and all.
                             PathCase{"LongPathPrefix", L"\\\\?\\C:\\Games\\..\\Holvane.ini",
                                      L"\\\\?\\C:\\Games\\..\\Holvane.ini"},
                             PathCase{"LongPathPrefixOfAShare",
                                      L"\\\\?\\UNC\\server\\share\\Holvane.ini",
                                      L"\\\\?\\UNC\\server\\share\\Holvane.ini"},
                             PathCase{"DriveAndDots", L"C:\\Games\\Starfield\\..\\.\\Holvane.ini",
                                      L"C:\\Games\\Holvane.ini"},
                             PathCase{"Relative", L"Data\\SFSE\\Plugins\\Holvane.ini", L"",
                                      L"Data\\SFSE\\Plugins\\Holvane.ini"}),
                         test::RowName());

}  // namespace

namespace {

// ---- An installed DLL --------------------------------------------------------------------------

// What the game folder holds of the address library: Data\SFSE\Plugins\versionlib-1-14-74-0.bin,
// by this test's own reckoning from SFSEPlugin/PluginInfo.h.
enum class GameFolder { kWithTheAddressLibrary, kWithout, kNotKnown };

struct InstalledCase {
    const char* name;
    void (*change)(sfse::PluginVersionData& record);
    GameFolder gameFolder;
    const char* about;  // part of what the report says of it
    bool runs;
};

void PrintTo(const InstalledCase& c, std::ostream* out) {
    *out << c.name;
}

void UsesTheAddressLibrary(sfse::PluginVersionData& r) {
    r.addressIndependence = sfse::PluginVersionData::kAddressLibrary;
    r.structureIndependence = sfse::PluginVersionData::kStructureNoStructures;
    r.compatibleRuntimes[0] = test::kOtherRuntime;
}

class InstalledPlugins : public testing::TestWithParam<InstalledCase> {};

// The script extender looks for the address library in the game's working folder, the player's
// game folder: the check says what it finds there, and where it does not know that folder, what
// the verdict turns on.
TEST_P(InstalledPlugins, AreJudgedForThePlayersGameFolder) {
    const InstalledCase& c = GetParam();
    test::Session session;
    // The player's, not the current folder.
    const fs::path game = session.Documents() / "Starfield";
    const fs::path plugins = game / "Data" / "SFSE" / "Plugins";
    fs::create_directories(plugins);
    if (c.gameFolder == GameFolder::kWithTheAddressLibrary) {
        test::WriteFile(plugins / ("versionlib-" + std::to_string(HOLVANE_RUNTIME_MAJOR) + "-" +
                                   std::to_string(HOLVANE_RUNTIME_MINOR) + "-" +
                                   std::to_string(HOLVANE_RUNTIME_BUILD) + "-0.bin"),
                        "");
    }
    const bool known = c.gameFolder != GameFolder::kNotKnown;
    // Unknown: a mod manager's folder beside the game folder.
    const fs::path folder = known ? plugins : session.Documents() / "mods" / "Holvane";
    fs::create_directories(folder);
    test::PatchedPlugin(folder, c.change);

    const holvane_check::Installed installed =
        holvane_check::FindInstalled(folder / "Holvane.ini", known ? game : fs::path(), "");

    ASSERT_EQ(installed.plugins.size(), 1u) << installed.nowhere;
    EXPECT_THAT(installed.plugins[0].about, HasSubstr(c.about));
    EXPECT_EQ(installed.plugins[0].runs, c.runs) << installed.plugins[0].about;
    EXPECT_FALSE(installed.plugins[0].advice.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Records, InstalledPlugins,
    testing::Values(
        InstalledCase{"AddressLibraryThere", UsesTheAddressLibrary,
                      GameFolder::kWithTheAddressLibrary, ", not this release's build", true},
        InstalledCase{"AddressLibraryMissing", UsesTheAddressLibrary, GameFolder::kWithout,
                      ", which the script extender would not load (disabled, address "
                      "library needs to be updated (Data\\SFSE\\Plugins\\versionlib-",
                      false},
        InstalledCase{"AddressLibraryNotKnown", UsesTheAddressLibrary, GameFolder::kNotKnown,
                      ", which the script extender loads only where the game folder "
                      "holds the address library, Data\\SFSE\\Plugins\\versionlib-",
                      true},
        // Refused whatever the game folder holds: the verdict does not turn on it.
        InstalledCase{"AddressLibraryNotKnownAndAnotherRuntime",
                      [](sfse::PluginVersionData& r) {
                          r.addressIndependence = sfse::PluginVersionData::kAddressLibrary;
                          r.compatibleRuntimes[0] = test::kOtherRuntime;
                      },
                      GameFolder::kNotKnown,
                      "which the script extender would not load (disabled, incompatible with "
                      "current version of the game",
                      false},
        // Signatures need no file: loaded wherever the game folder is.
        InstalledCase{"SignaturesNotKnown",
                      [](sfse::PluginVersionData& r) {
                          UsesTheAddressLibrary(r);
                          r.addressIndependence = sfse::PluginVersionData::kAddressSignatures;
                      },
                      GameFolder::kNotKnown, ", not this release's build", true}),
    test::RowName());

}  // namespace

// ---- The console ------------------------------------------------------------------------------

// The report comes wrapped at the console's width, counted in columns: the console's own wrapping
// leaves it as it is, whatever the characters (a curly quote is three bytes and one column, a
// full-width digit two columns). At 40, 47, 60 and 79 columns a line fills the width exactly.
TEST(ConsoleText, TheReportIsWrappedOnce) {
    const std::string why =
        "\u201C (left double quotation mark, U+201C) at character 1 is not allowed: a time holds "
        "only the digits 0-9 and a dot; the entry \u201C\uFF11.\uFF15\u201D reads \u201C\u201D "
        "\u201C\u201D \u201C\u201D as quotes, \uFF11\uFF12\uFF13\uFF14 as digits";
    struct Row {
        std::size_t width;
        std::string report;
    };
    const Row rows[] = {
        {40,
         "  why:   \u201C (left double quotation mark,\n"
         "         U+201C) at character 1 is not\n"
         "         allowed: a time holds only the\n"
         "         digits 0-9 and a dot; the entry\n"
         "         \u201C\uFF11.\uFF15\u201D reads \u201C\u201D \u201C\u201D \u201C\u201D as\n"
         "         quotes, \uFF11\uFF12\uFF13\uFF14 as digits\n"},
        {47,
         "  why:   \u201C (left double quotation mark, U+201C)\n"
         "         at character 1 is not allowed: a time\n"
         "         holds only the digits 0-9 and a dot;\n"
         "         the entry \u201C\uFF11.\uFF15\u201D reads \u201C\u201D \u201C\u201D "
         "\u201C\u201D as\n"
         "         quotes, \uFF11\uFF12\uFF13\uFF14 as digits\n"},
        {53,
         "  why:   \u201C (left double quotation mark, U+201C) at\n"
         "         character 1 is not allowed: a time holds\n"
         "         only the digits 0-9 and a dot; the entry\n"
         "         \u201C\uFF11.\uFF15\u201D reads \u201C\u201D \u201C\u201D \u201C\u201D as "
         "quotes, "
         "\uFF11\uFF12\uFF13\uFF14\n"
         "         as digits\n"},
        {60,
         "  why:   \u201C (left double quotation mark, U+201C) at character\n"
         "         1 is not allowed: a time holds only the digits 0-9\n"
         "         and a dot; the entry \u201C\uFF11.\uFF15\u201D reads \u201C\u201D \u201C\u201D "
         "\u201C\u201D as\n"
         "         quotes, \uFF11\uFF12\uFF13\uFF14 as digits\n"},
        {79,
         "  why:   \u201C (left double quotation mark, U+201C) at character 1 is not allowed:\n"
         "         a time holds only the digits 0-9 and a dot; the entry \u201C\uFF11.\uFF15\u201D "
         "reads \u201C\u201D\n"
         "         \u201C\u201D \u201C\u201D as quotes, \uFF11\uFF12\uFF13\uFF14 as digits\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(text::Hanging("  why:", why, 9, row.width), row.report);
        EXPECT_EQ(holvane_check::Wrapped(row.report, row.width), row.report);
    }
}

// A path on a line of its own stays whole, blanks and all, in each form Windows reads one: a
// player copies it.
TEST(ConsoleText, APathOnALineOfItsOwnStaysWhole) {
    for (const char* const path :
         {"  C:\\Users\\John Smith\\source\\repos\\a long name with blanks\\x.ini",
          "  \\\\server\\share\\Starfield Games\\Data\\SFSE\\Plugins\\Holvane.ini",
          "  \\\\?\\UNC\\server\\share\\My Games\\Data\\SFSE\\Plugins\\Holvane.ini"}) {
        SCOPED_TRACE(path);
        const std::string text = std::string("HolvaneCheck: cannot read\n") + path + "\n";
        EXPECT_EQ(holvane_check::Wrapped(text, 40), text);
    }
}

// A line wider than the console goes on at its hanging indent; a path on a line of its own stays
// whole, blanks and all.
TEST(ConsoleText, ALongLineGoesOnAtItsHangingIndent) {
    const std::string path =
        "  C:\\Users\\John Smith\\source\\repos\\a long name with blanks\\x.ini";
    const std::string text =
        "  why:   one two three four five six seven\n"
        "note: alpha beta gamma delta epsilon\n"
        "HolvaneCheck: cannot read\n" +
        path + "\nthere is no such file at all here\n";
    EXPECT_EQ(holvane_check::Wrapped(text, 24),
              "  why:   one two three\n"
              "         four five six\n"
              "         seven\n"
              "note: alpha beta gamma\n"
              "      delta epsilon\n"
              "HolvaneCheck: cannot\n"
              "read\n" +
                  path +
                  "\nthere is no such file at\n"
                  "all here\n");
}
