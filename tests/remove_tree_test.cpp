// Removing a folder the project made (sim/files/RemoveTree.h): everything below it goes, a link
// goes as a link, and what a link points to stays as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "sim/files/RemoveTree.h"
#include "sim/files/Utf8Path.h"
#include "tests/support/Links.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"
#include "tests/support/Share.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

using sim::files::RemoveTree;
using sim::files::Utf8Path;
using test::LinkKind;

// As a player's settings file may be, and as a copy of it stays. (Wine keeps the attribute on files
// only.)
void MakeReadOnly(const test::fs::path& path) {
#if defined(_WIN32)
    SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_READONLY);
#else
    test::fs::permissions(
        path,
        test::fs::perms::owner_write | test::fs::perms::group_write | test::fs::perms::others_write,
        test::fs::perm_options::remove);
#endif
}

bool IsReadOnly(const test::fs::path& path) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    std::error_code error;
    const auto writable =
        test::fs::perms::owner_write | test::fs::perms::group_write | test::fs::perms::others_write;
    return (test::fs::status(path, error).permissions() & writable) == test::fs::perms::none &&
           !error;
#endif
}

// A folder of the test's own below the folder for temporary files, with a scratch folder laid out
// as holvane-run's is, and, beside it, folders and a file that links may point to.
class Stage {
  public:
    Stage() {
        std::random_device random;
        root_ = test::fs::temp_directory_path() /
                ("holvane-remove-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                 std::to_string(random()));
        test::WriteFile(Scratch() / "Documents" / "My Games" / "log.txt", "log");
        test::WriteFile(Scratch() / "Game" / "Data" / "SFSE" / "Plugins" / "Holvane.ini", "ini");
        test::WriteFile(Folder() / "keep.txt", "keep");
        test::WriteFile(Folder() / "inner" / "deep.txt", "deep");
        test::WriteFile(File(), "file");
        test::WriteFile(ReadOnlyFile(), "read-only");
        MakeReadOnly(ReadOnlyFile());
        test::fs::create_directories(EmptyFolder());
    }
    ~Stage() {
#if defined(_WIN32)
        for (const test::fs::path& link : unixLinks_) {
            test::RemoveUnixLink(link);
        }
#endif
        std::error_code error;
        EXPECT_TRUE(RemoveTree(root_, error)) << error.message();
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    const test::fs::path& Root() const {
        return root_;
    }
    test::fs::path Scratch() const {
        return root_ / "scratch";
    }
    test::fs::path Folder() const {
        return root_ / "outside";
    }
    test::fs::path File() const {
        return root_ / "outside.txt";
    }
    test::fs::path EmptyFolder() const {
        return root_ / "empty";
    }
    test::fs::path ReadOnlyFile() const {
        return root_ / "read-only.txt";
    }

    // A Unix link the stage removes from the Linux side at its end.
    void LeaveToLinux(const test::fs::path& link) {
        unixLinks_.push_back(link);
    }

    // The folders and the file beside the scratch folder are there and hold what they held.
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(test::ReadFile(Folder() / "keep.txt"), "keep");
        EXPECT_EQ(test::ReadFile(Folder() / "inner" / "deep.txt"), "deep");
        EXPECT_EQ(test::ReadFile(File()), "file");
        EXPECT_EQ(test::ReadFile(ReadOnlyFile()), "read-only");
        EXPECT_TRUE(IsReadOnly(ReadOnlyFile())) << "its read-only file became writable";
        EXPECT_TRUE(test::fs::is_directory(EmptyFolder()));
    }

  private:
    test::fs::path root_;
    std::vector<test::fs::path> unixLinks_;
};

// ---- Links ----------------------------------------------------------------------------------

// An empty folder is what a call that follows a link while removing a folder removes.
enum class Target { kFolder, kEmptyFolder, kFile, kReadOnlyFile, kNothing };
enum class Place {
    kInside,                // two folders down in the scratch folder
    kIsTheFolder,           // the folder given is the link
    kIsTheFolderWithSlash,  // ... named with a trailing separator
};

struct LinkCase {
    const char* name;
    LinkKind kind;
    Target target;
    Place place;
};

const LinkCase kLinkCases[] = {
    {"SymbolicLinkToAFolder", LinkKind::kSymbolicLink, Target::kFolder, Place::kInside},
    {"SymbolicLinkToAFile", LinkKind::kSymbolicLink, Target::kFile, Place::kInside},
    {"SymbolicLinkToNothing", LinkKind::kSymbolicLink, Target::kNothing, Place::kInside},
    {"FolderIsASymbolicLink", LinkKind::kSymbolicLink, Target::kFolder, Place::kIsTheFolder},
    {"FolderWithSlashIsASymbolicLink", LinkKind::kSymbolicLink, Target::kFolder,
     Place::kIsTheFolderWithSlash},
    {"Junction", LinkKind::kJunction, Target::kFolder, Place::kInside},
    {"FolderIsAJunction", LinkKind::kJunction, Target::kFolder, Place::kIsTheFolder},
    {"UnixLinkUnderWineToAFolder", LinkKind::kUnixLink, Target::kFolder, Place::kInside},
    {"UnixLinkUnderWineToAnEmptyFolder", LinkKind::kUnixLink, Target::kEmptyFolder, Place::kInside},
    {"UnixLinkUnderWineToAFile", LinkKind::kUnixLink, Target::kFile, Place::kInside},
    {"FolderIsAUnixLinkUnderWine", LinkKind::kUnixLink, Target::kFolder, Place::kIsTheFolder},
    // Removing it removes a name, and changes nothing of the file: a read-only one stays so.
    {"HardLinkToAReadOnlyFile", LinkKind::kHardLink, Target::kReadOnlyFile, Place::kInside},
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class RemoveTreeLink : public testing::TestWithParam<LinkCase> {};

// A link goes as a link wherever the platform can remove one so; the Windows calls under Wine
// cannot remove a Unix link without removing what it points to, so that link stays, and says so.
// Either way nothing it points to is touched, and everything else goes.
TEST_P(RemoveTreeLink, GoesAsALinkAndWhatItPointsToStays) {
    const LinkCase& c = GetParam();
    Stage stage;
    const test::fs::path target = c.target == Target::kFolder         ? stage.Folder()
                                  : c.target == Target::kEmptyFolder  ? stage.EmptyFolder()
                                  : c.target == Target::kFile         ? stage.File()
                                  : c.target == Target::kReadOnlyFile ? stage.ReadOnlyFile()
                                                                      : stage.Root() / "nowhere";
    const test::fs::path link = c.place == Place::kInside
                                    ? stage.Scratch() / "Game" / "Data" / "linked"
                                    : stage.Root() / "linked scratch";
    if (const std::string reason = test::MakeLink(c.kind, target, link); !reason.empty()) {
        GTEST_SKIP() << test::NameOf(c.kind) << " cannot be made here: " << reason;
    }
    if (c.kind == LinkKind::kUnixLink) {
        stage.LeaveToLinux(link);
    }
    const test::fs::path given = c.place == Place::kInside                 ? stage.Scratch()
                                 : c.place == Place::kIsTheFolderWithSlash ? link / ""
                                                                           : link;

    std::error_code error;
    const bool removed = RemoveTree(given, error);

    stage.ExpectOutsideUntouched();
    EXPECT_FALSE(test::Exists(stage.Root() / "nowhere"));
    if (c.kind != LinkKind::kUnixLink) {
        EXPECT_TRUE(removed) << error.message();
        EXPECT_FALSE(error) << error.message();
        EXPECT_FALSE(test::Exists(link));
        EXPECT_EQ(test::Exists(stage.Scratch()), c.place != Place::kInside);
    } else {
        EXPECT_FALSE(removed);
        EXPECT_EQ(error, sim::files::LinkLeftError()) << error.message();
        EXPECT_TRUE(test::Exists(link));
        if (c.place == Place::kInside) {
            EXPECT_FALSE(test::Exists(stage.Scratch() / "Documents"));
            EXPECT_FALSE(test::Exists(stage.Scratch() / "Game" / "Data" / "SFSE"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RemoveTreeLink, testing::ValuesIn(kLinkCases), test::RowName());

// ---- What goes ------------------------------------------------------------------------------

struct ContentCase {
    const char* name;
    // Lays out what the case removes below root; the path to remove.
    test::fs::path (*lay)(const test::fs::path& root);
};

const ContentCase kContentCases[] = {
    {"FoldersBelowFolders",
     [](const test::fs::path& root) {
         test::WriteFile(root / "a" / "b" / "c" / "d.txt", "d");
         test::WriteFile(root / "a" / "e.txt", "e");
         test::fs::create_directories(root / "a" / "empty");
         return root / "a";
     }},
    {"ReadOnlyFileInAReadOnlyFolder",
     [](const test::fs::path& root) {
         const test::fs::path plugins = root / "a" / "Plugins";
         test::WriteFile(plugins / "Holvane.ini", "ini");
         MakeReadOnly(plugins / "Holvane.ini");
#if defined(_WIN32)
         EXPECT_NE(GetFileAttributesW((plugins / "Holvane.ini").c_str()) & FILE_ATTRIBUTE_READONLY,
                   0u);
         // A read-only folder on Linux would keep its entries from anyone but root.
         MakeReadOnly(plugins);
#endif
         return root / "a";
     }},
    {"NamesWithBlanksAndLettersOutsideAscii",
     [](const test::fs::path& root) {
         const test::fs::path folder = root / Utf8Path("Jos\xC3\xA9 \xCE\xA9 (1)");
         test::WriteFile(folder / Utf8Path("s\xC3\xA9"
                                           "ance.txt"),
                         "x");
         return folder;
     }},
    // As a scratch folder below a %TEMP% deep in a user's folders can be.
    {"PathLongerThanMaxPath",
     [](const test::fs::path& root) {
         test::fs::path deep = root / "a";
         while (deep.native().size() < 300) {
             deep /= Utf8Path(
                 "Holvane source (unpacked) \xC3\x86r\xC3\xB8sk\xC3\xB8"
                 "bing");
         }
         test::WriteFile(deep / "Holvane.ini", "ini");
         return root / "a";
     }},
    {"EmptyFolder",
     [](const test::fs::path& root) {
         test::fs::create_directories(root / "a");
         return root / "a";
     }},
    {"AFile",
     [](const test::fs::path& root) {
         test::WriteFile(root / "a.txt", "a");
         return root / "a.txt";
     }},
    {"NothingThere", [](const test::fs::path& root) { return root / "missing"; }},
    {"NothingAboveIt", [](const test::fs::path& root) { return root / "missing" / "below"; }},
};

void PrintTo(const ContentCase& c, std::ostream* out) {
    *out << c.name;
}

class RemoveTreeContents : public testing::TestWithParam<ContentCase> {};

TEST_P(RemoveTreeContents, NothingIsLeft) {
    Stage stage;
    const test::fs::path path = GetParam().lay(stage.Root());

    std::error_code error;
    EXPECT_TRUE(RemoveTree(path, error)) << error.message();
    EXPECT_FALSE(error) << error.message();
    EXPECT_FALSE(test::Exists(path));
    stage.ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveTreeContents, testing::ValuesIn(kContentCases),
                         test::RowName());

TEST(RemoveTree, AnEmptyPathIsRefused) {
    std::error_code error;
    EXPECT_FALSE(RemoveTree(test::fs::path(), error));
    EXPECT_EQ(error, std::make_error_code(std::errc::invalid_argument));
}

#if !defined(_WIN32)
// A folder opened for removal is renamed away and an empty one put at its name: the folder opened
// is emptied through its descriptor, and the one put in its place stays, with the reason.
TEST(RemoveFolderAt, LeavesAFolderPutInThePlaceOfTheOneOpened) {
    Stage stage;
    const test::fs::path opened = stage.Scratch() / "Game";
    const int parent = open(stage.Scratch().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folder = open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0);
    ASSERT_GE(folder, 0);
    test::fs::rename(opened, stage.Scratch() / "Game.aside");
    test::fs::create_directory(opened);

    std::error_code error;
    EXPECT_FALSE(sim::files::RemoveFolderAt(parent, "Game", folder, error));
    close(folder);
    close(parent);

    EXPECT_EQ(error.message(),
              "a folder was put in the place of one being removed; it is left as it is");
    EXPECT_TRUE(test::fs::is_directory(opened)) << "the folder put in its place was removed";
    EXPECT_TRUE(test::fs::is_empty(stage.Scratch() / "Game.aside"));
}

// A file system mounted in a folder being removed (a bind mount of a user's folder, say) is never
// entered: what it holds stays, and the folder with it. As root, in a mount namespace of the
// test's own, which goes with its process.
TEST(RemoveTree, AFolderOnAnotherFileSystemIsNotEntered) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can mount a file system";
    }
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
        GTEST_SKIP() << "no mount namespace of its own here: " << std::strerror(errno);
    }
    Stage stage;
    const test::fs::path mounted = stage.Scratch() / "Game" / "mounted";
    test::fs::create_directories(mounted);
    ASSERT_EQ(mount("holvane-test", mounted.c_str(), "tmpfs", 0, "size=64k"), 0)
        << std::strerror(errno);
    test::WriteFile(mounted / "theirs.txt", "theirs");

    std::error_code error;
    EXPECT_FALSE(RemoveTree(stage.Scratch(), error));

    EXPECT_EQ(error.message(),
              "a folder on another file system (a mount point) is left as it is, with what it "
              "holds");
    EXPECT_EQ(test::ReadFile(mounted / "theirs.txt"), "theirs");
    EXPECT_FALSE(test::Exists(stage.Scratch() / "Documents")) << "the rest of the folder stays";
    EXPECT_EQ(umount(mounted.c_str()), 0) << std::strerror(errno);
}
#endif

#if defined(_WIN32)
// What cannot go stays with the reason, and the rest goes. (Linux removes a file in use.)
TEST(RemoveTree, AFileInUseStaysAndTheRestGoes) {
    Stage stage;
    const test::fs::path log = stage.Scratch() / "Documents" / "My Games" / "log.txt";
    HANDLE const open = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);

    std::error_code error;
    const bool removed = RemoveTree(stage.Scratch(), error);
    CloseHandle(open);

    EXPECT_FALSE(removed);
    EXPECT_EQ(error.value(), ERROR_SHARING_VIOLATION) << error.message();
    EXPECT_TRUE(test::Exists(log));
    EXPECT_FALSE(test::Exists(stage.Scratch() / "Game"));
    EXPECT_TRUE(RemoveTree(stage.Scratch(), error)) << error.message();
}

// A folder named by its network share goes, every entry below it with it; nothing outside it is
// touched (the current drive's \\localhost\... is another folder, and holds nothing).
TEST(RemoveTree, AFolderOnANetworkShareGoes) {
    Stage stage;
    const test::NetworkShare share(stage.Root());
    if (share.Path().empty()) {
        GTEST_SKIP() << share.Problem();
    }

    std::error_code error;
    EXPECT_TRUE(RemoveTree(share.Of(stage.Scratch()), error)) << error.message();

    EXPECT_FALSE(test::Exists(stage.Scratch()));
    stage.ExpectOutsideUntouched();
}
#endif

}  // namespace
