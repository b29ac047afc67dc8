/*
 * Decides whether a file's bytes can be settings text and, when they cannot, words the reason for
 * the player. WhyNotText splits on the encoding: text with a UTF-16 mark is searched for broken
 * surrogate pairs, other contents are matched against known file beginnings and then measured for
 * control characters. The two remaining checks recognise Unicode text by where its zero bytes fall
 * and report the byte order through bigEndian.
 */
#include "settings_check/TextOrBinary.h"

#include <cstdio>
#include <cstring>

#include "platform/IniReader.h"
#include "text/Utf16.h"

namespace settings_check {

namespace {

constexpr const char* kWrongFile =
    "is it the right file? A settings file is text, as Notepad saves it";

// What files people take for a settings file begin with.
struct Signature {
    // A view with an explicit length where the signature holds a zero byte: from a bare literal,
    // the second TIFF entry would shrink to MM and match plain text.
    std::string_view bytes;
    const char* kind;
};
// A hex escape swallows the hex digits after it, so ELF and 7zXZ stand in literals of their own.
constexpr Signature kSignatures[] = {
    {"\x7F"
     "ELF",
     "a Linux program or library"},
    {"PK\x03\x04", "a ZIP archive"},
    {"PK\x05\x06", "a ZIP archive"},
    {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
    {"Rar!\x1A\x07", "a RAR archive"},
    {"\x1F\x8B\x08", "a gzip archive"},
    {std::string_view("\xFD"
                      "7zXZ\0",
                      6),
     "an xz archive"},
    {"\x89PNG\r\n\x1A\n", "a PNG picture"},
    {"\xFF\xD8\xFF", "a JPEG picture"},
    {"GIF87a", "a GIF picture"},
    {"GIF89a", "a GIF picture"},
    {std::string_view("II*\0", 4), "a TIFF picture"},
    {std::string_view("MM\0*", 4), "a TIFF picture"},
    {"%PDF-", "a PDF document"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "an Office document"},
};

// The kind of file contents begins as, or null.
const char* KindOf(const std::string& contents) {
    // A program's header holds zero bytes right after its MZ; a text may begin with the letters.
    if (contents.starts_with("MZ") && contents.substr(0, 64).find('\0') != std::string::npos) {
        return "a Windows program or library (it begins with MZ)";
    }
    for (const Signature& signature : kSignatures) {
        if (contents.starts_with(signature.bytes)) {
            return signature.kind;
        }
    }
    return nullptr;
}

}  // namespace

bool IsUtf16WithoutMark(const std::string& contents, bool* bigEndian) {
    if (platform::DetectProfileEncoding(contents) != platform::ProfileEncoding::kAnsi) {
        return false;
    }
    // The first zero picks the half to count: "a=1" in little endian is 61 00 3D 00 31 00, so the
    // zero is at 1 and only odd places are counted.
    const std::size_t zero = contents.find('\0');
    if (zero == std::string::npos || contents.size() < 4) {
        return false;
    }
    std::size_t zeros = 0;
    for (std::size_t i = zero % 2; i < contents.size(); i += 2) {
        zeros += contents[i] == '\0' ? 1 : 0;
    }
    *bigEndian = zero % 2 == 0;
    // One character may lack its zero byte, as those beyond U+00FF do: 8 bytes need 3 zeros, not
    // 4. Below 4 bytes the limit would be 0 or wrap round, hence the size test above.
    return zeros >= contents.size() / 2 - 1;
}

bool IsUtf32(std::string_view contents, bool* bigEndian) {
    if (contents.size() < 4 || contents.size() % 4 != 0) {
        return false;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(contents[i]); };
    for (const bool big : {false, true}) {
        bool fits = true;
        bool some = false;
        for (std::size_t i = 0; fits && i < contents.size(); i += 4) {
            const unsigned top = big ? byte(i) : byte(i + 3);
            const unsigned high = big ? byte(i + 1) : byte(i + 2);
            fits = top == 0 && high <= 0x10;
            // At least one lowest byte must be nonzero, so a file of zeros alone is not taken for
            // UTF-32.
            some = some || (big ? byte(i + 3) : byte(i)) != 0;
        }
        if (fits && some) {
            *bigEndian = big;
            return true;
        }
    }
    return false;
}

// UTF-16 with a byte order mark (Notepad's "Unicode") holds a zero byte in every other place, so
// it is judged by its characters, any other file by its bytes.
std::string WhyNotText(const std::string& contents) {
    constexpr const char* kSaveAgain = "save it again in Notepad, as UTF-8 or \"Unicode\"";
    const platform::ProfileEncoding encoding = platform::DetectProfileEncoding(contents);
    if (encoding == platform::ProfileEncoding::kUtf16Le ||
        encoding == platform::ProfileEncoding::kUtf16Be) {
        const std::u16string units = text::Utf16Units(
            std::string_view(contents).substr(2), encoding == platform::ProfileEncoding::kUtf16Be);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const bool pair = text::IsPairAt(units, i);
            if (text::IsSurrogate(units[i]) && !pair) {
                return "it is not a text file: it begins as UTF-16 text, but its character " +
                       std::to_string(i + 1) + " is half of a pair whose other half is missing; " +
                       kSaveAgain;
            }
            // Steps over the second half of a whole pair, which would otherwise be reported as a
            // lone one.
            i += pair ? 1 : 0;
        }
        return {};
    }
    // Comes before the count, which would not notice a beginning of plain letters such as %PDF-
    // and cannot name the kind.
    if (const char* const kind = KindOf(contents); kind != nullptr) {
        return std::string("it is not a text file: it is ") + kind + "; " + kWrongFile;
    }
    // Control characters other than blanks, line ends and NUL, more than one in a hundred bytes.
    std::size_t controls = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const auto byte = static_cast<unsigned char>(contents[i]);
        if ((byte != 0 && byte < 0x20 && std::strchr("\t\n\v\f\r\x1A", byte) == nullptr) ||
            byte == 0x7F) {
            first = controls == 0 ? i : first;
            ++controls;
        }
    }
    // A single control character is let through at any size. In 250 bytes, 2 pass (200 is not
    // above 250) and 3 do not.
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

}  // namespace settings_check
