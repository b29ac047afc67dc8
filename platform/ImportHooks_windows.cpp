// Windows: the plugin calls the real Windows functions. Where the simulated game needs another
// answer (no main module, a chosen Documents folder, a message box that must not block, a settings
// file that vanishes, a full disk), it patches the plugin's import address table after the library
// was loaded.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first
#include <share.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/Control.h"
#include "platform/ControlState.h"
#include "text/Wide.h"

namespace platform {

namespace {

using control::state;

// The SHGetFolderPathA the plugin imports, taken from its import table before the hook replaces
// it there: the host itself imports nothing from SHELL32, so that HolvaneCheck.exe loads no
// library before main can restrict where libraries come from.
using FolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
std::atomic<FolderPathFunction> systemFolderPath{nullptr};

HMODULE WINAPI HookGetModuleHandleA(LPCSTR moduleName) {
    {
        std::lock_guard lock(state().mutex);
        if (moduleName == nullptr && state().mainModuleNull) {
            return nullptr;
        }
    }
    return GetModuleHandleA(moduleName);
}

int WINAPI HookMessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT type) {
    control::ShowMessageBox(text, caption, type);
    return IDOK;
}

// The folder in the ANSI code page, in which the plugin's calls take paths; false when the code
// page cannot spell it.
bool Ansi(const std::wstring& folder, std::string* ansi) {
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.c_str(), -1, nullptr,
                                         0, nullptr, &lossy);
    if (size <= 0 || lossy) {
        return false;
    }
    ansi->assign(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.c_str(), -1, ansi->data(), size,
                        nullptr, nullptr);
    ansi->resize(ansi->size() - 1);
    return true;
}

HRESULT WINAPI HookSHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path) {
    std::string documents;
    {
        std::lock_guard lock(state().mutex);
        if (state().documentsFail) {
            SetLastError(state().documentsLastError);
            return state().documentsResult;
        }
        if (state().systemDocuments || (folder & 0xFF) != CSIDL_PERSONAL) {
            documents.clear();
        } else {
            documents = state().documents;
        }
    }
    if (documents.empty()) {
        const FolderPathFunction system = systemFolderPath.load();
        return system != nullptr ? system(owner, folder, token, flags, path) : E_FAIL;
    }
    // The game holds the folder in UTF-8. A folder the code page cannot spell goes by its short
    // name; without one the call fails as Windows' does, and the plugin logs to standard output
    // only, rather than into a folder of a garbled name.
    const std::wstring wide = text::Wide(documents);
    if ((folder & CSIDL_FLAG_CREATE) != 0) {
        CreateDirectoryW(wide.c_str(), nullptr);
    }
    std::string ansi;
    if (!Ansi(wide, &ansi)) {
        wchar_t shortName[MAX_PATH] = {};
        const DWORD length = GetShortPathNameW(wide.c_str(), shortName, MAX_PATH);
        if (length == 0 || length >= MAX_PATH || !Ansi(shortName, &ansi)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return E_FAIL;
        }
    }
    const std::size_t length = ansi.size() < MAX_PATH - 1 ? ansi.size() : MAX_PATH - 1;
    std::memcpy(path, ansi.data(), length);
    path[length] = '\0';
    return S_OK;
}

DWORD WINAPI HookGetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out,
                                          DWORD size, LPCSTR fileName) {
    if (control::RemoveIniFileNow()) {
        DeleteFileA(fileName);
    }
    return GetPrivateProfileStringA(section, key, defaultText, out, size, fileName);
}

FILE* __cdecl HookFsopen(const char* path, const char* mode, int shareFlag) {
    FILE* const file = _fsopen(path, mode, shareFlag);
    if (file == nullptr || !state().diskFull.load() || std::strpbrk(mode, "wa+") == nullptr) {
        return file;
    }
    // The file stays open, holding its share mode, for the life of the process.
    FILE* const full = _fsopen("\\\\?\\unix\\dev\\full", mode, _SH_DENYNO);
    return full != nullptr ? full : file;
}

// Points the plugin's import of dll!function at replacement; what it pointed at before, or null.
void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    void* previous = nullptr;
    auto* const base = reinterpret_cast<std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return previous;
    }
    for (auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) {
            continue;
        }
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) {
                continue;
            }
            DWORD old = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
        }
    }
    return previous;
}

}  // namespace

// The controls that differ from Linux's (StandIns_linux.cpp); the others are ControlState.cpp's.

void UseSystemDocumentsFolder() {
    std::lock_guard lock(state().mutex);
    state().systemDocuments = true;
    state().documentsFail = false;
}

void AttachToPlugin(void* module) {
    auto* const plugin = static_cast<HMODULE>(module);
    PatchImport(plugin, "KERNEL32.dll", "GetModuleHandleA",
                reinterpret_cast<void*>(&HookGetModuleHandleA));
    PatchImport(plugin, "KERNEL32.dll", "GetPrivateProfileStringA",
                reinterpret_cast<void*>(&HookGetPrivateProfileStringA));
    PatchImport(plugin, "USER32.dll", "MessageBoxA", reinterpret_cast<void*>(&HookMessageBoxA));
    PatchImport(plugin, "msvcrt.dll", "_fsopen", reinterpret_cast<void*>(&HookFsopen));
    void* const system = PatchImport(plugin, "SHELL32.dll", "SHGetFolderPathA",
                                     reinterpret_cast<void*>(&HookSHGetFolderPathA));
    if (system != nullptr && system != reinterpret_cast<void*>(&HookSHGetFolderPathA)) {
        systemFolderPath = reinterpret_cast<FolderPathFunction>(system);
    }
}

}  // namespace platform
