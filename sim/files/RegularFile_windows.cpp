#include "sim/files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sim::files {

namespace {

std::string Grouped(std::uintmax_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

std::string TooLarge(std::uintmax_t size, std::uintmax_t limit) {
    return "it is " + Grouped(size) + " bytes, more than the " + Grouped(limit) +
           " bytes read here at most; no file of this kind is nearly that large";
}

std::string SystemError(int code) {
    return std::system_category().message(code);
}

// Reads through readSome (bytes read into a buffer, 0 at the end, -1 on an error) up to one byte
// beyond limit, so that a file that grew meanwhile is seen to be too large: memory in proportion to
// the file, never beyond limit.
template <class ReadSome>
FileBytes ReadAll(std::uintmax_t expected, std::uintmax_t limit, ReadSome readSome) {
    std::string bytes(static_cast<std::size_t>(expected) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit) {
                return {std::nullopt, TooLarge(got, limit)};
            }
            bytes.resize(static_cast<std::size_t>(
                std::min<std::uintmax_t>(2 * static_cast<std::uintmax_t>(got), limit + 1)));
        }
        const long long read = readSome(bytes.data() + got, bytes.size() - got);
        if (read < 0) {
            return {std::nullopt, "it cannot be read to its end"};
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return {std::move(bytes), {}};
}

#if defined(_WIN32)

// CON, NUL, COM1...: names of devices in every folder, whatever follows a dot.
bool IsDeviceName(const std::filesystem::path& path) {
    std::wstring name = path.filename().wstring();
    name = name.substr(0, name.find(L'.'));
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
    return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) &&
           ((name[3] >= L'0' && name[3] <= L'9') || name[3] == L'\u00B9' || name[3] == L'\u00B2' ||
            name[3] == L'\u00B3');
}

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

FileBytes Read(const std::filesystem::path& path, std::uintmax_t limit) {
    if (IsDeviceName(path)) {
        return {std::nullopt, "it is the name of a Windows device, not a file"};
    }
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
                "it cannot be opened for reading (" + SystemError(static_cast<int>(error)) + ")"};
    }
    FileBytes result;
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION information{};
    if (result.why = WhyNotAFile(file); !result.why.empty()) {
    } else if (!GetFileInformationByHandle(file, &information) || !GetFileSizeEx(file, &size)) {
        result.why = "it cannot be read (" + SystemError(static_cast<int>(GetLastError())) + ")";
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        result.why = "it is a folder";
    } else if (static_cast<std::uintmax_t>(size.QuadPart) > limit) {
        result.why = TooLarge(static_cast<std::uintmax_t>(size.QuadPart), limit);
    } else {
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

#else

std::string WhyNotAFile(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return "it is a folder";
    }
    if (S_ISFIFO(status.st_mode)) {
        return "it is a named pipe (FIFO), not a file";
    }
    if (S_ISSOCK(status.st_mode)) {
        return "it is a socket, not a file";
    }
    if (!S_ISREG(status.st_mode)) {
        return "it is a device, not a file";
    }
    return {};
}

FileBytes Read(const std::filesystem::path& path, std::uintmax_t limit) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        const int error = errno;
        return {std::nullopt, error == ENOENT || error == ENOTDIR
                                  ? "there is no such file"
                                  : "it cannot be read (" + SystemError(error) + ")"};
    }
    if (std::string why = WhyNotAFile(status); !why.empty()) {
        return {std::nullopt, why};
    }
    if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        return {std::nullopt, TooLarge(static_cast<std::uintmax_t>(status.st_size), limit)};
    }
    // Without blocking: what was swapped in since is looked at before it is read.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        return {std::nullopt, "it cannot be opened for reading (" + SystemError(errno) + ")"};
    }
    FileBytes result;
    if (fstat(file, &status) != 0) {
        result.why = "it cannot be read (" + SystemError(errno) + ")";
    } else if (result.why = WhyNotAFile(status); !result.why.empty()) {
    } else if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        result.why = TooLarge(static_cast<std::uintmax_t>(status.st_size), limit);
    } else {
        result = ReadAll(static_cast<std::uintmax_t>(status.st_size), limit,
                         [&](char* into, std::size_t room) -> long long {
                             for (;;) {
                                 const ssize_t read = ::read(file, into, room);
                                 if (read >= 0 || errno != EINTR) {
                                     return read;
                                 }
                             }
                         });
    }
    close(file);
    return result;
}

#endif

}  // namespace

FileBytes ReadRegularFile(const std::filesystem::path& path, std::uintmax_t limit) {
    return Read(path, limit);
}

}  // namespace sim::files
