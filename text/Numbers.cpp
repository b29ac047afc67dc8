/*
 * Turns floats into text, with six fixed decimals or in the shortest form.
 */
#include "text/Numbers.h"

#include <charconv>
#include <cstdio>

namespace text {

std::string Seconds(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

std::string Shortest(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating null, so result.ptr marks the end.
    return std::string(text, result.ptr);
}

}  // namespace text
