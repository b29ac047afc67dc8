/*
 * Builds one JSON object as a line of text. Each Add overload turns its value into JSON and passes
 * it to Member, which appends it to members_, the only state; Text puts the braces and line end
 * around that. Members keep the order of the calls, and a repeated key is written again rather
 * than replaced.
 */
#include "text/Json.h"

#include <cmath>

#include "text/Escape.h"
#include "text/Numbers.h"
#include "text/Utf8.h"

namespace text {

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            if (length == 0) {
                json += Hex(byte, "\\u00");
                ++i;
                continue;
            }
            // The same characters, escaped: a line read on a terminal changes nothing there.
            std::size_t at = i;
            const char32_t decoded = DecodeUtf8At(text, &at);
            json += IsHidden(decoded) ? Unicode(decoded) : std::string(text.substr(i, length));
            i += length;
            continue;
        }
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    json += Hex(byte, "\\u00");
                } else {
                    json += c;
                }
        }
        ++i;
    }
    return json + "\"";
}

// The json argument goes in as it stands, so callers must pass a finished JSON value; only the key
// is escaped here. An empty members_ marks the first member, which takes no comma.
JsonLine& JsonLine::Member(std::string_view key, const std::string& json) {
    if (!members_.empty()) {
        members_ += ',';
    }
    members_ += JsonString(key) + ":" + json;
    return *this;
}

JsonLine& JsonLine::Add(std::string_view key, std::string_view value) {
    return Member(key, JsonString(value));
}

JsonLine& JsonLine::Add(std::string_view key, bool value) {
    return Member(key, value ? "true" : "false");
}

JsonLine& JsonLine::Add(std::string_view key, int value) {
    return Member(key, std::to_string(value));
}

JsonLine& JsonLine::Add(std::string_view key, float value) {
    return Member(key, std::isfinite(value) ? Shortest(value) : "null");
}

// An empty list gives [], not null.
JsonLine& JsonLine::Add(std::string_view key, const std::vector<std::string>& values) {
    std::string json = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            json += ',';
        }
        json += JsonString(values[i]);
    }
    return Member(key, json + "]");
}

JsonLine& JsonLine::AddNull(std::string_view key) {
    return Member(key, "null");
}

// Leaves members_ unchanged, so more members can be added and Text called again. With none added
// it gives {}.
std::string JsonLine::Text() const {
    return "{" + members_ + "}\n";
}

}  // namespace text
