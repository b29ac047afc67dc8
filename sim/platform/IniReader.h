// The Windows INI reader's answer for one key, as GetPrivateProfileStringA gives it: sections and
// keys matched without regard to case, blanks around names and values dropped, no inline
// comments, a value wholly in single or double quotes unquoted, the first of a repeated key in the
// first matching section. Lines before any section belong to a section with an empty name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim::platform {

// The value text, or nothing when the section or key is absent (or the key has no "=").
std::optional<std::string> FindIniValue(std::string_view contents, std::string_view section,
                                        std::string_view key);

}  // namespace sim::platform
