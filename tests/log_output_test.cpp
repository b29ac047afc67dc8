// The log file and its copy on standard output, seen from outside the plugin.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "platform/Platform.h"
#include "sim/files/StdoutCapture.h"
#include "tests/support/Session.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// What MessageOf gives for the line that a load writes: level, function and message, without the
// time stamp and the source position. Comparing it whole fixes the level and the function name
// too.
constexpr const char* kBannerMessage =
    "info SFSEPlugin_Load: Holvane - SFSE Plugin by Dorvesk v2.5";

using test::StandardOutputOf;

TEST(LogOutput, EveryLineHasTheLogFormatAndReachesStandardOutputToo) {
    test::Session session;
    bool started = false;
    // Start runs inside the capture so that the lines written during the load are caught as well;
    // its result leaves the lambda through the reference.
    const std::string out = StandardOutputOf(session, [&] { started = session.Start(); });
    ASSERT_TRUE(started);
    const auto lines = session.LogLines();
    // Without this the loop below would pass on an empty log.
    ASSERT_GE(lines.size(), 3u);
    // The format, written out here apart from the pieces the writer and the readers share.
    const std::regex format(
        R"(^\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{5})\] \[SFSE\] \[(info|warning|error)\] \[([^:\]]+):(\d+)\] \[([^\]]+)\] (.*)$)");
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, format)) << line;
        EXPECT_TRUE(test::ParseLogLine(line)) << line;
    }
    // The time stamps are compared along with the text, so both outputs must carry the same
    // finished lines in the same order.
    EXPECT_EQ(test::SplitLines(out), lines);
}

TEST(LogOutput, PreviousRunsLogIsEmptiedAtLoad) {
    test::Session session;
    // The old line has to be in place before Load. ElementsAre accepts one message only, so
    // appending to the old log would fail here.
    test::WriteFile(session.LogPath(), "a line of the previous run\n");
    ASSERT_TRUE(session.Load());
    EXPECT_THAT(session.Messages(), ElementsAre(kBannerMessage));
}

TEST(LogOutput, FolderChainIsCreatedAndExistingFoldersAreLeftAlone) {
    test::Session session;
    const test::fs::path keep = session.Documents() / "My Games" / "keep.txt";
    // Puts "My Games" in place before the load, so the plugin has to add its own folders below one
    // that already exists.
    test::WriteFile(keep, "mine");
    ASSERT_TRUE(session.Load());
    EXPECT_TRUE(
        test::fs::is_directory(session.Documents() / "My Games" / "Starfield" / "SFSE" / "Logs"));
    EXPECT_TRUE(test::fs::is_regular_file(session.LogPath()));
    EXPECT_EQ(test::ReadFile(keep), "mine");
}

TEST(LogOutput, OtherWritersAreRefusedWhileReadersMayOpen) {
    test::Session session;
    ASSERT_TRUE(session.Load());
    const std::string path = session.LogPath().string();
    // _SH_DENYNO refuses nothing on this side, so a failure to open comes from the sharing mode of
    // the plugin's own handle. Mode "a" would leave the log's content alone even if the open
    // succeeded.
    std::FILE* writer = _fsopen(path.c_str(), "a", _SH_DENYNO);
    EXPECT_EQ(writer, nullptr) << "a second writer got the log file";
    if (writer != nullptr) {
        std::fclose(writer);
    }
    // A reader has to tolerate other writers as well, because the plugin still holds the file open
    // for writing.
    std::FILE* reader = _fsopen(path.c_str(), "r", _SH_DENYNO);
    EXPECT_NE(reader, nullptr);
    if (reader != nullptr) {
        std::fclose(reader);
    }
}

TEST(LogOutput, FileHeldByAnotherWriterLeavesStandardOutputOnly) {
    test::Session session;
    // _fsopen creates a file but no folders, so the chain must exist before the holder can open
    // the log.
    test::fs::create_directories(session.LogPath().parent_path());
    const std::string path = session.LogPath().string();
    std::FILE* holder = _fsopen(path.c_str(), "w", _SH_DENYNO);
    ASSERT_NE(holder, nullptr);
    std::fputs("held\n", holder);
    // Moves the text out of the stream's buffer; otherwise the read further down could find an
    // empty file although nothing had overwritten it.
    std::fflush(holder);
    bool loaded = false;
    const auto out = test::SplitLines(StandardOutputOf(session, [&] { loaded = session.Load(); }));

    EXPECT_TRUE(loaded);
    // Four characters are enough to show that the file was not emptied, and they leave the line
    // ending out of the comparison.
    EXPECT_EQ(test::ReadFile(session.LogPath()).substr(0, 4), "held");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(test::MessageOf(out[0]), kBannerMessage);
    std::fclose(holder);
}

TEST(LogOutput, DocumentsFailureLineGoesToStandardOutputAndNoFileIsMade) {
    test::Session session;
    // The cast is needed because 0x80070005 lies above the largest signed 32-bit value. It comes
    // back in the line as result = 80070005, and the 5 as lasterr = 00000005.
    platform::FailDocumentsFolder(static_cast<std::int32_t>(0x80070005), 5);
    bool loaded = false;
    const auto out = test::SplitLines(StandardOutputOf(session, [&] { loaded = session.Load(); }));

    EXPECT_TRUE(loaded);
    ASSERT_EQ(out.size(), 2u);
    // This line is compared raw, without MessageOf: it carries no time stamp, level or source
    // position, unlike the banner that follows it.
    EXPECT_EQ(out[0],
              "Your virus scanner is blocking access to your My Documents folder. SHGetFolderPath "
              "00000005 failed (result = 80070005 lasterr = 00000005)");
    EXPECT_EQ(test::MessageOf(out[1]), kBannerMessage);
    EXPECT_FALSE(test::fs::exists(session.Documents() / "My Games"));
}

// The log path is Documents + "\My Games\Starfield\SFSE\Logs\Holvane - SFSE Plugin by
// Dorvesk.log": 66 characters behind the Documents folder.
constexpr std::size_t kRelativeLength = 66;

// Pads the session's folder name with 'd' up to the wanted length and only builds the string; no
// folder is made. The length must not be below that of the session's folder plus the dash, or the
// unsigned subtraction wraps. With 60 characters including the dash and a length of 193, 133
// letters are added.
std::string DocumentsOfLength(const test::Session& session, std::size_t length) {
    std::string folder = session.Documents().string() + "-";
    folder.append(length - folder.size(), 'd');
    return folder;
}

TEST(LogOutput, LogPathOfExactly259CharactersIsUsed) {
    test::Session session;
    // 259 - 66 = 193 characters of folder plus 66 behind it give exactly 259, which with the
    // closing zero fills the 260 of MAX_PATH.
    const std::string documents = DocumentsOfLength(session, 259 - kRelativeLength);
    platform::SetDocumentsFolder(documents);
    ASSERT_TRUE(session.Load());
    const std::string log =
        documents + "/My Games/Starfield/SFSE/Logs/Holvane - SFSE Plugin by Dorvesk.log";
    EXPECT_EQ(test::MessageOf(test::SplitLines(test::ReadFile(log)).at(0)), kBannerMessage);
}

TEST(LogOutput, LogPathLongerThan259CharactersLeavesStandardOutputOnly) {
    test::Session session;
    // One letter more: 194 + 66 = 260 characters, the shortest path that must be refused.
    const std::string documents = DocumentsOfLength(session, 259 - kRelativeLength + 1);
    platform::SetDocumentsFolder(documents);
    bool loaded = false;
    const auto out = test::SplitLines(StandardOutputOf(session, [&] { loaded = session.Load(); }));

    EXPECT_TRUE(loaded);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_THAT(out[0], HasSubstr("longer than 259 characters"));
    EXPECT_EQ(test::MessageOf(out[1]), kBannerMessage);
    // The length is judged before anything is created, so not even the first folder of the chain
    // may appear.
    EXPECT_FALSE(test::fs::exists(documents + "/My Games"));
}

TEST(LogOutput, LineLongerThanTheBufferIsCutKeepingItsNewline) {
    test::Session session;
    const std::string nines(9000, '9');  // too large for a float: quoted in an error line
    session.WriteIni("[Settings]\nbLogging=1\nfNonMeleeGunLowerTime=" + nines + "\n");
    ASSERT_TRUE(session.Start());
    // The ini is read when a save is loaded, not at the start, so the error line with the long
    // value appears only now.
    session.game.LoadSave();

    const auto lines = session.LogLines();
    const auto cut = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("std::stof exception at fNonMeleeGunLowerTime") != std::string::npos;
    });
    ASSERT_NE(cut, lines.end());
    EXPECT_EQ(cut->size(), 8190u) << "8192 bytes hold the line, its newline and a zero";
    // The cut falls inside the quoted digits, so whatever would have followed the value is gone.
    EXPECT_EQ(cut->back(), '9');
    ASSERT_NE(cut + 1, lines.end());
    // The next message starts a line of its own, which it could not do had the cut taken the
    // newline away.
    EXPECT_EQ(test::MessageOf(*(cut + 1)), "info ReloadSettings: current settings --------> ");
}

TEST(LogOutput, NothingIsWrittenWhileLoggingIsOff) {
    test::Session session;
    session.WriteIni("[Settings]\nbLogging=0\n");
    ASSERT_TRUE(session.Start());
    session.game.LoadSave();
    const auto afterReload = session.LogLines();
    // The notice of turning off is itself the last line: the evaluation that follows within the
    // same load is already silent.
    ASSERT_EQ(test::MessageOf(afterReload.back()), "info ReloadSettings: turning off logging...");
    session.game.SwitchView();
    session.game.ChangeWeaponState();
    session.game.LoadSave();
    EXPECT_EQ(session.LogLines(), afterReload);
}

TEST(LogOutput, CallsOnSeveralThreadsEachWriteAWholeLine) {
    test::Session session;
    ASSERT_TRUE(session.Start());
    session.game.SetPlayerInWorld(false);  // every event logs one error line
    // Stops the record of calls before the threads start; this test looks at the log alone.
    session.game.SetRecording(false);
    const std::size_t before = session.LogLines().size();
    constexpr int kThreads = 8;
    constexpr int kEvents = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; session may be captured by
        // reference because all threads are joined before it goes out of scope.
        threads.emplace_back([&session, t] {
            for (int i = 0; i < kEvents; ++i) {
                // Even threads send weapon-state events and odd ones view switches, so different
                // event kinds write to the log at the same time.
                if (t % 2 == 0) {
                    session.game.ChangeWeaponState();
                } else {
                    session.game.Dispatch(sim::EventType::kFirstThirdPersonSwitch);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto lines = session.LogLines();
    // 8 threads with 250 events each add 2000 lines. A lost line or a torn one would change the
    // count or fail the comparison below.
    ASSERT_EQ(lines.size(), before + kThreads * kEvents);
    for (std::size_t i = before; i < lines.size(); ++i) {
        ASSERT_EQ(test::MessageOf(lines[i]),
                  "error ReevaluateLoweredState: PlayerCharacter->parentCell is nullptr, not in "
                  "game world")
            << "line " << i << ": " << lines[i];
    }
}

}  // namespace
