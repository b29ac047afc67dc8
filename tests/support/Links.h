// Links of each kind a platform can make, for the tests of what removes folders. Header only: the
// link-planting plugin uses it too.
//
// Measured under Wine 8: CreateSymbolicLinkW answers TRUE and makes nothing;
// FSCTL_SET_REPARSE_POINT fails with ERROR_NOT_SUPPORTED; a Unix symbolic link made from the Linux
// side shows to Windows programs as a plain folder with FILE_ATTRIBUTE_REPARSE_POINT but no reparse
// tag (a link to a file: as a plain file), and every Windows call follows it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winioctl.h>

#include "text/Wide.h"
#endif

namespace test {

enum class LinkKind {
    kSymbolicLink,  // CreateSymbolicLinkW on Windows; symlink(2) on Linux
    kJunction,      // a mount point: FSCTL_SET_REPARSE_POINT (Windows only)
    kUnixLink,      // a Windows program under Wine: symlink(2) from the Linux side
    kHardLink,      // another name of a file: CreateHardLinkW on Windows; link(2) on Linux
};

inline const char* NameOf(LinkKind kind) {
    switch (kind) {
        case LinkKind::kSymbolicLink:
            return "SymbolicLink";
        case LinkKind::kJunction:
            return "Junction";
        case LinkKind::kUnixLink:
            return "UnixLinkUnderWine";
        case LinkKind::kHardLink:
            return "HardLink";
    }
    return "?";
}

#if defined(_WIN32)

// The Linux side of a Windows program under Wine, or null.
template <class Function>
Function* WineFunction(const wchar_t* module, const char* name) {
    return reinterpret_cast<Function*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

inline bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

inline std::string MakeJunction(const std::filesystem::path& target,
                                const std::filesystem::path& link) {
    // REPARSE_DATA_BUFFER's mount-point form (the type lives in the driver kit's headers).
    struct MountPoint {
        DWORD reparseTag;
        WORD reparseDataLength;
        WORD reserved;
        WORD substituteNameOffset;
        WORD substituteNameLength;
        WORD printNameOffset;
        WORD printNameLength;
        WCHAR pathBuffer[2048];
    } data{};
    const std::wstring print = std::filesystem::absolute(target).wstring();
    const std::wstring substitute = L"\\??\\" + print;
    if (substitute.size() + print.size() + 2 > std::size(data.pathBuffer)) {
        return "the target's path is too long for a junction";
    }
    data.reparseTag = IO_REPARSE_TAG_MOUNT_POINT;
    data.substituteNameLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    data.printNameOffset = static_cast<WORD>((substitute.size() + 1) * sizeof(WCHAR));
    data.printNameLength = static_cast<WORD>(print.size() * sizeof(WCHAR));
    substitute.copy(data.pathBuffer, substitute.size());
    print.copy(data.pathBuffer + substitute.size() + 1, print.size());
    data.reparseDataLength =
        static_cast<WORD>(8 + (substitute.size() + print.size() + 2) * sizeof(WCHAR));

    if (!CreateDirectoryW(link.c_str(), nullptr)) {
        return "cannot create the junction's folder: error " + std::to_string(GetLastError());
    }
    HANDLE const folder =
        CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD error = GetLastError();
    bool made = false;
    if (folder != INVALID_HANDLE_VALUE) {
        DWORD returned = 0;
        made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &data, data.reparseDataLength + 8u,
                               nullptr, 0, &returned, nullptr);
        error = GetLastError();
        CloseHandle(folder);
    }
    if (!made) {
        RemoveDirectoryW(link.c_str());
        return "this system makes no junctions: FSCTL_SET_REPARSE_POINT failed with error " +
               std::to_string(error);
    }
    return {};
}

// A Windows path as the Linux side of Wine names it; empty when not under Wine.
inline std::string UnixPathOf(const std::filesystem::path& path) {
    using ToUnix = char*(const WCHAR*);
    ToUnix* const toUnix = WineFunction<ToUnix>(L"kernel32.dll", "wine_get_unix_file_name");
    if (!UnderWine() || toUnix == nullptr) {
        return {};
    }
    char* const name = toUnix(std::filesystem::absolute(path).c_str());
    std::string text = name != nullptr ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

// Runs a program of the Linux side of Wine (its arguments quoted in command) and waits up to 10 s
// for done(): Wine hands back no handle of a Unix process to wait on. Empty when done.
template <class Done>
std::string RunOnLinuxSide(const char* program, const std::string& command, Done done) {
    using ToWindows = WCHAR*(const char*);
    ToWindows* const toWindows = WineFunction<ToWindows>(L"kernel32.dll", "wine_get_dos_file_name");
    if (!UnderWine() || toWindows == nullptr) {
        return "not under Wine: there is no Linux side";
    }
    // Wine hands the command line to the Unix side in UTF-8.
    std::wstring wide = text::Wide(command);
    WCHAR* const path = toWindows(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started =
        path != nullptr && CreateProcessW(path, wide.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &process);
    const DWORD error = GetLastError();
    HeapFree(GetProcessHeap(), 0, path);
    if (!started) {
        return std::string("cannot run ") + program + " through Wine: error " +
               std::to_string(error);
    }
    for (int i = 0; i < 1000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done() ? "" : std::string(program) + " did not finish within 10 s";
}

inline bool Exists(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string MakeUnixLink(const std::filesystem::path& target,
                                const std::filesystem::path& link) {
    if (!UnderWine()) {
        return "not under Wine: there is no Linux side to make a Unix link from";
    }
    return RunOnLinuxSide("/bin/ln",
                          "ln -s \"" + UnixPathOf(target) + "\" \"" + UnixPathOf(link) + "\"",
                          [&] { return Exists(link); });
}

// Removes a Unix link under Wine, which no Windows call can remove without removing what it
// points to. Empty when it is gone.
inline std::string RemoveUnixLink(const std::filesystem::path& link) {
    return RunOnLinuxSide("/bin/rm", "rm -f \"" + UnixPathOf(link) + "\"",
                          [&] { return !Exists(link); });
}

#else

// Whether anything is at path, a link to nothing included.
inline bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

#endif

// Makes link point at target, a folder or (for a symbolic or Unix link) a file. Empty when it is
// made; otherwise why this platform cannot make this kind, for the test that skips to say.
inline std::string MakeLink(LinkKind kind, const std::filesystem::path& target,
                            const std::filesystem::path& link) {
    std::error_code error;
    const bool folder = std::filesystem::is_directory(target, error);
#if defined(_WIN32)
    switch (kind) {
        case LinkKind::kSymbolicLink: {
            const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                                SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
            if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) {
                const DWORD why = GetLastError();
                return why == ERROR_PRIVILEGE_NOT_HELD
                           ? "no privilege to make symbolic links (Developer Mode is off)"
                           : "CreateSymbolicLinkW failed with error " + std::to_string(why);
            }
            if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
                return "CreateSymbolicLinkW reports success but made no link (Wine 8 makes none)";
            }
            return {};
        }
        case LinkKind::kJunction:
            return folder ? MakeJunction(target, link) : "a junction links folders only";
        case LinkKind::kUnixLink:
            return MakeUnixLink(target, link);
        case LinkKind::kHardLink:
            if (folder) {
                return "a hard link names a file only";
            }
            return CreateHardLinkW(link.c_str(), target.c_str(), nullptr)
                       ? ""
                       : "CreateHardLinkW failed with error " + std::to_string(GetLastError());
    }
    return "unknown kind";
#else
    switch (kind) {
        case LinkKind::kSymbolicLink:
            if (folder) {
                std::filesystem::create_directory_symlink(target, link, error);
            } else {
                std::filesystem::create_symlink(target, link, error);
            }
            return error ? "symlink failed: " + error.message() : "";
        case LinkKind::kJunction:
            return "Linux has no junctions";
        case LinkKind::kUnixLink:
            return "a Windows program's view of a Unix link: on Linux that is the symbolic link";
        case LinkKind::kHardLink:
            if (folder) {
                return "a hard link names a file only";
            }
            std::filesystem::create_hard_link(target, link, error);
            return error ? "link failed: " + error.message() : "";
    }
    return "unknown kind";
#endif
}

}  // namespace test
