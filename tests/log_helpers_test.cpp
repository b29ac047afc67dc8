// The log writer's pure helpers: file base names, the timestamp, the line buffer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>

#include "SFSEPlugin/log/Log.h"
#include "platform/Platform.h"
#include "sim/files/StdoutCapture.h"
#include "tests/support/Session.h"

namespace {

// Checks the log writer's building blocks without loading the plugin: paths cut to a base name,
// tick counts turned into timestamps, and lines put together in a fixed buffer and written to
// standard output. Ticks are units of 100 nanoseconds, so 10,000 make a millisecond and 10,000,000
// a second; both timestamp tests build their input on that scale.
struct BaseName {
    const char* path;
    const char* expected;
};

TEST(SourceFileName, KeepsOnlyTheBaseName) {
    // Both kinds of separator count, an extension goes if there is one, and a path that ends in a
    // separator gives an empty name, not the folder's.
    const BaseName cases[] = {
        {"sfse\\SFSEPlugin\\Main", "Main"},
        {"C:\\src\\sfse\\SFSEPlugin\\Main.cpp", "Main"},
        {"SFSEPlugin/settings/Settings.cpp", "Settings"},
        {"Main", "Main"},
        {"Main.cpp", "Main"},
        {"dir\\", ""},
    };
    for (const BaseName& c : cases) {
        EXPECT_EQ(logging::SourceFileName(c.path), c.expected) << c.path;
    }
}

constexpr std::int64_t kTicksPerMs = 10'000;
constexpr std::int64_t kSomeSecond = 1714571107LL * 10'000'000;  // a full second

TEST(Timestamp, MillisecondsAreFiveDigitsWithTwoLeadingZeros) {
    // The 42 ms case adds 9,999 ticks, one short of the next millisecond, and still ends in
    // .00042: the fraction is cut, not rounded.
    const struct {
        std::int64_t ticks;
        const char* ending;
    } cases[] = {
        {kSomeSecond, ".00000"},
        {kSomeSecond + 7 * kTicksPerMs, ".00007"},
        {kSomeSecond + 42 * kTicksPerMs + 9'999, ".00042"},
        {kSomeSecond + 999 * kTicksPerMs, ".00999"},
    };
    for (const auto& c : cases) {
        const std::string stamp = logging::FormatTimestamp(c.ticks).text;
        EXPECT_TRUE(
            std::regex_match(stamp, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{5})")))
            << stamp;
        EXPECT_EQ(stamp.substr(stamp.size() - 6), c.ending);
    }
}

TEST(Timestamp, DateAndTimeAreTheLocalTime) {
    const std::time_t seconds = 1714571107;
    std::tm local{};
    // The expected text goes through the platform's own conversion, so the test holds in whatever
    // time zone it runs.
    ASSERT_TRUE(::platform::LocalTime(seconds, &local));
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
    EXPECT_EQ(std::string(logging::FormatTimestamp(seconds * 10'000'000).text),
              std::string(expected) + ".00000");
}

TEST(LineBuffer, FloatsRenderAsPercentF) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.500000"},       {2.0000002f, "2.000000"},
        {-0.0f, "-0.000000"},     {1.0e10f, "10000000000.000000"},
        {0.0000004f, "0.000000"}, {NAN, "nan"},
    };
    for (const auto& c : cases) {
        logging::LineBuffer line;
        line.Append(c.value);
        EXPECT_EQ(line.Text(), c.text);
    }
}

TEST(LineBuffer, TextBeyondCapacityIsCutLeavingRoomForNewlineAndZero) {
    logging::LineBuffer line;
    line.Append(std::string(5000, 'a'));
    // The final 'b' holds only while kCapacity - 2 is above 5000 and at most 10,000. The number
    // appended next then finds the buffer full and leaves no trace.
    line.Append(std::string(5000, 'b'));
    line.Append(std::int32_t{7});
    EXPECT_EQ(line.Text().size(), logging::LineBuffer::kCapacity - 2);
    EXPECT_EQ(line.Text().back(), 'b');
}

// The writer every Log call ends in: the line is text, not a format.
TEST(WriteFinished, CopiesTheLineUnchangedAndEndsIt) {
    const test::fs::path file =
        test::fs::temp_directory_path() /
        ("holvane-writefinished-" + std::to_string(std::random_device()()) + ".txt");
    std::string out;
    {
        // The inner scope ends the capture before its file is removed and before the result is
        // compared.
        sim::files::StdoutCapture capture(file.string());
        logging::LineBuffer line;
        line.Append("100% done: %s %d %n");
        logging::WriteFinished(line);
        out = capture.Text();
    }
    std::error_code ignored;
    test::fs::remove(file, ignored);
    std::erase(out, '\r');  // standard output is in text mode on Windows
    EXPECT_EQ(out, "100% done: %s %d %n\n");
}

}  // namespace
