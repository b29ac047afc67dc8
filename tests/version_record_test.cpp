// The version record as the script extender reads it out of the file, and what the extender does
// with a record that does not fit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "SFSEPlugin/PluginInfo.h"
#include "sim/files/Utf8Path.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"

namespace {

using testing::HasSubstr;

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

// One rule of the loader's judgement of a record, and a record that shows it.
struct Judgement {
    const char* name;
    const char* rule;                // the rule, as the loader keeps it
    void (*change)(Record& record);  // what the record differs in from the plugin's own
    const char* refusal;             // part of the reason; null: the loader accepts it
};

void PrintTo(const Judgement& judgement, std::ostream* out) {
    *out << judgement.name << " (" << judgement.rule << ")";
}

// Independent of the runtime: finds the game's code through the address library, uses no game
// structure, and lists another runtime only.
void Independent(Record& r) {
    r.addressIndependence = Record::kAddressLibrary;
    r.structureIndependence = Record::kStructureNoStructures;
    r.compatibleRuntimes[0] = kOtherRuntime;
}

constexpr const char* kIncompatible = "disabled, incompatible with current version of the game";
constexpr const char* kNewerExtender = "disabled, requires newer script extender";

const Judgement kJudgements[] = {
    {"FormatZero", "a record of format 0 is bad version data", [](Record& r) { r.format = 0; },
     "disabled, bad version data"},
    {"LaterFormat", "only format 0 is refused", [](Record& r) { r.format = 2; }, nullptr},
    {"EmptyName", "a record names its plugin", [](Record& r) { r.name[0] = '\0'; }, "has no name"},
    {"OtherRuntime", "a record bound to runtimes lists the running one",
     [](Record& r) { r.compatibleRuntimes[0] = kOtherRuntime; }, kIncompatible},
    {"NoRuntime", "a record bound to runtimes lists the running one",
     [](Record& r) { r.compatibleRuntimes[0] = 0; }, kIncompatible},
    {"RuntimeAfterTheEnd", "the list of runtimes ends at its first zero",
     [](Record& r) {
         r.compatibleRuntimes[1] = r.compatibleRuntimes[0];
         r.compatibleRuntimes[0] = 0;
     },
     kIncompatible},
    {"RuntimeFurtherOn", "the running runtime counts anywhere in the list",
     [](Record& r) {
         r.compatibleRuntimes[1] = r.compatibleRuntimes[0];
         r.compatibleRuntimes[0] = kOtherRuntime;
     },
     nullptr},
    {"AddressLibraryAndNoStructures",
     "the address library with no game structures exempts a record from the list of runtimes",
     Independent, nullptr},
    {"SignaturesAndNoStructures", "signatures do not exempt a record from the list of runtimes",
     [](Record& r) {
         Independent(r);
         r.addressIndependence = Record::kAddressSignatures;
     },
     kIncompatible},
    {"AddressLibraryAlone", "address independence alone does not exempt a record",
     [](Record& r) {
         Independent(r);
         r.structureIndependence = 0;
     },
     kIncompatible},
    {"NoStructuresAlone", "structure independence alone does not exempt a record",
     [](Record& r) {
         Independent(r);
         r.addressIndependence = 0;
     },
     kIncompatible},
    {"OtherBits", "only the independence bits the loader knows exempt a record",
     [](Record& r) {
         Independent(r);
         r.addressIndependence = 1u << 31;
         r.structureIndependence = 1u << 31;
     },
     kIncompatible},
    {"NewerExtender", "a record that requires a newer script extender is refused",
     [](Record& r) { r.seVersionRequired = kNextExtender; }, kNewerExtender},
    {"ThisExtender", "a record that requires this script extender is accepted",
     [](Record& r) { r.seVersionRequired = sim::kExtenderVersion; }, nullptr},
    {"NewerExtenderForAnIndependentRecord",
     "a record exempt from the list of runtimes still requires its script extender",
     [](Record& r) {
         Independent(r);
         r.seVersionRequired = sfse::PackVersion(0, 3, 0, 0);
     },
     kNewerExtender},
    // A record that fails two rules gets the reason of the one the loader asks first.
    {"FormatZeroWithAnEmptyName", "the format is judged before the name",
     [](Record& r) {
         r.format = 0;
         r.name[0] = '\0';
     },
     "disabled, bad version data"},
    {"EmptyNameAndOtherRuntime", "the name is judged before the list of runtimes",
     [](Record& r) {
         r.name[0] = '\0';
         r.compatibleRuntimes[0] = kOtherRuntime;
     },
     "has no name"},
    {"OtherRuntimeAndNewerExtender",
     "the list of runtimes is judged before the script extender's version",
     [](Record& r) {
         r.compatibleRuntimes[0] = kOtherRuntime;
         r.seVersionRequired = kNextExtender;
     },
     kIncompatible},
};

class VersionRecordJudgement : public testing::TestWithParam<Judgement> {};

// Refused: before any of the plugin's code runs. Accepted: loaded, and its load entry runs.
TEST_P(VersionRecordJudgement, ExtenderJudgesTheRecordAsTheRealLoaderDoes) {
    test::Session session;
    const Judgement& judgement = GetParam();
    const std::string plugin = test::PatchedPlugin(session.GameFolder(), judgement.change);
    if (judgement.refusal == nullptr) {
        ASSERT_TRUE(session.sfse.Open(plugin)) << session.sfse.Error();
        EXPECT_TRUE(session.sfse.CallLoadEntry()) << session.sfse.Error();
        return;
    }
    EXPECT_FALSE(session.sfse.Open(plugin));
    EXPECT_THAT(session.sfse.Error(), HasSubstr(judgement.refusal));
    EXPECT_EQ(session.sfse.Module(), nullptr);
    EXPECT_FALSE(test::fs::exists(session.LogPath())) << "the plugin ran";
}

INSTANTIATE_TEST_SUITE_P(Rules, VersionRecordJudgement, testing::ValuesIn(kJudgements),
                         test::RowName());

#if defined(_WIN32)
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
            const std::uint32_t far = 0x7FFF0000;
            std::memcpy(&dll[number(at + 20) + exports - address + 32], &far, sizeof far);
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
