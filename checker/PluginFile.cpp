/*
 * Reads a plugin through an open handle in one pass that feeds both a SHA-256 hash and a buffer
 * for the version record. A failed read or hash sets error and ends the work, while a missing
 * record shows only in record.
 */
#include "PluginFile.h"

#include "PluginInfo.h"
#include "Sha256.h"
#include "SystemLibrary.h"

namespace checker {

namespace {

// Far more than any plugin: the record of a larger file is not looked for, but it is hashed.
constexpr std::size_t kLargest = 64u << 20;
constexpr DWORD kPiece = 1u << 20;

}  // namespace

PluginFile ReadPlugin(HANDLE file) {
    PluginFile plugin;
    LARGE_INTEGER start{};
    // The handle may have been read before, so its position goes back to the start. It is left
    // open for the caller.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        plugin.error = "it cannot be read (" + WindowsError(GetLastError()) + ")";
        return plugin;
    }
    Sha256 hash;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> piece(kPiece);
    bool whole = true;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, piece.data(), kPiece, &read, nullptr)) {
            plugin.error = "it cannot be read (" + WindowsError(GetLastError()) + ")";
            return plugin;
        }
        if (read == 0) {
            break;
        }
        hash.Add(std::span(piece).first(read));
        // Once a piece is refused, whole stays false, so an incomplete buffer is not searched for
        // a record.
        if (bytes.size() + read <= kLargest) {
            bytes.insert(bytes.end(), piece.begin(), piece.begin() + read);
        } else {
            whole = false;
        }
    }
    plugin.sha256 = hash.Hex();
    // An empty digest is how the hash reports failure.
    if (plugin.sha256.empty()) {
        plugin.error = "it cannot be hashed: " + hash.Error();
        return plugin;
    }
    plugin.record = whole ? sim::VersionRecordInPe(bytes)
                          : sim::VersionRecordRead{std::nullopt, "too large for a plugin"};
    if (plugin.record.record) {
        plugin.version = sim::VersionText(plugin.record.record->pluginVersion);
    }
    return plugin;
}

std::string Release() {
    return std::to_string(HOLVANE_VERSION_MAJOR) + "." + std::to_string(HOLVANE_VERSION_MINOR);
}

}  // namespace checker
