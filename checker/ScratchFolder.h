// HolvaneCheck's scratch folder below %TEMP%, where the plugin plays and the copies it runs lie.
//
// Its name, HolvaneCheck- and 32 random hex digits, cannot be guessed, and the run must have
// created it: a folder that was there already is never used. For as long as the run lasts it
// holds the folder's lock file open without delete sharing, so that a later run can tell a
// folder left by a check that was killed (with a copy of a player's settings file in it) from
// one in use: it removes the folders of earlier checks whose lock it can take. It holds the
// folder itself open without delete sharing too: no one can rename it and put another of its
// name in its place (Windows refuses to rename a folder that holds an open file; Wine does not).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace checker {

namespace fs = std::filesystem;

// Removes every folder in temp that an earlier HolvaneCheck left and no running one holds: its
// lock can be taken, or it has none (a check killed before it made one) and was last changed a
// while ago. Names of other shapes are left alone. What cannot be removed stays for the next run.
void RemoveStaleScratchFolders(const fs::path& temp);

class ScratchFolder {
  public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Creates the folder and its lock in temp. Empty on success, otherwise what went wrong.
    std::string Make(const fs::path& temp);
    const fs::path& Path() const { return path_; }
    // Lets the lock go and removes the folder. Empty on success, otherwise what went wrong.
    std::string Remove();

  private:
    fs::path path_;
    HANDLE folder_ = INVALID_HANDLE_VALUE;
    HANDLE lock_ = INVALID_HANDLE_VALUE;
};

}  // namespace checker
