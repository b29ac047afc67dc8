// The Windows INI reader's answer for one key, as GetPrivateProfileStringA gives it. Measured under
// Wine 8 (ANSI code page 1252) by tests/ini_reader_test.cpp, whose table the Windows build runs
// against the real reader:
// - the file is text in the ANSI code page, unless it begins with a byte order mark: UTF-8
//   (EF BB BF), UTF-16 LE (FF FE, as Notepad's "Unicode" saves it) or UTF-16 BE (FE FF); UTF-16
//   without a mark is read as ANSI, a zero byte after each character; an odd last byte of UTF-16
//   is a character of its own;
// - the answer is ANSI text: a character of the code page as its byte, others as the reader's
//   best fit (Ω as O, the fullwidth digit １ as 1) or "?"; an invalid UTF-8 byte is "?" too;
// - lines end at LF or CR; a zero character is an ordinary one while the lines are split and
//   trimmed, then cuts the section name, key or value it stands in: "x=1\0junk" gives x "1",
//   "x=1 \0junk" gives "1 ", "\0y=2" has the key "" (so no y), and the next line is read as ever;
// - blanks (space, tab, vertical tab, form feed, and ^Z) around section names, keys and values are
//   dropped; names match without regard to the case of ASCII letters;
// - only the first section of a name is searched, and in it the first line of the key, even one
//   without "=" (which answers as an absent key); lines before any section form a section whose
//   name is empty;
// - ";" starts no comment, neither at the start of a line nor after a value;
// - a value wholly in single or double quotes loses them; a quote anywhere else stays;
// - a value that does not fit is cut to size - 1 characters; a quoted one that only just fits
//   loses one character more;
// - the default text loses its trailing spaces.
// Where the file is (StandIns_linux.cpp gives these answers; the same test's rows show them):
// - a full path over kLongestProfilePath characters gives the default: the reader makes the full
//   path in a buffer of MAX_PATH characters, and opens nothing when it does not fit, though the
//   file exists (measured: 259 read, 260 not, relative or absolute);
// - a name without a folder ("Holvane.ini") is looked for in the Windows folder, not in the
//   current one: the stand-in, which has no Windows folder, gives the default;
// - a file another program holds open without read sharing gives the default. Linux has no share
//   modes: the stand-in reads such a file all the same. Only the Windows build's test can hold one.
// Where Windows itself differs from Wine, by public reports (programs that read INI files through
// the profile API, Windows 7 to 10), and no Windows machine here to measure:
// - Windows takes a UTF-8 byte order mark for the first line's first characters: a [Settings] on
//   line 1 is then no section, and its keys are read from none. Wine skips the mark, and so does
//   this reader, which answers as Wine; the settings check says what Windows does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The longest full path the reader opens, in UTF-16 units.
inline constexpr std::size_t kLongestProfilePath = 259;

// What GetPrivateProfileStringA copies into a buffer of size bytes (at least 1) for key in section
// of a file with these contents, the terminating zero left out. Section, key and default are ANSI
// text, as the caller passes them. Missing file: pass no contents.
std::string ProfileString(std::string_view contents, std::string_view section, std::string_view key,
                          std::string_view defaultText, std::size_t size);

// How the reader takes a file's bytes.
enum class ProfileEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };
ProfileEncoding DetectProfileEncoding(std::string_view contents);

// One line of a file as the reader sees it, for telling a person about the file. Texts are UTF-8.
struct ProfileLine {
    enum class Kind {
        kBlank,    // nothing but blanks (not among ProfileLines)
        kSection,  // [name]
        kKey,      // name=value, or a name alone (no "=")
    };
    int number = 0;  // 1-based; CR, LF or CR LF end a line, as an editor counts
    Kind kind = Kind::kBlank;
    std::string name;  // the section's name or the key, blanks dropped, up to a zero character
    bool hasEquals = false;
    std::string value;  // after "=", blanks dropped, quotes kept, up to a zero character
    std::string text;   // the whole line, blanks at its ends dropped, zero characters kept
    // The name and the value with the zero character that cut them and what follows it; the same
    // as name and value when they hold none.
    std::string writtenName;
    std::string writtenValue;
};
// Every line but the blank ones, to the file's end.
std::vector<ProfileLine> ProfileLines(std::string_view contents);

// UTF-8 text as the reader answers it: in code page 1252, other characters by their best fit or
// "?". For a file read as ANSI text, this gives its bytes back.
std::string ProfileAnsiText(std::string_view utf8);
// The character a byte of code page 1252 stands for: bytes 0x80 to 0x9F as Windows-1252 reads
// them (0x93 a left curly quote, 0x96 an en dash), the others as themselves (0xA0 a no-break
// space).
char32_t Cp1252Character(unsigned char byte);

// How many characters Windows counts in a full path given as UTF-8 (UTF-16 units). On Linux, the
// same file's path under Wine: the drive Z: before it.
std::size_t WindowsPathLength(std::string_view absoluteUtf8);

}  // namespace platform
