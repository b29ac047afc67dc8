// What the two halves of ReadRegularFile (RegularFile_linux.cpp, RegularFile_windows.cpp) share:
// reading to the end within a limit, and the words for a file too large. Of sim/files/ alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "sim/files/RegularFile.h"

namespace sim::files::reading {

inline std::string Grouped(std::uintmax_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

inline std::string TooLarge(std::uintmax_t size, std::uintmax_t limit) {
    return "it is " + Grouped(size) + " bytes, more than the " + Grouped(limit) +
           " bytes read here at most; no file of this kind is nearly that large";
}

inline std::string SystemError(int code) {
    return std::system_category().message(code);
}

// Reads through readSome (bytes read into a buffer, 0 at the end, -1 on an error) up to one byte
// beyond limit, so that a file that grew meanwhile is seen to be too large: memory in proportion to
// the file, never beyond limit.
template <class ReadSome>
FileBytes ReadAll(std::uintmax_t expected, std::uintmax_t limit, ReadSome readSome) {
    std::string bytes(static_cast<std::size_t>(expected) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit) {
                return {std::nullopt, TooLarge(got, limit)};
            }
            bytes.resize(static_cast<std::size_t>(
                std::min<std::uintmax_t>(2 * static_cast<std::uintmax_t>(got), limit + 1)));
        }
        const long long read = readSome(bytes.data() + got, bytes.size() - got);
        if (read < 0) {
            return {std::nullopt, "it cannot be read to its end"};
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return {std::move(bytes), {}};
}

}  // namespace sim::files::reading
