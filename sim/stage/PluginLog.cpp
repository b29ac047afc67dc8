/*
 * Reads a plugin log line from left to right, with the separators, timestamp shape and level tags
 * of the log format's own header. A view of what is left shrinks as each field is matched, and the
 * first mismatch ends the parse with null, so a caller never gets a half-filled line. Condensed
 * builds on that and hands back unchanged whatever does not parse.
 */
#include "sim/stage/PluginLog.h"

#include <charconv>
#include <string_view>

#include "SFSEPlugin/log/LogFormat.h"

namespace sim::stage {

namespace format = logging::format;

namespace {

constexpr std::string_view kOpen = format::kOpen;
constexpr std::string_view kBetween = format::kBetween;
constexpr std::string_view kBeforeMessage = format::kBeforeMessage;
constexpr std::string_view kFileLine = format::kFileLine;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether text begins with a timestamp of the log's shape.
bool StartsWithTimestamp(std::string_view text) {
    const std::string_view shape = format::kTimestampShape;
    if (text.size() < shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // A 0 in the shape stands for any digit; every other character must match exactly.
        if (shape[i] == '0' ? !IsDigit(text[i]) : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<PluginLine> ParsePluginLine(const std::string& raw) {
    std::string_view rest = raw;
    if (!rest.starts_with(kOpen)) {
        return std::nullopt;
    }
    rest.remove_prefix(kOpen.size());
    if (!StartsWithTimestamp(rest)) {
        return std::nullopt;
    }
    PluginLine line;
    line.raw = raw;
    line.timestamp = rest.substr(0, format::kTimestampShape.size());
    rest.remove_prefix(format::kTimestampShape.size());

    std::size_t level = 0;
    while (level < std::size(format::kLevelTags) && !rest.starts_with(format::kLevelTags[level])) {
        ++level;
    }
    if (level == std::size(format::kLevelTags)) {
        return std::nullopt;
    }
    // The tag's index also picks the level's name, so kLevelTags and kLevels must keep the same
    // order.
    line.level = format::kLevels[level];
    rest.remove_prefix(format::kLevelTags[level].size());

    // file:line, the file a base name without separators.
    const std::size_t placeEnd = rest.find(kBetween);
    const std::string_view place = rest.substr(0, placeEnd);
    const std::size_t colon = place.find(kFileLine);
    // A "]" inside place means the separator found belongs to a later field.
    if (placeEnd == std::string_view::npos || colon == 0 || colon == std::string_view::npos ||
        place.find(']') != std::string_view::npos) {
        return std::nullopt;
    }
    line.file = place.substr(0, colon);
    const std::string_view number = place.substr(colon + kFileLine.size());
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), line.line);
    // from_chars stops at the first character that is no digit, so "113x" parses as 113 and only
    // the end check rejects it. A number too large for unsigned fails through ec.
    if (number.empty() || parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    rest.remove_prefix(placeEnd + kBetween.size());

    const std::size_t functionEnd = rest.find(kBeforeMessage);
    if (functionEnd == 0 || functionEnd == std::string_view::npos ||
        rest.substr(0, functionEnd).find(']') != std::string_view::npos) {
        return std::nullopt;
    }
    line.function = rest.substr(0, functionEnd);
    // The message is taken as it comes, brackets included, and may be empty.
    line.message = rest.substr(functionEnd + kBeforeMessage.size());
    return line;
}

std::string Condensed(const std::string& line) {
    const auto parsed = ParsePluginLine(line);
    return parsed ? parsed->level + " " + parsed->function + ": " + parsed->message : line;
}

}  // namespace sim::stage
