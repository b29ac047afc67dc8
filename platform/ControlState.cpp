/*
 * Keeps one process-wide record of what the simulated game asked for; the setters write it and the
 * platform's answers to the plugin read it, under one mutex except for the two atomics.
 */
#include "platform/ControlState.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace control {

State& state() {
    static State s;
    return s;
}

void ShowMessageBox(const char* text, const char* caption, unsigned type) {
    MessageBoxShown box{text ? text : "", caption ? caption : "", type};
    std::fprintf(stderr, "[message box] %s: %s\n", box.caption.c_str(), box.text.c_str());
    // Copied under the lock but run after it: the mutex is not recursive, so a handler calling
    // MessageBoxes() would otherwise deadlock.
    std::function<void(const MessageBoxShown&)> handler;
    {
        std::lock_guard lock(state().mutex);
        state().boxes.push_back(box);
        handler = state().onBox;
    }
    if (handler) {
        handler(box);
    }
}

bool RemoveIniFileNow() {
    std::atomic<int>& reads = state().iniReadsBeforeRemoval;
    // Set to 2, calls take 2, 1, then 0, so the third returns true and leaves -1. Racing threads
    // cannot both take the 0.
    return reads.load() >= 0 && reads.fetch_sub(1) == 0;
}

}  // namespace control

using control::state;

void SetMainModule(void* imageBase) {
    std::lock_guard lock(state().mutex);
    state().mainModule = imageBase;
}

void SetMainModuleNull(bool null) {
    std::lock_guard lock(state().mutex);
    state().mainModuleNull = null;
}

void SetDocumentsFolder(const std::string& folder) {
    std::lock_guard lock(state().mutex);
    state().documents = folder;
    // Both flags would otherwise win over the folder just chosen.
    state().documentsFail = false;
    state().systemDocuments = false;
}

void FailDocumentsFolder(std::int32_t result, std::uint32_t lastError) {
    std::lock_guard lock(state().mutex);
    state().documentsFail = true;
    state().documentsResult = result;
    state().documentsLastError = lastError;
}

std::vector<MessageBoxShown> MessageBoxes() {
    std::lock_guard lock(state().mutex);
    return state().boxes;
}

void OnMessageBox(std::function<void(const MessageBoxShown&)> handler) {
    std::lock_guard lock(state().mutex);
    state().onBox = std::move(handler);
}

void RemoveIniFileAfterReads(int reads) {
    state().iniReadsBeforeRemoval = reads;
}

// Consulted when a file is opened for writing, so streams already open are unaffected.
void SetDiskFull(bool full) {
    state().diskFull = full;
}

}  // namespace platform
