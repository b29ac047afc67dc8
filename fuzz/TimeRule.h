// What a time entry must come to, worked out from the rule itself rather than from the plugin's
// code: only ".0123456789" are accepted, and the number is what the C library's strtof reads from
// the front of the text, unless it reads none or reports a range error (std::stof's two
// exceptions).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>

namespace fuzz {

struct ExpectedEntry {
    enum Kind { kEmpty, kRejected, kConverted, kConversionFailed } kind;
    float seconds;  // for kConverted
};

inline ExpectedEntry ExpectEntry(const std::string& text) {
    if (text.empty()) {
        return {ExpectedEntry::kEmpty, 0.0f};
    }
    for (const char c : text) {
        if (c != '.' && (c < '0' || c > '9')) {
            return {ExpectedEntry::kRejected, 0.0f};
        }
    }
    char* end = nullptr;
    errno = 0;
    const float seconds = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE) {
        return {ExpectedEntry::kConversionFailed, 0.0f};
    }
    return {ExpectedEntry::kConverted, seconds};
}

}  // namespace fuzz
