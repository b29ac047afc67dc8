// RemoveTree on Windows: entries by their attributes and reparse tags, each checked to stand
// where its folder lists it before it goes.
#include "sim/files/RemoveTree.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "sim/files/Removal.h"

namespace sim::files::removal {

namespace fs = std::filesystem;

namespace {

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

bool NothingThere(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Where an entry really is, in the system's own spelling: a link that Wine does not show as one
// opens as what it points to, so its name is elsewhere. The name comes from NtQueryObject:
// GetFinalPathNameByHandleW asks it the same under Wine, but with room for MAX_PATH characters
// only, and fails on a longer path.
bool FinalPath(const std::wstring& path, std::wstring* final, Removal& removal) {
    struct CountedText {  // UNICODE_STRING
        USHORT length;    // bytes
        USHORT capacity;
        const wchar_t* text;
    };
    using QueryObject = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    constexpr int kObjectNameInformation = 1;
    static const auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (query == nullptr) {
        removal.Fail(std::make_error_code(std::errc::function_not_supported));
        return false;
    }
    HANDLE const file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        removal.Fail(LastError());
        return false;
    }
    // Room for the longest name there is: 32,767 characters.
    std::vector<CountedText> buffer(1 + 65536 / sizeof(CountedText));
    const LONG status = query(file, kObjectNameInformation, buffer.data(),
                              static_cast<ULONG>(buffer.size() * sizeof(CountedText)), nullptr);
    CloseHandle(file);
    if (status < 0 || buffer.front().text == nullptr) {
        removal.Fail(std::make_error_code(std::errc::io_error));
        return false;
    }
    final->assign(buffer.front().text, buffer.front().length / sizeof(wchar_t));
    return true;
}

std::wstring Below(const std::wstring& folder, const std::wstring& name) {
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// An entry as its folder's listing shows it, and where it stands if it is no link.
struct Entry {
    std::wstring path;
    DWORD attributes;
    DWORD reparseTag;   // set with FILE_ATTRIBUTE_REPARSE_POINT
    std::wstring spot;  // final path of its folder, and its name
};

void Remove(const Entry& entry, Removal& removal);

void RemoveLink(const Entry& entry, Removal& removal) {
    // A real reparse point has a tag, and these two calls remove the link itself. Wine's
    // pretended one (a Unix symbolic link, a mount point) has none: each call would follow it.
    if (entry.reparseTag == 0) {
        removal.Fail(LinkLeftError());
        return;
    }
    const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!(folder ? RemoveDirectoryW(entry.path.c_str()) : DeleteFileW(entry.path.c_str()))) {
        removal.Fail(LastError());
    }
}

void RemoveFolderContents(const std::wstring& folder, const std::wstring& final, Removal& removal) {
    std::vector<Entry> entries;
    WIN32_FIND_DATAW found{};
    HANDLE const search = FindFirstFileW(Below(folder, L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        removal.Fail(LastError());
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            entries.push_back({Below(folder, name), found.dwFileAttributes, found.dwReserved0,
                               Below(final, name)});
        }
    } while (FindNextFileW(search, &found));
    const DWORD ended = GetLastError();
    FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) {
        removal.Fail({static_cast<int>(ended), std::system_category()});
    }
    for (const Entry& entry : entries) {
        Remove(entry, removal);
    }
}

// A read-only file's attribute is the file's, not its name's: another name of it (a hard link
// elsewhere) sees every change. It is cleared through a handle only long enough to mark the file
// for deletion, and set again before this name goes. (Wine 8 knows no FileDispositionInfoEx, whose
// flag would ignore the attribute.)
void DeleteReadOnlyFile(const Entry& entry, Removal& removal) {
    HANDLE const file = CreateFileW(entry.path.c_str(), DELETE | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        removal.Fail(LastError());
        return;
    }
    FILE_BASIC_INFO basic{};  // times of 0: left as they are
    const DWORD writable = entry.attributes & ~FILE_ATTRIBUTE_READONLY;
    basic.FileAttributes = writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) ||
        !SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
        removal.Fail(LastError());
    }
    basic.FileAttributes = entry.attributes;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(file);
}

void Remove(const Entry& entry, Removal& removal) {
    if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        RemoveLink(entry, removal);
        return;
    }
    // What cannot be shown to stand where it is listed stays: it may be a link.
    std::wstring final;
    if (!FinalPath(entry.path, &final, removal)) {
        return;
    }
    if (!SameText(final, entry.spot)) {
        removal.Fail(LinkLeftError());
        return;
    }
    const bool readOnly = (entry.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A folder has one name only.
        if (readOnly) {
            SetFileAttributesW(entry.path.c_str(), entry.attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        RemoveFolderContents(entry.path, final, removal);
        if (!RemoveDirectoryW(entry.path.c_str())) {
            removal.Fail(LastError());
        }
    } else if (readOnly) {
        DeleteReadOnlyFile(entry, removal);
    } else if (!DeleteFileW(entry.path.c_str())) {
        removal.Fail(LastError());
    }
}

}  // namespace

void RemoveTop(const fs::path& path, Removal& removal) {
    const std::wstring name = path.filename().wstring();
    if (name.empty() || name.find_first_of(L"*?") != std::wstring::npos) {
        removal.Fail(std::make_error_code(std::errc::invalid_argument));
        return;
    }
    // Its own directory entry, as a listing of its folder shows it, reparse tag and all.
    WIN32_FIND_DATAW found{};
    HANDLE const search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (const DWORD why = GetLastError(); !NothingThere(why)) {
            removal.Fail({static_cast<int>(why), std::system_category()});
        }
        return;
    }
    FindClose(search);
    std::wstring parent;
    if (!FinalPath(path.parent_path().wstring(), &parent, removal)) {
        return;
    }
    Remove({path.wstring(), found.dwFileAttributes, found.dwReserved0, Below(parent, name)},
           removal);
}

}  // namespace sim::files::removal
