/*
 * Copies the carried plugin into a scratch folder, proves the copy is the expected file, loads it
 * and later lets it go. Make must succeed before Load, because Load compares the loaded module's
 * file with the handle Make keeps open. That handle spans both steps and is closed only in
 * Release, which the destructor also calls. Failures travel back as message text, and an empty
 * string means success.
 */
#include "holvane_check/CarriedCopy.h"

#include <string>
#include <vector>

#include "holvane_check/CarriedDigest.h"
#include "holvane_check/PluginFile.h"
#include "holvane_check/SystemLibrary.h"
#include "sim/files/Utf8Path.h"

namespace holvane_check {

namespace {

// what: a sentence, or lines ending in a line end.
std::string Problem(const fs::path& carried, const std::string& what) {
    // Release() here is a free function that supplies text for the archive's name, not
    // CarriedCopy::Release. A sentence such as "is missing." gets a space before the advice, while
    // text ending in a line end lets the advice start its own line.
    return "the copy of the plugin this check carries,\n  " + sim::files::Utf8Text(carried) + "\n" +
           what + (what.ends_with('\n') ? "" : " ") +
           "Unpack the whole settings check archive (Holvane-" + Release() +
           "-settings-check.zip) again, from where you downloaded Holvane: Holvane.dll belongs "
           "beside HolvaneCheck.exe in its HolvaneCheck folder, as the archive has it.";
}

// Copies the file's bytes into a file of the name copy, which must not exist yet.
std::string CopyInto(const fs::path& carried, const fs::path& copy) {
    HANDLE const source = CreateFileW(carried.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        // Saved at once, since the attribute query below can replace the thread's last error.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(carried.c_str());
        return Problem(carried, attributes == INVALID_FILE_ATTRIBUTES ? std::string("is missing.")
                                : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                    ? std::string("is a folder, not the plugin.")
                                    : "cannot be read (" + WindowsError(error) + ").");
    }
    // Another size is another file: refused before a byte is copied, whatever its size.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(source, &size)) {
        const DWORD error = GetLastError();
        CloseHandle(source);
        return Problem(carried, "cannot be read (" + WindowsError(error) + ").");
    }
    // A matching size proves nothing yet; Make still compares the SHA-256 of the copy.
    if (static_cast<unsigned long long>(size.QuadPart) != kCarriedSize) {
        CloseHandle(source);
        return Problem(carried,
                       "is not the one this check was built with, so the check does not "
                       "run it: it is " +
                           std::to_string(size.QuadPart) + " bytes long, where this check's is " +
                           std::to_string(kCarriedSize) + " bytes.");
    }
    // CREATE_NEW makes an existing file an error instead of overwriting it, and share mode 0 keeps
    // others from opening the copy while it is written.
    HANDLE const target = CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(source);
        return "cannot copy the plugin into its scratch folder,\n  " + sim::files::Utf8Text(copy) +
               "\n(" + WindowsError(error) + ")";
    }
    // Pieces of 1,048,576 bytes: a file of 2.5 times that size takes three reads with data and a
    // fourth that returns none.
    std::vector<char> piece(1u << 20);
    std::string problem;
    for (;;) {
        DWORD read = 0;
        DWORD written = 0;
        if (!ReadFile(source, piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr)) {
            problem = Problem(carried, "cannot be read (" + WindowsError(GetLastError()) + ").");
            break;
        }
        // A successful read of zero bytes is the end of the file. Every way out of the loop
        // reaches the two CloseHandle calls, which Make relies on.
        if (read == 0) {
            break;
        }
        if (!WriteFile(target, piece.data(), read, &written, nullptr) || written != read) {
            problem = "cannot copy the plugin into its scratch folder,\n  " +
                      sim::files::Utf8Text(copy) + "\n(" + WindowsError(GetLastError()) + ")";
            break;
        }
    }
    CloseHandle(source);
    CloseHandle(target);
    return problem;
}

// Whether two handles are of one file: its volume and its index on it.
bool SameFile(HANDLE a, HANDLE b) {
    // Both handles must be open during the comparison. If either query fails the answer is false,
    // so a file that cannot be identified counts as a different one.
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

// The file a module was loaded from, as its path names it now.
HANDLE OpenLoadedFile(HMODULE module) {
    const std::filesystem::path path = ModulePath(module);
    if (path.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    // Attribute access is enough for SameFile's query. The caller owns the handle and must close
    // it.
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

const char* ReleaseSha256() {
    return kCarriedSha256;
}

CarriedCopy::~CarriedCopy() {
    // Also covers a Make that failed after taking its hold; after an explicit Release it does
    // nothing.
    Release();
}

std::string CarriedCopy::Make(const fs::path& carried, const fs::path& folder) {
    path_ = folder / "Holvane.dll";
    // CopyInto has closed its writing handle by now. The hold below shares reading only, so it
    // would fail with a sharing violation if that handle were still open.
    if (std::string problem = CopyInto(carried, path_); !problem.empty()) {
        return problem;
    }
    // From here until Release, no one can write, rename or delete the copy; the loader's own
    // opening (read and execute, sharing read) is let through.
    held_ = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held_ == INVALID_HANDLE_VALUE) {
        return "cannot open the copy of the plugin in its scratch folder,\n  " +
               sim::files::Utf8Text(path_) + "\n(" + WindowsError(GetLastError()) + ")";
    }
    // Reads through the held handle rather than the path, so the bytes checked belong to the file
    // that stays held.
    const PluginFile plugin = ReadPlugin(held_);
    if (!plugin.error.empty()) {
        return "cannot check the copy of the plugin in its scratch folder,\n  " +
               sim::files::Utf8Text(path_) + "\n" + plugin.error;
    }
    // The copy is compared, not the carried file, so a change made to the source during copying is
    // caught too. On a mismatch the hold remains until Release.
    if (plugin.sha256 != kCarriedSha256) {
        return Problem(carried,
                       "is not the one this check was built with, so the check does not "
                       "run it. Its SHA-256 is\n  " +
                           plugin.sha256 + "\nwhere this check's is\n  " + kCarriedSha256 + "\n");
    }
    // Set only after the digest matched; until then Version() is empty.
    version_ = plugin.version;
    return {};
}

std::string CarriedCopy::Load() {
    // As the script extender loads a plugin: by its full path, its imports from System32 only.
    module_ = LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module_ == nullptr) {
        return "cannot load the copy of the plugin in its scratch folder,\n  " +
               sim::files::Utf8Text(path_) + "\n(" + WindowsError(GetLastError()) + ")";
    }
    // Asks the module for its path instead of reusing path_, then compares file identity, since
    // equal paths could still name different files.
    HANDLE const loaded = OpenLoadedFile(module_);
    const bool same = loaded != INVALID_HANDLE_VALUE && SameFile(loaded, held_);
    if (loaded != INVALID_HANDLE_VALUE) {
        CloseHandle(loaded);
    }
    if (!same) {
        FreeLibrary(module_);
        // Cleared so that Release does not free this load a second time.
        module_ = nullptr;
        return "the file loaded as the copy of the plugin in its scratch folder,\n  " +
               sim::files::Utf8Text(path_) +
               "\nis not the copy the check holds and checked: a folder above it was moved "
               "while the check ran, and another file put in its place. The check does not run "
               "it. Close the program that moves folders in %TEMP%, and start the check again.";
    }
    return {};
}

void CarriedCopy::Release() {
    // Without a hold there is nothing to undo: Make never got that far, or Release has already
    // run.
    if (held_ == INVALID_HANDLE_VALUE) {
        return;
    }
    if (module_ != nullptr) {
        // Drops only the reference taken by Load; the plugin stays mapped while another load of it
        // counts.
        FreeLibrary(module_);
        module_ = nullptr;
    }
    // The script extender keeps a plugin loaded, as the game does; a loaded file cannot go.
    if (HMODULE const module = GetModuleHandleW(path_.c_str()); module != nullptr) {
        // GetModuleHandleW adds no reference, so this drops one left by another load. With one
        // from Load and one from the script extender, the count goes from 2 to 1 above and to 0
        // here.
        FreeLibrary(module);
    }
    // Comes after the unloading, so the file stays protected from writing and renaming as long as
    // its code is in use.
    CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
}

}  // namespace holvane_check
