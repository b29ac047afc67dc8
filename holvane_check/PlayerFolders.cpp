/*
 * Looks up two of the player's folders, one through the shell and one through the environment.
 * Both give an empty path on failure, and only DocumentsFolder says why.
 */
#include "holvane_check/PlayerFolders.h"

#include <shlobj.h>

#include "holvane_check/SystemLibrary.h"

namespace holvane_check {

std::filesystem::path DocumentsFolder(std::string* why) {
    // As the plugin asks for it, but without asking Windows to make it.
    const auto folderPath =
        SystemFunction<decltype(SHGetFolderPathW)>(L"shell32.dll", "SHGetFolderPathW");
    if (folderPath == nullptr) {
        *why = "Windows' shell32.dll cannot be loaded, which names the Documents folder.";
        return {};
    }
    wchar_t path[MAX_PATH] = {};
    const HRESULT result = folderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path);
    // Tests for S_OK itself, because S_FALSE, which means that the folder does not exist, would
    // pass as a success.
    if (result != S_OK || path[0] == L'\0') {
        *why =
            "Windows names no Documents folder (" + WindowsError(static_cast<DWORD>(result)) + ").";
        return {};
    }
    return path;
}

std::filesystem::path ModOrganizerInstance() {
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            return {};
        }
        // A value that fits returns its length without the terminator, one that does not returns
        // the size needed with it. So 40 cuts the text to 40 characters, while 300 enlarges the
        // buffer to 300 and asks again.
        if (length < value.size()) {
            value.resize(length);
            return std::filesystem::path(value) / L"ModOrganizer" / L"Starfield";
        }
        value.resize(length);
    }
}

}  // namespace holvane_check
