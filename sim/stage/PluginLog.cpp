#include "sim/stage/PluginLog.h"

namespace sim::stage {

namespace {

// The text between "[" at from and the next "] ", or null; from moves past it.
std::optional<std::string> Bracketed(const std::string& line, std::size_t* from) {
    if (*from >= line.size() || line[*from] != '[') {
        return std::nullopt;
    }
    const std::size_t close = line.find("] ", *from);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::string text = line.substr(*from + 1, close - *from - 1);
    *from = close + 2;
    return text;
}

}  // namespace

std::optional<PluginLine> ParsePluginLine(const std::string& line) {
    std::size_t at = 0;
    const auto timestamp = Bracketed(line, &at);
    const auto tag = Bracketed(line, &at);
    const auto level = Bracketed(line, &at);
    const auto place = Bracketed(line, &at);
    const auto function = Bracketed(line, &at);
    if (!timestamp || tag != "SFSE" || !level || !place || !function) {
        return std::nullopt;
    }
    return PluginLine{line, *level, *function, line.substr(at)};
}

std::string Condensed(const std::string& line) {
    const auto parsed = ParsePluginLine(line);
    return parsed ? parsed->level + " " + parsed->function + ": " + parsed->message : line;
}

}  // namespace sim::stage
