// Characters a player cannot see, or cannot tell from the ones the plugin wants: text pasted from
// a web page or a chat brings no-break spaces, zero-width spaces and curly quotes, an East Asian
// keyboard full-width digits, another keyboard layout letters of other alphabets that look Latin.
// The check names each by its code point and its name, and says what to type instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace settings_check {

enum class Kind {
    kOther,      // nothing to say but its name
    kSpace,      // looks like a blank, but is none to the plugin's reader
    kInvisible,  // takes no room at all
    kQuote,      // a quote mark of another shape
    kDash,       // a dash or a minus of another shape
    kFullWidth,  // the full-width form of an ASCII character
    kLookAlike,  // a letter of another alphabet that looks like a Latin one
    kControl,    // a control character
};

struct CharacterInfo {
    Kind kind = Kind::kOther;
    std::string name;     // "no-break space", "cyrillic small letter o"; empty when unknown
    std::string instead;  // the ASCII character it stands for: " ", "\"", "-", "o"; empty: none
};

CharacterInfo InfoOf(char32_t c);

// Text in the player's hands: UTF-8, or, for a file in an ANSI code page, bytes that each are a
// character of their own.
struct Typed {
    std::string_view text;
    bool ansi = false;
};

// The character at text[*at], moving *at past it; U+FFFD for a byte that begins no UTF-8
// character. In ANSI text each byte is a character.
char32_t NextCharacter(Typed text, std::size_t* at);
// The character c stands for: in ANSI text a byte as Windows-1252 reads it (0x93 a curly quote),
// otherwise c.
char32_t CharacterOf(char32_t c, bool ansi);
// The number of characters.
std::size_t CharacterCount(Typed text);
// Whether every character is ASCII.
bool IsAscii(std::string_view text);

// What a player sees of a character: itself where it shows, <U+00A0> where it does not (blanks
// of other kinds, characters of no width, control characters), \t for a tab; in ANSI text a byte
// outside ASCII as \xNN.
std::string Shown(Typed text);

// "U+00A0".
std::string CodePoint(char32_t c);
// For a reason: "a no-break space (U+00A0)", "“ (left double quotation mark, U+201C)", "the
// character ж (U+0436)", "a blank", "\",\"", "a NUL character (U+0000)"; in ANSI text "the byte
// 0xA0, a no-break space in Windows-1252 (U+00A0)", or "the byte 0x81 (not plain ASCII)".
std::string Described(char32_t c, bool ansi = false);

// An ASCII letter in lower case, any other character as it is: names match so, for the reader.
inline char32_t AsciiLower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The text without the blanks and tabs at its ends.
std::string_view TrimBlanks(std::string_view text);

// The text with each character a player cannot tell from an ASCII one replaced by it, and those
// that take no room (NUL among them) dropped: what the player meant to type.
std::string Meant(Typed text);

}  // namespace settings_check
