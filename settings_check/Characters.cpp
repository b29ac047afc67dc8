#include "settings_check/Characters.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/IniReader.h"
#include "text/Utf8.h"

namespace settings_check {

namespace {

struct Named {
    char32_t code;
    Kind kind;
    const char* name;
    char instead;  // '\0': none; ' ' for a blank
};

// Sorted by code point. Full-width forms of ASCII (U+FF01 to U+FF5E) are told apart below.
constexpr Named kNamed[] = {
    {0x00A0, Kind::kSpace, "no-break space", ' '},
    {0x00AB, Kind::kQuote, "left-pointing double angle quotation mark", '"'},
    {0x00AD, Kind::kInvisible, "soft hyphen", '\0'},
    {0x00B4, Kind::kQuote, "acute accent", '\''},
    {0x00BB, Kind::kQuote, "right-pointing double angle quotation mark", '"'},
    {0x0131, Kind::kLookAlike, "latin small letter dotless i", 'i'},
    {0x0391, Kind::kLookAlike, "greek capital letter alpha", 'A'},
    {0x0392, Kind::kLookAlike, "greek capital letter beta", 'B'},
    {0x0395, Kind::kLookAlike, "greek capital letter epsilon", 'E'},
    {0x0396, Kind::kLookAlike, "greek capital letter zeta", 'Z'},
    {0x0397, Kind::kLookAlike, "greek capital letter eta", 'H'},
    {0x0399, Kind::kLookAlike, "greek capital letter iota", 'I'},
    {0x039A, Kind::kLookAlike, "greek capital letter kappa", 'K'},
    {0x039C, Kind::kLookAlike, "greek capital letter mu", 'M'},
    {0x039D, Kind::kLookAlike, "greek capital letter nu", 'N'},
    {0x039F, Kind::kLookAlike, "greek capital letter omicron", 'O'},
    {0x03A1, Kind::kLookAlike, "greek capital letter rho", 'P'},
    {0x03A4, Kind::kLookAlike, "greek capital letter tau", 'T'},
    {0x03A5, Kind::kLookAlike, "greek capital letter upsilon", 'Y'},
    {0x03A7, Kind::kLookAlike, "greek capital letter chi", 'X'},
    {0x03B1, Kind::kLookAlike, "greek small letter alpha", 'a'},
    {0x03B9, Kind::kLookAlike, "greek small letter iota", 'i'},
    {0x03BD, Kind::kLookAlike, "greek small letter nu", 'v'},
    {0x03BF, Kind::kLookAlike, "greek small letter omicron", 'o'},
    {0x03C1, Kind::kLookAlike, "greek small letter rho", 'p'},
    {0x0405, Kind::kLookAlike, "cyrillic capital letter dze", 'S'},
    {0x0406, Kind::kLookAlike, "cyrillic capital letter byelorussian-ukrainian i", 'I'},
    {0x0408, Kind::kLookAlike, "cyrillic capital letter je", 'J'},
    {0x0410, Kind::kLookAlike, "cyrillic capital letter a", 'A'},
    {0x0412, Kind::kLookAlike, "cyrillic capital letter ve", 'B'},
    {0x0415, Kind::kLookAlike, "cyrillic capital letter ie", 'E'},
    {0x041A, Kind::kLookAlike, "cyrillic capital letter ka", 'K'},
    {0x041C, Kind::kLookAlike, "cyrillic capital letter em", 'M'},
    {0x041D, Kind::kLookAlike, "cyrillic capital letter en", 'H'},
    {0x041E, Kind::kLookAlike, "cyrillic capital letter o", 'O'},
    {0x0420, Kind::kLookAlike, "cyrillic capital letter er", 'P'},
    {0x0421, Kind::kLookAlike, "cyrillic capital letter es", 'C'},
    {0x0422, Kind::kLookAlike, "cyrillic capital letter te", 'T'},
    {0x0425, Kind::kLookAlike, "cyrillic capital letter ha", 'X'},
    {0x0430, Kind::kLookAlike, "cyrillic small letter a", 'a'},
    {0x0435, Kind::kLookAlike, "cyrillic small letter ie", 'e'},
    {0x043E, Kind::kLookAlike, "cyrillic small letter o", 'o'},
    {0x0440, Kind::kLookAlike, "cyrillic small letter er", 'p'},
    {0x0441, Kind::kLookAlike, "cyrillic small letter es", 'c'},
    {0x0443, Kind::kLookAlike, "cyrillic small letter u", 'y'},
    {0x0445, Kind::kLookAlike, "cyrillic small letter ha", 'x'},
    {0x0455, Kind::kLookAlike, "cyrillic small letter dze", 's'},
    {0x0456, Kind::kLookAlike, "cyrillic small letter byelorussian-ukrainian i", 'i'},
    {0x0458, Kind::kLookAlike, "cyrillic small letter je", 'j'},
    {0x04BB, Kind::kLookAlike, "cyrillic small letter shha", 'h'},
    {0x0501, Kind::kLookAlike, "cyrillic small letter komi de", 'd'},
    {0x2000, Kind::kSpace, "en quad", ' '},
    {0x2001, Kind::kSpace, "em quad", ' '},
    {0x2002, Kind::kSpace, "en space", ' '},
    {0x2003, Kind::kSpace, "em space", ' '},
    {0x2004, Kind::kSpace, "three-per-em space", ' '},
    {0x2005, Kind::kSpace, "four-per-em space", ' '},
    {0x2006, Kind::kSpace, "six-per-em space", ' '},
    {0x2007, Kind::kSpace, "figure space", ' '},
    {0x2008, Kind::kSpace, "punctuation space", ' '},
    {0x2009, Kind::kSpace, "thin space", ' '},
    {0x200A, Kind::kSpace, "hair space", ' '},
    {0x200B, Kind::kInvisible, "zero width space", '\0'},
    {0x200C, Kind::kInvisible, "zero width non-joiner", '\0'},
    {0x200D, Kind::kInvisible, "zero width joiner", '\0'},
    {0x200E, Kind::kInvisible, "left-to-right mark", '\0'},
    {0x200F, Kind::kInvisible, "right-to-left mark", '\0'},
    {0x2010, Kind::kDash, "hyphen", '-'},
    {0x2011, Kind::kDash, "non-breaking hyphen", '-'},
    {0x2012, Kind::kDash, "figure dash", '-'},
    {0x2013, Kind::kDash, "en dash", '-'},
    {0x2014, Kind::kDash, "em dash", '-'},
    {0x2015, Kind::kDash, "horizontal bar", '-'},
    {0x2018, Kind::kQuote, "left single quotation mark", '\''},
    {0x2019, Kind::kQuote, "right single quotation mark", '\''},
    {0x201A, Kind::kQuote, "single low-9 quotation mark", '\''},
    {0x201B, Kind::kQuote, "single high-reversed-9 quotation mark", '\''},
    {0x201C, Kind::kQuote, "left double quotation mark", '"'},
    {0x201D, Kind::kQuote, "right double quotation mark", '"'},
    {0x201E, Kind::kQuote, "double low-9 quotation mark", '"'},
    {0x201F, Kind::kQuote, "double high-reversed-9 quotation mark", '"'},
    // Windows-1252's 0x85, which Word makes of "...".
    {0x2026, Kind::kOther, "horizontal ellipsis", '\0'},
    {0x2028, Kind::kInvisible, "line separator", '\0'},
    {0x2029, Kind::kInvisible, "paragraph separator", '\0'},
    {0x202A, Kind::kInvisible, "left-to-right embedding", '\0'},
    {0x202B, Kind::kInvisible, "right-to-left embedding", '\0'},
    {0x202C, Kind::kInvisible, "pop directional formatting", '\0'},
    {0x202D, Kind::kInvisible, "left-to-right override", '\0'},
    {0x202E, Kind::kInvisible, "right-to-left override", '\0'},
    {0x202F, Kind::kSpace, "narrow no-break space", ' '},
    {0x2032, Kind::kQuote, "prime", '\''},
    {0x2033, Kind::kQuote, "double prime", '"'},
    {0x2039, Kind::kQuote, "single left-pointing angle quotation mark", '\''},
    {0x203A, Kind::kQuote, "single right-pointing angle quotation mark", '\''},
    {0x205F, Kind::kSpace, "medium mathematical space", ' '},
    {0x2060, Kind::kInvisible, "word joiner", '\0'},
    {0x2066, Kind::kInvisible, "left-to-right isolate", '\0'},
    {0x2067, Kind::kInvisible, "right-to-left isolate", '\0'},
    {0x2068, Kind::kInvisible, "first strong isolate", '\0'},
    {0x2069, Kind::kInvisible, "pop directional isolate", '\0'},
    {0x2212, Kind::kDash, "minus sign", '-'},
    {0x3000, Kind::kSpace, "ideographic space", ' '},
    {0x3002, Kind::kFullWidth, "ideographic full stop", '.'},
    {0xFE58, Kind::kDash, "small em dash", '-'},
    {0xFE63, Kind::kDash, "small hyphen-minus", '-'},
    // Mid-line, where no editor shows it: text pasted from a file that began with one.
    {0xFEFF, Kind::kInvisible, "byte order mark", '\0'},
    {0xFF61, Kind::kFullWidth, "halfwidth ideographic full stop", '.'},
    {0xFFFD, Kind::kOther, "replacement character, which stands for bytes that are not UTF-8",
     '\0'},
};

static_assert(std::is_sorted(std::begin(kNamed), std::end(kNamed),
                             [](const Named& a, const Named& b) { return a.code < b.code; }));

constexpr const char* kDigitNames[] = {"zero", "one", "two",   "three", "four",
                                       "five", "six", "seven", "eight", "nine"};

// The names of full-width forms of ASCII other than digits and letters.
struct Punctuation {
    char ascii;
    const char* name;
};
constexpr Punctuation kPunctuation[] = {
    {'!', "exclamation mark"},
    {'"', "quotation mark"},
    {'#', "number sign"},
    {'$', "dollar sign"},
    {'%', "percent sign"},
    {'&', "ampersand"},
    {'\'', "apostrophe"},
    {'(', "left parenthesis"},
    {')', "right parenthesis"},
    {'*', "asterisk"},
    {'+', "plus sign"},
    {',', "comma"},
    {'-', "hyphen-minus"},
    {'.', "full stop"},
    {'/', "solidus"},
    {':', "colon"},
    {';', "semicolon"},
    {'<', "less-than sign"},
    {'=', "equals sign"},
    {'>', "greater-than sign"},
    {'?', "question mark"},
    {'@', "commercial at"},
    {'[', "left square bracket"},
    {'\\', "reverse solidus"},
    {']', "right square bracket"},
    {'^', "circumflex accent"},
    {'_', "low line"},
    {'`', "grave accent"},
    {'{', "left curly bracket"},
    {'|', "vertical line"},
    {'}', "right curly bracket"},
    {'~', "tilde"},
};

std::string FullWidthName(char ascii) {
    if (ascii >= '0' && ascii <= '9') {
        return std::string("fullwidth digit ") + kDigitNames[ascii - '0'];
    }
    if (ascii >= 'A' && ascii <= 'Z') {
        return std::string("fullwidth latin capital letter ") + static_cast<char>(ascii);
    }
    if (ascii >= 'a' && ascii <= 'z') {
        return std::string("fullwidth latin small letter ") + static_cast<char>(ascii - 'a' + 'A');
    }
    for (const Punctuation& p : kPunctuation) {
        if (p.ascii == ascii) {
            return std::string("fullwidth ") + p.name;
        }
    }
    return "fullwidth form";
}

// Characters of no width or no glyph that the table does not name.
bool IsFormat(char32_t c) {
    return (c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F ||
           c == 0x180E || (c >= 0x2061 && c <= 0x2064) || (c >= 0x206A && c <= 0x206F) ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

bool Shows(char32_t c, const CharacterInfo& info) {
    return info.kind != Kind::kSpace && info.kind != Kind::kInvisible &&
           info.kind != Kind::kControl && !IsFormat(c);
}

// "a name" or "an name", as the name's first letter asks.
std::string WithArticle(const std::string& name) {
    return (std::string_view("aeiou").find(name[0]) != std::string_view::npos ? "an " : "a ") +
           name;
}

}  // namespace

CharacterInfo InfoOf(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return {Kind::kControl, "", ""};
    }
    if (c >= 0xFF01 && c <= 0xFF5E) {
        const char ascii = static_cast<char>(c - 0xFF01 + '!');
        return {Kind::kFullWidth, FullWidthName(ascii), std::string(1, ascii)};
    }
    const Named* const named =
        std::lower_bound(std::begin(kNamed), std::end(kNamed), c,
                         [](const Named& entry, char32_t key) { return entry.code < key; });
    if (named != std::end(kNamed) && named->code == c) {
        return {named->kind, named->name,
                named->instead == '\0' ? "" : std::string(1, named->instead)};
    }
    return {IsFormat(c) ? Kind::kInvisible : Kind::kOther, "", ""};
}

char32_t NextCharacter(Typed text, std::size_t* at) {
    if (text.ansi) {
        return static_cast<unsigned char>(text.text[(*at)++]);
    }
    return text::DecodeUtf8At(text.text, at);
}

char32_t CharacterOf(char32_t c, bool ansi) {
    return ansi && c >= 0x80 && c <= 0xFF ? platform::Cp1252Character(static_cast<unsigned char>(c))
                                          : c;
}

std::size_t CharacterCount(Typed text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.text.size(); ++count) {
        NextCharacter(text, &at);
    }
    return count;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string CodePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::string Shown(Typed text) {
    std::string shown;
    for (std::size_t at = 0; at < text.text.size();) {
        const char32_t c = NextCharacter(text, &at);
        if (c == '\t') {
            shown += "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            shown.push_back(static_cast<char>(c));
        } else if (text.ansi || c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            shown += hex;
        } else if (Shows(c, InfoOf(c))) {
            shown += text::Utf8Of(c);
        } else {
            shown += '<';
            shown += CodePoint(c);
            shown += '>';
        }
    }
    return shown;
}

std::string Described(char32_t c, bool ansi) {
    char text[64];
    if (c == ' ') {
        return "a blank";
    }
    if (c == '\t') {
        return "a tab";
    }
    if (c == '"') {
        return "a quote mark (\")";
    }
    if (c == '\'') {
        return "an apostrophe (')";
    }
    if (c == 0) {
        return "a NUL character (U+0000)";
    }
    if (ansi && c >= 0x80) {
        // The code page of the player's Windows is unknown; Windows-1252's (Western Europe)
        // reading of these bytes is also that of the other Latin and Cyrillic code pages.
        const char32_t meant = platform::Cp1252Character(static_cast<unsigned char>(c));
        const CharacterInfo info = InfoOf(meant);
        std::snprintf(text, sizeof text, "the byte 0x%02X", static_cast<unsigned>(c));
        if (info.name.empty()) {
            return std::string(text) + " (not plain ASCII)";
        }
        return std::string(text) + ", " + WithArticle(info.name) + " in Windows-1252 (" +
               CodePoint(meant) + ")";
    }
    if (c < 0x20 || c == 0x7F) {
        std::snprintf(text, sizeof text, "the control character 0x%02X", static_cast<unsigned>(c));
        return text;
    }
    if (c < 0x7F) {
        return std::string("\"") + static_cast<char>(c) + "\"";
    }
    const CharacterInfo info = InfoOf(c);
    if (info.kind == Kind::kControl) {
        return "the control character " + CodePoint(c);
    }
    if (!Shows(c, info)) {
        return WithArticle(info.name.empty() ? "character of no width" : info.name) + " (" +
               CodePoint(c) + ")";
    }
    if (info.name.empty()) {
        return "the character " + text::Utf8Of(c) + " (" + CodePoint(c) + ")";
    }
    return text::Utf8Of(c) + " (" + info.name + ", " + CodePoint(c) + ")";
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Meant(Typed text) {
    std::string meant;
    for (std::size_t at = 0; at < text.text.size();) {
        const char32_t c = NextCharacter(text, &at);
        if (c == 0) {
            continue;  // a NUL the player's editor shows as nothing, or as a blank box
        }
        if (c < 0x80) {
            meant.push_back(static_cast<char>(c));
            continue;
        }
        const CharacterInfo info = InfoOf(CharacterOf(c, text.ansi));
        if (info.kind == Kind::kInvisible) {
            continue;
        }
        if (!info.instead.empty()) {
            meant += info.instead;
        } else if (text.ansi) {
            meant.push_back(static_cast<char>(c));
        } else {
            meant += text::Utf8Of(c);
        }
    }
    return meant;
}

}  // namespace settings_check
