/*
 * Opens a log file below the Documents folder. The full path is built in one fixed buffer, its
 * folders are created by cutting that buffer short in place, and the file is opened last; each
 * failure gives null.
 */
#include "sfse_common/Log.h"

#include <cstring>

#include "platform/Platform.h"

namespace sfse_common {

namespace {

// At every separator after the first character, create the folder named by the text before it.
// Folders that exist already, and a bare drive, fail harmlessly.
void CreateFolders(char* path) {
    // For C:\Docs\A\b.log this tries C:, C:\Docs and C:\Docs\A. The file name has no separator
    // after it, so no folder is made of it.
    for (char* at = path + 1; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/') {
            const char separator = *at;
            *at = '\0';
            _mkdir(path);
            *at = separator;
        }
    }
}

}  // namespace

std::FILE* OpenLogRelativeToDocuments(const char* relativePath) {
    char path[MAX_PATH] = {};
    const HRESULT result = SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr,
                                            SHGFP_TYPE_CURRENT, path);
    if (result < 0) {
        std::printf(
            "Your virus scanner is blocking access to your My Documents folder. SHGetFolderPath "
            "%08X failed (result = %08X lasterr = %08X)\n",
            static_cast<unsigned>(CSIDL_PERSONAL), static_cast<unsigned>(result),
            static_cast<unsigned>(GetLastError()));
        return nullptr;
    }

    const std::size_t folderLength = strnlen(path, sizeof path);
    const std::size_t relativeLength = std::strlen(relativePath);
    // Equal is already too long, as the terminating NUL needs the last place; the copy below
    // brings it along.
    if (folderLength + relativeLength >= sizeof path) {
        std::printf(
            "The log path is longer than %d characters; the log goes to standard output "
            "only\n",
            MAX_PATH - 1);
        return nullptr;
    }
    std::memcpy(path + folderLength, relativePath, relativeLength + 1);

    CreateFolders(path);
    return _fsopen(path, "w", _SH_DENYWR);
}

}  // namespace sfse_common
