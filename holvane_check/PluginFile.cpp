/*
 * Reads a plugin through an open handle piece by piece, feeding each piece to both the hash and a
 * buffer, so that the digest and the version record come from the same bytes. The result ends in
 * one of three ways: error is set, record says the file is too large, or sha256 is filled and
 * record holds what the PE reader found. The handle is not closed here.
 */
#include "holvane_check/PluginFile.h"

#include "SFSEPlugin/PluginInfo.h"
#include "holvane_check/Sha256.h"
#include "holvane_check/SystemLibrary.h"

namespace holvane_check {

namespace {

// Far more than any plugin: a larger file is not read at all.
constexpr std::uint64_t kLargest = 64u << 20;
constexpr DWORD kPiece = 1u << 20;

}  // namespace

PluginFile ReadPlugin(HANDLE file) {
    PluginFile plugin;
    LARGE_INTEGER start{};
    LARGE_INTEGER size{};
    // Going back to the start makes the hash cover the whole file even when the handle was already
    // read from.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !GetFileSizeEx(file, &size)) {
        plugin.error = "it cannot be read (" + WindowsError(GetLastError()) + ")";
        return plugin;
    }
    const auto tooLarge = [&plugin](const char* read) {
        plugin.record = {std::nullopt,
                         std::string("larger than any plugin (over 64 MB; it was ") + read + ")"};
        return plugin;
    };
    // Exactly 64 MB, 67108864 bytes, still passes; one byte more does not.
    if (static_cast<std::uint64_t>(size.QuadPart) > kLargest) {
        return tooLarge("not read");
    }
    Sha256 hash;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> piece(kPiece);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, piece.data(), kPiece, &read, nullptr)) {
            plugin.error = "it cannot be read (" + WindowsError(GetLastError()) + ")";
            return plugin;
        }
        if (read == 0) {
            break;
        }
        // What its size did not tell: it grew while it was read, or has no end (a device).
        if (bytes.size() + read > kLargest) {
            return tooLarge("read no further");
        }
        hash.Add(std::span(piece).first(read));
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + read);
    }
    plugin.sha256 = hash.Hex();
    // Add returns no failure itself, so an error from any earlier hashing step shows up here.
    if (plugin.sha256.empty()) {
        plugin.error = "it cannot be hashed: " + hash.Error();
        return plugin;
    }
    plugin.record = sim::VersionRecordInPe(bytes);
    if (plugin.record.record) {
        plugin.version = sim::VersionText(plugin.record.record->pluginVersion);
    }
    return plugin;
}

std::string Release() {
    return std::to_string(HOLVANE_VERSION_MAJOR) + "." + std::to_string(HOLVANE_VERSION_MINOR);
}

}  // namespace holvane_check
