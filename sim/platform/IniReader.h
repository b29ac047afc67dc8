// The Windows INI reader's answer for one key, as GetPrivateProfileStringA gives it (measured under
// Wine 8):
// - lines end at LF or CR; the file ends at its first zero byte; a UTF-8 byte order mark is
// skipped;
// - blanks around section names, keys and values are dropped; names match without regard to case;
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

namespace sim::platform {

// What GetPrivateProfileStringA copies into a buffer of size bytes (at least 1) for key in section
// of a file with these contents, the terminating zero left out. Missing file: pass no contents.
std::string ProfileString(std::string_view contents, std::string_view section, std::string_view key,
                          std::string_view defaultText, std::size_t size);

}  // namespace sim::platform
