/*
 * Works out how a player's settings file can be mended, and gives the new bytes along with what
 * changes, what is left alone and what the entries should then give. PlanMend decodes the file
 * into lines, has PlanLine judge them one by one, then settles what takes the whole file to know:
 * which section is read, which keys are written twice and which entries must move. After that it
 * lays the lines out anew, compares them with the old ones and encodes them. The passes hand their
 * results on through the list of planned lines, so their order matters.
 */
#include "settings_check/Mend.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>

#include "settings_check/Characters.h"
#include "settings_check/DidYouMean.h"
#include "settings_check/Keys.h"
#include "settings_check/SettingsFile.h"
#include "settings_check/TextOrBinary.h"
#include "text/Utf16.h"
#include "text/Utf8.h"

namespace settings_check {

namespace {

using Units = std::u32string;

enum class Encoding {
    kUtf8,
    kUtf8Mark,
    kAnsi,
    kUtf16LeMark,
    kUtf16LeBare,
    kUtf16BeMark,
    kUtf16BeBare,
    kUtf32Le,
    kUtf32Be,
};

// An empty name tells PlanMend to keep the encoding, so the default is part of the rule: a new
// encoding without a case here would be kept, and AppendEncoded would need a way to write it.
const char* EncodingName(Encoding encoding) {
    switch (encoding) {
        case Encoding::kUtf16LeBare:
            return "UTF-16 without a byte order mark";
        case Encoding::kUtf16BeMark:
            return "UTF-16 big endian";
        case Encoding::kUtf16BeBare:
            return "UTF-16 big endian without a byte order mark";
        case Encoding::kUtf32Le:
        case Encoding::kUtf32Be:
            return "UTF-32";
        default:
            return "";
    }
}

// A line as the player wrote it: its characters (in a file in an ANSI code page, its bytes) and
// its line end, as an editor counts lines (CR LF, LF or CR).
struct Line {
    Units text;
    Units end;
};

struct Decoded {
    Encoding encoding = Encoding::kUtf8;
    // True together with Encoding::kAnsi: the units are then bytes of a code page, not Unicode
    // characters, and are looked up and written back as such.
    bool ansi = false;
    std::vector<Line> lines;
};

// A pair of surrogates becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. A surrogate without its partner is no character and becomes U+FFFD.
Units FromUtf16(std::string_view bytes, bool bigEndian) {
    const std::u16string units = text::Utf16Units(bytes, bigEndian);
    Units text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (text::IsPairAt(units, i)) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (text::IsSurrogate(units[i])) {
            c = 0xFFFD;
        }
        text.push_back(c);
    }
    return text;
}

Decoded Decode(const std::string& contents) {
    Decoded decoded;
    Units all;
    bool big = false;
    const std::string_view bytes(contents);
    // The four-byte marks are tried before the two-byte ones, since FF FE 00 00 begins with
    // UTF-16's FF FE as well. IsUtf32 has to agree, so that a UTF-16 file whose first character is
    // NUL is not taken for UTF-32 by its first bytes alone.
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) && IsUtf32(bytes, &big) && !big) {
        decoded.encoding = Encoding::kUtf32Le;
    } else if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)) && IsUtf32(bytes, &big) &&
               big) {
        decoded.encoding = Encoding::kUtf32Be;
    } else if (bytes.starts_with("\xFF\xFE")) {
        decoded.encoding = Encoding::kUtf16LeMark;
        all = FromUtf16(bytes.substr(2), false);
    } else if (bytes.starts_with("\xFE\xFF")) {
        decoded.encoding = Encoding::kUtf16BeMark;
        all = FromUtf16(bytes.substr(2), true);
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        decoded.encoding = Encoding::kUtf8Mark;
        for (std::size_t at = 3; at < bytes.size();) {
            all.push_back(text::DecodeUtf8At(bytes, &at));
        }
    } else if (IsUtf32(bytes, &big)) {
        decoded.encoding = big ? Encoding::kUtf32Be : Encoding::kUtf32Le;
    } else if (IsUtf16WithoutMark(contents, &big)) {
        // This is asked before UTF-8 because ASCII text in UTF-16 is valid UTF-8 too, with a NUL
        // at every other byte.
        decoded.encoding = big ? Encoding::kUtf16BeBare : Encoding::kUtf16LeBare;
        all = FromUtf16(bytes, big);
    } else if (text::IsUtf8(bytes)) {
        for (std::size_t at = 0; at < bytes.size();) {
            all.push_back(text::DecodeUtf8At(bytes, &at));
        }
    } else {
        decoded.encoding = Encoding::kAnsi;
        decoded.ansi = true;
        for (const char c : bytes) {
            // By way of unsigned char, or a byte such as 0xE9 would be sign-extended where char is
            // signed and come out as a number far above 0xFF.
            all.push_back(static_cast<unsigned char>(c));
        }
    }
    if (decoded.encoding == Encoding::kUtf32Le || decoded.encoding == Encoding::kUtf32Be) {
        const bool bigEndian = decoded.encoding == Encoding::kUtf32Be;
        // Four bytes make a character, the most significant taken first: FF FE 00 00 in little
        // endian is read from its end as 00 00 FE FF, which is U+FEFF, the mark dropped below. One
        // to three bytes left over at the end are passed over.
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            char32_t c = 0;
            for (std::size_t b = 0; b < 4; ++b) {
                const auto value = static_cast<unsigned char>(bytes[i + (bigEndian ? b : 3 - b)]);
                c = c << 8 | value;
            }
            all.push_back(c);
        }
        if (!all.empty() && all.front() == 0xFEFF) {
            all.erase(all.begin());
        }
    }
    Line line;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i];
        if (c == '\r' || c == '\n') {
            line.end.push_back(c);
            // CR LF is one line end, so that "a", CR LF, "b" gives two lines and not three.
            if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') {
                line.end.push_back(all[++i]);
            }
            decoded.lines.push_back(std::move(line));
            line = {};
        } else {
            line.text.push_back(c);
        }
    }
    // A file that ends with a line end gets no empty line after it, and an empty file has no lines
    // at all, which PlanMend has to allow for.
    if (!line.text.empty()) {
        decoded.lines.push_back(std::move(line));
    }
    return decoded;
}

// The text in the player's hands: UTF-8, or the bytes of a file in an ANSI code page.
std::string Typed8(const Units& units, bool ansi) {
    std::string typed;
    for (const char32_t c : units) {
        if (ansi) {
            typed.push_back(static_cast<char>(c));
        } else {
            text::AppendUtf8(typed, c);
        }
    }
    return typed;
}

std::string ShownUnits(const Units& units, bool ansi) {
    FileModel model;
    model.ansi = ansi;
    return ShownLine(model, Typed8(units, ansi));
}

// A no-break space is no blank here until Fixed has made it one, which is why PlanLine measures
// the mended text. CR and LF do not occur in a line's text, as Decode takes them out.
bool IsBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}

std::size_t FirstNonBlank(const Units& text, std::size_t from = 0) {
    while (from < text.size() && IsBlank(text[from])) {
        ++from;
    }
    return from;
}

// One past the last character before end that is no blank, at least from.
std::size_t EndNonBlank(const Units& text, std::size_t from, std::size_t end) {
    while (end > from && IsBlank(text[end - 1])) {
        --end;
    }
    return end;
}

std::string Ascii(const Units& text, std::size_t from, std::size_t to) {
    std::string ascii;
    for (std::size_t i = from; i < to; ++i) {
        // A character outside ASCII stays one no ASCII name matches.
        ascii.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '\x7F');
    }
    return ascii;
}

// What a character of the player's is to be: deleted (nothing), made the ASCII it looks like, or
// kept (itself).
struct Fix {
    std::optional<char32_t> becomes;  // nullopt: deleted
    bool changed = false;
};

// ASCII other than NUL is kept without a lookup, control characters included. Beyond ASCII, an
// invisible character is deleted and one of the kinds listed becomes the first character of what
// InfoOf offers instead; where nothing is offered, the player's character stays.
Fix FixOf(char32_t unit, bool ansi) {
    if (unit == 0) {
        return {std::nullopt, true};
    }
    if (unit < 0x80) {
        return {unit, false};
    }
    const CharacterInfo info = InfoOf(CharacterOf(unit, ansi));
    switch (info.kind) {
        case Kind::kInvisible:
            return {std::nullopt, true};
        case Kind::kSpace:
        case Kind::kQuote:
        case Kind::kDash:
        case Kind::kFullWidth:
        case Kind::kLookAlike:
            if (!info.instead.empty()) {
                return {static_cast<char32_t>(info.instead[0]), true};
            }
            return {unit, false};
        default:
            return {unit, false};
    }
}

// Each kind of character mended, in words, once: "a no-break space (U+00A0) made a blank".
void SayFixes(const Units& text, std::size_t from, std::size_t to, bool ansi,
              std::vector<std::string>* said) {
    for (std::size_t i = from; i < to; ++i) {
        const Fix fix = FixOf(text[i], ansi);
        if (!fix.changed) {
            continue;
        }
        std::string words = Described(text[i], ansi);
        if (text[i] == 0) {
            // The count covers the whole range, so each NUL in it gives the same words, and the
            // search below keeps them from being said again: three NULs are told once, as "3 NUL
            // characters (U+0000) deleted".
            const auto nuls = static_cast<std::size_t>(
                std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                           text.begin() + static_cast<std::ptrdiff_t>(to), U'\0'));
            words = nuls == 1 ? words : std::to_string(nuls) + " NUL characters (U+0000)";
        }
        if (!fix.becomes) {
            words += " deleted";
        } else if (*fix.becomes == ' ') {
            words += " made a blank";
        } else {
            words += " made " + std::string(1, static_cast<char>(*fix.becomes));
        }
        if (std::find(said->begin(), said->end(), words) == said->end()) {
            said->push_back(std::move(words));
        }
    }
}

// Can be shorter than the range it came from, since deleted characters leave no gap: places found
// in the result must not be used in the unmended text.
Units Fixed(const Units& text, std::size_t from, std::size_t to, bool ansi) {
    Units fixed;
    for (std::size_t i = from; i < to; ++i) {
        if (const Fix fix = FixOf(text[i], ansi); fix.becomes) {
            fixed.push_back(*fix.becomes);
        }
    }
    return fixed;
}

// The line with NUL characters deleted, and a U+FEFF at its start: what no line needs.
Units WithoutStrays(const Units& text, bool ansi, std::vector<std::string>* said) {
    Units kept;
    std::size_t start = 0;
    while (!ansi && start < text.size() && (text[start] == 0xFEFF || text[start] == 0)) {
        ++start;
    }
    for (std::size_t i = 0; i < start; ++i) {
        if (text[i] != 0) {
            SayFixes(text, i, i + 1, ansi, said);
        }
    }
    if (std::find(text.begin(), text.end(), U'\0') != text.end()) {
        const Units nuls(static_cast<std::size_t>(std::count(text.begin(), text.end(), U'\0')), 0);
        SayFixes(nuls, 0, nuls.size(), ansi, said);
    }
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] != 0) {
            kept.push_back(text[i]);
        }
    }
    return kept;
}

// "2", ".5" and "2." pass; ".", "1.2.3", "-1" and "1e3" do not.
bool IsPlainTime(std::string_view value) {
    const std::size_t dot = value.find('.');
    return !value.empty() && value.find_first_not_of(".0123456789") == std::string_view::npos &&
           (dot == std::string_view::npos || value.find('.', dot + 1) == std::string_view::npos) &&
           value.find_first_of("0123456789") != std::string_view::npos;
}

std::string_view Unquoted(std::string_view value) {
    if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A value of the plugin's key judged: what it gives once mended, or why it has no single reading.
struct Judged {
    std::string value;               // the value's text, mended
    std::vector<std::string> words;  // what was mended in it
    std::optional<float> gives;
    std::string why;  // no single reading: why
};

// Mends the value as far as it has one reading, then reads it. On return either gives is set or
// why says what stands against it. Quotes around the value are set aside while it is read and put
// back in the mended text, so a quoted 2,5 becomes a quoted 2.5.
Judged JudgeValue(const Key& key, std::string value) {
    Judged judged;
    std::string inner(Unquoted(value));
    const std::size_t quote = inner.size() == value.size() ? 0 : 1;
    if (!key.isSwitch) {
        // "2,5" becomes 2.5 and "0,500" becomes 0.500, but "1,500" could be 1500 or 1.500 and has
        // no single reading. A value with two commas, or with one at either end, is not touched
        // here and fails IsPlainTime below.
        const std::size_t comma = inner.find(',');
        if (comma != std::string::npos && comma > 0 && comma + 1 < inner.size() &&
            inner.find(',', comma + 1) == std::string::npos &&
            inner.find_first_not_of("0123456789,") == std::string::npos) {
            const std::string after = inner.substr(comma + 1);
            if (inner.substr(0, comma) == "0" || after.size() != 3) {
                inner[comma] = '.';
                judged.words.push_back("a decimal comma made a dot");
            } else {
                judged.why = "the comma may group thousands (" + inner.substr(0, comma) + after +
                             ") or stand for a dot (" + inner.substr(0, comma) + "." + after + ")";
                return judged;
            }
        }
    }
    // A time such as "1O" becomes 10. For a switch just a single letter counts, "O" for 0; words
    // such as "No" or "On" hold other letters and are not touched.
    if (inner.find_first_of("Oo") != std::string::npos &&
        inner.find_first_not_of(".0123456789Oo") == std::string::npos &&
        (!key.isSwitch || inner.size() == 1)) {
        std::replace(inner.begin(), inner.end(), 'O', '0');
        std::replace(inner.begin(), inner.end(), 'o', '0');
        judged.words.push_back("a letter O made a zero");
    }
    judged.value = value.substr(0, quote) + inner + value.substr(value.size() - quote);
    if (key.isSwitch) {
        if (inner == "1" || inner == "0") {
            judged.gives = inner == "1" ? 1.0f : 0.0f;
        } else {
            judged.why = inner.empty() ? "its value is empty"
                                       : "only 1 turns logging on, and 0 off: the check does not "
                                         "guess what " +
                                             inner + " means";
        }
        return judged;
    }
    if (inner.empty()) {
        judged.why = "its value is empty";
        return judged;
    }
    if (!IsPlainTime(inner)) {
        judged.why = inner.find_first_of("+-") != std::string::npos ? "a time takes no sign"
                     : std::count(inner.begin(), inner.end(), '.') > 1
                         ? "a time has one dot at most: " + inner + " has no single reading"
                         : "its value, " + inner +
                               ", is no time in seconds the check can read "
                               "for certain";
        return judged;
    }
    float number = 0.0f;
    // from_chars reads a dot whatever the locale, and the fixed format keeps out exponents.
    // IsPlainTime has already passed the text, so what can fail here is the range: a 1 followed by
    // fifty zeros does not fit a float.
    const auto result = std::from_chars(inner.data(), inner.data() + inner.size(), number,
                                        std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != inner.data() + inner.size()) {
        judged.why = "its value is too large for the game";
        return judged;
    }
    // The text keeps the player's number while gives holds what comes of it: with a minimum of 2,
    // a time of 1.5 gives 2.
    judged.gives = std::max(number, key.minimum);
    return judged;
}

int KeyOf(std::string_view name) {
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        if (SameName(name, kKeys[k].name)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// A line as it is to be: its text, or none (moved away), and where it lies.
struct Planned {
    // kOther takes in blank lines, comments, plain text and key lines that are not the plugin's;
    // such a line has no part in the search for doubled or moved entries.
    enum class Kind { kOther, kHeading, kEntry };
    Kind kind = Kind::kOther;
    Units text;         // the line's text once mended
    Units note;         // a note to stand on a line of its own above it; empty: none
    std::string name;   // a heading's name, ASCII
    int key = -1;       // an entry's key
    std::string value;  // an entry's value, mended
    std::optional<float> gives;
    std::string why;                 // an entry with no single reading: why
    std::vector<std::string> words;  // what was mended
    int misspeltFor = -1;            // a key near this one key of the plugin's alone
    std::size_t nearKeys = 0;        // a key line not the plugin's: how many keys it is near
    bool keyLine = false;            // a line with "=" and a key before it
    bool left = false;               // kept as written
    std::string leftWhy;
};

Units U(std::string_view ascii) {
    return Units(ascii.begin(), ascii.end());
}

// Works with two versions of the line. In fixed the look-alikes are mended, and it serves to find
// out what the line is; planned.text starts as the player's text without strays and gives way to
// the mended one once the line proves to be the [Settings] heading or an entry of the plugin's.
// rename allows a misspelt key to be taken for the one key it is near.
Planned PlanLine(const Line& line, bool ansi, bool rename) {
    Planned planned;
    const Units& text = line.text;
    const Units fixed = Fixed(text, 0, text.size(), ansi);
    const std::size_t first = FirstNonBlank(fixed);
    const std::size_t last = EndNonBlank(fixed, first, fixed.size());
    planned.text = WithoutStrays(text, ansi, &planned.words);
    if (first == last || fixed[first] == ';' || fixed[first] == '#') {
        return planned;
    }
    if (fixed[first] == '[') {
        // The reader's heading: a line that begins with "[" and ends with "]".
        const bool closed = fixed[last - 1] == ']' && last - first > 1;
        const std::size_t nameFrom = FirstNonBlank(fixed, first + 1);
        const std::size_t nameEnd = closed ? last - 1 : last;
        const std::string name = Ascii(fixed, nameFrom, EndNonBlank(fixed, nameFrom, nameEnd));
        // "[Settings" lacks its bracket and is mended; "[Settings] x" has one but does not end
        // with it, so it is neither closed nor unclosed and is no heading here.
        const bool unclosed = fixed.find(']', first) == Units::npos;
        if (SameName(name, kSection) && (closed || unclosed)) {
            planned.kind = Planned::Kind::kHeading;
            planned.words.clear();
            SayFixes(text, 0, text.size(), ansi, &planned.words);
            planned.text = fixed;
            if (unclosed) {
                planned.text.insert(last, 1, U']');
                planned.words.push_back("the \"]\" the heading lacked added");
            }
            planned.name = name;
            return planned;
        }
        // Another heading is judged by the text that is kept, not by the mended one, since its
        // look-alikes stay in the file.
        const Units& kept = planned.text;
        const std::size_t at = FirstNonBlank(kept);
        const std::size_t end = EndNonBlank(kept, at, kept.size());
        if (end - at > 1 && kept[at] == '[' && kept[end - 1] == ']') {
            planned.kind = Planned::Kind::kHeading;
            planned.name = Ascii(kept, at + 1, end - 1);
        }
        return planned;
    }
    const std::size_t equals = fixed.find('=');
    if (equals == Units::npos) {
        return planned;
    }
    const std::size_t keyEnd = EndNonBlank(fixed, first, equals);
    const std::string name = Ascii(fixed, first, keyEnd);
    planned.keyLine = true;
    int key = KeyOf(name);
    if (key < 0) {
        const std::vector<int> near = NearKeys({name, false});
        planned.nearKeys = near.size();
        // With no key near, or several, there is no one key to take it for; with rename off the
        // line is the player's. It stays kOther, and nearKeys lets PlanMend say which case it was.
        if (near.size() != 1 || !rename) {
            return planned;
        }
        planned.misspeltFor = near.front();
        key = near.front();
    }
    planned.kind = Planned::Kind::kEntry;
    planned.key = key;
    planned.words.clear();
    SayFixes(text, 0, text.size(), ansi, &planned.words);
    const std::size_t valueFrom = FirstNonBlank(fixed, equals + 1);
    // An empty value: in "bLogging=" with two blanks after it, last is 9 and valueFrom is 11, so
    // the end is moved up to 11 and the value is an empty range, not a backward one.
    std::size_t valueEnd = last < valueFrom ? valueFrom : last;
    const std::size_t note = fixed.find_first_of(U";#", valueFrom);
    Units entry = fixed;
    // "=2 ; slow" leaves the entry "=2" and the note "; slow". A value that begins with ; or # is
    // not split, as nothing would be left of it.
    if (note != Units::npos && note < valueEnd && note > valueFrom) {
        planned.note = Units(fixed, note, last - note);
        valueEnd = EndNonBlank(fixed, valueFrom, note);
        entry = Units(fixed, 0, valueEnd);
        planned.words.push_back("the note after the value moved onto a line of its own above it");
    }
    Judged judged = JudgeValue(kKeys[key], Ascii(fixed, valueFrom, valueEnd));
    // JudgeValue mends a value just when it is made of digits, dots, a comma or the letter O, so
    // writing its text back cannot put the 0x7F of Ascii into the file.
    if (!judged.words.empty()) {
        entry.replace(valueFrom, valueEnd - valueFrom, U(judged.value));
    }
    for (std::string& words : judged.words) {
        planned.words.push_back(std::move(words));
    }
    // The key is replaced after the value: a name of another length shifts what follows it, and
    // valueFrom would no longer hold.
    if (planned.misspeltFor >= 0) {
        entry.replace(first, keyEnd - first, U(kKeys[key].name));
        planned.words.push_back("the misspelt key " + name + " made " + kKeys[key].name);
    }
    planned.text = entry;
    planned.value = judged.value;
    planned.gives = judged.gives;
    planned.why = judged.why;
    return planned;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        joined += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    }
    return joined;
}

void AppendEncoded(std::string* bytes, const Units& units, Encoding encoding) {
    for (const char32_t c : units) {
        switch (encoding) {
            case Encoding::kAnsi:
                bytes->push_back(static_cast<char>(c));
                break;
            // Low byte first: U+20AC is written AC 20. A character above U+FFFF makes two units
            // and so four bytes.
            case Encoding::kUtf16LeMark: {
                std::u16string pair;
                text::AppendUtf16(pair, c);
                for (const char16_t unit : pair) {
                    bytes->push_back(static_cast<char>(unit & 0xFF));
                    bytes->push_back(static_cast<char>(unit >> 8));
                }
                break;
            }
            // UTF-8, with or without its mark. The other UTF-16 and UTF-32 forms do not come here,
            // since PlanMend has changed the encoding to UTF-8 by then.
            default:
                text::AppendUtf8(*bytes, c);
        }
    }
}

}  // namespace

MendPlan PlanMend(const std::string& contents) {
    MendPlan plan;
    plan.bytes = contents;
    const Decoded decoded = Decode(contents);
    const bool ansi = decoded.ansi;
    const std::vector<Line>& lines = decoded.lines;
    std::vector<Planned> planned;
    for (const Line& line : lines) {
        // Misspelt keys are let through at first, as a line's section is not known until the
        // headings are mended.
        planned.push_back(PlanLine(line, ansi, true));
    }
    // Where each line stands once headings are mended: the first [Settings] section is read.
    std::vector<int> sectionOf(planned.size(), -1);
    // Both are indexes of heading lines, -1 for none. A line's section is the last heading at or
    // above it. A second [Settings] heading does not replace the first, so the entries below it
    // count as outside.
    int settings = -1;
    int current = -1;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (planned[i].kind == Planned::Kind::kHeading) {
            current = static_cast<int>(i);
            if (settings < 0 && SameName(planned[i].name, kSection)) {
                settings = current;
            }
        }
        sectionOf[i] = current;
    }
    const auto inSettings = [&](std::size_t i) {
        return settings >= 0 && sectionOf[i] == settings;
    };
    const auto leave = [&](std::size_t i, std::string why) {
        planned[i].left = true;
        planned[i].leftWhy = std::move(why);
    };
    // A key in a section of the player's own is the player's; in [Settings] a misspelt key is
    // mended only when the key it is near is nowhere else in the file.
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (planned[i].misspeltFor >= 0 && !inSettings(i)) {
            // Planned again without rename, the line becomes kOther with just its strays gone. No
            // heading changes by it, so sectionOf still holds.
            planned[i] = PlanLine(lines[i], ansi, false);
        }
    }
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const Planned& line = planned[i];
        if (line.kind != Planned::Kind::kEntry && line.keyLine && inSettings(i)) {
            leave(i, line.nearKeys == 0 ? "a key the plugin does not read, near none of its keys"
                                        : "a key the plugin does not read, near several of its "
                                          "keys: the check does not guess which you meant");
        }
        if (line.misspeltFor < 0) {
            continue;
        }
        for (std::size_t j = 0; j < planned.size(); ++j) {
            // The search takes in entries already left, so two misspellings of one key hold each
            // other back. It also counts entries outside [Settings].
            if (j != i && planned[j].kind == Planned::Kind::kEntry &&
                planned[j].key == line.misspeltFor) {
                leave(i, std::string("it looks meant for ") + kKeys[line.key].name + ", but line " +
                             std::to_string(j + 1) +
                             (planned[j].misspeltFor >= 0 ? " looks meant for it too"
                                                          : " holds that key already"));
            }
        }
    }
    // Each key's entries: two with different values are never guessed between; one outside
    // [Settings] is moved there when [Settings] lacks the key.
    std::vector<std::size_t> moved;
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        std::vector<std::size_t> entries;
        for (std::size_t i = 0; i < planned.size(); ++i) {
            if (planned[i].kind == Planned::Kind::kEntry && planned[i].key == static_cast<int>(k) &&
                !planned[i].left) {
                entries.push_back(i);
            }
        }
        if (entries.empty()) {
            continue;
        }
        bool differ = false;
        for (const std::size_t i : entries) {
            // The mended texts are compared, not the numbers: "2,5" and "2.5" agree, "2" and "2.0"
            // do not.
            differ = differ || planned[i].value != planned[entries.front()].value;
        }
        const auto read = std::find_if(entries.begin(), entries.end(), inSettings);
        const std::size_t kept = read != entries.end() ? *read : entries.front();
        for (const std::size_t i : entries) {
            if (differ) {
                leave(i, std::string("the file holds entries for ") + kKeys[k].name +
                             " with different values, and the check does not guess which you "
                             "meant");
            } else if (i != kept) {
                leave(i, std::string(kKeys[k].name) + " is written twice (line " +
                             std::to_string(kept + 1) + " is the one kept)");
            }
        }
        // So moved holds at most one entry for a key, in the order of kKeys and not of the file.
        if (!differ && read == entries.end()) {
            moved.push_back(kept);
        }
    }
    // Lines that would mend into no single reading stay as written.
    for (Planned& line : planned) {
        // This waits until the entries have been compared: an unreadable value in [Settings] and a
        // good one elsewhere differ, and both are left. Marked sooner, the first would drop out of
        // the comparison and the other would be moved in beside it.
        if (line.kind == Planned::Kind::kEntry && !line.left && !line.why.empty()) {
            line.left = true;
            line.leftWhy = line.why;
        }
    }
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (planned[i].left) {
            // With its own text back and no words, the line yields no mend below; taken out of
            // moved, it also stays where it is.
            moved.erase(std::remove(moved.begin(), moved.end(), i), moved.end());
            const Line& line = lines[i];
            planned[i].text = line.text;
            planned[i].note.clear();
            planned[i].words.clear();
            plan.left.push_back(
                {static_cast<int>(i + 1), ShownUnits(line.text, ansi), planned[i].leftWhy});
        }
    }
    // Keys the plugin does not read and that look meant for none of its own, in [Settings].
    // (The check's own report names each; the mend only says it leaves them.)

    // The line end the file uses most, for lines that come to need one.
    Units end = U("\r\n");
    // The first line that has an end decides; with none in the file, CR LF stands.
    for (const Line& line : lines) {
        if (!line.end.empty()) {
            end = line.end;
            break;
        }
    }
    // The file anew: moved entries at the end of the [Settings] section, or of a new one.
    struct Out {
        Units text;
        Units end;
        int from = 0;  // the line it was, 1-based; 0: new
    };
    std::vector<Out> out;
    std::size_t insertAfter = planned.size();
    if (settings >= 0) {
        insertAfter = static_cast<std::size_t>(settings);
        for (std::size_t i = static_cast<std::size_t>(settings) + 1;
             i < planned.size() && sectionOf[i] == settings; ++i) {
            // Blank lines at the section's end stay below what is moved in: with [Settings], a
            // key, a blank line and [Other] at indexes 0 to 3, insertAfter is 1.
            if (FirstNonBlank(lines[i].text) < lines[i].text.size()) {
                insertAfter = i;
            }
        }
    }
    const auto emit = [&](std::size_t i) {
        const Planned& line = planned[i];
        if (!line.note.empty()) {
            const Units indent(lines[i].text, 0, FirstNonBlank(lines[i].text));
            out.push_back({indent + line.note, lines[i].end.empty() ? end : lines[i].end, 0});
        }
        out.push_back({line.text, lines[i].end, static_cast<int>(i + 1)});
    };
    const auto emitMoved = [&]() {
        // The line before must be ended, or the next one would run on into it. If nothing follows
        // after all, the end is taken off again below.
        if (!out.empty() && out.back().end.empty()) {
            out.back().end = end;
        }
        if (settings < 0 && !moved.empty()) {
            out.push_back({U("[Settings]"), end, 0});
        }
        for (const std::size_t i : moved) {
            emit(i);
            if (out.back().end.empty()) {
                out.back().end = end;
            }
        }
    };
    for (std::size_t i = 0; i < planned.size(); ++i) {
        // A moved line is passed over here and written by emitMoved, so each old line is put out
        // once and newLine has a number for it.
        if (std::find(moved.begin(), moved.end(), i) == moved.end()) {
            emit(i);
        }
        if (i == insertAfter) {
            emitMoved();
        }
    }
    if (insertAfter == planned.size()) {
        emitMoved();
    }
    // For example, [A] and an unended bLogging=1 become [A], [Settings] and bLogging=1, the last
    // again unended.
    if (!out.empty() && !lines.empty() && lines.back().end.empty()) {
        out.back().end.clear();  // the file ended without a line end, and still does
    }

    // What changed, line by line, in the file's order.
    std::map<int, int> newLine;  // old line -> its number now
    for (std::size_t o = 0; o < out.size(); ++o) {
        if (out[o].from != 0) {
            newLine[out[o].from] = static_cast<int>(o + 1);
        }
    }
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const Planned& line = planned[i];
        const bool isMoved = std::find(moved.begin(), moved.end(), i) != moved.end();
        std::vector<std::string> words = line.words;
        if (isMoved) {
            words.push_back(settings >= 0 ? "moved into the [Settings] section, now line " +
                                                std::to_string(newLine[static_cast<int>(i + 1)])
                                          : "moved into a [Settings] section added at the end");
        }
        if (line.text != lines[i].text || isMoved || !line.note.empty()) {
            const Units indent(lines[i].text, 0, FirstNonBlank(lines[i].text));
            plan.mends.push_back({static_cast<int>(i + 1), Joined(words),
                                  ShownUnits(lines[i].text, ansi), ShownUnits(line.text, ansi),
                                  line.note.empty() ? "" : ShownUnits(indent + line.note, ansi)});
        }
        // Unchanged entries are listed as well, with false as the last value, so that the list
        // covers the entries that are read and not just the mended ones.
        if (line.kind == Planned::Kind::kEntry && !line.left && line.gives &&
            (inSettings(i) || isMoved)) {
            plan.expected.push_back({line.key, newLine[static_cast<int>(i + 1)], *line.gives,
                                     line.text != lines[i].text || isMoved});
        }
    }

    // The encoding: kept where the plugin reads it alike on both systems.
    Encoding encoding = decoded.encoding;
    // The mark goes if the first line is the [Settings] heading; before another first line it is
    // kept and written back below. Plain UTF-8 has no name in EncodingName, so the next step
    // passes this file by.
    if (encoding == Encoding::kUtf8Mark && settings == 0 && !out.empty() && out.front().from == 1) {
        plan.mends.insert(
            plan.mends.begin(),
            {1,
             "the UTF-8 byte order mark (the bytes EF BB BF) before [Settings] "
             "deleted",
             "<U+FEFF>" + ShownUnits(lines[0].text, ansi), ShownUnits(out.front().text, ansi), ""});
        encoding = Encoding::kUtf8;
    }
    if (const char* const name = EncodingName(encoding); *name != '\0') {
        plan.encoding = "UTF-8 without a byte order mark";
        plan.mends.insert(plan.mends.begin(),
                          {0,
                           std::string("written again as UTF-8 without a byte order mark; it "
                                       "was ") +
                               name,
                           "", "", ""});
        encoding = Encoding::kUtf8;
    }
    // The bytes are still the contents as they came, so a file with nothing to mend is handed back
    // byte for byte.
    if (plan.mends.empty()) {
        return plan;
    }
    std::string bytes;
    // Decode took the marks off, so they have to be put back for the two encodings that keep
    // theirs.
    if (encoding == Encoding::kUtf8Mark) {
        bytes = "\xEF\xBB\xBF";
    } else if (encoding == Encoding::kUtf16LeMark) {
        bytes = "\xFF\xFE";
    }
    for (const Out& line : out) {
        AppendEncoded(&bytes, line.text, encoding);
        AppendEncoded(&bytes, line.end, encoding);
    }
    plan.bytes = std::move(bytes);
    return plan;
}

}  // namespace settings_check
