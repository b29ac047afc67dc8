#include "SFSEPlugin/log/Log.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "SFSEPlugin/PluginInfo.h"
#include "SFSEPlugin/log/LogFormat.h"
#include "platform/Platform.h"
#include "sfse_common/Log.h"

namespace logging {

std::atomic<std::uint8_t> loggingFlag{1};

namespace {

// Null until OpenPluginLog has opened it; never closed by the plugin. Set before the game can
// deliver anything to the plugin.
std::FILE* logFile = nullptr;

// A line is LogFormat.h's pieces in order: "[", the timestamp, the level's tag, the source file's
// base name, ":", the line number, "] [", the function's name, "] " and the message. The tag holds
// the level between its separators ("] [SFSE] [info] ["), so that a line takes one copy for it.
// The programs that host the plugin read lines back by the same pieces.

// The timestamp of a line, now. Of this file alone: every line takes it in BeginLine.
Timestamp MakeTimestamp() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;  // 100 ns
    return FormatTimestamp(
        std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

}  // namespace

void OpenPluginLog() {
    logFile = sfse_common::OpenLogRelativeToDocuments(
        "\\My Games\\Starfield\\SFSE\\Logs\\" HOLVANE_DISPLAY_NAME ".log");
}

void LineBuffer::Append(std::string_view text) {
    // Two bytes stay free for the newline and the terminating zero.
    const std::size_t room = kCapacity - 2 - length_;
    const std::size_t count = text.size() < room ? text.size() : room;
    std::memcpy(text_ + length_, text.data(), count);
    length_ += count;
}

void LineBuffer::Append(float value) {
    // Fixed notation, six decimals, exactly as "%f"; the largest float needs 46 characters.
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void LineBuffer::Append(std::int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void LineBuffer::Append(std::uint32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

Timestamp FormatTimestamp(std::int64_t ticks) {
    const std::int64_t seconds = ticks / 10'000'000;
    const auto milliseconds = static_cast<unsigned>(ticks / 10'000 - seconds * 1000);

    Timestamp stamp{};
    std::tm local{};
    std::size_t length = 0;
    if (platform::LocalTime(static_cast<std::time_t>(seconds), &local)) {
        // "%F" would do, but the Windows C runtime leaves the buffer empty for it.
        length = std::strftime(stamp.text, sizeof stamp.text, "%Y-%m-%d %H:%M:%S", &local);
    }
    // ".00042": five digits, zero-filled.
    char* out = stamp.text + length;
    *out++ = '.';
    for (unsigned divisor = 10000; divisor != 0; divisor /= 10) {
        *out++ = static_cast<char>('0' + milliseconds / divisor % 10);
    }
    *out = '\0';
    return stamp;
}

std::string_view SourceFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && dot != 0) {
        path = path.substr(0, dot);
    }
    return path;
}

void BeginLine(LineBuffer& line, Level level, const char* file, unsigned lineNumber,
               const char* function) {
    line.Append(format::kOpen);
    line.Append(MakeTimestamp().text);
    line.Append(format::kLevelTags[static_cast<int>(level)]);
    line.Append(SourceFileName(file));
    line.Append(format::kFileLine);
    line.Append(static_cast<std::uint32_t>(lineNumber));
    line.Append(format::kBetween);
    line.Append(function);
    line.Append(format::kBeforeMessage);
}

void WriteFinished(LineBuffer& line) {
    line.text_[line.length_++] = '\n';
    line.text_[line.length_] = '\0';
    std::FILE* const file = logFile;
    if (file != nullptr) {
        std::fwrite(line.text_, 1, line.length_, file);
    }
    if (std::FILE* const out = stdout; out != nullptr) {
        std::fwrite(line.text_, 1, line.length_, out);
    }
    if (file != nullptr) {
        std::fflush(file);
    }
}

}  // namespace logging
