// Whether the program runs under Wine (or Proton, which is Wine) rather than on Windows: Wine's
// ntdll.dll exports wine_get_version, Windows' has no such function. Measured here under Wine 8:
// it is there and answers "8.0". ntdll.dll is in every process before any code of it runs, so
// asking loads nothing.
#pragma once

#include <string>

namespace holvane_check {

// Wine's version ("8.0"), or empty on Windows.
std::string WineVersion();

}  // namespace holvane_check
