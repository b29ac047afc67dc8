// The three sinks as the game calls them: through slot 1 of their tables, a view switch or a
// weapon-state change re-evaluates; a save/load reads the settings first and re-evaluates unless
// the main menu is open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/Session.h"

namespace {

using sim::EventType;
using test::Concat;
using test::Lines;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

using test::kIni;

const Lines kReport = test::SettingsReport("0.750000", "2.500000", "4.000000", 1);

Lines MainMenu(bool open) {
    return {"MakeHostString(\"MainMenu\", 0)",
            std::string("QueryMenuOpen(ui, \"MainMenu\") -> ") + (open ? "1" : "0"),
            "ReleaseHostString(\"MainMenu\")"};
}

const Lines kKeywords = {"FindFormById(0x0004A0A4) -> WeaponTypeMelee1H",
                         "FindFormById(0x0004A0A5) -> WeaponTypeMelee2H",
                         "FindFormById(0x0005240E) -> WeaponTypeUnarmed"};

bool IsReevaluation(const std::string& message) {
    return message.rfind("info ReevaluateLoweredState: ", 0) == 0 &&
           message.find("; result = ") != std::string::npos;
}

class EventSinks : public testing::Test {
  protected:
    // One game event, after which the plugin must hold no host string of the game's.
    void Fire(void (sim::Game::*event)()) {
        (session.game.*event)();
        EXPECT_EQ(session.game.OutstandingHostStrings(), 0) << "a host string was kept";
        EXPECT_EQ(session.game.BadHostStringReleases(), 0);
    }
    // Installed, with the game's record and the log read so far put aside.
    void StartQuietly() {
        ASSERT_TRUE(session.Start());
        session.game.ClearCalls();
        session.NewMessages();
    }

    test::Session session;
};

// ---- The layout the game calls ---------------------------------------------------------------

// The game reads slot 1 of a sink's table and calls it as a plain function with (sink, event,
// source); slot 0 is where its destructor sits. Here the test is the game.
TEST_F(EventSinks, SlotOneIsTheHandlerAndSlotZeroAHarmlessDestructor) {
    session.WriteIni(kIni);  // logging stays on through the save/load handler
    StartQuietly();
    using Destructor = void* (*)(void* sink, std::uint32_t flags);
    using Handler = std::int32_t (*)(void* sink, const void* event, void* source);
    std::uint64_t event[4];
    std::memset(event, 0xA5, sizeof event);  // the handlers never read it
    std::uint64_t source[4] = {};

    std::vector<void* const*> tables;
    for (const EventType type : {EventType::kFirstThirdPersonSwitch,
                                 EventType::kPlayerSetWeaponState, EventType::kSaveLoad}) {
        SCOPED_TRACE(sim::EventName(type));
        const auto sinks = session.game.AttachedSinks(type);
        ASSERT_EQ(sinks.size(), 1u);
        void* const sink = sinks[0];
        void* const* const table = *static_cast<void* const* const*>(sink);
        tables.push_back(table);

        // Slot 0, with the flag that would free the object: nothing happens, the sink stays.
        EXPECT_EQ(reinterpret_cast<Destructor>(table[0])(sink, 1), sink);
        EXPECT_THAT(session.NewMessages(), IsEmpty());
        EXPECT_THAT(session.game.Calls(), IsEmpty());
        EXPECT_EQ(*static_cast<void* const* const*>(sink), table);

        // Slot 1: the handler, which answers 0.
        EXPECT_EQ(reinterpret_cast<Handler>(table[1])(sink, event, source), 0);
        const Lines messages = session.NewMessages();
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(), IsReevaluation), 1);
        EXPECT_EQ(session.game.OutstandingHostStrings(), 0);
        session.game.ClearCalls();

        // And the game's own dispatch still reaches it.
        session.game.Dispatch(type);
        const Lines again = session.NewMessages();
        EXPECT_EQ(std::count_if(again.begin(), again.end(), IsReevaluation), 1);
        session.game.ClearCalls();
    }
    // Three classes, three tables.
    EXPECT_NE(tables[0], tables[1]);
    EXPECT_NE(tables[0], tables[2]);
    EXPECT_NE(tables[1], tables[2]);
}

// ---- View switches and weapon-state changes ----------------------------------------------------

// Each event is one re-evaluation, whatever it carries; these handlers neither read the settings
// nor ask about the main menu.
TEST_F(EventSinks, EachViewSwitchOrWeaponStateChangeReevaluatesOnce) {
    session.WriteIni(kIni);
    StartQuietly();
    session.game.SetMenuOpen("MainMenu", true);
    struct Burst {
        void (sim::Game::*event)();
        int count;
    };
    for (const Burst burst :
         {Burst{&sim::Game::SwitchView, 5}, Burst{&sim::Game::ChangeWeaponState, 7}}) {
        for (int i = 0; i < burst.count; ++i) {
            Fire(burst.event);
        }
        const Lines messages = session.NewMessages();
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(), IsReevaluation), burst.count);
        EXPECT_THAT(messages, testing::Not(testing::Contains(kReport[0])));
        const Lines calls = session.game.Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), kKeywords[0]), burst.count);
        EXPECT_THAT(calls, testing::Not(testing::Contains(MainMenu(true)[1])));
        session.game.ClearCalls();
    }
}

// The settings file is read only at a save load: before the first one the built-in times hold.
TEST_F(EventSinks, BuiltInTimesHoldUntilTheFirstSaveLoad) {
    session.WriteIni(kIni);
    StartQuietly();
    session.game.SetWeaponKeywords({sim::kWeaponTypeMelee2H});

    Fire(&sim::Game::SwitchView);  // to first person
    EXPECT_EQ(session.game.RelaxedWaitTime(), 2.0f);
    Fire(&sim::Game::SwitchView);
    EXPECT_EQ(session.game.RelaxedWaitTime(), 3.0f);

    Fire(&sim::Game::LoadSave);
    EXPECT_EQ(session.game.RelaxedWaitTime(), 4.0f);
}

// ---- Save/load ---------------------------------------------------------------------------------

// The overview's typical event: a save is loaded while the player holds a one-handed melee
// weapon in first-person view.
TEST_F(EventSinks, SaveLoadWithTheMainMenuClosedReloadsThenReevaluates) {
    session.WriteIni(kIni);
    StartQuietly();
    session.game.SetWeaponKeywords({sim::kWeaponTypeMelee1H});
    session.game.SetFirstPerson(true);

    Fire(&sim::Game::LoadSave);

    EXPECT_THAT(session.NewMessages(),
                ElementsAreArray(Concat(
                    {kReport,
                     {"info PatchVar: sCurrentLowerTime != sTime; patching var",
                      "info PatchVar: Success: var patched!",
                      "info ReevaluateLoweredState: player has a melee weapon; patching var 02; "
                      "result = 1"}})));
    // The main menu's name is given back before the re-evaluation starts.
    const std::string lookup =
        "FindGameSetting(collection, \"fGunPlayerRelaxedWaitTime\") -> setting";
    EXPECT_THAT(session.game.Calls(),
                ElementsAreArray(Concat({MainMenu(false),
                                         kKeywords,
                                         {"MakeHostString(\"LoadingMenu\", 0)",
                                          "QueryMenuOpen(ui, \"LoadingMenu\") -> 0",
                                          "ReleaseHostString(\"LoadingMenu\")",
                                          "TestWeaponKeyword(player, WeaponTypeMelee1H) -> 1",
                                          "QueryFirstPerson() -> 1", lookup, lookup}})));
    EXPECT_EQ(session.game.RelaxedWaitTime(), 2.5f);
}

TEST_F(EventSinks, SaveLoadWithTheMainMenuOpenReloadsButLeavesTheSettingAlone) {
    session.WriteIni(kIni);
    StartQuietly();
    session.game.SetMenuOpen("MainMenu", true);
    session.game.SetWeaponKeywords({sim::kWeaponTypeMelee1H});
    session.game.SetFirstPerson(true);

    Fire(&sim::Game::LoadSave);

    EXPECT_THAT(session.NewMessages(), ElementsAreArray(kReport));
    EXPECT_THAT(session.game.Calls(), ElementsAreArray(MainMenu(true)));
    EXPECT_EQ(session.game.RelaxedWaitTime(), 1.0f);

    // The times read then apply from the next re-evaluation on.
    session.game.SetMenuOpen("MainMenu", false);
    Fire(&sim::Game::ChangeWeaponState);
    EXPECT_EQ(session.game.RelaxedWaitTime(), 2.5f);
}

// Without a UI object there is no menu to ask: nothing is handed to the game's menu query, and
// the re-evaluation reports the missing UI.
TEST_F(EventSinks, SaveLoadWithoutUIReloadsAndReportsIt) {
    session.WriteIni(kIni);
    StartQuietly();
    session.game.SetUIPresent(false);

    Fire(&sim::Game::LoadSave);

    EXPECT_THAT(
        session.NewMessages(),
        ElementsAreArray(Concat({kReport, {"error ReevaluateLoweredState: UI is nullptr"}})));
    EXPECT_THAT(session.game.Calls(), ElementsAreArray(kKeywords));
    EXPECT_EQ(session.game.RelaxedWaitTime(), 1.0f);
}

}  // namespace
