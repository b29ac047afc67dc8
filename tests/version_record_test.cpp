// The version record as the script extender reads it out of the file, and what the extender does
// with a record that does not fit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#if !defined(_WIN32)
#include <elf.h>
#endif

#include "SFSEPlugin/PluginInfo.h"
#include "sim/files/Utf8Path.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"
#include "tests/support/Share.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// A version as the loader packs it, by this test's own reckoning: major in bits 24-31, minor in
// 16-23, build in 4-15, as the script extender's own list of runtimes has them.
constexpr std::uint32_t Packed(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
    return major << 24 | minor << 16 | build << 4;
}
static_assert(Packed(1, 14, 74) == 0x010E04A0);

// The plugin's version and game runtime, from their one definition in SFSEPlugin/PluginInfo.h.
constexpr std::uint32_t kPluginVersion =
    Packed(HOLVANE_VERSION_MAJOR, HOLVANE_VERSION_MINOR, HOLVANE_VERSION_BUILD) |
    HOLVANE_VERSION_SUB;
constexpr std::uint32_t kRuntime =
    Packed(HOLVANE_RUNTIME_MAJOR, HOLVANE_RUNTIME_MINOR, HOLVANE_RUNTIME_BUILD);

std::vector<std::uint8_t> Expected() {
    std::vector<std::uint8_t> bytes(604, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    put32(0x000, 1);
    put32(0x004, kPluginVersion);
    const char name[] = "Holvane - SFSE Plugin by Dorvesk";
    std::memcpy(&bytes[0x008], name, sizeof name - 1);
    const char author[] = "Dorvesk";
    std::memcpy(&bytes[0x108], author, sizeof author - 1);
    put32(0x210, kRuntime);
    return bytes;
}

TEST(VersionRecord, FileHoldsTheRecordByteForByte) {
    const sim::VersionRecordRead read = sim::ReadVersionRecord(sim::PluginBesideProgram());
    ASSERT_TRUE(read.record) << read.error;
    std::vector<std::uint8_t> actual(604);
    std::memcpy(actual.data(), &*read.record, actual.size());
    const std::vector<std::uint8_t> expected = Expected();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "byte 0x" << std::hex << i;
    }
}

TEST(VersionRecord, LoadedExportMatchesTheFile) {
    test::Session session;
    ASSERT_TRUE(session.Load());
    const void* exported = session.sfse.Export("SFSEPlugin_Version");
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(std::memcmp(exported, Expected().data(), 604), 0);
}

using Record = sfse::PluginVersionData;
using test::kOtherRuntime;
// The build after the extender's: never played.
constexpr std::uint32_t kNextExtender = sim::kExtenderVersion + (1u << 4);

// The address library's file, as the script extender names it for a runtime: major, minor and
// build, then 0. By this test's own reckoning, from SFSEPlugin/PluginInfo.h.
std::string AddressLibraryFor(int build) {
    return "versionlib-" + std::to_string(HOLVANE_RUNTIME_MAJOR) + "-" +
           std::to_string(HOLVANE_RUNTIME_MINOR) + "-" + std::to_string(build) + "-0.bin";
}

// What the game folder holds where the address library goes.
enum class Library {
    kNone,
    kFile,        // the file of the running runtime, empty: it need only open
    kFolder,      // a folder of its name
    kOtherBuild,  // the file of the build after the running one only
};

void PlaceAddressLibrary(const test::fs::path& gameFolder, Library library) {
    const test::fs::path plugins = gameFolder / "Data" / "SFSE" / "Plugins";
    test::fs::create_directories(plugins);
    switch (library) {
        case Library::kNone:
            break;
        case Library::kFile:
            test::WriteFile(plugins / AddressLibraryFor(HOLVANE_RUNTIME_BUILD), "");
            break;
        case Library::kFolder:
            test::fs::create_directory(plugins / AddressLibraryFor(HOLVANE_RUNTIME_BUILD));
            break;
        case Library::kOtherBuild:
            test::WriteFile(plugins / AddressLibraryFor(HOLVANE_RUNTIME_BUILD + 1), "");
            break;
    }
}

// One rule of the script extender's judgement of a record (checkPluginCompatibility, its rules
// numbered in its order), and a record that shows it.
struct Judgement {
    const char* name;
    const char* rule;                // the rule, as the script extender keeps it
    void (*change)(Record& record);  // what the record differs in from the plugin's own
    const char* refusal;             // the extender's words the reason begins with; null: loaded
    Library library = Library::kNone;
};

void PrintTo(const Judgement& judgement, std::ostream* out) {
    *out << judgement.name << " (" << judgement.rule << ")";
}

// Independent of the runtime: finds the game's code by signatures, uses no game structure, and
// lists another runtime only.
void Independent(Record& r) {
    r.addressIndependence = Record::kAddressSignatures;
    r.structureIndependence = Record::kStructureNoStructures;
    r.compatibleRuntimes[0] = kOtherRuntime;
}
// The same through the address library.
void AddressLibrary(Record& r) {
    Independent(r);
    r.addressIndependence = Record::kAddressLibrary;
}

constexpr const char* kBadVersionData = "disabled, bad version data";
constexpr const char* kNoName = "disabled, no name specified";
constexpr const char* kAddressLibrary = "disabled, address library needs to be updated";
constexpr const char* kIncompatible = "disabled, incompatible with current version of the game";
constexpr const char* kNewerExtender = "disabled, requires newer script extender";

const Judgement kJudgements[] = {
    // 1. dataVersion.
    {"FormatZero", "1: a record of format 0 is bad version data", [](Record& r) { r.format = 0; },
     kBadVersionData},
    {"LaterFormat", "1: any format but 0 is accepted", [](Record& r) { r.format = 2; }, nullptr},
    {"LargestFormat", "1: any format but 0 is accepted", [](Record& r) { r.format = ~0u; },
     nullptr},
    // 2. name.
    {"EmptyName", "2: a record names its plugin", [](Record& r) { r.name[0] = '\0'; }, kNoName},
    {"NameOfOneLetter", "2: a name of one letter is a name",
     [](Record& r) { std::memcpy(r.name, "H", 2); }, nullptr},
    {"FormatBeforeName", "1 before 2: format 0 and no name is bad version data",
     [](Record& r) {
         r.format = 0;
         r.name[0] = '\0';
     },
     kBadVersionData},
    // 4 and 6: independence, and the list of runtimes of a record without it.
    {"OtherRuntime", "6: a record bound to runtimes lists the running one",
     [](Record& r) { r.compatibleRuntimes[0] = kOtherRuntime; }, kIncompatible},
    {"NoRuntime", "6: a record bound to runtimes lists the running one",
     [](Record& r) { r.compatibleRuntimes[0] = 0; }, kIncompatible},
    {"RuntimeAfterTheEnd", "6: the list of runtimes ends at its first zero",
     [](Record& r) {
         r.compatibleRuntimes[1] = r.compatibleRuntimes[0];
         r.compatibleRuntimes[0] = 0;
     },
     kIncompatible},
    {"RuntimeFurtherOn", "6: the running runtime counts anywhere in the list",
     [](Record& r) {
         r.compatibleRuntimes[1] = r.compatibleRuntimes[0];
         r.compatibleRuntimes[0] = kOtherRuntime;
     },
     nullptr},
    {"RuntimeInTheLastSlot", "6: the list has 16 slots, the last of them read too",
     [](Record& r) {
         for (std::size_t i = 0; i + 1 < Record::kMaxRuntimes; ++i) {
             r.compatibleRuntimes[i] = kOtherRuntime;
         }
         r.compatibleRuntimes[Record::kMaxRuntimes - 1] = sim::kGameRuntime;
     },
     nullptr},
    {"SignaturesAndNoStructures", "4: signatures with no game structures are independent",
     Independent, nullptr},
    {"SignaturesAnd1_14_70Layout", "4: the 1.14.70 layout counts as no game structures",
     [](Record& r) {
         Independent(r);
         r.structureIndependence = Record::kStructure1_14_70Layout;
     },
     nullptr},
    {"AddressLibraryAndNoStructures", "4: the address library with no game structures too",
     AddressLibrary, nullptr, Library::kFile},
    {"InitialLayout", "4: the layout the game shipped with is bound to runtimes",
     [](Record& r) {
         Independent(r);
         r.structureIndependence = Record::kStructureInitialLayout;
     },
     kIncompatible},
    {"Layout1_8_86", "4: the 1.8.86 layout is bound to runtimes",
     [](Record& r) {
         Independent(r);
         r.structureIndependence = Record::kStructure1_8_86Layout;
     },
     kIncompatible},
    {"AddressIndependenceAlone", "4: address independence alone is not independence",
     [](Record& r) {
         Independent(r);
         r.structureIndependence = 0;
     },
     kIncompatible},
    {"StructureIndependenceAlone", "4: structure independence alone is not independence",
     [](Record& r) {
         Independent(r);
         r.addressIndependence = 0;
     },
     kIncompatible},
    {"OtherBits", "4: only the independence bits the extender knows count",
     [](Record& r) {
         Independent(r);
         r.addressIndependence = ~(Record::kAddressSignatures | Record::kAddressLibrary);
         r.structureIndependence =
             ~(Record::kStructureNoStructures | Record::kStructure1_14_70Layout);
     },
     kIncompatible},
    {"ReservedBreaking", "4: a reservedBreaking that is not zero takes independence back",
     [](Record& r) {
         Independent(r);
         r.reservedBreaking = 1;
     },
     kIncompatible},
    {"ReservedBreakingWithTheRuntimeListed",
     "4: a reservedBreaking that is not zero only binds a record to its runtimes",
     [](Record& r) { r.reservedBreaking = ~0u; }, nullptr},
    {"ReservedNonBreaking", "4: reservedNonBreaking is not looked at",
     [](Record& r) {
         Independent(r);
         r.reservedNonBreaking = ~0u;
     },
     nullptr},
    // 5. The address library's file.
    {"AddressLibraryWithoutItsFile", "5: a record that uses the address library needs its file",
     AddressLibrary, kAddressLibrary},
    {"AddressLibraryOfAnotherRuntime", "5: the file is the running runtime's", AddressLibrary,
     kAddressLibrary, Library::kOtherBuild},
    {"AddressLibraryAFolder", "5: the file must open, and a folder does not", AddressLibrary,
     kAddressLibrary, Library::kFolder},
    {"AddressLibraryBoundToRuntimes", "5: a record bound to runtimes needs the file too",
     [](Record& r) { r.addressIndependence = Record::kAddressLibrary; }, kAddressLibrary},
    {"AddressLibraryBoundToRuntimesWithItsFile",
     "5: with the file, a record bound to runtimes is judged by its list",
     [](Record& r) { r.addressIndependence = Record::kAddressLibrary; }, nullptr, Library::kFile},
    {"NameBeforeAddressLibrary", "2 before 5: no name and no address library is no name",
     [](Record& r) {
         AddressLibrary(r);
         r.name[0] = '\0';
     },
     kNoName},
    {"AddressLibraryBeforeRuntimes",
     "5 before 6: a record bound to other runtimes without the address library is refused for it",
     [](Record& r) {
         r.addressIndependence = Record::kAddressLibrary;
         r.compatibleRuntimes[0] = kOtherRuntime;
     },
     kAddressLibrary},
    // 7. The script extender's version.
    {"NewerExtender", "7: a record that requires a newer script extender is refused",
     [](Record& r) { r.seVersionRequired = kNextExtender; }, kNewerExtender},
    {"ThisExtender", "7: a record that requires this script extender is accepted",
     [](Record& r) { r.seVersionRequired = sim::kExtenderVersion; }, nullptr},
    {"NewerExtenderForAnIndependentRecord",
     "7: a record exempt from the list of runtimes still requires its script extender",
     [](Record& r) {
         Independent(r);
         r.seVersionRequired = sfse::PackVersion(0, 3, 0, 0);
     },
     kNewerExtender},
    {"RuntimesBeforeExtender", "6 before 7: a record failing both gets the runtime's reason",
     [](Record& r) {
         r.compatibleRuntimes[0] = kOtherRuntime;
         r.seVersionRequired = kNextExtender;
     },
     kIncompatible},
    {"AddressLibraryBeforeExtender", "5 before 7: a record failing both gets the library's reason",
     [](Record& r) {
         AddressLibrary(r);
         r.seVersionRequired = kNextExtender;
     },
     kAddressLibrary},
};

class VersionRecordJudgement : public testing::TestWithParam<Judgement> {};

// Refused: before any of the plugin's code runs, the reason beginning with the extender's words.
// Accepted: loaded, and its load entry runs.
TEST_P(VersionRecordJudgement, ExtenderJudgesTheRecordAsTheScriptExtenderDoes) {
    test::Session session;  // the current folder is its game folder
    const Judgement& judgement = GetParam();
    PlaceAddressLibrary(session.GameFolder(), judgement.library);
    const std::string plugin = test::PatchedPlugin(session.GameFolder(), judgement.change);
    if (judgement.refusal == nullptr) {
        ASSERT_TRUE(session.sfse.Open(plugin)) << session.sfse.Error();
        EXPECT_TRUE(session.sfse.CallLoadEntry()) << session.sfse.Error();
        return;
    }
    EXPECT_FALSE(session.sfse.Open(plugin));
    EXPECT_THAT(session.sfse.Error(), StartsWith(plugin + ": " + judgement.refusal + " ("));
    EXPECT_EQ(session.sfse.Module(), nullptr);
    EXPECT_FALSE(test::fs::exists(session.LogPath())) << "the plugin ran";
}

INSTANTIATE_TEST_SUITE_P(Rules, VersionRecordJudgement, testing::ValuesIn(kJudgements),
                         test::RowName());

// The script extender finds out once a run whether the address library opens: a file put there
// after a plugin was refused for it does not count until the next run.
TEST(VersionRecord, TheAddressLibraryIsLookedForOnceARun) {
    test::Session session;
    const std::string plugin = test::PatchedPlugin(session.GameFolder(), AddressLibrary);
    ASSERT_FALSE(session.sfse.Open(plugin));
    PlaceAddressLibrary(session.GameFolder(), Library::kFile);

    EXPECT_FALSE(session.sfse.Open(plugin));
    EXPECT_THAT(session.sfse.Error(), HasSubstr(kAddressLibrary));
    EXPECT_EQ(session.sfse.Module(), nullptr);
}

// The scan ends the name and the author in their fields, whatever the file holds: a name of 256
// letters is one of 255.
TEST(VersionRecord, TheScanEndsTheNameAndTheAuthorInTheirFields) {
    test::Session session;
    const std::string plugin = test::PatchedPlugin(session.GameFolder(), [](Record& r) {
        std::memset(r.name, 'n', sizeof r.name);
        std::memset(r.author, 'a', sizeof r.author);
    });

    ASSERT_TRUE(session.sfse.Open(plugin)) << session.sfse.Error();
    EXPECT_EQ(std::string(session.sfse.Record().name), std::string(255, 'n'));
    EXPECT_EQ(std::string(session.sfse.Record().author), std::string(255, 'a'));
}

// What the scan and the load make of a file that is not a plugin they can load: each reason
// begins with the script extender's words.
struct LoadStep {
    const char* name;
    void (*change)(std::string& file);  // of the plugin's bytes
    const char* refusal;
};

void PrintTo(const LoadStep& step, std::ostream* out) {
    *out << step.name;
}

// The one occurrence of from in file, replaced by to, of the same length.
void ReplaceOnce(std::string& file, std::string_view from, std::string_view to) {
    const std::size_t at = file.find(from);
    ASSERT_NE(at, std::string::npos) << "no " << from << " in the plugin";
    ASSERT_EQ(file.find(from, at + 1), std::string::npos) << from << " is there twice";
    file.replace(at, from.size(), to);
}

#if defined(_WIN32)
constexpr const char* kThirtyTwoBitError = "32-bit plugins can never work (not a 64-bit";
constexpr const char* kNotAProgramError = "couldn't load plugin (error 193: not a Windows DLL)";
constexpr const char* kMissingImportError = "couldn't load plugin (LoadLibrary: error 126)";
constexpr const char* kImported = "USER32.dll";
constexpr const char* kImportedMissing = "USXR32.dll";
#else
constexpr const char* kThirtyTwoBitError = "32-bit plugins can never work (a 32-bit library)";
constexpr const char* kNotAProgramError = "couldn't load plugin (not a plugin library)";
constexpr const char* kMissingImportError = "couldn't load plugin (libholvane_platfxrm.so: ";
constexpr const char* kImported = "libholvane_platform.so";
constexpr const char* kImportedMissing = "libholvane_platfxrm.so";
#endif

const LoadStep kLoadSteps[] = {
    {"NotAProgram", [](std::string& file) { file = "a text file named as the plugin\r\n"; },
     kNotAProgramError},
    {"ThirtyTwoBit",
     [](std::string& file) {
#if defined(_WIN32)
         // The optional header's magic, 0x20B for a 64-bit image, 0x10B for a 32-bit one.
         std::uint32_t pe = 0;
         std::memcpy(&pe, &file[0x3C], sizeof pe);
         file[pe + 24] = 0x0B;
         file[pe + 25] = 0x01;
#else
         file[EI_CLASS] = ELFCLASS32;
#endif
     },
     kThirtyTwoBitError},
    {"NoVersionExport",
     [](std::string& file) {
         std::size_t at = 0;
         while ((at = file.find(std::string("SFSEPlugin_Version") + '\0', at)) !=
                std::string::npos) {
             file[at + 10] = 'v';
         }
     },
     "no version data (no export SFSEPlugin_Version)"},
    {"MissingImport", [](std::string& file) { ReplaceOnce(file, kImported, kImportedMissing); },
     kMissingImportError},
};

class PluginLoadSteps : public testing::TestWithParam<LoadStep> {};

TEST_P(PluginLoadSteps, ExtenderGivesUpAsTheScriptExtenderDoes) {
    test::Session session;
    const test::fs::path original = sim::files::Utf8Path(sim::PluginBesideProgram());
    std::string file = test::ReadFile(original);
    GetParam().change(file);
    const test::fs::path copy = session.GameFolder() / original.filename();
    test::WriteFile(copy, file);

    EXPECT_FALSE(session.sfse.Open(sim::files::Utf8Text(copy)));
    EXPECT_THAT(session.sfse.Error(),
                StartsWith(sim::files::Utf8Text(copy) + ": " + GetParam().refusal));
    EXPECT_EQ(session.sfse.Module(), nullptr);
    EXPECT_FALSE(test::fs::exists(session.LogPath())) << "the plugin ran";
}

INSTANTIATE_TEST_SUITE_P(Steps, PluginLoadSteps, testing::ValuesIn(kLoadSteps), test::RowName());

#if defined(_WIN32)
// A plugin on a network share is loaded from there, by the path as Windows makes it full, not
// from the current drive's \\localhost\... (which holds nothing).
TEST(VersionRecord, APluginOnANetworkShareIsLoadedFromThere) {
    test::Session session;
    const test::fs::path original = sim::files::Utf8Path(sim::PluginBesideProgram());
    const test::fs::path copy = session.GameFolder() / original.filename();
    test::WriteFile(copy, test::ReadFile(original));
    const test::NetworkShare share(session.GameFolder());
    if (share.Path().empty()) {
        GTEST_SKIP() << share.Problem();
    }

    ASSERT_TRUE(session.sfse.Open(sim::files::Utf8Text(share.Of(copy)))) << session.sfse.Error();
    EXPECT_TRUE(session.sfse.CallLoadEntry()) << session.sfse.Error();
}

// A copy of the plugin whose export table's list of names points far outside the image: the
// extender reads the file as data and says so, rather than following the address.
TEST(VersionRecord, DamagedExportTableIsReportedNotFollowed) {
    test::Session session;
    std::string dll = test::ReadFile(sim::files::Utf8Path(sim::PluginBesideProgram()));
    const auto number = [&](std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, &dll[at], sizeof value);
        return value;
    };
    const std::size_t pe = number(0x3C);
    const std::size_t optional = pe + 24;
    const std::size_t sections = optional + (number(pe + 20) & 0xFFFF);
    const std::uint32_t exports = number(optional + 112);
    bool damaged = false;
    for (std::size_t i = 0; i < (number(pe + 6) & 0xFFFF); ++i) {
        const std::size_t at = sections + 40 * i;
        const std::uint32_t address = number(at + 12);
        if (exports >= address && exports - address < number(at + 16)) {
            const std::uint32_t outside = 0x7FFF0000;
            std::memcpy(&dll[number(at + 20) + exports - address + 32], &outside, sizeof outside);
            damaged = true;
        }
    }
    ASSERT_TRUE(damaged) << "no section holds the export table";
    const test::fs::path copy = session.GameFolder() / "Holvane.dll";
    test::WriteFile(copy, dll);

    EXPECT_FALSE(session.sfse.Open(sim::files::Utf8Text(copy)));
    EXPECT_THAT(session.sfse.Error(),
                HasSubstr("damaged export table (its list of names lies outside"));
    EXPECT_EQ(session.sfse.Module(), nullptr);
}
#endif

TEST(VersionRecord, MissingBinaryIsReported) {
    test::Session session;
    EXPECT_FALSE(session.sfse.Open((session.GameFolder() / "Nothing.dll").string()));
    EXPECT_THAT(session.sfse.Error(), HasSubstr("plugin not found"));
}

}  // namespace
