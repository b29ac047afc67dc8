// The Windows INI reader's answer for one key, as GetPrivateProfileStringA gives it (measured under
// Wine 8, whose ANSI code page here is 1252):
// - the file is text in the ANSI code page, unless it begins with a byte order mark: UTF-8
//   (EF BB BF), UTF-16 LE (FF FE, as Notepad's "Unicode" saves it) or UTF-16 BE (FE FF); UTF-16
//   without a mark is read as ANSI, so its first zero byte ends it; an odd last byte of UTF-16 is
//   a character of its own;
// - the answer is ANSI text: a character of the code page as its byte, others as the reader's
//   best fit (Ω as O, the fullwidth digit １ as 1) or "?"; an invalid UTF-8 byte is "?" too;
// - lines end at LF or CR; the file ends at its first zero character;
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
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim::platform {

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
    std::string name;  // the section's name or the key, blanks dropped
    bool hasEquals = false;
    std::string value;  // after "=", blanks dropped, quotes kept
    std::string text;   // the whole line, blanks at its ends dropped
};
// Every line but the blank ones up to the file's end as the reader finds it (its first zero
// character).
std::vector<ProfileLine> ProfileLines(std::string_view contents);

// UTF-8 text as the reader answers it: in code page 1252, other characters by their best fit or
// "?". For a file read as ANSI text, this gives its bytes back.
std::string ProfileAnsiText(std::string_view utf8);

}  // namespace sim::platform
