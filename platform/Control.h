// What the simulated game controls of the Windows calls the plugin makes. On Linux the plugin's
// calls land in the stand-in library; on Windows they are the real ones, and the controls take
// effect by patching the plugin's import table once the script extender has loaded it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// What GetModuleHandleA(nullptr) answers the plugin. On Linux the main module is the simulated
// game's image, known before the plugin's static initialisation runs. On Windows it is the real
// executable; SetMainModuleNull takes effect for calls after the plugin was loaded.
void SetMainModule(void* imageBase);
void SetMainModuleNull(bool null);

// The Documents folder SHGetFolderPathA gives the plugin (a native path; on Windows in UTF-8,
// handed to the plugin in the ANSI code page), or its failure.
void SetDocumentsFolder(const std::string& folder);
void FailDocumentsFolder(std::int32_t result, std::uint32_t lastError);
// Windows only: let the plugin ask the real SHGetFolderPathA.
void UseSystemDocumentsFolder();

struct MessageBoxShown {
    std::string text;
    std::string caption;
    unsigned type;
};
// Every installation-error box the plugin showed, in order. The handler, if set, runs at the
// moment the box is shown.
std::vector<MessageBoxShown> MessageBoxes();
void OnMessageBox(std::function<void(const MessageBoxShown&)> handler);

// The settings file vanishing under the plugin: once this many more calls of
// GetPrivateProfileStringA have answered, the next one first deletes the file it was asked to
// read, after the plugin's existence test of that read. Below zero (the start): never.
void RemoveIniFileAfterReads(int reads);

// A full disk: a file _fsopen opens for writing from now on is still created, emptied and held
// with its share mode, but the stream it returns writes to the full device, so every write and
// flush fails as on a full disk. Linux: /dev/full. Windows, under Wine: the same device through
// Wine's \\?\unix\ path, so that Windows' own WriteFile answers ERROR_DISK_FULL.
void SetDiskFull(bool full);

// Called by the script extender right after it loaded the plugin library for real.
void AttachToPlugin(void* module);

}  // namespace platform
