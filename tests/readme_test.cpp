// The README shows the banner as its example of a log line: it must read as the plugin writes
// it, with the same source file and line, level, function and message.
#include <gtest/gtest.h>

#include "tests/support/Session.h"

namespace {

TEST(Readme, ExampleLogLineIsTheBannerAsThePluginWritesIt) {
    std::string example;
    for (const std::string& line : test::SplitLines(test::ReadFile(HOLVANE_README))) {
        if (line.starts_with("[") && line.find("] [SFSEPlugin_Load] ") != std::string::npos) {
            example = line;
        }
    }
    const auto shown = test::ParseLogLine(example);
    ASSERT_TRUE(shown) << "no example log line of SFSEPlugin_Load in " << HOLVANE_README;

    test::Session session;
    ASSERT_TRUE(session.Load());
    const test::Lines lines = session.LogLines();
    ASSERT_FALSE(lines.empty());
    const auto written = test::ParseLogLine(lines.front());
    ASSERT_TRUE(written) << lines.front();

    EXPECT_EQ(shown->level, written->level);
    EXPECT_EQ(shown->file + ":" + std::to_string(shown->line),
              written->file + ":" + std::to_string(written->line));
    EXPECT_EQ(shown->function, written->function);
    EXPECT_EQ(shown->message, written->message);
}

}  // namespace
