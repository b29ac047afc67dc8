#include "IniReader.h"

#include <cctype>
#include <optional>

namespace sim::platform {

namespace {

// Line feed and carriage return end a line; they are never part of one.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool IsQuoted(std::string_view value) {
    return value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

// The value text of key, quotes and all, or nothing when the section or the key is absent.
std::optional<std::string_view> FindValue(std::string_view contents, std::string_view section,
                                          std::string_view key) {
    contents = contents.substr(0, contents.find('\0'));
    if (contents.starts_with("\xEF\xBB\xBF")) {
        contents.remove_prefix(3);
    }
    section = Trim(section);
    key = Trim(key);
    // The nameless section comes first, so a later "[]" is a repeat of it.
    bool seenSection = section.empty();
    bool inSection = section.empty();
    while (!contents.empty()) {
        const std::size_t end = contents.find_first_of("\r\n");
        const std::string_view line = Trim(contents.substr(0, end));
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            // Without a closing bracket the line is an ordinary key line.
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos) {
                if (inSection) {
                    return std::nullopt;
                }
                inSection = !seenSection && SameName(Trim(line.substr(1, close - 1)), section);
                seenSection = seenSection || inSection;
                continue;
            }
        }
        if (!inSection) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (SameName(Trim(line.substr(0, equals)), key)) {
            if (equals == std::string_view::npos) {
                return std::nullopt;  // a key without "=" answers as an absent one
            }
            return Trim(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

}  // namespace

std::string ProfileString(std::string_view contents, std::string_view section, std::string_view key,
                          std::string_view defaultText, std::size_t size) {
    const std::size_t room = size == 0 ? 0 : size - 1;
    const std::optional<std::string_view> value = FindValue(contents, section, key);
    if (!value) {
        while (!defaultText.empty() && defaultText.back() == ' ') {
            defaultText.remove_suffix(1);
        }
        return std::string(defaultText.substr(0, room));
    }
    std::string_view text = *value;
    if (!IsQuoted(text)) {
        return std::string(text.substr(0, room));
    }
    text.remove_prefix(1);  // the closing quote is still there
    std::size_t length = text.size() < room ? text.size() : room;
    // The closing quote goes; when the buffer had no room left for it, the character in front of
    // it goes too, as Wine's reader does.
    if (length > 0 && length + 1 >= text.size()) {
        --length;
    }
    return std::string(text.substr(0, length));
}

}  // namespace sim::platform
