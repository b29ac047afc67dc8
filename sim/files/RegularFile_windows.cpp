// ReadRegularFile on Windows: device names refused by name, then one handle read to its end.
#include "sim/files/RegularFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "sim/files/ReadAll.h"

namespace sim::files {

using reading::ReadAll;
using reading::SystemError;
using reading::TooLarge;

namespace {

// CON, NUL, COM1...: names of devices in every folder, whatever follows a dot.
bool IsDeviceName(const std::filesystem::path& path) {
    // Only the last component counts, and only up to its first dot: "nul.tar.gz" is cut to "nul".
    // Without a dot find gives npos and substr keeps the whole name.
    std::wstring name = path.filename().wstring();
    name = name.substr(0, name.find(L'.'));
    // Blanks before the dot do not hide a device: "COM1 .txt" is cut to "COM1 " and then to
    // "COM1".
    while (!name.empty() && (name.back() == L' ' || name.back() == L'\t')) {
        name.pop_back();
    }
    for (wchar_t& c : name) {
        c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" ||
        name == L"CONOUT$") {
        return true;
    }
    // Exactly four characters, so "COM1" matches and "COM10" does not. Superscript one, two and
    // three count as digits here.
    return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) &&
           ((name[3] >= L'0' && name[3] <= L'9') || name[3] == L'\u00B9' || name[3] == L'\u00B2' ||
            name[3] == L'\u00B3');
}

// Empty text means a disk file, which is what the caller tests for. A type the system cannot tell
// falls under the device answer.
std::string WhyNotAFile(HANDLE file) {
    switch (GetFileType(file)) {
        case FILE_TYPE_DISK:
            return {};
        case FILE_TYPE_PIPE:
            return "it is a pipe, not a file";
        default:
            return "it is a device, not a file";
    }
}

}  // namespace

FileBytes ReadRegularFile(const std::filesystem::path& path, std::uintmax_t limit) {
    if (IsDeviceName(path)) {
        return {std::nullopt, "it is the name of a Windows device, not a file"};
    }
    // Asked before opening, because CreateFileW without backup semantics refuses a folder with an
    // access error, which would hide the plain reason.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return {std::nullopt,
                error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                    ? "there is no such file"
                    : "it cannot be read (" + SystemError(static_cast<int>(error)) + ")"};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {std::nullopt, "it is a folder"};
    }
    // All three kinds of sharing are granted, so a program that already has the file open for
    // writing does not make this open fail, and others may still rename or delete it.
    HANDLE const file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            return {std::nullopt,
                    "another program holds it open and lets no one else read it, as some editors "
                    "and sync tools do",
                    true};
        }
        return {std::nullopt,
                "it cannot be opened for reading (" + SystemError(static_cast<int>(error)) + ")",
                false, error == ERROR_ACCESS_DENIED};
    }
    // From here on no branch returns early: each one fills result, so the single CloseHandle below
    // serves them all.
    FileBytes result;
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION information{};
    // The type and the folder attribute are asked of the handle, since something else may have
    // taken the path's place after the look by name.
    if (result.why = WhyNotAFile(file); !result.why.empty()) {
    } else if (!GetFileInformationByHandle(file, &information) || !GetFileSizeEx(file, &size)) {
        result.why = "it cannot be read (" + SystemError(static_cast<int>(GetLastError())) + ")";
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        result.why = "it is a folder";
    } else if (static_cast<std::uintmax_t>(size.QuadPart) > limit) {
        result.why = TooLarge(static_cast<std::uintmax_t>(size.QuadPart), limit);
    } else {
        // The reader returns the bytes read, 0 at the end of the file (ReadFile succeeds there
        // with nothing read) and -1 when the call fails.
        result = ReadAll(static_cast<std::uintmax_t>(size.QuadPart), limit,
                         [&](char* into, std::size_t room) -> long long {
                             DWORD read = 0;
                             return ReadFile(file, into, static_cast<DWORD>(room), &read, nullptr)
                                        ? static_cast<long long>(read)
                                        : -1;
                         });
    }
    CloseHandle(file);
    return result;
}

}  // namespace sim::files
