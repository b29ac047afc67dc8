// A folder reached as a network share, \\localhost\NAME\..., as a player's Mod Organizer 2 instance
// or %TMP% may lie on another machine: for the rows that hold every path a program makes full to
// a share's form (std::filesystem::absolute of MinGW puts the current drive before it, as in
// C:\localhost\NAME\..., another folder).
//
// Measured under Wine 8: \\localhost\C$\... reaches nothing (GetFileAttributesW: error 66,
// CreateFileW: error 3); Wine takes \\SERVER\SHARE from $WINEPREFIX/dosdevices/unc/SERVER/SHARE,
// so that a link there makes a share, reached by every call (CreateFileW, LoadLibraryExW,
// SetCurrentDirectoryW, FindFirstFileW) as on Windows. On Windows itself, the administrative
// share of the folder's drive (\\localhost\C$\...), which needs an administrator. Linux has no
// such shares: there a NetworkShare is never made.
#pragma once

#include <filesystem>
#include <string>

#if defined(_WIN32)

#include <random>

#include "tests/support/Links.h"

namespace test {

class NetworkShare {
  public:
    // Shares folder, which exists, for as long as this lives.
    explicit NetworkShare(const std::filesystem::path& folder) : folder_(folder) {
        if (!UnderWine()) {
            const std::wstring full = std::filesystem::absolute(folder).wstring();
            if (full.size() < 3 || full[1] != L':') {
                problem_ = "the folder is on no drive with an administrative share";
                return;
            }
            const std::filesystem::path shared =
                L"\\\\localhost\\" + full.substr(0, 1) + L"$" + full.substr(2);
            if (!Exists(shared)) {
                problem_ = "no administrative share \\\\localhost\\" +
                           std::string(1, static_cast<char>(full[0])) + "$ here (error " +
                           std::to_string(GetLastError()) + ")";
                return;
            }
            path_ = shared;
            return;
        }
        // The prefix's dosdevices folder, of which C: is the link "c:".
        std::string devices = UnixPathOf(L"C:\\");
        while (!devices.empty() && devices.back() == '/') {
            devices.pop_back();
        }
        devices = devices.substr(0, devices.rfind('/'));
        std::random_device random;
        const std::string name =
            "holvane-share-" + std::to_string(random()) + "-" + std::to_string(random());
        const std::filesystem::path shared =
            L"\\\\localhost\\" + std::wstring(name.begin(), name.end());
        const std::string servers = devices + "/unc/localhost";
        if (std::string problem = RunOnLinuxSide("/bin/mkdir", "mkdir -p \"" + servers + "\"",
                                                 [&] { return Exists(WindowsPathOf(servers)); });
            !problem.empty()) {
            problem_ = problem;
            return;
        }
        link_ = servers + "/" + name;
        if (std::string problem =
                RunOnLinuxSide("/bin/ln", "ln -s \"" + UnixPathOf(folder) + "\" \"" + link_ + "\"",
                               [&] { return Exists(shared); });
            !problem.empty()) {
            problem_ = problem;
            return;
        }
        path_ = shared;
    }

    ~NetworkShare() {
        if (!link_.empty()) {
            RunOnLinuxSide("/bin/rm", "rm -f \"" + link_ + "\"",
                           [&] { return !Exists(WindowsPathOf(link_)); });
        }
    }

    NetworkShare(const NetworkShare&) = delete;
    NetworkShare& operator=(const NetworkShare&) = delete;

    // The shared folder as \\localhost\..., empty when it cannot be shared here.
    const std::filesystem::path& Path() const { return path_; }
    // A path below the shared folder, as reached through the share.
    std::filesystem::path Of(const std::filesystem::path& below) const {
        return path_ / below.lexically_relative(folder_);
    }
    // Why there is no share, for the test that skips.
    const std::string& Problem() const { return problem_; }

  private:
    // A Linux path as Windows programs under Wine name it.
    static std::filesystem::path WindowsPathOf(const std::string& unix) {
        using ToWindows = WCHAR*(const char*);
        ToWindows* const toWindows =
            WineFunction<ToWindows>(L"kernel32.dll", "wine_get_dos_file_name");
        WCHAR* const name = toWindows != nullptr ? toWindows(unix.c_str()) : nullptr;
        const std::filesystem::path path = name != nullptr ? std::wstring(name) : std::wstring();
        HeapFree(GetProcessHeap(), 0, name);
        return path;
    }

    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::string link_;  // under Wine, the link that makes the share
    std::string problem_;
};

}  // namespace test

#else

namespace test {

class NetworkShare {
  public:
    explicit NetworkShare(const std::filesystem::path&) {}
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Of(const std::filesystem::path&) const { return {}; }
    const std::string& Problem() const { return problem_; }

  private:
    std::filesystem::path path_;
    std::string problem_ = "Linux has no Windows network shares";
};

}  // namespace test

#endif
