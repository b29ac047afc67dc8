// A name beside a path that no one uses, for the new file that WriteNewFile (NewFile_linux.cpp,
// NewFile_windows.cpp) renames over it. Of sim/files/ alone.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>

namespace sim::files::fresh {

// A name beside path that no one uses: ".NAME.new-<hex>", the file created only when it is new.
inline std::filesystem::path FreshName(const std::filesystem::path& path, int attempt) {
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t mixed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (counter.fetch_add(1) << 48) ^ static_cast<std::uint64_t>(attempt);
    char hex[17] = {};
    for (int i = 0; i < 16; ++i) {
        hex[i] = "0123456789abcdef"[(mixed >> (60 - 4 * i)) & 0xF];
    }
    std::filesystem::path name = ".";
    name += path.filename();
    name += ".new-";
    name += hex;
    return path.parent_path() / name;
}

// How many fresh names a writer tries before it gives up.
inline constexpr int kAttempts = 16;

}  // namespace sim::files::fresh
