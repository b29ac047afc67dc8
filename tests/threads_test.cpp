// The game dispatches its events on whichever threads it likes. A bounded run of view switches,
// weapon-state changes and save loads from several threads at once, while the menus and the
// weapon change under them: nothing crashes, every line arrives whole in the log and on standard
// output, and every host string is given back. The Linux build of it runs under ThreadSanitizer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <thread>

#include "sim/files/StdoutCapture.h"
#include "tests/support/Session.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int kEventsPerThread = 150;

using test::kIni;

// Every message an event of this run may write.
const std::regex kKnownMessage(
    "info ReloadSettings: (current settings --------> |fNonMeleeGunLowerTime = 0\\.750000|"
    "fFirstPersonMeleeGunLowerTime = 2\\.500000|fThirdPersonMeleeGunLowerTime = 4\\.000000|"
    "bLogging = 1|<-------- current settings)"
    "|info PatchVar: (sCurrentLowerTime = \\d+\\.\\d{6} \\| sTime = \\d+\\.\\d{6}|"
    "sCurrentLowerTime != sTime; patching var|Success: var patched!|"
    "sCurrentLowerTime == sTime; skipping patching var)"
    "|info ReevaluateLoweredState: (LoadingMenu is open; patching var 01|"
    "player has a melee weapon; patching var 02|"
    "player doesn't have melee weapon; patching var 01); result = [12]");

TEST(Threads, EventsFromSeveralThreadsAtOnceLoseAndTearNothing) {
    test::Session session;
    session.WriteIni(kIni);
    ASSERT_TRUE(session.Start());
    sim::Game& game = session.game;
    game.SetWeaponKeywords({sim::kWeaponTypeMelee1H});
    const std::size_t before = session.LogLines().size();

    // Two threads per event type; the weapon-state threads also change the weapon, the save/load
    // threads also open and close the loading menu.
    std::string standardOutput;
    {
        sim::files::StdoutCapture capture((session.GameFolder() / "stdout.txt").string());
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&game, t] {
                for (int i = 0; i < kEventsPerThread; ++i) {
                    switch (t % 3) {
                        case 0:
                            game.SwitchView();
                            break;
                        case 1:
                            if (i % 2 == 0) {
                                game.SetWeaponKeywords({});
                            } else {
                                game.SetWeaponKeywords({sim::kWeaponTypeUnarmed});
                            }
                            game.ChangeWeaponState();
                            break;
                        case 2:
                            game.SetMenuOpen("LoadingMenu", i % 3 == 0);
                            game.LoadSave();
                            break;
                    }
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        standardOutput = capture.Text();
    }

    const Lines all = session.LogLines();
    ASSERT_GE(all.size(), before);
    const Lines lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());

    // Whole lines only, each one a message of this run.
    Lines messages;
    for (const std::string& line : lines) {
        ASSERT_TRUE(test::ParseLogLine(line)) << "torn line: " << line;
        messages.push_back(test::MessageOf(line));
        ASSERT_TRUE(std::regex_match(messages.back(), kKnownMessage)) << "unexpected: " << line;
    }
    const auto count = [&messages](const std::string& prefix) {
        return std::count_if(messages.begin(), messages.end(),
                             [&prefix](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    };

    // Nothing lost: every event re-evaluated (the main menu stayed closed), every save load
    // reported its settings, and each PatchVar call wrote all of its lines.
    constexpr int kEvents = 6 * kEventsPerThread;
    constexpr int kSaveLoads = 2 * kEventsPerThread;
    EXPECT_EQ(count("info ReevaluateLoweredState: "), kEvents);
    EXPECT_EQ(count("info ReloadSettings: current settings"), kSaveLoads);
    EXPECT_EQ(count("info ReloadSettings: <-------- current settings"), kSaveLoads);
    // The first comparison of the process writes no value line.
    EXPECT_EQ(count("info PatchVar: sCurrentLowerTime = "), kEvents - 1);
    EXPECT_EQ(count("info PatchVar: sCurrentLowerTime != sTime") +
                  count("info PatchVar: sCurrentLowerTime == sTime"),
              kEvents);
    EXPECT_EQ(count("info PatchVar: sCurrentLowerTime != sTime"),
              count("info PatchVar: Success: var patched!"));

    // Standard output has the same lines as the file.
    Lines copied = test::SplitLines(standardOutput);
    Lines written = lines;
    std::sort(copied.begin(), copied.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(copied, written);

    EXPECT_EQ(game.OutstandingHostStrings(), 0);
    EXPECT_EQ(game.BadHostStringReleases(), 0);

    // And the plugin still decides as before.
    game.SetMenuOpen("LoadingMenu", false);
    game.SetFirstPerson(false);
    game.SetWeaponKeywords({sim::kWeaponTypeMelee2H});
    game.ChangeWeaponState();
    EXPECT_EQ(game.RelaxedWaitTime(), 4.0f);
}

}  // namespace
