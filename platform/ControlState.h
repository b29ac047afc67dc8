// What the simulated game set through Control.h, kept once for both halves that answer the plugin
// from it: on Linux the stand-ins (StandIns_linux.cpp), on Windows the import hooks
// (ImportHooks_windows.cpp). Of the platform's own files only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Control.h"

namespace platform::control {

struct State {
    std::mutex mutex;            // over everything but the two counters
    void* mainModule = nullptr;  // Linux: the simulated game's image base
    bool mainModuleNull = false;
    bool systemDocuments = false;  // Windows: the real SHGetFolderPathA answers
    std::string documents;
    bool documentsFail = false;
    std::int32_t documentsResult = 0;
    std::uint32_t documentsLastError = 0;
    std::vector<MessageBoxShown> boxes;
    std::function<void(const MessageBoxShown&)> onBox;
    // Calls of GetPrivateProfileStringA left before one deletes its file; below zero: never.
    std::atomic<int> iniReadsBeforeRemoval{-1};
    std::atomic<bool> diskFull{false};
};

State& state();

// MessageBoxA on either target: the box recorded and written to standard error, then the game's
// handler run, outside the lock. The caller answers IDOK.
void ShowMessageBox(const char* text, const char* caption, unsigned type);

// Whether this call of GetPrivateProfileStringA is the one that first deletes its file.
bool RemoveIniFileNow();

}  // namespace platform::control
