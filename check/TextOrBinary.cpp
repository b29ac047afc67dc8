/*
 * Judges whether a file's bytes can serve as settings text, and gives the reason when they cannot.
 * Contents marked as UTF-16 are checked for zeros and broken pairs and answered at once; others
 * are tested for zero bytes and then for control characters. That order matters, since the last
 * test relies on zero bytes having been dealt with.
 */
#include "check/TextOrBinary.h"

#include <cstdio>
#include <cstring>

#include "platform/IniReader.h"
#include "platform/Utf16.h"

namespace check {

// UTF-16 with a byte order mark (Notepad's "Unicode") holds a zero byte in every other place, so
// it is judged by its characters, any other file by its bytes.
std::string WhyNotText(const std::string& contents) {
    constexpr const char* kSaveAgain = "save it again in Notepad, as UTF-8 or \"Unicode\"";
    constexpr const char* kWrongFile =
        "is it the right file? A settings file is text, as Notepad saves it";
    const sim::platform::ProfileEncoding encoding = sim::platform::DetectProfileEncoding(contents);
    if (encoding == sim::platform::ProfileEncoding::kUtf16Le ||
        encoding == sim::platform::ProfileEncoding::kUtf16Be) {
        const std::u16string units =
            sim::platform::Utf16Units(std::string_view(contents).substr(2),
                                      encoding == sim::platform::ProfileEncoding::kUtf16Be);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char16_t c = units[i];
            const bool pair = sim::platform::IsPairAt(units, i);
            if (c == 0 || (sim::platform::IsSurrogate(c) && !pair)) {
                return "it is not a text file: it begins as UTF-16 text, but its character " +
                       std::to_string(i + 1) +
                       (c == 0 ? " is a zero" : " is half of a pair whose other half is missing") +
                       "; " + kSaveAgain;
            }
            // Steps over the second half of a pair, which would otherwise be taken for a lone half
            // on the next turn. The message counts UTF-16 units, so a pair counts as two.
            i += pair ? 1 : 0;
        }
        return {};
    }
    const std::size_t zero = contents.find('\0');
    if (zero != std::string::npos) {
        // A zero byte in every other place: UTF-16 saved without its mark.
        std::size_t zeros = 0;
        // Counts from the parity of the first zero: the bytes A, 0, B, 0 start at 1 and give 2
        // zeros, where 4 / 2 - 1 = 1 is enough. One place may thus hold another byte, as a
        // character outside Latin-1 does.
        for (std::size_t i = zero % 2; i < contents.size(); i += 2) {
            zeros += contents[i] == '\0' ? 1 : 0;
        }
        // The size is tested first, as the subtraction would wrap round for a single byte.
        if (contents.size() >= 4 && zeros >= contents.size() / 2 - 1) {
            return "it is UTF-16 text without a byte order mark (a zero byte in every other "
                   "place), which the plugin reads as ANSI text, only up to its first zero byte; " +
                   std::string(kSaveAgain);
        }
        return "it is not a text file: it holds a zero byte (byte " + std::to_string(zero + 1) +
               "), as programs, archives and pictures do; " + kWrongFile;
    }
    // Control characters other than blanks and line ends, more than one in a hundred bytes.
    std::size_t controls = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const auto byte = static_cast<unsigned char>(contents[i]);
        // strchr also finds the closing zero of its string, but contents with a zero byte have
        // returned above.
        if ((byte < 0x20 && std::strchr("\t\n\v\f\r\x1A", byte) == nullptr) || byte == 0x7F) {
            first = controls == 0 ? i : first;
            ++controls;
        }
    }
    // With 3 in 300 bytes the text passes, as 300 > 300 is false; with 3 in 299 it does not. A
    // single one passes at whatever size.
    if (controls >= 2 && controls * 100 > contents.size()) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(contents[first]));
        return "it is not a text file: " + std::to_string(controls) +
               " of its bytes are control characters (the first, " + byte + ", is byte " +
               std::to_string(first + 1) + "), as in programs, archives and pictures; " +
               kWrongFile;
    }
    return {};
}

}  // namespace check
