// Faults of the machine under the plugin, each with the result it must give and nothing lost: no
// log folder, a full disk, a settings file that cannot be read or is a folder. Where the platform
// can make the fault itself (a file where a folder must go, a locked file), the real calls decide
// under Wine; the full disk is the full device on both (platform/Control.h).
//
// Faults tested elsewhere: the Documents folder unavailable and the log file held by another
// writer (log_output_test), the settings file vanishing mid-reload and an existence test that
// fails (settings_test), the game setting missing at either lookup (patch_var_test), a keyword
// form, the player, its cell or the UI missing (lowered_state_test, installation_test,
// event_sinks_test), a null event source (installation_test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "sim/files/StdoutCapture.h"
#include "tests/support/Rows.h"
#include "tests/support/Session.h"

#if !defined(_WIN32)
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using test::Concat;
using test::Lines;
using testing::ElementsAre;
using testing::ElementsAreArray;

const std::string kBanner = "info SFSEPlugin_Load: Holvane - SFSE Plugin by Dorvesk v2.5";
const Lines kInstalled = {kBanner, "info SFSEPlugin_HandleOnPostDataLoad: PostDataLoad!",
                          "info SFSEPlugin_HandleOnPostDataLoad: installation complete"};
using test::kIni;

using test::SettingsReport;

// The lines of text, line ends removed; each must have the log's format.
Lines MessagesIn(const std::string& text) {
    Lines messages;
    for (const std::string& line : test::SplitLines(text)) {
        EXPECT_TRUE(test::ParseLogLine(line)) << "not a whole log line: " << line;
        messages.push_back(test::MessageOf(line));
    }
    return messages;
}

// The plugin's lines on standard output while step ran, each checked for the log's format.
template <class Step>
Lines MessagesOnStandardOutput(const test::Session& session, Step step) {
    return MessagesIn(test::StandardOutputOf(session, step));
}

// The plugin's lines of a started session and a save/load with kIni, all on standard output.
const Lines kSessionOnStandardOutput =
    Concat({kInstalled,
            SettingsReport("0.750000", "2.500000", "4.000000", 1),
            {"info PatchVar: sCurrentLowerTime != sTime; patching var",
             "info PatchVar: Success: var patched!",
             "info ReevaluateLoweredState: player doesn't have melee weapon; patching var 01; "
             "result = 1"}});

// ---- The log folder cannot be made
// ---------------------------------------------------------------

struct BlockedLog {
    const char* name;
    const char* blocker;  // below Documents
    bool folder;          // a folder where the file must go; otherwise a file where a folder must
};

void PrintTo(const BlockedLog& c, std::ostream* out) {
    *out << c.name;
}

class LogFolderCannotBeMade : public testing::TestWithParam<BlockedLog> {};

// The folders are made as far as they can be, the open fails, and every line goes to standard
// output only; what stood in the way is left as it was.
TEST_P(LogFolderCannotBeMade, EveryLineReachesStandardOutputAndTheBlockerIsLeftAlone) {
    const BlockedLog& c = GetParam();
    test::Session session;
    const test::fs::path blocker = session.Documents() / c.blocker;
    if (c.folder) {
        test::WriteFile(blocker / "mine.txt", "mine");
    } else {
        test::WriteFile(blocker, "mine");
    }
    session.WriteIni(kIni);

    bool started = false;
    const Lines out = MessagesOnStandardOutput(session, [&] {
        started = session.Start();
        session.game.LoadSave();
    });

    EXPECT_TRUE(started);
    EXPECT_THAT(out, ElementsAreArray(kSessionOnStandardOutput));
    EXPECT_EQ(session.game.RelaxedWaitTime(), 0.75f);
    EXPECT_FALSE(test::fs::is_regular_file(session.LogPath()));
    EXPECT_EQ(test::ReadFile(c.folder ? blocker / "mine.txt" : blocker), "mine");
}

INSTANTIATE_TEST_SUITE_P(
    Blockers, LogFolderCannotBeMade,
    testing::Values(BlockedLog{"FileWhereMyGamesMustGo", "My Games", false},
                    BlockedLog{"FileWhereLogsMustGo", "My Games/Starfield/SFSE/Logs", false},
                    BlockedLog{"FolderWhereTheLogFileMustGo",
                               "My Games/Starfield/SFSE/Logs/Holvane - SFSE Plugin by Dorvesk.log",
                               true}),
    test::RowName());

// ---- Every write and flush of the log fails
// --------------------------------------------------------

// The log file is made and emptied, its writes fail, and the plugin carries on: every line still
// reaches standard output, whole and in order, and the game setting is written.
TEST(DiskFull, LogWritesFailYetEveryLineReachesStandardOutput) {
    test::Session session;
    test::WriteFile(session.LogPath(), "the previous run's log\n");
    session.WriteIni(kIni);
    platform::SetDiskFull(true);

    bool started = false;
    const Lines out = MessagesOnStandardOutput(session, [&] {
        started = session.Start();
        session.game.LoadSave();
    });

    EXPECT_TRUE(started);
    EXPECT_THAT(out, ElementsAreArray(kSessionOnStandardOutput));
    EXPECT_EQ(session.game.RelaxedWaitTime(), 0.75f);
    EXPECT_TRUE(test::fs::is_regular_file(session.LogPath()));
    EXPECT_EQ(test::ReadFile(session.LogPath()), "") << "the log was not emptied";
}

// ---- The settings file cannot be read
// ----------------------------------------------------------------

#if !defined(_WIN32)
// While it lives, this thread is held to files' modes even as root, who may otherwise read
// anything: it drops the capabilities to pass over them. (Reading as another user instead would
// need every folder above the file to let that user through; a TMPDIR below a private folder, or
// a umask of 077, does not.)
class HeldToFileModes {
  public:
    HeldToFileModes() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        EXPECT_EQ(syscall(SYS_capget, &header_, saved_), 0);
        __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
        held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        EXPECT_EQ(syscall(SYS_capset, &header_, held), 0);
    }
    ~HeldToFileModes() { syscall(SYS_capset, &header_, saved_); }
    HeldToFileModes(const HeldToFileModes&) = delete;
    HeldToFileModes& operator=(const HeldToFileModes&) = delete;

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
};
#endif

// Keeps a file from being read while it lives, leaving it in place: on Windows another program
// holds it open and shares no reading; on Linux its mode grants nothing, and this thread is held
// to it, as root too.
class Unreadable {
  public:
    explicit Unreadable(const test::fs::path& path) : path_(path) {
#if defined(_WIN32)
        holder_ = _fsopen(path.string().c_str(), "r", _SH_DENYRW);
        EXPECT_NE(holder_, nullptr);
#else
        test::fs::permissions(path, test::fs::perms::none);
        held_ = std::make_unique<HeldToFileModes>();
#endif
        std::FILE* const probe = std::fopen(path.string().c_str(), "r");
        EXPECT_EQ(probe, nullptr) << "the file is still readable";
        if (probe != nullptr) {
            std::fclose(probe);
        }
    }
    ~Unreadable() {
#if defined(_WIN32)
        if (holder_ != nullptr) {
            std::fclose(holder_);
        }
#else
        held_.reset();
        test::fs::permissions(path_, test::fs::perms::owner_read | test::fs::perms::owner_write);
#endif
    }
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;

  private:
    test::fs::path path_;
    std::FILE* holder_ = nullptr;
#if !defined(_WIN32)
    std::unique_ptr<HeldToFileModes> held_;
#endif
};

struct UnreadableSettings {
    const char* name;
    // Makes the settings file unreadable until the result goes; then the file holds kIni.
    std::function<std::shared_ptr<void>(test::Session&)> fault;
};

void PrintTo(const UnreadableSettings& c, std::ostream* out) {
    *out << c.name;
}

class SettingsFileCannotBeRead : public testing::TestWithParam<UnreadableSettings> {};

// The file exists, so no key has an entry: the fallbacks (2.0 for the third-person time, as for
// a file without entries), logging off, no "couldn't be found" line. Once it can be read again,
// the next save/load reads it whole.
TEST_P(SettingsFileCannotBeRead, GivesTheFallbacksAndTheNextReadableReloadReadsIt) {
    const UnreadableSettings& c = GetParam();
    test::Session session;
    ASSERT_TRUE(session.Start());
    session.NewMessages();
    {
        const std::shared_ptr<void> fault = c.fault(session);
        session.game.LoadSave();
    }
    EXPECT_THAT(session.NewMessages(),
                ElementsAreArray(Concat({SettingsReport("0.500000", "2.000000", "2.000000", 0),
                                         {"info ReloadSettings: turning off logging..."}})));
    EXPECT_EQ(session.game.RelaxedWaitTime(), 0.5f);

    EXPECT_EQ(test::ReadFile(session.IniPath()), kIni) << "the settings file was changed";
    session.game.LoadSave();
    EXPECT_THAT(session.NewMessages(),
                ElementsAre("info ReloadSettings: logging is on",
                            "info PatchVar: sCurrentLowerTime = 0.500000 | sTime = 0.750000",
                            "info PatchVar: sCurrentLowerTime != sTime; patching var",
                            "info PatchVar: Success: var patched!",
                            "info ReevaluateLoweredState: player doesn't have melee weapon; "
                            "patching var 01; result = 1"));
    EXPECT_EQ(session.game.RelaxedWaitTime(), 0.75f);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsFileCannotBeRead,
    testing::Values(UnreadableSettings{"Unreadable",
                                       [](test::Session& session) {
                                           session.WriteIni(kIni);
                                           return std::shared_ptr<void>(
                                               std::make_shared<Unreadable>(session.IniPath()));
                                       }},
                    UnreadableSettings{"Folder",
                                       [](test::Session& session) {
                                           test::WriteFile(session.IniPath() / "Holvane.ini", kIni);
                                           return std::shared_ptr<void>(nullptr, [&session](void*) {
                                               std::error_code ignored;
                                               sim::files::RemoveTree(session.IniPath(), ignored);
                                               session.WriteIni(kIni);
                                           });
                                       }}),
    test::RowName());

}  // namespace
