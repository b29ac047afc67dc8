// The scratch folders every stage lies in, on either target: a later run of the same program
// removes what a killed run left, and nothing a run holds or was asked to keep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "sim/host/ScratchFolder.h"
#include "sim/host/Stage.h"
#include "sim/platform/Utf8Path.h"
#include "tests/support/Session.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, as the folder for temporary files is to a run.
class Below {
  public:
    Below() { EXPECT_EQ(folder_.Make(fs::temp_directory_path(), "scratch_folder_test"), ""); }
    const fs::path& Path() const { return folder_.Path(); }

  private:
    sim::host::ScratchFolder folder_;
};

constexpr const char* kName = "holvane-run-0123456789abcdef0123456789ABCDEF";

enum class Lock { kNone, kFree, kHeld };

struct Leftover {
    const char* what;
    const char* name;
    Lock lock;
    bool kept;
    int changedSecondsAgo;
    bool removed;
};

void PrintTo(const Leftover& leftover, std::ostream* out) {
    *out << leftover.what;
}

class Leftovers : public testing::TestWithParam<Leftover> {};

TEST_P(Leftovers, GoWhenNoRunHoldsOrKeepsThem) {
    const Leftover& leftover = GetParam();
    const Below below;
    // A lock as a running run holds it: that of a folder this process made and still holds.
    std::optional<sim::host::ScratchFolder> running;
    fs::path folder = below.Path() / leftover.name;
    if (leftover.lock == Lock::kHeld) {
        running.emplace();
        ASSERT_EQ(running->Make(below.Path(), "holvane-run"), "");
        folder = running->Path();
    } else {
        fs::create_directories(folder);
        if (leftover.lock == Lock::kFree) {
            test::WriteFile(folder / "lock", "");
        }
    }
    test::WriteFile(folder / "Game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini", "[Settings]\n");
    if (leftover.kept) {
        test::WriteFile(folder / "kept", "");
    }
    ASSERT_TRUE(test::SetChanged(folder, leftover.changedSecondsAgo));

    sim::host::RemoveStaleScratchFolders(below.Path(), "holvane-run");

    EXPECT_EQ(!fs::exists(folder / "Game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini"),
              leftover.removed);
    EXPECT_EQ(!fs::exists(folder), leftover.removed);
}

constexpr int kLongAgo = 3600;

INSTANTIATE_TEST_SUITE_P(
    Table, Leftovers,
    testing::Values(
        Leftover{"LockFree", kName, Lock::kFree, false, 0, true},
        Leftover{"LockHeld", kName, Lock::kHeld, false, kLongAgo, false},
        Leftover{"NoLockChangedLongAgo", kName, Lock::kNone, false, kLongAgo, true},
        // A run between making its folder and its lock.
        Leftover{"NoLockChangedJustNow", kName, Lock::kNone, false, 0, false},
        Leftover{"KeptLockFree", kName, Lock::kFree, true, kLongAgo, false},
        Leftover{"KeptWithoutLock", kName, Lock::kNone, true, kLongAgo, false},
        Leftover{"AnotherProgramsFolder", "holvane-check-0123456789abcdef0123456789abcdef",
                 Lock::kFree, false, kLongAgo, false},
        Leftover{"NameOfAnotherShape", "holvane-run-1234", Lock::kFree, false, kLongAgo, false}),
    [](const testing::TestParamInfo<Leftover>& p) { return p.param.what; });

// A run's folder is new and its own; kept, it outlives the run and the next run's clean-up.
TEST(ScratchFolder, IsNewAndGoesUnlessKept) {
    const Below below;
    sim::host::ScratchFolder first;
    sim::host::ScratchFolder second;
    ASSERT_EQ(first.Make(below.Path(), "holvane-run"), "");
    ASSERT_EQ(second.Make(below.Path(), "holvane-run"), "");
    EXPECT_NE(first.Path(), second.Path());
    const std::string name = sim::platform::Utf8Text(first.Path().filename());
    EXPECT_EQ(name.size(), std::string("holvane-run-").size() + 32) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 12), std::string::npos) << name;

    const fs::path kept = first.Path();
    const fs::path removed = second.Path();
    EXPECT_EQ(first.Keep(), "");
    EXPECT_EQ(first.Remove(), "");
    EXPECT_EQ(second.Remove(), "");
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_FALSE(fs::exists(removed));

    sim::host::ScratchFolder next;
    ASSERT_EQ(next.Make(below.Path(), "holvane-run"), "");
    EXPECT_TRUE(fs::is_directory(kept)) << "a later run removed a kept folder";
    EXPECT_EQ(sim::host::Stage::RemoveKept(kept), "");
    EXPECT_FALSE(fs::exists(kept));
}

// Another run's clean-up, again and again while runs end: it never finds the lock of a run that is
// removing its folder free, so it never removes that folder too (under Wine each removal then
// meets the other's open files, and the folder stays), and every run's folder goes as it ends.
TEST(ScratchFolder, AnotherRunsCleanUpLeavesARemovalAlone) {
    const Below below;
    std::atomic<bool> ended{false};
    std::thread cleanUp([&] {
        while (!ended.load()) {
            sim::host::RemoveStaleScratchFolders(below.Path(), "holvane-run");
        }
    });
    constexpr int kRuns = 200;
    int left = 0;
    for (int run = 0; run < kRuns; ++run) {
        sim::host::ScratchFolder folder;
        if (const std::string problem = folder.Make(below.Path(), "holvane-run");
            !problem.empty()) {
            ADD_FAILURE() << problem;
            break;
        }
        for (const char* const name : {"Documents", "Game", "plugin-stdout.txt"}) {
            test::WriteFile(folder.Path() / name / "file", "");
        }
        const fs::path path = folder.Path();
        if (const std::string problem = folder.Remove(); !problem.empty() || fs::exists(path)) {
            ADD_FAILURE() << "run " << run << ": " << problem;
            ++left;
        }
    }
    ended = true;
    cleanUp.join();
    EXPECT_EQ(left, 0) << "of " << kRuns << " runs";
}

}  // namespace
