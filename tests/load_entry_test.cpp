// SFSEPlugin_Load as the script extender calls it: the banner, the listener, and the
// installation error when the game's executable has no handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/Session.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Exercises the plugin's load entry before any message is sent: what it logs, what it asks of the
// script extender and whether it succeeds. Session.Load() does this in one step; the test without
// a game handle opens the library and calls the entry separately, to change the platform in
// between. Both failure tests expect the banner first in the log and no listener left behind. The
// banner text serves as log message and as box caption alike.
constexpr const char* kBanner = "Holvane - SFSE Plugin by Dorvesk v2.5";

TEST(LoadEntry, WritesTheBannerAndRegistersItsListener) {
    test::Session session;
    ASSERT_TRUE(session.Load());

    const auto lines = session.LogLines();
    // Fatal, as lines[0] is read next. The exact count also says that a good load writes nothing
    // but the banner.
    ASSERT_EQ(lines.size(), 1u);
    const auto banner = test::ParseLogLine(lines[0]);
    ASSERT_TRUE(banner) << lines[0];
    EXPECT_EQ(banner->level, "info");
    EXPECT_EQ(banner->file, "Main");
    EXPECT_EQ(banner->function, "SFSEPlugin_Load");
    EXPECT_EQ(banner->message, kBanner);

    ASSERT_EQ(session.sfse.Listeners().size(), 1u);
    // The same number GetPluginHandle() answers below: the registration has to carry the handle
    // the extender gave out.
    EXPECT_EQ(session.sfse.Listeners()[0].handle, 1u);
    EXPECT_EQ(session.sfse.Listeners()[0].sender, "SFSE");
    // Handle first, then the messaging interface for the registration.
    EXPECT_THAT(session.sfse.Log(),
                ElementsAre(testing::StartsWith("loaded "), "GetPluginHandle() -> 1",
                            "QueryInterface(1)", "plugin 1 listens to SFSE"));
    EXPECT_THAT(platform::MessageBoxes(), IsEmpty());
}

TEST(LoadEntry, SucceedsBeforeAndRegardlessOfTheKeywords) {
    test::Session session;
    for (const std::uint32_t form :
         {sim::kWeaponTypeMelee1H, sim::kWeaponTypeMelee2H, sim::kWeaponTypeUnarmed}) {
        session.game.SetFormPresent(form, false);
    }
    EXPECT_TRUE(session.Load());
    EXPECT_THAT(session.game.Calls(), IsEmpty()) << "the load entry reached into the game";
}

TEST(LoadEntry, WithoutGameHandleShowsBoxThenLogsThenFails) {
    test::Session session;
    ASSERT_TRUE(session.sfse.Open(sim::PluginBesideProgram()));
    // Set only once the library is open, so that the load entry is what meets the null handle.
    platform::SetMainModuleNull(true);
    std::vector<std::string> logAtBox;
    // Copies the log at the moment the box appears. Finding only the banner there, and the error
    // line as well afterwards, proves that the box comes before the error is logged.
    platform::OnMessageBox(
        [&](const platform::MessageBoxShown&) { logAtBox = session.Messages(); });

    EXPECT_FALSE(session.sfse.CallLoadEntry());

    const auto boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Installation error: Starfield.exe handle couldn't be acquired");
    EXPECT_EQ(boxes[0].caption, kBanner);
    EXPECT_EQ(boxes[0].type, 0u) << "plain OK box";
    EXPECT_THAT(logAtBox, ElementsAre(std::string("info SFSEPlugin_Load: ") + kBanner));
    EXPECT_THAT(session.Messages(),
                ElementsAre(std::string("info SFSEPlugin_Load: ") + kBanner,
                            "error SFSEPlugin_Load: Starfield.exe handle couldn't be acquired, "
                            "shutting down"));
    EXPECT_THAT(session.sfse.Listeners(), IsEmpty());
    EXPECT_THAT(session.sfse.Log(), testing::Contains("GetPluginHandle() -> 1"));
    // The plugin handle has been fetched but the messaging interface has not, which places the
    // check of the game's handle between the two.
    EXPECT_THAT(session.sfse.Log(), testing::Not(testing::Contains("QueryInterface(1)")));
    EXPECT_THAT(session.sfse.Log(),
                testing::Contains(testing::HasSubstr("reported as incompatible")));
}

TEST(LoadEntry, WithoutMessagingInterfaceFailsWithAnErrorLine) {
    test::Session session;
    session.sfse.WithholdMessaging(true);
    EXPECT_FALSE(session.Load());
    EXPECT_THAT(session.Messages(),
                ElementsAre(std::string("info SFSEPlugin_Load: ") + kBanner,
                            "error SFSEPlugin_Load: messaging interface couldn't be acquired, "
                            "shutting down"));
    EXPECT_THAT(session.sfse.Listeners(), IsEmpty());
}

}  // namespace
