#include "platform/IniReader.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "text/Utf16.h"

namespace platform {

namespace {

// ---- Characters: the reader works on UTF-16 and answers in code page 1252 ------------------

// Code page 1252 from 0x80 to 0x9F; the five bytes it leaves undefined stand for themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct BestFit {
    char16_t character;
    unsigned char byte;
};

// The characters outside code page 1252 that Wine's reader answers with a byte other than "?",
// in order: measured, one a line, in IniBestFit.inc.
constexpr BestFit kBestFit[] = {
#include "platform/IniBestFit.inc"
};

char16_t FromAnsi(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t{byte};
}

char ToAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    const char16_t* const high = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
    if (high != std::end(kCp1252High)) {
        return static_cast<char>(0x80 + (high - std::begin(kCp1252High)));
    }
    const BestFit* const fit =
        std::lower_bound(std::begin(kBestFit), std::end(kBestFit), c,
                         [](const BestFit& entry, char16_t key) { return entry.character < key; });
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
        wide.push_back(FromAnsi(static_cast<unsigned char>(c)));
    }
    return wide;
}

// The file's text as the reader decodes it, zero characters and all.
std::u16string Decode(std::string_view contents) {
    std::u16string text;
    switch (DetectProfileEncoding(contents)) {
        case ProfileEncoding::kAnsi:
            text = FromAnsi(contents);
            break;
        case ProfileEncoding::kUtf8:
            text = text::Utf8ToUtf16(contents.substr(3));
            break;
        case ProfileEncoding::kUtf16Le:
        case ProfileEncoding::kUtf16Be: {
            const bool bigEndian = DetectProfileEncoding(contents) == ProfileEncoding::kUtf16Be;
            text = text::Utf16Units(contents.substr(2), bigEndian);
            // An odd last byte is a character of its own, in either order.
            if (contents.size() % 2 != 0) {
                text.push_back(static_cast<unsigned char>(contents.back()));
            }
            break;
        }
    }
    return text;
}

// ---- Lines ----------------------------------------------------------------------------------

// Line feed and carriage return end a line; they are never part of one.
bool IsBlank(char16_t c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

bool IsQuoted(std::u16string_view value) {
    return value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

// A zero character ends a name or a value, which the reader keeps as zero-terminated text.
std::u16string_view UpToZero(std::u16string_view text) {
    return text.substr(0, text.find(u'\0'));
}

struct Line {
    int number = 0;
    ProfileLine::Kind kind = ProfileLine::Kind::kBlank;
    std::u16string_view name;  // up to a zero character
    bool hasEquals = false;
    std::u16string_view value;  // up to a zero character
    std::u16string_view text;
    std::u16string_view writtenName;  // with a zero character and what follows it
    std::u16string_view writtenValue;
};

std::vector<Line> SplitLines(std::u16string_view text) {
    std::vector<Line> lines;
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find_first_of(u"\r\n");
        Line line;
        line.number = number;
        line.text = Trim(text.substr(0, end));
        std::size_t next = end == std::u16string_view::npos ? text.size() : end + 1;
        if (end != std::u16string_view::npos && text[end] == '\r' && next < text.size() &&
            text[next] == '\n') {
            ++next;
        }
        text.remove_prefix(next);
        if (line.text.empty()) {
            continue;  // a blank line counts, but holds nothing to keep
        }
        // Without a closing bracket the line is an ordinary key line.
        const std::size_t close = line.text.rfind(']');
        if (line.text.front() == '[' && close != std::u16string_view::npos) {
            line.kind = ProfileLine::Kind::kSection;
            line.writtenName = Trim(line.text.substr(1, close - 1));
        } else {
            const std::size_t equals = line.text.find('=');
            line.kind = ProfileLine::Kind::kKey;
            line.writtenName = Trim(line.text.substr(0, equals));
            line.hasEquals = equals != std::u16string_view::npos;
            if (line.hasEquals) {
                line.writtenValue = Trim(line.text.substr(equals + 1));
            }
        }
        line.name = UpToZero(line.writtenName);
        line.value = UpToZero(line.writtenValue);
        lines.push_back(line);
    }
    return lines;
}

// The value text of key, quotes and all, or nothing when the section or the key is absent.
std::optional<std::u16string_view> FindValue(const std::vector<Line>& lines,
                                             std::u16string_view section, std::u16string_view key) {
    section = Trim(section);
    key = Trim(key);
    // The nameless section comes first, so a later "[]" is a repeat of it.
    bool seenSection = section.empty();
    bool inSection = section.empty();
    for (const Line& line : lines) {
        if (line.kind == ProfileLine::Kind::kSection) {
            if (inSection) {
                return std::nullopt;
            }
            inSection = !seenSection && SameName(line.name, section);
            seenSection = seenSection || inSection;
        } else if (line.kind == ProfileLine::Kind::kKey && inSection && SameName(line.name, key)) {
            if (!line.hasEquals) {
                return std::nullopt;  // a key without "=" answers as an absent one
            }
            return line.value;
        }
    }
    return std::nullopt;
}

}  // namespace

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
    const std::size_t room = size == 0 ? 0 : size - 1;
    const std::u16string text = Decode(contents);
    const std::optional<std::u16string_view> value =
        FindValue(SplitLines(text), FromAnsi(section), FromAnsi(key));
    if (!value) {
        while (!defaultText.empty() && defaultText.back() == ' ') {
            defaultText.remove_suffix(1);
        }
        return std::string(defaultText.substr(0, room));
    }
    std::u16string_view answer = *value;
    if (!IsQuoted(answer)) {
        return ToAnsi(answer.substr(0, room));
    }
    answer.remove_prefix(1);  // the closing quote is still there
    std::size_t length = answer.size() < room ? answer.size() : room;
    // The closing quote goes; when the buffer had no room left for it, the character in front of
    // it goes too, as Wine's reader does.
    if (length > 0 && length + 1 >= answer.size()) {
        --length;
    }
    return ToAnsi(answer.substr(0, length));
}

std::vector<ProfileLine> ProfileLines(std::string_view contents) {
    const std::u16string text = Decode(contents);
    std::vector<ProfileLine> lines;
    for (const Line& line : SplitLines(text)) {
        lines.push_back({line.number, line.kind, text::Utf16ToUtf8(line.name), line.hasEquals,
                         text::Utf16ToUtf8(line.value), text::Utf16ToUtf8(line.text),
                         text::Utf16ToUtf8(line.writtenName),
                         text::Utf16ToUtf8(line.writtenValue)});
    }
    return lines;
}

std::string ProfileAnsiText(std::string_view utf8) {
    return ToAnsi(text::Utf8ToUtf16(utf8));
}

char32_t Cp1252Character(unsigned char byte) {
    return FromAnsi(byte);
}

std::size_t WindowsPathLength(std::string_view absoluteUtf8) {
#if defined(_WIN32)
    constexpr std::size_t kDrive = 0;
#else
    constexpr std::size_t kDrive = 2;  // Z:
#endif
    // Counted, not converted: the stand-in's reader asks at every read, and allocates nothing for
    // it.
    return kDrive + text::Utf16Length(absoluteUtf8);
}

}  // namespace platform
