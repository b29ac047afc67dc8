// The copy of the plugin HolvaneCheck carries (Holvane.dll beside the program, in its folder) is
// the only plugin it runs, and only with the bytes this build packed: their SHA-256 is compiled
// into the program (holvane_check/carried_digest.cmake). It copies that file into its scratch
// folder and holds the copy open without write or delete sharing from before it hashes it until the
// plugin is unloaded, so the file loaded is the file hashed: nothing can swap it in between. It
// loads the copy itself and compares the file loaded with the one held: under Wine a program can
// rename a folder above the scratch folder while the copy is held (Windows refuses that) and put
// another file at the copy's path.
#pragma once

#include <filesystem>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace holvane_check {

namespace fs = std::filesystem;

// This build's, in lower-case hex.
const char* ReleaseSha256();

class CarriedCopy {
  public:
    CarriedCopy() = default;
    ~CarriedCopy();
    CarriedCopy(const CarriedCopy&) = delete;
    CarriedCopy& operator=(const CarriedCopy&) = delete;

    // Copies carried into folder, holds the copy and checks its bytes. Empty on success,
    // otherwise what is wrong and what to do, the paths on lines of their own.
    std::string Make(const fs::path& carried, const fs::path& folder);
    // Then loads it, so that the script extender finds it loaded by its path, and stops unless the
    // file loaded is the file held: empty when it is; otherwise it is unloaded again, and why.
    std::string Load();

    const fs::path& Path() const { return path_; }  // the copy, to be loaded
    const std::string& Version() const { return version_; }

    // Unloads the plugin if it was loaded and lets the copy go, so that its folder can be
    // removed. The plugin must be called no more, and its log file must be closed.
    void Release();

  private:
    fs::path path_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
    HMODULE module_ = nullptr;  // its own load of the copy
    std::string version_;
};

}  // namespace holvane_check
