// Removing a folder this project made, with everything below it, without ever following a link.
// std::filesystem::remove_all cannot promise that everywhere: MinGW's libstdc++ sees no links at
// all on Windows, so it enters a directory link, empties and removes the folder it points to (and
// under Wine then spins for ever on the link it cannot remove). On Linux removal goes through
// descriptors, as rm -rf's does: each folder is opened without following a link, relative to its
// parent's descriptor, listed from its own, and each entry removed relative to it, so that a
// folder swapped for a link between the listing and the removals is never entered by its name.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace sim::files {

// Removes folder and everything below it. A symbolic link, a junction or any other reparse point
// below it, or folder itself being one, is removed as a link: never entered, and what it points to
// stays as it is; on Linux a folder on another file system than the folder that holds it (a mount
// point) is not entered either, and stays. Read-only files and folders go too (a copied settings
// file keeps its read-only attribute on Windows; everything here is the project's own), and nothing
// but the folder's own entries changes: a hard link goes as a name, and the file it names elsewhere
// keeps its read-only attribute (on Linux, its mode). Removes all it can, then returns true when
// nothing is left (a folder that does not exist leaves nothing); otherwise false, and error says
// why the first thing that stayed could not go. The caller names the folder.
bool RemoveTree(const std::filesystem::path& folder, std::error_code& error);

#if !defined(_WIN32)
// The same for a folder already open as the descriptor folder, which is the entry name of the
// folder open as parent: it is emptied through folder, and its name removed only while it still
// names that folder (what was put in its place stays).
bool RemoveFolderAt(int parent, const std::string& name, int folder, std::error_code& error);
#endif

// The error when a link stays because the Windows calls can remove it only by removing what it
// points to: Wine shows a Unix symbolic link as a plain folder or file (a folder with the
// reparse-point attribute but no reparse tag) and follows it in every call, deletion and renaming
// included. Such a link is left in place, with the folders that hold it.
std::error_code LinkLeftError();

}  // namespace sim::files
