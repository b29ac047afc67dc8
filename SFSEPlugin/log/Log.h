// The plugin's diagnostic log: one line per Log call, to the log file and to standard output, in
// the one format of LogFormat.h (an example line is there), which the programs that host the
// plugin read back too.
//
// A Log call first compares the logging flag with 1; the message, timestamp and line are put
// together only after that, in a function of its own, so a call costs one comparison while
// logging is off: the caller holds no buffer and pays no stack-protector check for it. Lines are
// built in a buffer on the writer's stack, so calls on several threads never share one, and each
// line reaches a stream in one write, so lines do not interleave. Nothing is allocated.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace logging {

enum class Level { kInfo, kWarning, kError };

// 1 at load: Log calls write only while it is exactly 1. Set by the settings reload.
extern std::atomic<std::uint8_t> loggingFlag;

inline bool IsOn() {
    return loggingFlag.load(std::memory_order_relaxed) == 1;
}

// Opens "My Games\Starfield\SFSE\Logs\<display name>.log" under Documents, emptying it. Called
// once, by SFSEPlugin_Load, before the first Log call. Without a file, lines reach standard
// output only.
void OpenPluginLog();

// One line: the text, then a newline and a terminating zero, all within kCapacity bytes. Text
// beyond that is cut off; the newline and the terminator always fit.
class LineBuffer {
  public:
    static constexpr std::size_t kCapacity = 8192;

    void Append(std::string_view text);
    void Append(float value);  // as "%f" renders it: 0.5 gives 0.500000
    void Append(std::int32_t value);
    void Append(std::uint32_t value);
    void Append(const char* text) { Append(std::string_view(text)); }

    std::string_view Text() const { return {text_, length_}; }

  private:
    friend void WriteFinished(LineBuffer& line);
    char text_[kCapacity];
    std::size_t length_ = 0;
};

// "2024-05-01 13:45:07.00042": local time, then the milliseconds in five digits, for a count of
// 100-nanosecond ticks since 1970-01-01 00:00:00 UTC. A line takes the clock's (MakeTimestamp).
struct Timestamp {
    char text[40];
};
Timestamp FormatTimestamp(std::int64_t ticks);

// "Main" for ".../SFSEPlugin/Main.cpp" or "sfse\SFSEPlugin\Main": no folders, no extension.
std::string_view SourceFileName(std::string_view path);

// The line of one Log call, once the flag has been tested.
void BeginLine(LineBuffer& line, Level level, const char* file, unsigned lineNumber,
               const char* function);
// Ends the line with a newline, writes it to the log file and standard output, then flushes the
// file. Write errors are ignored.
void WriteFinished(LineBuffer& line);

// A piece of a message travels to the writer by value, in a register: text as a C string,
// numbers as they are. The caller then keeps nothing of it on its stack.
inline const char* Piece(const char* text) {
    return text;
}
inline const char* Piece(const std::string& text) {
    return text.c_str();
}
inline float Piece(float value) {
    return value;
}
inline std::int32_t Piece(std::int32_t value) {
    return value;
}
inline std::uint32_t Piece(std::uint32_t value) {
    return value;
}

// Out of line: the 8 KiB buffer, and the stack protector's check that comes with it, stay off
// the path of a call that writes nothing.
template <class... Pieces>
[[gnu::noinline]] void Write(Level level, const char* function, const char* file,
                             unsigned lineNumber, Pieces... message) {
    LineBuffer line;
    BeginLine(line, level, file, lineNumber, function);
    (line.Append(message), ...);
    WriteFinished(line);
}

template <class... Pieces>
[[gnu::always_inline]] inline void Log(Level level, const char* function, const char* file,
                                       unsigned lineNumber, const Pieces&... message) {
    Write(level, function, file, lineNumber, Piece(message)...);
}

}  // namespace logging

// Log calls. The message is one or more pieces (text, a float, an integer) put together only
// while logging is on.
#define HOLVANE_LOG(level, ...)                                               \
    do {                                                                      \
        if (::logging::IsOn()) {                                              \
            ::logging::Log(level, __func__, __FILE__, __LINE__, __VA_ARGS__); \
        }                                                                     \
    } while (false)
#define LOG_INFO(...) HOLVANE_LOG(::logging::Level::kInfo, __VA_ARGS__)
#define LOG_WARNING(...) HOLVANE_LOG(::logging::Level::kWarning, __VA_ARGS__)
#define LOG_ERROR(...) HOLVANE_LOG(::logging::Level::kError, __VA_ARGS__)
