// The listener's installation on the post-data-load message: the keyword check, the shutdown when
// one is missing, the attachments in their order, and every other message left alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/Rows.h"
#include "tests/support/Session.h"

namespace {

using sim::EventType;
using test::Concat;
using test::Lines;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Drives a simulated game through the one message type, 2, that makes the plugin install, and
// compares what the plugin logs and what it asks of the game as exact text in exact order. Each
// test has its own Session: it loads the plugin, sends messages, then reads NewMessages() for the
// log, Calls() for the game's record and AttachedSinks() for the result per event. One
// parameterized suite withholds keyword forms, the other event sources; the plain tests cover
// other message types, a repeated message and an installation after a shutdown. The expected lines
// are shared constants, so a change of wording or order in the plugin shows in several tests at
// once.
constexpr std::uint32_t kPostDataLoad = 2;
// The events the installation attaches to, walked by the loops that count sinks. An event added to
// the installation has to be added here too, or its sinks go unchecked.
constexpr EventType kEventTypes[] = {EventType::kFirstThirdPersonSwitch,
                                     EventType::kPlayerSetWeaponState, EventType::kSaveLoad};

const std::string kPostDataLoadLine = "info SFSEPlugin_HandleOnPostDataLoad: PostDataLoad!";
const std::string kCompleteLine = "info SFSEPlugin_HandleOnPostDataLoad: installation complete";
const std::string kShutdownLine =
    "error SFSEPlugin_HandleOnPostDataLoad: mandatory keyword couldn't be found, shutting down";

// Kept in pairs: the source lookup at an even index, its attachment right after it.
// NamesItAndAttachesTheOthers steps through the list by two and relies on this, and on the pairs
// standing in the order of EventType's numeric values.
const Lines kAttachments = {
    "GetFirstThirdPersonSwitchSource() -> FirstThirdPersonSwitch",
    "AttachEventSink(FirstThirdPersonSwitch)",
    "GetPlayerSetWeaponStateSource() -> PlayerSetWeaponState",
    "AttachEventSink(PlayerSetWeaponState)",
    "GetSaveLoadSource() -> SaveLoad",
    "AttachEventSink(SaveLoad)",
};

// The plugin loaded and its banner read; the game's record empty.
void LoadQuietly(test::Session& session) {
    // ASSERT_TRUE needs a function that returns void. On failure it leaves this helper, not the
    // test that called it.
    ASSERT_TRUE(session.Load());
    // Called only for its effect: reading the messages uses up the banner, so the next
    // NewMessages() begins with what the test itself causes.
    session.NewMessages();
    session.game.ClearCalls();
}

// ---- The keyword check ----------------------------------------------------------------------

struct KeywordCase {
    const char* name;
    // Form ids the game will answer with null. An empty list is what marks a row as one that
    // installs.
    std::vector<std::uint32_t> missing;
    Lines keywordLookups;  // the game's answers, in order
    Lines messages;        // after "PostDataLoad!"
};

// Test names show the case's name, not its bytes.
void PrintTo(const KeywordCase& c, std::ostream* out) {
    *out << c.name;
}

// Every row lists all three lookups, because the check goes on after a null answer and shuts down
// only at the end. Each missing keyword costs two error lines, one from its getter and one from
// the handler, so OneHandedMissing expects 2 + 1 = 3 lines and AllMissing 3 * 2 + 1 = 7.
const KeywordCase kKeywordCases[] = {
    {"AllPresent",
     {},
     {"FindFormById(0x0004A0A4) -> WeaponTypeMelee1H",
      "FindFormById(0x0004A0A5) -> WeaponTypeMelee2H",
      "FindFormById(0x0005240E) -> WeaponTypeUnarmed"},
     {kCompleteLine}},
    {"OneHandedMissing",
     {sim::kWeaponTypeMelee1H},
     {"FindFormById(0x0004A0A4) -> null", "FindFormById(0x0004A0A5) -> WeaponTypeMelee2H",
      "FindFormById(0x0005240E) -> WeaponTypeUnarmed"},
     {"error GetWeaponTypeMelee1H: WeaponTypeMelee1H_Form is nullptr",
      "error SFSEPlugin_HandleOnPostDataLoad: WeaponTypeMelee1H is nullptr", kShutdownLine}},
    {"TwoHandedMissing",
     {sim::kWeaponTypeMelee2H},
     {"FindFormById(0x0004A0A4) -> WeaponTypeMelee1H", "FindFormById(0x0004A0A5) -> null",
      "FindFormById(0x0005240E) -> WeaponTypeUnarmed"},
     {"error GetWeaponTypeMelee2H: WeaponTypeMelee2H_Form is nullptr",
      "error SFSEPlugin_HandleOnPostDataLoad: WeaponTypeMelee2H is nullptr", kShutdownLine}},
    {"UnarmedMissing",
     {sim::kWeaponTypeUnarmed},
     {"FindFormById(0x0004A0A4) -> WeaponTypeMelee1H",
      "FindFormById(0x0004A0A5) -> WeaponTypeMelee2H", "FindFormById(0x0005240E) -> null"},
     {"error GetWeaponTypeUnarmed: WeaponTypeUnarmed_Form is nullptr",
      "error SFSEPlugin_HandleOnPostDataLoad: WeaponTypeUnarmed is nullptr", kShutdownLine}},
    {"AllMissing",
     {sim::kWeaponTypeMelee1H, sim::kWeaponTypeMelee2H, sim::kWeaponTypeUnarmed},
     {"FindFormById(0x0004A0A4) -> null", "FindFormById(0x0004A0A5) -> null",
      "FindFormById(0x0005240E) -> null"},
     {"error GetWeaponTypeMelee1H: WeaponTypeMelee1H_Form is nullptr",
      "error SFSEPlugin_HandleOnPostDataLoad: WeaponTypeMelee1H is nullptr",
      "error GetWeaponTypeMelee2H: WeaponTypeMelee2H_Form is nullptr",
      "error SFSEPlugin_HandleOnPostDataLoad: WeaponTypeMelee2H is nullptr",
      "error GetWeaponTypeUnarmed: WeaponTypeUnarmed_Form is nullptr",
      "error SFSEPlugin_HandleOnPostDataLoad: WeaponTypeUnarmed is nullptr", kShutdownLine}},
};

class InstallationKeywords : public testing::TestWithParam<KeywordCase> {};

// Derives the whole expectation from whether the row's list of missing forms is empty. With
// nothing missing, the three lookups are followed by the six attachment lines, nine calls in all;
// with anything missing, the calls end after the third lookup.
TEST_P(InstallationKeywords, AsksForAllThreeAndInstallsOnlyWhenAllExist) {
    const KeywordCase& c = GetParam();
    test::Session session;
    // The 4.0 differs from the 1.0 that the game's wait time must still have further down, so an
    // installation that applied the settings would be noticed.
    test::WriteFile(session.IniPath(), "[Settings]\nbLogging = 1\nfNonMeleeGunLowerTime = 4.0\n");
    for (const std::uint32_t form : c.missing) {
        session.game.SetFormPresent(form, false);
    }
    LoadQuietly(session);

    session.sfse.Send(kPostDataLoad);

    EXPECT_THAT(session.NewMessages(), ElementsAreArray(Concat({{kPostDataLoadLine}, c.messages})));
    const bool installs = c.missing.empty();
    // The lookups are compared in shutdown rows as well; the empty Lines then demands that nothing
    // follows them, not even the fetching of a source.
    EXPECT_THAT(session.game.Calls(),
                ElementsAreArray(Concat({c.keywordLookups, installs ? kAttachments : Lines{}})));
    for (const EventType type : kEventTypes) {
        // An exact count, so that a sink attached twice fails as surely as one not attached.
        EXPECT_EQ(session.game.AttachedSinks(type).size(), installs ? 1u : 0u)
            << sim::EventName(type);
    }

    // The installation itself reads no settings and writes nothing; after a shutdown the events
    // reach nothing at all.
    EXPECT_EQ(session.game.RelaxedWaitTime(), 1.0f);
    if (!installs) {
        // Drops the lookups already compared above, so that the empty record below speaks only of
        // the three events that follow.
        session.game.ClearCalls();
        session.game.LoadSave();
        session.game.SwitchView();
        session.game.ChangeWeaponState();
        EXPECT_THAT(session.NewMessages(), IsEmpty());
        EXPECT_THAT(session.game.Calls(), IsEmpty());
        EXPECT_EQ(session.game.RelaxedWaitTime(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Keywords, InstallationKeywords, testing::ValuesIn(kKeywordCases),
                         test::RowName());

// ---- Other messages and the attachments ------------------------------------------------------

TEST(Installation, MessagesOfAnyOtherTypeTouchNothing) {
    test::Session session;
    LoadQuietly(session);
    // Takes in both neighbours of 2, the largest 32-bit value, and 0x102, whose low byte is 2: a
    // comparison that looked at one byte only would install on it.
    for (const std::uint32_t type : {0u, 1u, 3u, 4u, 5u, 6u, 7u, 8u, 0x102u, 0xFFFFFFFFu}) {
        session.sfse.Send(type);
        // Checked inside the loop, so that a stray line or call is pinned on the message type that
        // caused it.
        EXPECT_THAT(session.NewMessages(), IsEmpty()) << "message " << type;
        EXPECT_THAT(session.game.Calls(), IsEmpty()) << "message " << type;
    }
    for (const EventType type : kEventTypes) {
        EXPECT_THAT(session.game.AttachedSinks(type), IsEmpty());
    }

    // The listener is still there for the one message it acts on.
    session.sfse.Send(kPostDataLoad);
    EXPECT_THAT(session.NewMessages(), ElementsAre(kPostDataLoadLine, kCompleteLine));
}

TEST(Installation, AttachesViewThenWeaponStateThenSaveLoadEachToItsOwnSource) {
    test::Session session;
    LoadQuietly(session);
    session.sfse.Send(kPostDataLoad);

    // Each source is fetched right before its own attachment.
    const Lines calls = session.game.Calls();
    // Three keyword lookups plus the six lines of kAttachments make 9. The check is fatal because
    // begin() + 3 below needs at least three calls to stay within the list.
    ASSERT_EQ(calls.size(), 3 + kAttachments.size());
    EXPECT_THAT(Lines(calls.begin() + 3, calls.end()), ElementsAreArray(kAttachments));

    const auto view = session.game.AttachedSinks(EventType::kFirstThirdPersonSwitch);
    const auto weapon = session.game.AttachedSinks(EventType::kPlayerSetWeaponState);
    const auto saveLoad = session.game.AttachedSinks(EventType::kSaveLoad);
    ASSERT_EQ(view.size(), 1u);
    ASSERT_EQ(weapon.size(), 1u);
    ASSERT_EQ(saveLoad.size(), 1u);
    // All three pairs are compared, since two inequalities would not rule out that the remaining
    // two sinks are the same object.
    EXPECT_NE(view[0], weapon[0]);
    EXPECT_NE(view[0], saveLoad[0]);
    EXPECT_NE(weapon[0], saveLoad[0]);
}

TEST(Installation, SecondPostDataLoadMessageRunsEveryStepAgain) {
    test::Session session;
    // Start() covers the load and the first post-data-load message, so each event already has one
    // sink when the second message is sent.
    ASSERT_TRUE(session.Start());
    // Taken before the second message, so that the last check can tell whether the sink from the
    // first round is still the one in front.
    const auto first = session.game.AttachedSinks(EventType::kSaveLoad);
    session.NewMessages();
    session.game.ClearCalls();

    session.sfse.Send(kPostDataLoad);

    EXPECT_THAT(session.NewMessages(), ElementsAre(kPostDataLoadLine, kCompleteLine));
    EXPECT_THAT(session.game.Calls(),
                ElementsAreArray(Concat({{"FindFormById(0x0004A0A4) -> WeaponTypeMelee1H",
                                          "FindFormById(0x0004A0A5) -> WeaponTypeMelee2H",
                                          "FindFormById(0x0005240E) -> WeaponTypeUnarmed"},
                                         kAttachments})));
    // The same sink objects, attached once more.
    for (const EventType type : kEventTypes) {
        const auto sinks = session.game.AttachedSinks(type);
        // Attaching again adds an entry and replaces none: 1 + 1 = 2. Fatal, because both entries
        // are read next.
        ASSERT_EQ(sinks.size(), 2u) << sim::EventName(type);
        EXPECT_EQ(sinks[0], sinks[1]) << sim::EventName(type);
    }
    EXPECT_EQ(session.game.AttachedSinks(EventType::kSaveLoad)[0], first[0]);
}

// A shutdown is not final: the next message runs the keyword check afresh, and nothing left from
// the failed round may block it.
TEST(Installation, LaterMessageInstallsAfterAnEarlierOneShutDown) {
    test::Session session;
    session.game.SetFormPresent(sim::kWeaponTypeMelee2H, false);
    LoadQuietly(session);
    session.sfse.Send(kPostDataLoad);
    // Fatal, because without a shutdown first the rest would not test a recovery. Reading the
    // messages here also clears the way for the exact match below.
    ASSERT_THAT(session.NewMessages(), testing::Contains(kShutdownLine));

    session.game.SetFormPresent(sim::kWeaponTypeMelee2H, true);
    session.sfse.Send(kPostDataLoad);

    EXPECT_THAT(session.NewMessages(), ElementsAre(kPostDataLoadLine, kCompleteLine));
    // The round that shut down attached nothing, so one sink for each event is the work of the
    // second message alone.
    for (const EventType type : kEventTypes) {
        EXPECT_EQ(session.game.AttachedSinks(type).size(), 1u) << sim::EventName(type);
    }
}

// ---- A game without one of the event sources -------------------------------------------------

struct SourceCase {
    const char* name;
    EventType missing;
    // Stands in for both lines of the event's pair in the expected calls, as no attachment follows
    // a null answer.
    const char* sourceCall;  // the game's answer
    const char* errorLine;
};

// Test names show the case's name, not its bytes.
void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << c.name;
}

const SourceCase kSourceCases[] = {
    {"FirstThirdPersonSwitch", EventType::kFirstThirdPersonSwitch,
     "GetFirstThirdPersonSwitchSource() -> null",
     "error SFSEPlugin_HandleOnPostDataLoad: FirstThirdPersonSwitch event source is nullptr"},
    {"PlayerSetWeaponState", EventType::kPlayerSetWeaponState,
     "GetPlayerSetWeaponStateSource() -> null",
     "error SFSEPlugin_HandleOnPostDataLoad: PlayerSetWeaponState event source is nullptr"},
    {"SaveLoad", EventType::kSaveLoad, "GetSaveLoadSource() -> null",
     "error SFSEPlugin_HandleOnPostDataLoad: SaveLoad event source is nullptr"},
};

class InstallationSourceMissing : public testing::TestWithParam<SourceCase> {};

// A null source is never handed to the game; the other sinks still attach, and the installation
// is not reported complete.
TEST_P(InstallationSourceMissing, NamesItAndAttachesTheOthers) {
    const SourceCase& c = GetParam();
    test::Session session;
    // Withheld before the message is sent, since the sources are fetched while it is handled.
    session.game.SetEventSourcePresent(c.missing, false);
    LoadQuietly(session);

    session.sfse.Send(kPostDataLoad);

    EXPECT_THAT(session.NewMessages(), ElementsAre(kPostDataLoadLine, c.errorLine));
    const Lines calls = session.game.Calls();
    ASSERT_GE(calls.size(), 3u);
    // The keyword lookups are taken over from the record itself, so this test does not judge them;
    // the keyword suite does. Only the calls after them are built here.
    Lines expected(calls.begin(), calls.begin() + 3);
    for (std::size_t i = 0; i < kAttachments.size(); i += 2) {
        const bool missing = static_cast<std::size_t>(c.missing) == i / 2;
        expected.push_back(missing ? c.sourceCall : kAttachments[i]);
        if (!missing) {
            expected.push_back(kAttachments[i + 1]);
        }
    }
    EXPECT_THAT(calls, ElementsAreArray(expected));
    for (const EventType type : kEventTypes) {
        EXPECT_EQ(session.game.AttachedSinks(type).size(), type == c.missing ? 0u : 1u)
            << sim::EventName(type);
    }

    // What did attach works.
    const EventType other = c.missing == EventType::kPlayerSetWeaponState
                                ? EventType::kFirstThirdPersonSwitch
                                : EventType::kPlayerSetWeaponState;
    // An event whose source was present: the weapon state change, or the view switch when the
    // weapon state source is the one withheld.
    session.game.Dispatch(other);
    EXPECT_THAT(session.NewMessages(),
                testing::Contains("info ReevaluateLoweredState: player doesn't have melee weapon; "
                                  "patching var 01; result = 1"));
    // Shows that the dispatched event got as far as the game's own setting and not merely to the
    // log.
    EXPECT_EQ(session.game.RelaxedWaitTime(), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Sources, InstallationSourceMissing, testing::ValuesIn(kSourceCases),
                         test::RowName());

}  // namespace
