/*
 * Reads the product version from the executable's version resource, through three version.dll
 * functions looked up at run time. Each call needs the one before: the size for the buffer, the
 * filled buffer for the query. A step that fails ends in unread, which gives the reason in why and
 * leaves read unset.
 */
#include "holvane_check/GameVersion.h"

#include <vector>

#include "holvane_check/SystemLibrary.h"

namespace holvane_check {

settings_check::GameVersion ReadGameVersion(const std::filesystem::path& exe) {
    settings_check::GameVersion version;
    const auto size = SystemFunction<decltype(GetFileVersionInfoSizeW)>(L"version.dll",
                                                                        "GetFileVersionInfoSizeW");
    const auto info =
        SystemFunction<decltype(GetFileVersionInfoW)>(L"version.dll", "GetFileVersionInfoW");
    const auto query = SystemFunction<decltype(VerQueryValueW)>(L"version.dll", "VerQueryValueW");
    const auto unread = [&version](const std::string& why) {
        version.why = "Starfield.exe has no version the check can read (" + why +
                      "), so it cannot tell the game's runtime. Explorer shows it in the file's "
                      "Properties, Details: Product version.";
        return version;
    };
    if (size == nullptr || info == nullptr || query == nullptr) {
        return unread("Windows' version.dll cannot be loaded");
    }
    DWORD ignored = 0;
    const DWORD length = size(exe.c_str(), &ignored);
    if (length == 0) {
        return unread(WindowsError(GetLastError()));
    }
    std::vector<char> data(length);
    if (!info(exe.c_str(), 0, length, data.data())) {
        return unread(WindowsError(GetLastError()));
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    // The query sets fixed to point into data and copies nothing, so data has to live until the
    // parts are taken. Length and signature are tested before a version field is used.
    if (!query(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength) ||
        fixed == nullptr || fixedLength < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD) {
        return unread("its version resource has no fixed version");
    }
    version.read = true;
    // Each DWORD packs two 16-bit parts, the higher first: a dwProductVersionMS of 0x0001000E
    // gives 1 and 14.
    version.parts[0] = HIWORD(fixed->dwProductVersionMS);
    version.parts[1] = LOWORD(fixed->dwProductVersionMS);
    version.parts[2] = HIWORD(fixed->dwProductVersionLS);
    version.parts[3] = LOWORD(fixed->dwProductVersionLS);
    return version;
}

}  // namespace holvane_check
