// Scratch folders, prefix-<32 random hex digits>, where a run lays out a game folder for the
// plugin (Stage.h).
//
// The run must create its folder: one that was there already is never used, and its name cannot
// be guessed. For as long as the run lasts it holds the folder's lock file (on Windows open without
// delete sharing, elsewhere under an exclusive flock), so that a later run of the same prefix can
// tell a folder left by a run that was killed (with a copy of a player's settings file in it) from
// one in use: it removes the folders whose lock it can take, and those without a lock that hold
// nothing (a run killed before it made its lock, or at the end of its removal) and were last
// changed a while ago. A run empties its folder while it holds the lock, and takes the lock away
// last; a folder without a lock that holds something is no run's, and stays. A folder the run was
// asked to keep holds a file "kept", and stays. On Windows the run holds the folder itself open
// without delete sharing too: no one can rename it and put another of its name in its place
// (Windows refuses to rename a folder that holds an open file; Wine does not). On Linux the
// folder is its user's alone (mode 0700, whatever the umask), and so is what the stage puts in
// it; and no folder is made, or removed, where someone other than root and the user could rename
// it and put one of theirs in its place (OthersCanReplace).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace sim::stage {

namespace fs = std::filesystem;

// How a program words what went wrong with its scratch folder:
//   HolvaneCheck: "cannot create its scratch folder\n  PATH\n(error 5: Access is denied.)"
//   holvane-run:  "cannot create the scratch folder PATH: Permission denied"
struct ScratchWords {
    std::string folder = "the scratch folder";
    bool pathOnItsOwnLine = false;  // the path on a line of its own, the system's words in ()
    std::string cannotRemove = "cannot remove";
    // Who says, at the exit, what could not be removed before (Stage.h).
    std::string command = "holvane-run";
};

// The folder for temporary files, absolute: a run enters its game folder, so a relative one would
// lead elsewhere from there. On Windows TMP's, as GetTempPath takes it; elsewhere TMPDIR's, TMP's,
// TEMP's or TEMPDIR's, the first set (as mktemp takes TMPDIR, an empty variable counts as unset),
// and /tmp without them.
fs::path TemporaryFolder(std::error_code& error);

// Removes every folder of prefix's form in below that an earlier run left and no running one
// holds. Names of other shapes, links and files are left alone, and on Linux so is a folder of
// another user's or one that others may write in (below may be a /tmp shared by everyone), and a
// lock that is no regular file of this user's is no lock; what cannot be removed stays for the
// next run. On Linux nothing is removed in a below that OthersCanReplace.
void RemoveStaleScratchFolders(const fs::path& below, std::string_view prefix);

#if !defined(_WIN32)
// Why someone other than root and this user could rename a folder made in below (absolute) and
// put one of theirs, holding links, in its place, so that a run writes through them, or rename a
// folder of this user's to a scratch folder's name for a later run to remove: the first folder on
// below's path, links followed as the system follows them, that is another user's, or that others
// may write in without the sticky bit. Empty when there is none: /tmp (root's, sticky) is safe,
// and so is a folder of the user's own that only the user may write in.
std::string OthersCanReplace(const fs::path& below);
#endif

class ScratchFolder {
  public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Removes the stale folders of prefix in below, then creates a new one there with its lock.
    // Empty on success, otherwise what went wrong, in words; on Linux it makes none where
    // OthersCanReplace, and says so.
    std::string Make(const fs::path& below, std::string_view prefix,
                     const ScratchWords& words = {});
    const fs::path& Path() const { return path_; }
    const ScratchWords& Words() const { return words_; }

    // Later runs leave the folder alone, and Remove leaves it where it is. Empty on success.
    std::string Keep();
    bool Kept() const { return kept_; }

    // Lets the lock go and removes the folder, unless it is kept; a link in it goes as a link, and
    // what it points to stays (sim/files/RemoveTree.h). Empty when it is gone, otherwise what
    // is left and why, in words.
    std::string Remove();

  private:
    void EmptyWhileLocked();
    void DropLock();
    void LetGo();

    fs::path path_;
    ScratchWords words_;
    bool kept_ = false;
#if defined(_WIN32)
    void* folder_ = nullptr;  // HANDLE; null when not held
    void* lock_ = nullptr;
#else
    int lock_ = -1;
#endif
};

// What went wrong with a scratch folder, in the program's words: failed ("cannot create"), the
// folder's name, the path, and the system's words (none when empty).
std::string ScratchProblem(const ScratchWords& words, std::string_view failed, const fs::path& path,
                           const std::string& why);

}  // namespace sim::stage
