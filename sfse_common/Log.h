// Opening a log file relative to the user's Documents folder, as the script extender's plugins do.
#pragma once

#include <cstdio>

namespace sfse_common {

// Opens Documents + relativePath for writing, emptied, with other writers denied, creating the
// folders on the way. relativePath starts with a backslash. Returns null when the Documents
// folder cannot be had (a line on standard output says so), when the path would not fit in
// MAX_PATH, or when the file cannot be opened.
std::FILE* OpenLogRelativeToDocuments(const char* relativePath);

}  // namespace sfse_common
