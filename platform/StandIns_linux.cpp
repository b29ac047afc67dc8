// Linux: the Windows calls the plugin makes, answered from what the simulated game set up.

#include "platform/StandIns_linux.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/Control.h"
#include "platform/ControlState.h"
#include "platform/FileText.h"
#include "platform/IniReader.h"
#include "text/Utf16.h"

namespace {

using platform::control::state;

thread_local DWORD lastError = 0;

constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorSharingViolation = 32;

// Windows gives whoever makes a folder or a file full control of it, whatever else its rights
// are: the umask takes the bits of others and of the group, never the maker's own (under umask
// 0277 a folder of the plugin's would otherwise be one its own user cannot empty or remove).
void KeepTheMakersRights(int fd, mode_t owner) {
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_uid == geteuid() &&
        (status.st_mode & owner) != owner) {
        fchmod(fd, (status.st_mode & 07777) | owner);
    }
}

int MakeFolder(const char* path) {
    if (mkdir(path, 0755) != 0) {
        return -1;
    }
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        KeepTheMakersRights(folder, S_IRWXU);
        close(folder);
    }
    return 0;
}

// Whether the real reader can open the file at native (a Linux path): one of a name alone it looks
// for in the Windows folder, and the full path it makes must fit MAX_PATH. The plugin's relative
// path costs no allocation: the current folder, then the path without its "./".
bool ReaderReaches(const std::string& native) {
    using platform::WindowsPathLength;
    if (native.find('/') == std::string::npos) {
        return false;  // the stand-in has no Windows folder
    }
    // The drive as WindowsPathLength counts it, then each piece's own length.
    std::string_view rest = native;
    std::size_t length = WindowsPathLength({});
    char folder[4096];
    if (!rest.starts_with('/')) {
        if (getcwd(folder, sizeof folder) == nullptr) {
            return false;  // a current folder too long for any reader, or gone
        }
        const std::string_view current = folder;
        length += text::Utf16Length(current) + (current.ends_with('/') ? 0 : 1);
        while (rest.starts_with("./")) {
            rest.remove_prefix(2);
        }
    }
    const bool plain = rest.find("//") == std::string_view::npos &&
                       rest.find("/./") == std::string_view::npos &&
                       rest.find("/../") == std::string_view::npos && !rest.starts_with("../") &&
                       !rest.ends_with("/.") && !rest.ends_with("/..");
    if (!plain) {
        // As Windows makes the full path: "." and ".." resolved.
        std::error_code error;
        const std::filesystem::path full =
            (std::filesystem::current_path(error) / native).lexically_normal();
        return !error && WindowsPathLength(full.string()) <= platform::kLongestProfilePath;
    }
    return length + text::Utf16Length(rest) <= platform::kLongestProfilePath;
}

}  // namespace

std::string StandInNativePath(const char* path) {
    std::string native(path == nullptr ? "" : path);
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    return native;
}

HMODULE GetModuleHandleA(const char* moduleName) {
    if (moduleName != nullptr) {
        return nullptr;  // only the main module is simulated
    }
    std::lock_guard lock(state().mutex);
    return state().mainModuleNull ? nullptr : state().mainModule;
}

int MessageBoxA(HWND /*owner*/, const char* text, const char* caption, UINT type) {
    platform::control::ShowMessageBox(text, caption, type);
    return 1;  // IDOK
}

HRESULT SHGetFolderPathA(HWND /*owner*/, int folder, HANDLE /*token*/, DWORD /*flags*/,
                         char* path) {
    std::string documents;
    {
        std::lock_guard lock(state().mutex);
        if (state().documentsFail) {
            lastError = state().documentsLastError;
            return state().documentsResult;
        }
        documents = state().documents;
    }
    if ((folder & 0xFF) != CSIDL_PERSONAL || documents.empty()) {
        lastError = kErrorFileNotFound;
        return static_cast<HRESULT>(0x80070002);
    }
    if ((folder & CSIDL_FLAG_CREATE) != 0) {
        MakeFolder(documents.c_str());
    }
    const std::size_t length = documents.size() < MAX_PATH - 1 ? documents.size() : MAX_PATH - 1;
    std::memcpy(path, documents.data(), length);
    path[length] = '\0';
    return 0;
}

DWORD GetLastError() {
    return lastError;
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* out, DWORD size, const char* fileName) {
    if (out == nullptr || size == 0) {
        return 0;
    }
    const std::string native = StandInNativePath(fileName);
    if (platform::control::RemoveIniFileNow()) {
        std::remove(native.c_str());
    }
    std::string contents;  // none: the default, as for a missing file
    if (ReaderReaches(native)) {
        if (const std::optional<std::string> file = platform::ReadWholeFile(native.c_str())) {
            contents = *file;
        }
    }
    const std::string text = platform::ProfileString(
        contents, section ? section : "", key ? key : "", defaultText ? defaultText : "", size);
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

DWORD GetFileAttributesA(const char* fileName) {
    char native[4096];
    const std::size_t length = fileName == nullptr ? 0 : strnlen(fileName, sizeof native);
    if (length == 0 || length == sizeof native) {
        lastError = kErrorFileNotFound;
        return INVALID_FILE_ATTRIBUTES;
    }
    for (std::size_t i = 0; i <= length; ++i) {
        native[i] = fileName[i] == '\\' ? '/' : fileName[i];
    }
    struct stat status;
    if (stat(native, &status) != 0) {
        lastError = errno == EACCES ? kErrorAccessDenied : kErrorFileNotFound;
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

int _mkdir(const char* path) {
    return MakeFolder(StandInNativePath(path).c_str());
}

std::FILE* _fsopen(const char* path, const char* mode, int shareFlag) {
    const std::string native = StandInNativePath(path);
    const bool write = std::strpbrk(mode, "wa+") != nullptr;
    int flags = write ? (std::strchr(mode, '+') ? O_RDWR : O_WRONLY) | O_CREAT : O_RDONLY;
    if (std::strchr(mode, 'a')) {
        flags |= O_APPEND;
    }
    const int fd = open(native.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        lastError = kErrorAccessDenied;
        return nullptr;
    }
    if (write) {
        // A writer that denies writers needs the file to itself; any writer is refused while one
        // that denies writers holds it.
        const bool denyWriters = shareFlag == _SH_DENYWR || shareFlag == _SH_DENYRW;
        if (flock(fd, (denyWriters ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            close(fd);
            lastError = kErrorSharingViolation;
            errno = EACCES;
            return nullptr;
        }
        if (std::strchr(mode, 'w') && ftruncate(fd, 0) != 0) {
            close(fd);
            return nullptr;
        }
        KeepTheMakersRights(fd, S_IRUSR | S_IWUSR);
    }
    if (write && state().diskFull.load()) {
        // The file stays open, and locked, for the life of the process.
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        std::FILE* const stream = full >= 0 ? fdopen(full, mode) : nullptr;
        if (stream != nullptr) {
            return stream;
        }
        if (full >= 0) {
            close(full);
        }
    }
    std::FILE* const stream = fdopen(fd, mode);
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}

// The controls that differ from Windows' (ImportHooks_windows.cpp); the others are
// ControlState.cpp's.
namespace platform {

// There is no system Documents folder here: the stand-in answers what the game set.
void UseSystemDocumentsFolder() {}

// The stand-ins are the plugin's Windows calls already: nothing to patch.
void AttachToPlugin(void* /*module*/) {}

}  // namespace platform
