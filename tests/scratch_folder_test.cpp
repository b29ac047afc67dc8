// The scratch folders every stage lies in (holvane-run's, HolvaneCheck's, the tests'), on either
// target: a later run of the same program removes what a killed run left, and nothing a run holds
// or was asked to keep, nor anything outside; on Windows no one can put another folder in the place
// of one in use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "settings_check/Check.h"
#include "sim/files/Utf8Path.h"
#include "sim/stage/ScratchFolder.h"
#include "sim/stage/Stage.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"
#include "tests/support/ToolRun.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, as the folder for temporary files is to a run.
class Below {
  public:
    Below() { EXPECT_EQ(folder_.Make(fs::temp_directory_path(), "scratch_folder_test"), ""); }
    const fs::path& Path() const { return folder_.Path(); }

  private:
    sim::stage::ScratchFolder folder_;
};

constexpr const char* kName = "holvane-run-0123456789abcdef0123456789ABCDEF";

// kHeld: a running run's, a folder this process made and still holds. kPipe (Linux only): a named
// pipe called lock, whose opening would wait for a writer for ever.
enum class Lock { kNone, kFree, kHeld, kPipe };

// What the folder holds but its lock: a copy of a player's settings file, as the plugin plays with
// it; nothing, as a run leaves it killed at the end of its removal; or only the lock a run had not
// yet named, as a run leaves it killed while it made the lock.
enum class Holds { kSettings, kNothing, kFreshLock };

struct Leftover {
    const char* name;
    const char* folder;  // its name
    Lock lock;
    bool kept;
    int changedSecondsAgo;
    bool removed;
    unsigned mode = 0700;       // on Linux: the folder's permissions
    bool isFile = false;        // a file of a scratch folder's name
    bool linksOutside = false;  // holds a hard link to a read-only file outside it
    Holds holds = Holds::kSettings;
};

void PrintTo(const Leftover& leftover, std::ostream* out) {
    *out << leftover.name;
}

bool ReadOnly(const fs::path& file) {
    return (fs::status(file).permissions() & fs::perms::owner_write) == fs::perms::none;
}

class Leftovers : public testing::TestWithParam<Leftover> {};

TEST_P(Leftovers, GoWhenNoRunHoldsOrKeepsThem) {
    const Leftover& leftover = GetParam();
    const Below below;
    // A lock as a running run holds it: that of a folder this process made and still holds.
    std::optional<sim::stage::ScratchFolder> running;
    fs::path folder = below.Path() / leftover.folder;
    const fs::path outside = below.Path() / "outside.ini";
    if (leftover.isFile) {
        test::WriteFile(folder, "not a folder");
    } else if (leftover.lock == Lock::kHeld) {
        running.emplace();
        ASSERT_EQ(running->Make(below.Path(), "holvane-run"), "");
        folder = running->Path();
    } else {
        fs::create_directories(folder);
        if (leftover.lock == Lock::kFree) {
            test::WriteFile(folder / "lock", "");
        }
#if !defined(_WIN32)
        if (leftover.lock == Lock::kPipe) {
            ASSERT_EQ(mkfifo((folder / "lock").c_str(), 0600), 0);
        }
#endif
    }
    if (!leftover.isFile) {
        // A copy of a player's settings file, as the plugin plays with it: what a running run
        // plays with must survive, not only the lock it holds.
        if (leftover.holds == Holds::kSettings) {
            test::WriteFile(folder / "Game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini",
                            "[Settings]\n");
        } else if (leftover.holds == Holds::kFreshLock) {
            test::WriteFile(folder / "lock.new", "");
        }
        if (leftover.kept) {
            test::WriteFile(folder / "kept", "");
        }
        if (leftover.linksOutside) {
            test::WriteFile(outside, "[Settings]\n");
            fs::permissions(outside,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            fs::create_hard_link(outside, folder / "Game" / "linked.ini");
            ASSERT_TRUE(ReadOnly(outside));
        }
#if !defined(_WIN32)
        if (!running) {
            ASSERT_EQ(chmod(folder.c_str(), leftover.mode), 0);
        }
#endif
        ASSERT_TRUE(test::SetChanged(folder, leftover.changedSecondsAgo));
    }

    // A removal that waits on a pipe ends when a writer comes: the test is one, late.
    auto removal = std::async(std::launch::async, [&] {
        sim::stage::RemoveStaleScratchFolders(below.Path(), "holvane-run");
    });
    if (removal.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the removal of stale folders hangs";
#if !defined(_WIN32)
        close(open((folder / "lock").c_str(), O_WRONLY | O_NONBLOCK));
#endif
    }
    removal.get();

    if (leftover.linksOutside) {
        // Removal changes nothing but the folder's own entries (on Windows the read-only
        // attribute belongs to the file, which the link outside shares).
        EXPECT_EQ(test::ReadFile(outside), "[Settings]\n");
        EXPECT_TRUE(ReadOnly(outside)) << "the file outside is no longer read-only";
        fs::permissions(outside, fs::perms::owner_write, std::filesystem::perm_options::add);
    }
    const fs::path settings = folder / "Game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini";
    if (leftover.holds == Holds::kSettings) {
        EXPECT_EQ(!fs::exists(leftover.isFile ? folder : settings), leftover.removed);
    }
    EXPECT_EQ(!fs::exists(folder), leftover.removed);
}

constexpr int kLongAgo = 3600;

const Leftover kLeftovers[] = {
    {"LockFree", kName, Lock::kFree, false, 0, true},
    {"LockHeld", kName, Lock::kHeld, false, kLongAgo, false},
    // Without a lock, a folder that holds something is no run's: a folder of the user's renamed to
    // a scratch folder's name, as far as anyone can tell.
    {"NoLockChangedLongAgo", kName, Lock::kNone, false, kLongAgo, false},
    // A run killed at the end of its removal, or while it made its lock; changed longer ago than
    // a run takes between its folder and its lock (a minute), and not.
    {"NoLockNothingInItChangedLongAgo", kName, Lock::kNone, false, kLongAgo, true, 0700, false,
     false, Holds::kNothing},
    {"NoLockNothingInItTenMinutesAgo", kName, Lock::kNone, false, 600, true, 0700, false, false,
     Holds::kNothing},
    {"NoLockNothingInItHalfAMinuteAgo", kName, Lock::kNone, false, 30, false, 0700, false, false,
     Holds::kNothing},
    {"NoLockOnlyTheLockNotYetNamed", kName, Lock::kNone, false, 600, true, 0700, false, false,
     Holds::kFreshLock},
    // A run between making its folder and its lock.
    {"NoLockChangedJustNow", kName, Lock::kNone, false, 0, false},
    {"KeptLockFree", kName, Lock::kFree, true, kLongAgo, false},
    {"KeptWithoutLock", kName, Lock::kNone, true, kLongAgo, false},
    {"AnotherProgramsFolder", "holvane-check-0123456789abcdef0123456789abcdef", Lock::kFree, false,
     kLongAgo, false},
    {"NameOfAnotherShape", "holvane-run-1234", Lock::kFree, false, kLongAgo, false},
    {"WordsAfterThePrefix", "holvane-run-notes", Lock::kFree, false, kLongAgo, false},
    {"DigitsTooFew", "holvane-run-0123456789abcdef0123456789abcde", Lock::kFree, false, kLongAgo,
     false},
    {"DigitsTooMany", "holvane-run-0123456789abcdef0123456789abcdef0", Lock::kFree, false, kLongAgo,
     false},
    {"AFileOfItsName", kName, Lock::kNone, false, kLongAgo, false, 0700, true},
    {"LockFreeLinkingAReadOnlyFileOutside", kName, Lock::kFree, false, 0, true, 0700, false, true},
#if !defined(_WIN32)
    // Linux only.
    // A pipe is no lock of ours: the folder is one without a lock, and it holds something.
    {"LockAPipeChangedLongAgo", kName, Lock::kPipe, false, kLongAgo, false},
    {"LockAPipeChangedJustNow", kName, Lock::kPipe, false, 0, false},
    // Others may change what it holds, or what it is, while it is removed: it is not ours.
    {"WritableByOthers", kName, Lock::kFree, false, kLongAgo, false, 0703},
    {"WritableByTheGroup", kName, Lock::kNone, false, kLongAgo, false, 0770},
    {"ReadableByAll", kName, Lock::kFree, false, kLongAgo, true, 0755},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, Leftovers, testing::ValuesIn(kLeftovers), test::RowName());

// A run's folder is new and its own; kept, it outlives the run and the next run's clean-up.
TEST(ScratchFolder, IsNewAndGoesUnlessKept) {
    const Below below;
    sim::stage::ScratchFolder first;
    sim::stage::ScratchFolder second;
    ASSERT_EQ(first.Make(below.Path(), "holvane-run"), "");
    ASSERT_EQ(second.Make(below.Path(), "holvane-run"), "");
    EXPECT_NE(first.Path(), second.Path());
    const std::string name = sim::files::Utf8Text(first.Path().filename());
    EXPECT_EQ(name.size(), std::string("holvane-run-").size() + 32) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 12), std::string::npos) << name;

    const fs::path kept = first.Path();
    const fs::path removed = second.Path();
    EXPECT_EQ(first.Keep(), "");
    EXPECT_EQ(first.Remove(), "");
    EXPECT_EQ(second.Remove(), "");
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_FALSE(fs::exists(removed));

    sim::stage::ScratchFolder next;
    ASSERT_EQ(next.Make(below.Path(), "holvane-run"), "");
    EXPECT_TRUE(fs::is_directory(kept)) << "a later run removed a kept folder";
    EXPECT_EQ(sim::stage::Stage::RemoveKept(kept), "");
    EXPECT_FALSE(fs::exists(kept));
}

// A run empties its folder while it still holds the lock: watched while it removes a folder of
// a few thousand files, the folder never lacks its lock while it holds anything, so a run killed
// at any moment of its removal leaves a folder that a later run removes (one with a lock no run
// holds, or an empty one).
TEST(ScratchFolder, EmptiesItselfBeforeItsLockGoes) {
    const Below below;
    sim::stage::ScratchFolder folder;
    ASSERT_EQ(folder.Make(below.Path(), "holvane-run"), "");
    const fs::path path = folder.Path();
    for (int i = 0; i < 3000; ++i) {
        test::WriteFile(path / "Game" / ("file" + std::to_string(i)), "");
    }
    // Looked at by name only: a handle of the watcher's would keep the folder from going on
    // Windows. The game folder goes last of what the run put there.
    std::atomic<bool> ended{false};
    std::atomic<bool> looked{false};
    std::atomic<int> lockless{0};
    std::thread watcher([&] {
        while (!ended.load()) {
            std::error_code error;
            const bool lock = fs::exists(path / "lock", error);
            if (!lock && !error && fs::exists(path / "Game", error)) {
                ++lockless;
            }
            looked = true;
        }
    });
    while (!looked.load()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(folder.Remove(), "");
    ended = true;
    watcher.join();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(lockless.load(), 0) << "the folder held the game folder after its lock went";
}

#if defined(_WIN32)

// Windows only: while a run holds its folder, no one can put another folder in its place: it
// cannot be renamed or removed.
TEST(ScratchFolder, CannotBeRenamedOrRemovedWhileHeld) {
    const Below below;
    sim::stage::ScratchFolder folder;
    ASSERT_EQ(folder.Make(below.Path(), "holvane-run"), "");
    const fs::path elsewhere = below.Path() / "elsewhere";
    EXPECT_FALSE(MoveFileW(folder.Path().c_str(), elsewhere.c_str())) << "renamed";
    EXPECT_FALSE(MoveFileExW(folder.Path().c_str(), elsewhere.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "renamed";
    EXPECT_FALSE(RemoveDirectoryW(folder.Path().c_str())) << "removed";
    EXPECT_TRUE(fs::exists(folder.Path() / "lock"));
    const fs::path path = folder.Path();
    EXPECT_EQ(folder.Remove(), "");
    EXPECT_FALSE(fs::exists(path));
}

#endif

// Another run's clean-up, again and again while runs end: it never finds the lock of a run that is
// removing its folder free, so it never removes that folder too (under Wine each removal then
// meets the other's open files, and the folder stays), and every run's folder goes as it ends.
TEST(ScratchFolder, AnotherRunsCleanUpLeavesARemovalAlone) {
    const Below below;
    std::atomic<bool> ended{false};
    std::thread cleanUp([&] {
        while (!ended.load()) {
            sim::stage::RemoveStaleScratchFolders(below.Path(), "holvane-run");
        }
    });
    constexpr int kRuns = 200;
    int left = 0;
    for (int run = 0; run < kRuns; ++run) {
        sim::stage::ScratchFolder folder;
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

#if !defined(_WIN32)

// ---- On a machine of several users --------------------------------------------------------------

// A stale folder of the right name is another user's: root could remove it, and leaves it.
TEST(StaleScratchFolders, AnotherUsersFolderIsLeftAlone) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a folder of another user's";
    }
    const Below below;
    const fs::path folder = below.Path() / kName;
    test::WriteFile(folder / "Game" / "Holvane.ini", "[Settings]\n");
    test::WriteFile(folder / "lock", "");
    constexpr uid_t kSomeoneElse = 4242;
    for (const fs::path& path :
         {folder, folder / "Game", folder / "Game" / "Holvane.ini", folder / "lock"}) {
        ASSERT_EQ(lchown(path.c_str(), kSomeoneElse, kSomeoneElse), 0) << path;
    }
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    ASSERT_TRUE(test::SetChanged(folder, kLongAgo));

    sim::stage::RemoveStaleScratchFolders(below.Path(), "holvane-run");

    EXPECT_TRUE(fs::exists(folder / "Game" / "Holvane.ini")) << "another user's folder was emptied";
}

// Another program, while the removal runs, swaps a folder below a stale scratch folder for a link
// to a folder outside, again and again: the removal goes on in the folder it opened, and nothing
// outside is touched. (Removed by name, each entry would be looked for through the link.)
TEST(StaleScratchFolders, AFolderSwappedForALinkIsNeverEntered) {
    const Below below;
    const fs::path outside = below.Path() / "outside";
    constexpr int kFiles = 64;
    const auto name = [](int i) { return "file" + std::to_string(i); };
    for (int i = 0; i < kFiles; ++i) {
        test::WriteFile(outside / name(i), "keep");
    }
    constexpr int kRounds = 100;
    int touched = 0;
    for (int round = 0; round < kRounds && touched == 0; ++round) {
        const fs::path folder = below.Path() / kName;
        const fs::path inner = folder / "Game";
        for (int i = 0; i < kFiles; ++i) {
            test::WriteFile(inner / name(i), "");
        }
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
        ASSERT_TRUE(test::SetChanged(folder, kLongAgo));
        std::atomic<bool> ended{false};
        std::thread swapper([&] {
            const fs::path aside = folder / "Game.aside";
            while (!ended.load()) {
                if (rename(inner.c_str(), aside.c_str()) == 0) {
                    symlink(outside.c_str(), inner.c_str());
                    std::this_thread::yield();
                    unlink(inner.c_str());
                    rename(aside.c_str(), inner.c_str());
                }
            }
        });
        sim::stage::RemoveStaleScratchFolders(below.Path(), "holvane-run");
        ended = true;
        swapper.join();
        for (int i = 0; i < kFiles; ++i) {
            touched += fs::exists(outside / name(i)) ? 0 : 1;
        }
        std::error_code ignored;
        sim::files::RemoveTree(folder, ignored);
    }
    EXPECT_EQ(touched, 0) << "files outside the scratch folder were removed through a link";
}

// A link of a scratch folder's name is never followed: the folder it points to, stale to look at
// (a free lock, a settings file), is the user's own, and stays whole.
TEST(StaleScratchFolders, ALinkOfAScratchFoldersNameIsNotFollowed) {
    const Below below;
    const fs::path own = below.Path() / "my folder";
    test::WriteFile(own / "lock", "");
    test::WriteFile(own / "Game" / "notes.txt", "mine");
    ASSERT_EQ(chmod(own.c_str(), 0700), 0);
    ASSERT_TRUE(test::SetChanged(own, kLongAgo));
    fs::create_directory_symlink(own, below.Path() / kName);

    sim::stage::RemoveStaleScratchFolders(below.Path(), "holvane-run");

    EXPECT_TRUE(fs::is_symlink(below.Path() / kName));
    EXPECT_EQ(test::ReadFile(own / "Game" / "notes.txt"), "mine") << "emptied through the link";
    EXPECT_TRUE(fs::exists(own / "lock"));
}

// ---- Where a scratch folder may lie -------------------------------------------------------------

struct Place {
    const char* name;
    std::vector<std::pair<const char*, unsigned>> folders;   // made in order, with their modes
    std::vector<std::pair<const char*, const char*>> links;  // name, target (relative to below)
    const char* below;                                       // where the scratch folder would be
    const char* named;  // the folder the refusal names; null: none, the folder may be used
};

void PrintTo(const Place& row, std::ostream* out) {
    *out << row.name;
}

// Every folder on the path is judged, the folders above included, and so is where a link leads
// and the folder that holds the link: someone who can rename what a folder holds can put a folder
// of theirs, holding links, in the place of the scratch folder.
const Place kPlaces[] = {
    {"OwnAndPrivate", {{"own", 0700}}, {}, "own", nullptr},
    {"ReadableByAll", {{"own", 0755}}, {}, "own", nullptr},
    {"WritableByAll", {{"team", 0777}}, {}, "team", "team"},
    {"WritableByTheGroup", {{"team", 0770}}, {}, "team", "team"},
    {"WritableByOthersOnly", {{"team", 0703}}, {}, "team", "team"},
    {"WritableByAllWithTheStickyBit", {{"shared", 01777}}, {}, "shared", nullptr},
    {"PrivateInAFolderWritableByAll", {{"team", 0777}, {"team/own", 0700}}, {}, "team/own", "team"},
    {"PrivateInASharedFolder",
     {{"shared", 01777}, {"shared/own", 0700}},
     {},
     "shared/own",
     nullptr},
    {"ALinkToAFolderWritableByAll",
     {{"own", 0700}, {"team", 0777}},
     {{"own/tmp", "../team"}},
     "own/tmp",
     "team"},
    {"ALinkInAFolderWritableByAll",
     {{"own", 0700}, {"team", 0777}},
     {{"team/tmp", "../own"}},
     "team/tmp",
     "team"},
    {"ALinkToAPrivateFolder",
     {{"own", 0700}, {"other", 0700}},
     {{"own/tmp", "../other"}},
     "own/tmp",
     nullptr},
};

class Places : public testing::TestWithParam<Place> {};

TEST_P(Places, AreUsedOnlyWhereNoOneElseCanRenameWhatTheyHold) {
    const Place& row = GetParam();
    const Below below;
    for (const auto& [name, mode] : row.folders) {
        fs::create_directory(below.Path() / name);
        ASSERT_EQ(chmod((below.Path() / name).c_str(), mode), 0) << name;
    }
    for (const auto& [name, target] : row.links) {
        fs::create_directory_symlink(target, below.Path() / name);
    }
    const fs::path place = below.Path() / row.below;
    // A stale folder of another run there: removed only where the place may be used.
    const fs::path stale = place / kName;
    test::WriteFile(stale / "lock", "");
    ASSERT_EQ(chmod(stale.c_str(), 0700), 0);

    const std::string why = sim::stage::OthersCanReplace(place);
    sim::stage::ScratchFolder folder;
    const std::string problem = folder.Make(place, "holvane-run");

    if (row.named == nullptr) {
        EXPECT_EQ(why, "");
        EXPECT_EQ(problem, "");
        EXPECT_FALSE(fs::exists(stale)) << "a stale folder stays";
        return;
    }
    const std::string named = (below.Path() / row.named).string();
    EXPECT_THAT(why, testing::HasSubstr(named)) << why;
    EXPECT_THAT(why,
                testing::HasSubstr("and it has no sticky bit, so they can rename what it holds"));
    EXPECT_EQ(problem, "will not make the scratch folder in " + place.string() + ": " + why +
                           ". Set TMPDIR to a folder of your own, such as one made with mkdir -m "
                           "700 ~/tmp");
    EXPECT_TRUE(folder.Path().empty());
    EXPECT_TRUE(fs::exists(stale / "lock")) << "removed where others may rename what it holds";
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(place)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(left, testing::ElementsAre(kName)) << "a folder was made there";
}

INSTANTIATE_TEST_SUITE_P(Table, Places, testing::ValuesIn(kPlaces), test::RowName());

// A folder of another user's, and a folder above one, as root sees them: that user can rename
// what it holds, whatever its mode; root's own are root's.
TEST(ScratchFolderPlaces, AnotherUsersFolderIsNoPlaceForOne) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a folder of another user's";
    }
    const Below below;
    constexpr uid_t kSomeoneElse = 4242;
    for (const char* const name : {"theirs", "theirs/mine"}) {
        fs::create_directory(below.Path() / name);
        ASSERT_EQ(chmod((below.Path() / name).c_str(), 0755), 0);
    }
    ASSERT_EQ(lchown((below.Path() / "theirs").c_str(), kSomeoneElse, kSomeoneElse), 0);
    for (const char* const place : {"theirs", "theirs/mine"}) {
        SCOPED_TRACE(place);
        EXPECT_EQ(sim::stage::OthersCanReplace(below.Path() / place),
                  (below.Path() / "theirs").string() +
                      " is another user's (user 4242), who can rename what it holds");
    }
    EXPECT_EQ(sim::stage::OthersCanReplace(below.Path()), "");
}

// A lock that is another user's file is no lock: the folder, which holds something, stays.
TEST(StaleScratchFolders, ALockOfAnotherUsersIsNoLock) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file of another user's";
    }
    const Below below;
    const fs::path folder = below.Path() / kName;
    test::WriteFile(folder / "Game" / "Holvane.ini", "[Settings]\n");
    test::WriteFile(folder / "lock", "");
    ASSERT_EQ(lchown((folder / "lock").c_str(), 4242, 4242), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    ASSERT_TRUE(test::SetChanged(folder, kLongAgo));

    sim::stage::RemoveStaleScratchFolders(below.Path(), "holvane-run");

    EXPECT_TRUE(fs::exists(folder / "Game" / "Holvane.ini"));
}

// ---- Modes --------------------------------------------------------------------------------------

// Every entry below root: none may be written by anyone but its user, who may change and remove
// each (whatever took the owner's bits, the run could not remove its folder), and root is its
// user's alone.
void ExpectPrivate(const fs::path& root) {
    struct stat status {};
    ASSERT_EQ(lstat(root.c_str(), &status), 0) << root;
    EXPECT_EQ(status.st_mode & 07777, 0700u) << root;
    std::error_code error;
    int entries = 0;
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        ASSERT_EQ(lstat(entry->path().c_str(), &status), 0) << entry->path();
        EXPECT_EQ(status.st_mode & (S_IWGRP | S_IWOTH), 0u)
            << entry->path() << " has mode 0" << std::oct << (status.st_mode & 07777);
        const mode_t own = S_ISDIR(status.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR;
        EXPECT_EQ(status.st_mode & own, own)
            << entry->path() << " has mode 0" << std::oct << (status.st_mode & 07777);
        ++entries;
    }
    EXPECT_FALSE(error) << error.message();
    EXPECT_GT(entries, 3) << "nothing to look at in " << root;
}

// A run's scratch folder and what a session and a check put into it (the game folder, the
// settings, the plugin's log and output) are the same whatever the umask: under umask 000 another
// user could otherwise write into them.
TEST(ScratchFolder, ModesDoNotDependOnTheUmask) {
    // 0277: not even the owner's write bit is left.
    for (const mode_t mask : {0000, 0022, 0077, 0277}) {
        SCOPED_TRACE("umask 0" + std::to_string(mask / 8) + std::to_string(mask % 8));
        const Below below;
        // The test's own files, before the umask: under 0277 not even their user could write them.
        const fs::path scenario = below.Path() / "kept.scenario";
        test::WriteFile(scenario,
                        "ini\n| [Settings]\n| bLogging = 1\nload\npost-load\n"
                        "data-loaded\nload-save\n");
        fs::create_directories(below.Path() / "output");
        test::WriteFile(below.Path() / "Holvane.ini", test::kIni);
        const mode_t before = umask(mask);

        test::ToolRun session;
        {
            const test::ScopedTemporaryFolder temporary(below.Path());
            session =
                test::RunTool({"--keep", "--json", scenario.string()}, below.Path() / "output");
        }
        EXPECT_EQ(session.status, 0) << session.out << session.err;
        const std::vector<test::JsonObject> lines = test::JsonLines(session.out);
        ASSERT_FALSE(lines.empty()) << session.out;
        const auto scratch = lines.front().find("scratchFolder");
        ASSERT_NE(scratch, lines.front().end()) << session.out;
        const fs::path kept = sim::files::Utf8Path(scratch->second.text);
        ExpectPrivate(kept);
        EXPECT_EQ(sim::stage::Stage::RemoveKept(kept), "");

        sim::stage::Stage stage;
        ASSERT_EQ(stage.Make(below.Path(), "holvane-check"), "");
        settings_check::CheckOptions options;
        options.pluginPath = sim::PluginBesideProgram();
        options.iniFile = (below.Path() / "Holvane.ini").string();
        options.stage = &stage;
        std::FILE* const out = std::tmpfile();
        EXPECT_EQ(settings_check::CheckSettings(options, out, out), 0);
        std::fclose(out);
        ExpectPrivate(stage.Root());
        EXPECT_EQ(stage.Remove(), "");
        umask(before);
    }
}

#endif

}  // namespace
