/*
 * Answers one key of an INI file as the Windows reader does, and also lists the file's lines.
 * Decode picks the encoding by the byte order mark and makes UTF-16 of the bytes, SplitLines sorts
 * that text into blank, section and key lines, and FindValue walks them to the first match.
 * ProfileString then drops quotes, cuts to the buffer size and converts to code page 1252, while
 * ProfileLines converts the same lines to UTF-8. Lines and found values are views into the decoded
 * text, which must outlive them.
 */
#include "IniReader.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace sim::platform {

namespace {

// ---- Characters: the reader works on UTF-16 and answers in code page 1252 ------------------

// Code page 1252 from 0x80 to 0x9F; the five bytes it leaves undefined stand for themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// One row of kBestFit. The rows must stay in ascending order of character, because ToAnsi finds
// them by binary search; a row out of place could hide itself and others.
struct BestFit {
    char16_t character;
    unsigned char byte;
};

// The characters outside code page 1252 that Wine's WideCharToMultiByte(1252) gives a byte other
// than "?", in order; measured for every character of the Basic Multilingual Plane.
// clang-format off
constexpr BestFit kBestFit[] = {
    {0x0100, 0x41
}, {0x0101, 0x61
}, {0x0102, 0x41
}, {0x0103, 0x61
}, {0x0104, 0x41
},
    {0x0105, 0x61
}, {0x0106, 0x43
}, {0x0107, 0x63
}, {0x0108, 0x43
}, {0x0109, 0x63
},
    {0x010A, 0x43
}, {0x010B, 0x63
}, {0x010C, 0x43
}, {0x010D, 0x63
}, {0x010E, 0x44
},
    {0x010F, 0x64
}, {0x0110, 0xD0
}, {0x0111, 0x64
}, {0x0112, 0x45
}, {0x0113, 0x65
},
    {0x0114, 0x45
}, {0x0115, 0x65
}, {0x0116, 0x45
}, {0x0117, 0x65
}, {0x0118, 0x45
},
    {0x0119, 0x65
}, {0x011A, 0x45
}, {0x011B, 0x65
}, {0x011C, 0x47
}, {0x011D, 0x67
},
    {0x011E, 0x47
}, {0x011F, 0x67
}, {0x0120, 0x47
}, {0x0121, 0x67
}, {0x0122, 0x47
},
    {0x0123, 0x67
}, {0x0124, 0x48
}, {0x0125, 0x68
}, {0x0126, 0x48
}, {0x0127, 0x68
},
    {0x0128, 0x49
}, {0x0129, 0x69
}, {0x012A, 0x49
}, {0x012B, 0x69
}, {0x012C, 0x49
},
    {0x012D, 0x69
}, {0x012E, 0x49
}, {0x012F, 0x69
}, {0x0130, 0x49
}, {0x0131, 0x69
},
    {0x0134, 0x4A
}, {0x0135, 0x6A
}, {0x0136, 0x4B
}, {0x0137, 0x6B
}, {0x0139, 0x4C
},
    {0x013A, 0x6C
}, {0x013B, 0x4C
}, {0x013C, 0x6C
}, {0x013D, 0x4C
}, {0x013E, 0x6C
},
    {0x0141, 0x4C
}, {0x0142, 0x6C
}, {0x0143, 0x4E
}, {0x0144, 0x6E
}, {0x0145, 0x4E
},
    {0x0146, 0x6E
}, {0x0147, 0x4E
}, {0x0148, 0x6E
}, {0x014C, 0x4F
}, {0x014D, 0x6F
},
    {0x014E, 0x4F
}, {0x014F, 0x6F
}, {0x0150, 0x4F
}, {0x0151, 0x6F
}, {0x0154, 0x52
},
    {0x0155, 0x72
}, {0x0156, 0x52
}, {0x0157, 0x72
}, {0x0158, 0x52
}, {0x0159, 0x72
},
    {0x015A, 0x53
}, {0x015B, 0x73
}, {0x015C, 0x53
}, {0x015D, 0x73
}, {0x015E, 0x53
},
    {0x015F, 0x73
}, {0x0162, 0x54
}, {0x0163, 0x74
}, {0x0164, 0x54
}, {0x0165, 0x74
},
    {0x0166, 0x54
}, {0x0167, 0x74
}, {0x0168, 0x55
}, {0x0169, 0x75
}, {0x016A, 0x55
},
    {0x016B, 0x75
}, {0x016C, 0x55
}, {0x016D, 0x75
}, {0x016E, 0x55
}, {0x016F, 0x75
},
    {0x0170, 0x55
}, {0x0171, 0x75
}, {0x0172, 0x55
}, {0x0173, 0x75
}, {0x0174, 0x57
},
    {0x0175, 0x77
}, {0x0176, 0x59
}, {0x0177, 0x79
}, {0x0179, 0x5A
}, {0x017A, 0x7A
},
    {0x017B, 0x5A
}, {0x017C, 0x7A
}, {0x0180, 0x62
}, {0x0189, 0xD0
}, {0x0191, 0x83
},
    {0x0197, 0x49
}, {0x019A, 0x6C
}, {0x019F, 0x4F
}, {0x01A0, 0x4F
}, {0x01A1, 0x6F
},
    {0x01AB, 0x74
}, {0x01AE, 0x54
}, {0x01AF, 0x55
}, {0x01B0, 0x75
}, {0x01B6, 0x7A
},
    {0x01C0, 0x7C
}, {0x01C3, 0x21
}, {0x01CD, 0x41
}, {0x01CE, 0x61
}, {0x01CF, 0x49
},
    {0x01D0, 0x69
}, {0x01D1, 0x4F
}, {0x01D2, 0x6F
}, {0x01D3, 0x55
}, {0x01D4, 0x75
},
    {0x01D5, 0x55
}, {0x01D6, 0x75
}, {0x01D7, 0x55
}, {0x01D8, 0x75
}, {0x01D9, 0x55
},
    {0x01DA, 0x75
}, {0x01DB, 0x55
}, {0x01DC, 0x75
}, {0x01DE, 0x41
}, {0x01DF, 0x61
},
    {0x01E4, 0x47
}, {0x01E5, 0x67
}, {0x01E6, 0x47
}, {0x01E7, 0x67
}, {0x01E8, 0x4B
},
    {0x01E9, 0x6B
}, {0x01EA, 0x4F
}, {0x01EB, 0x6F
}, {0x01EC, 0x4F
}, {0x01ED, 0x6F
},
    {0x01F0, 0x6A
}, {0x0261, 0x67
}, {0x02B9, 0x27
}, {0x02BA, 0x22
}, {0x02BC, 0x27
},
    {0x02C4, 0x5E
}, {0x02C8, 0x27
}, {0x02C9, 0xAF
}, {0x02CA, 0xB4
}, {0x02CB, 0x60
},
    {0x02CD, 0x5F
}, {0x02DA, 0xB0
}, {0x0300, 0x60
}, {0x0301, 0xB4
}, {0x0302, 0x5E
},
    {0x0303, 0x7E
}, {0x0304, 0xAF
}, {0x0305, 0xAF
}, {0x0308, 0xA8
}, {0x030A, 0xB0
},
    {0x030E, 0x22
}, {0x0327, 0xB8
}, {0x0331, 0x5F
}, {0x0332, 0x5F
}, {0x037E, 0x3B
},
    {0x0393, 0x47
}, {0x0398, 0x54
}, {0x03A3, 0x53
}, {0x03A6, 0x46
}, {0x03A9, 0x4F
},
    {0x03B1, 0x61
}, {0x03B2, 0xDF
}, {0x03B4, 0x64
}, {0x03B5, 0x65
}, {0x03BC, 0xB5
},
    {0x03C0, 0x70
}, {0x03C3, 0x73
}, {0x03C4, 0x74
}, {0x03C6, 0x66
}, {0x04BB, 0x68
},
    {0x0589, 0x3A
}, {0x066A, 0x25
}, {0x2000, 0x20
}, {0x2001, 0x20
}, {0x2002, 0x20
},
    {0x2003, 0x20
}, {0x2004, 0x20
}, {0x2005, 0x20
}, {0x2006, 0x20
}, {0x2010, 0x2D
},
    {0x2011, 0x2D
}, {0x2017, 0x3D
}, {0x2024, 0xB7
}, {0x2032, 0x27
}, {0x2035, 0x60
},
    {0x2044, 0x2F
}, {0x2070, 0xB0
}, {0x2074, 0x34
}, {0x2075, 0x35
}, {0x2076, 0x36
},
    {0x2077, 0x37
}, {0x2078, 0x38
}, {0x207F, 0x6E
}, {0x2080, 0x30
}, {0x2081, 0x31
},
    {0x2082, 0x32
}, {0x2083, 0x33
}, {0x2084, 0x34
}, {0x2085, 0x35
}, {0x2086, 0x36
},
    {0x2087, 0x37
}, {0x2088, 0x38
}, {0x2089, 0x39
}, {0x20A1, 0xA2
}, {0x20A4, 0xA3
},
    {0x20A7, 0x50
}, {0x2102, 0x43
}, {0x2107, 0x45
}, {0x210A, 0x67
}, {0x210B, 0x48
},
    {0x210C, 0x48
}, {0x210D, 0x48
}, {0x210E, 0x68
}, {0x2110, 0x49
}, {0x2111, 0x49
},
    {0x2112, 0x4C
}, {0x2113, 0x6C
}, {0x2115, 0x4E
}, {0x2118, 0x50
}, {0x2119, 0x50
},
    {0x211A, 0x51
}, {0x211B, 0x52
}, {0x211C, 0x52
}, {0x211D, 0x52
}, {0x2124, 0x5A
},
    {0x2128, 0x5A
}, {0x212A, 0x4B
}, {0x212B, 0xC5
}, {0x212C, 0x42
}, {0x212D, 0x43
},
    {0x212E, 0x65
}, {0x212F, 0x65
}, {0x2130, 0x45
}, {0x2131, 0x46
}, {0x2133, 0x4D
},
    {0x2134, 0x6F
}, {0x2205, 0xD8
}, {0x2212, 0x2D
}, {0x2213, 0xB1
}, {0x2215, 0x2F
},
    {0x2216, 0x5C
}, {0x2217, 0x2A
}, {0x2218, 0xB0
}, {0x2219, 0xB7
}, {0x221A, 0x76
},
    {0x221E, 0x38
}, {0x2223, 0x7C
}, {0x2229, 0x6E
}, {0x2236, 0x3A
}, {0x223C, 0x7E
},
    {0x2248, 0x98
}, {0x2261, 0x3D
}, {0x2264, 0x3D
}, {0x2265, 0x3D
}, {0x226A, 0xAB
},
    {0x226B, 0xBB
}, {0x22C5, 0xB7
}, {0x2302, 0xA6
}, {0x2303, 0x5E
}, {0x2310, 0xAC
},
    {0x2320, 0x28
}, {0x2321, 0x29
}, {0x2329, 0x3C
}, {0x232A, 0x3E
}, {0x2500, 0x2D
},
    {0x2502, 0xA6
}, {0x250C, 0x2B
}, {0x2510, 0x2B
}, {0x2514, 0x2B
}, {0x2518, 0x2B
},
    {0x251C, 0x2B
}, {0x2524, 0xA6
}, {0x252C, 0x2D
}, {0x2534, 0x2D
}, {0x253C, 0x2B
},
    {0x2550, 0x2D
}, {0x2551, 0xA6
}, {0x2552, 0x2B
}, {0x2553, 0x2B
}, {0x2554, 0x2B
},
    {0x2555, 0x2B
}, {0x2556, 0x2B
}, {0x2557, 0x2B
}, {0x2558, 0x2B
}, {0x2559, 0x2B
},
    {0x255A, 0x2B
}, {0x255B, 0x2B
}, {0x255C, 0x2B
}, {0x255D, 0x2B
}, {0x255E, 0xA6
},
    {0x255F, 0xA6
}, {0x2560, 0xA6
}, {0x2561, 0xA6
}, {0x2562, 0xA6
}, {0x2563, 0xA6
},
    {0x2564, 0x2D
}, {0x2565, 0x2D
}, {0x2566, 0x2D
}, {0x2567, 0x2D
}, {0x2568, 0x2D
},
    {0x2569, 0x2D
}, {0x256A, 0x2B
}, {0x256B, 0x2B
}, {0x256C, 0x2B
}, {0x2580, 0xAF
},
    {0x2584, 0x5F
}, {0x2588, 0xA6
}, {0x258C, 0xA6
}, {0x2590, 0xA6
}, {0x2591, 0xA6
},
    {0x2592, 0xA6
}, {0x2593, 0xA6
}, {0x25A0, 0xA6
}, {0x263C, 0xA4
}, {0x2758, 0x7C
},
    {0x3000, 0x20
}, {0x3008, 0x3C
}, {0x3009, 0x3E
}, {0x300A, 0xAB
}, {0x300B, 0xBB
},
    {0x301A, 0x5B
}, {0x301B, 0x5D
}, {0x30FB, 0xB7
}, {0xFF01, 0x21
}, {0xFF02, 0x22
},
    {0xFF03, 0x23
}, {0xFF04, 0x24
}, {0xFF05, 0x25
}, {0xFF06, 0x26
}, {0xFF07, 0x27
},
    {0xFF08, 0x28
}, {0xFF09, 0x29
}, {0xFF0A, 0x2A
}, {0xFF0B, 0x2B
}, {0xFF0C, 0x2C
},
    {0xFF0D, 0x2D
}, {0xFF0E, 0x2E
}, {0xFF0F, 0x2F
}, {0xFF10, 0x30
}, {0xFF11, 0x31
},
    {0xFF12, 0x32
}, {0xFF13, 0x33
}, {0xFF14, 0x34
}, {0xFF15, 0x35
}, {0xFF16, 0x36
},
    {0xFF17, 0x37
}, {0xFF18, 0x38
}, {0xFF19, 0x39
}, {0xFF1A, 0x3A
}, {0xFF1B, 0x3B
},
    {0xFF1C, 0x3C
}, {0xFF1D, 0x3D
}, {0xFF1E, 0x3E
}, {0xFF20, 0x40
}, {0xFF21, 0x41
},
    {0xFF22, 0x42
}, {0xFF23, 0x43
}, {0xFF24, 0x44
}, {0xFF25, 0x45
}, {0xFF26, 0x46
},
    {0xFF27, 0x47
}, {0xFF28, 0x48
}, {0xFF29, 0x49
}, {0xFF2A, 0x4A
}, {0xFF2B, 0x4B
},
    {0xFF2C, 0x4C
}, {0xFF2D, 0x4D
}, {0xFF2E, 0x4E
}, {0xFF2F, 0x4F
}, {0xFF30, 0x50
},
    {0xFF31, 0x51
}, {0xFF32, 0x52
}, {0xFF33, 0x53
}, {0xFF34, 0x54
}, {0xFF35, 0x55
},
    {0xFF36, 0x56
}, {0xFF37, 0x57
}, {0xFF38, 0x58
}, {0xFF39, 0x59
}, {0xFF3A, 0x5A
},
    {0xFF3B, 0x5B
}, {0xFF3C, 0x5C
}, {0xFF3D, 0x5D
}, {0xFF3E, 0x5E
}, {0xFF3F, 0x5F
},
    {0xFF40, 0x60
}, {0xFF41, 0x61
}, {0xFF42, 0x62
}, {0xFF43, 0x63
}, {0xFF44, 0x64
},
    {0xFF45, 0x65
}, {0xFF46, 0x66
}, {0xFF47, 0x67
}, {0xFF48, 0x68
}, {0xFF49, 0x69
},
    {0xFF4A, 0x6A
}, {0xFF4B, 0x6B
}, {0xFF4C, 0x6C
}, {0xFF4D, 0x6D
}, {0xFF4E, 0x6E
},
    {0xFF4F, 0x6F
}, {0xFF50, 0x70
}, {0xFF51, 0x71
}, {0xFF52, 0x72
}, {0xFF53, 0x73
},
    {0xFF54, 0x74
}, {0xFF55, 0x75
}, {0xFF56, 0x76
}, {0xFF57, 0x77
}, {0xFF58, 0x78
},
    {0xFF59, 0x79
}, {0xFF5A, 0x7A
}, {0xFF5B, 0x7B
}, {0xFF5C, 0x7C
}, {0xFF5D, 0x7D
},
    {0xFF5E, 0x7E
},
};
// clang-format on

char16_t FromAnsi(unsigned char byte) {
    // Only 0x80 to 0x9F differ from Unicode, so the table holds just those: 0x80 gives U+20AC,
    // while 0xE9 stays U+00E9.
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t{byte};
}

// Tries the cheapest answer first: the ranges where byte and character agree, then the exact
// table, then the best fit, then "?". Exactly one byte comes out for one UTF-16 unit, which
// ProfileString relies on when it cuts before converting.
char ToAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    // The place in the table gives the byte: U+201A is at index 2, so it becomes 0x82.
    const char16_t* const high = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
    if (high != std::end(kCp1252High)) {
        return static_cast<char>(0x80 + (high - std::begin(kCp1252High)));
    }
    const BestFit* const fit =
        std::lower_bound(std::begin(kBestFit), std::end(kBestFit), c,
                         [](const BestFit& entry, char16_t key) { return entry.character < key; });
    // lower_bound stops at the first row not below c, which may belong to another character, so
    // the match is checked: U+0100 finds its row and gives "A", while U+0132 lands on the row of
    // U+0134 and gives "?".
    return fit != std::end(kBestFit) && fit->character == c ? static_cast<char>(fit->byte) : '?';
}

std::string ToAnsi(std::u16string_view text) {
    std::string ansi;
    ansi.reserve(text.size());
    for (const char16_t c : text) {
        ansi.push_back(ToAnsi(c));  // each half of a surrogate pair is a "?" of its own
    }
    return ansi;
}

std::u16string FromAnsi(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        // The cast comes first because a signed char above 0x7F would widen to a negative number
        // and miss the table.
        wide.push_back(FromAnsi(static_cast<unsigned char>(c)));
    }
    return wide;
}

// Expects c to be at most U+10FFFF, which FromUtf8 checks before it calls. A character beyond 16
// bits becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits give 0xD83D and
// lower ten bits 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// UTF-8 to UTF-16; what is not UTF-8 becomes U+FFFD, one for each broken sequence.
std::u16string FromUtf8(std::string_view text) {
    std::u16string wide;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        // A length still 0 after the tests below marks a byte that cannot lead a sequence; it is
        // then taken alone and replaced.
        std::size_t length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            wide.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // The mask keeps the payload bits of the lead byte, and minimum is the smallest
            // character that needs this many bytes.
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        }
        std::size_t taken = 1;
        // Stops at the first byte that is no continuation and leaves it unread, so a broken
        // sequence does not swallow the character after it: E2 82 41 gives one U+FFFD and then
        // "A".
        while (length != 0 && taken < length && i + taken < text.size() &&
               (byte(i + taken) & 0xC0) == 0x80) {
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = c << 6 | (byte(i + taken) & 0x3F);
            ++taken;
        }
        // A full set of bytes is not enough. The minimum rejects overlong forms such as E0 80 80,
        // and the last test rejects encoded surrogates, which would otherwise enter the UTF-16
        // text as loose halves.
        const bool valid = length != 0 && taken == length && c >= minimum && c <= 0x10FFFF &&
                           (c < 0xD800 || c > 0xDFFF);
        AppendUtf16(wide, valid ? c : 0xFFFD);
        // taken is at least 1, so the loop moves on even after a byte that leads nothing.
        i += taken;
    }
    return wide;
}

// Joins surrogate pairs again and writes one to four bytes for a character. A half without its
// partner becomes U+FFFD, so the result is valid UTF-8 whatever the file held.
std::string ToUtf8(std::u16string_view text) {
    std::string utf8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // The increment inside the expression uses up the second half, so the loop does not
            // meet it again as a loose one.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | c >> 6));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Splits 16 bits into 4, 6 and 6: U+20AC gives E2 82 AC. The shifts bind tighter than
            // the & and | around them.
            utf8.push_back(static_cast<char>(0xE0 | c >> 12));
            utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | c >> 18));
            utf8.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

// The file's text as the reader decodes it, up to its first zero character.
std::u16string Decode(std::string_view contents) {
    std::u16string text;
    switch (DetectProfileEncoding(contents)) {
        case ProfileEncoding::kAnsi:
            text = FromAnsi(contents);
            break;
        case ProfileEncoding::kUtf8:
            // Skips the three bytes of the mark, which would otherwise become part of the first
            // line and keep its name from matching.
            text = FromUtf8(contents.substr(3));
            break;
        case ProfileEncoding::kUtf16Le:
        case ProfileEncoding::kUtf16Be: {
            const bool bigEndian = DetectProfileEncoding(contents) == ProfileEncoding::kUtf16Be;
            // Starts after the two-byte mark and takes whole pairs only; the condition on i + 1
            // keeps an odd last byte out of the loop.
            for (std::size_t i = 2; i + 1 < contents.size(); i += 2) {
                const auto first = static_cast<unsigned char>(contents[i]);
                const auto second = static_cast<unsigned char>(contents[i + 1]);
                // The bytes 41 00 make "A" in little-endian order and U+4100 in big-endian order.
                text.push_back(
                    static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
            }
            // An odd last byte is a character of its own, in either order.
            if (contents.size() % 2 != 0) {
                text.push_back(static_cast<unsigned char>(contents.back()));
            }
            break;
        }
    }
    // The zero is looked for among characters, not bytes, since in UTF-16 the character "A"
    // already contains a zero byte. When there is none, find gives npos and the whole text is
    // kept.
    return text.substr(0, text.find(u'\0'));
}

// ---- Lines ----------------------------------------------------------------------------------

// Line feed and carriage return end a line; they are never part of one.
bool IsBlank(char16_t c) {
    // The list is fixed and small: other Unicode spaces, such as U+00A0, count as part of a name
    // or value.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}

// Returns a narrower view of the same text, empty when it held nothing but blanks.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds only A to Z, so "Key" matches "KEY" but accented letters must agree exactly. The sizes are
// compared first because std::equal gets no end for b and would read past a shorter one.
bool SameName(std::u16string_view a, std::u16string_view b) {
    const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Expects a trimmed value. A single quote character alone is not a quoted value, and both ends
// must be the same character. What lies between is not looked at, so "a" "b" counts as quoted as a
// whole.
bool IsQuoted(std::u16string_view value) {
    return value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

// One line in its parts, all trimmed views into the decoded text. A blank line has no name; value
// is filled only when hasEquals is set, which tells "key=" with an empty value from "key" with
// none.
struct Line {
    int number = 0;
    ProfileLine::Kind kind = ProfileLine::Kind::kBlank;
    std::u16string_view name;
    bool hasEquals = false;
    std::u16string_view value;
    std::u16string_view text;
};

// Gives an entry for blank lines too, so the numbers match what an editor shows. A line break at
// the very end starts no further line.
std::vector<Line> SplitLines(std::u16string_view text) {
    std::vector<Line> lines;
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find_first_of(u"\r\n");
        Line line;
        line.number = number;
        // Without a line end, end is npos and substr takes all that is left.
        line.text = Trim(text.substr(0, end));
        std::size_t next = end == std::u16string_view::npos ? text.size() : end + 1;
        // A carriage return with a line feed right after it is one line end. In the other order
        // they are two, with a blank line between them.
        if (end != std::u16string_view::npos && text[end] == '\r' && next < text.size() &&
            text[next] == '\n') {
            ++next;
        }
        text.remove_prefix(next);
        if (line.text.empty()) {
            lines.push_back(line);
            continue;
        }
        // Without a closing bracket the line is an ordinary key line.
        const std::size_t close = line.text.rfind(']');
        // A bracket found behind the leading "[" is at index 1 or later, so close - 1 cannot wrap;
        // "[]" gives an empty name. As the last bracket counts, "[a]b]" is the section "a]b", and
        // text behind it is ignored: "[a] x" is the section "a".
        if (line.text.front() == '[' && close != std::u16string_view::npos) {
            line.kind = ProfileLine::Kind::kSection;
            line.name = Trim(line.text.substr(1, close - 1));
        } else {
            // The first "=" parts name from value, so "a=b=c" is the key "a" with the value "b=c".
            const std::size_t equals = line.text.find('=');
            line.kind = ProfileLine::Kind::kKey;
            // Without an "=" the position is npos, and the whole line is the name.
            line.name = Trim(line.text.substr(0, equals));
            line.hasEquals = equals != std::u16string_view::npos;
            if (line.hasEquals) {
                line.value = Trim(line.text.substr(equals + 1));
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// The value text of key, quotes and all, or nothing when the section or the key is absent.
std::optional<std::u16string_view> FindValue(const std::vector<Line>& lines,
                                             std::u16string_view section, std::u16string_view key) {
    // The names asked for lose their blanks just as those in the file did, or " key " could never
    // match.
    section = Trim(section);
    key = Trim(key);
    // The nameless section comes first, so a later "[]" is a repeat of it.
    bool seenSection = section.empty();
    bool inSection = section.empty();
    for (const Line& line : lines) {
        if (line.kind == ProfileLine::Kind::kSection) {
            // The next header after the section was entered ends the search, so a later section of
            // the same name is not looked into: with "[a]", "x=1", "[b]", "[a]", "y=2", asking for
            // y in a finds nothing.
            if (inSection) {
                return std::nullopt;
            }
            inSection = !seenSection && SameName(line.name, section);
            seenSection = seenSection || inSection;
        } else if (line.kind == ProfileLine::Kind::kKey && inSection && SameName(line.name, key)) {
            // The first line with the name decides, and later repeats are not reached. An empty
            // value after "=" is still an answer, so ProfileString does not turn to the default
            // for it.
            if (!line.hasEquals) {
                return std::nullopt;  // a key without "=" answers as an absent one
            }
            return line.value;
        }
    }
    return std::nullopt;
}

}  // namespace

// Goes by the byte order mark alone and guesses nothing from the bytes behind it: UTF-8 text
// without a mark is read as code page 1252, and so is an empty file. Decode relies on the mark
// being three bytes for UTF-8 and two for UTF-16.
ProfileEncoding DetectProfileEncoding(std::string_view contents) {
    if (contents.starts_with("\xEF\xBB\xBF")) {
        return ProfileEncoding::kUtf8;
    }
    if (contents.starts_with("\xFF\xFE")) {
        return ProfileEncoding::kUtf16Le;
    }
    if (contents.starts_with("\xFE\xFF")) {
        return ProfileEncoding::kUtf16Be;
    }
    return ProfileEncoding::kAnsi;
}

std::string ProfileString(std::string_view contents, std::string_view section, std::string_view key,
                          std::string_view defaultText, std::size_t size) {
    // One byte of the buffer belongs to the terminating zero. Size 0 is handled apart because the
    // subtraction would wrap to a huge number.
    const std::size_t room = size == 0 ? 0 : size - 1;
    // Kept in a named variable because the value found below is a view into it; the vector of
    // lines may go away, this text may not.
    const std::u16string text = Decode(contents);
    const std::optional<std::u16string_view> value =
        FindValue(SplitLines(text), FromAnsi(section), FromAnsi(key));
    if (!value) {
        // Only spaces go, not tabs, and they go before the cut: with size 3, "a  b  " becomes "a
        // b" and then "a ". The default is returned in its own bytes, with no conversion.
        while (!defaultText.empty() && defaultText.back() == ' ') {
            defaultText.remove_suffix(1);
        }
        return std::string(defaultText.substr(0, room));
    }
    std::u16string_view answer = *value;
    if (!IsQuoted(answer)) {
        // Cutting UTF-16 units equals cutting bytes here, as ToAnsi writes one byte for each unit.
        return ToAnsi(answer.substr(0, room));
    }
    answer.remove_prefix(1);  // the closing quote is still there
    // Still counts the closing quote. For "abc" in quotes, four characters are left, so size 10
    // gives 4 and size 3 gives 2.
    std::size_t length = answer.size() < room ? answer.size() : room;
    // The closing quote goes; when the buffer had no room left for it, the character in front of
    // it goes too, as Wine's reader does.
    if (length > 0 && length + 1 >= answer.size()) {
        --length;
    }
    return ToAnsi(answer.substr(0, length));
}

// Shows what the reader sees without its choice of one key: repeated sections and keys, blank
// lines and surrounding quotes are all kept. The strings are UTF-8 copies, so they outlive the
// decoded text, and characters that code page 1252 lacks survive.
std::vector<ProfileLine> ProfileLines(std::string_view contents) {
    const std::u16string text = Decode(contents);
    std::vector<ProfileLine> lines;
    for (const Line& line : SplitLines(text)) {
        lines.push_back({line.number, line.kind, ToUtf8(line.name), line.hasEquals,
                         ToUtf8(line.value), ToUtf8(line.text)});
    }
    return lines;
}

}  // namespace sim::platform
