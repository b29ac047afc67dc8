// The scenario format of holvane-run: one step per line, played in order.
//
//   # a comment; blank lines are skipped, and " #" starts a comment after a step
//   load                          the script extender loads the plugin (SFSEPlugin_Load)
//   menu LoadingMenu open         a step is a verb and its words, separated by blanks
//   ini                           a step may take a block: the lines right below it that
//   | [Settings]                  begin with "|" (blanks before it allowed); the text after
//   | bLogging = 1                "| " (or "|") is kept as written
//
// Parsing is separate from playing: ParseScenario turns the text into steps, each with the line
// it stands on, or into errors that name their line. The table of verbs (Verbs) gives each
// verb's words and what it does, in the words a usage text would show.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

enum class Verb {
    // The script extender.
    kLoad,        // load
    kPostLoad,    // post-load: messages 0 and 1
    kDataLoaded,  // data-loaded: messages 2 and 3
    kMessage,     // message TYPE
    // Game events.
    kSwitchView,  // switch-view: flips the view, then the view event
    kDraw,        // draw WEAPON...: the weapon's keywords, then the weapon-state event
    kHolster,     // holster: no weapon keyword, then the weapon-state event
    kLoadSave,    // load-save: the save/load event
    kEvent,       // event EVENT: one event, nothing changed
    // Game state, no event.
    kView,             // view first|third
    kWeapon,           // weapon WEAPON...
    kMenu,             // menu NAME open|closed
    kPlayer,           // player present|absent|in-world|out-of-world
    kUI,               // ui present|absent
    kKeyword,          // keyword KEYWORD present|missing
    kSource,           // source EVENT present|missing
    kRelaxedWaitTime,  // relaxed-wait-time SECONDS: the game's own value
    // The settings file.
    kIni,  // ini, with the file's lines as a block; or ini missing
    // Checks.
    kExpect,  // expect SECONDS: fGunPlayerRelaxedWaitTime must hold this value
};

// The game's three event types, as scenario words: view, weapon-state, save-load.
enum class Event { kView, kWeaponState, kSaveLoad };

// The weapon-type keywords, as bits: 1h, 2h, unarmed. "gun" stands for none of them.
enum Keyword : unsigned {
    kMelee1H = 1u << 0,
    kMelee2H = 1u << 1,
    kUnarmed = 1u << 2,
};

struct VerbInfo {
    Verb verb;
    const char* name;   // "menu"
    const char* words;  // "NAME open|closed"
    const char* help;   // one line
};
// Every verb, in the order a usage text lists them.
std::span<const VerbInfo> Verbs();

struct Step {
    int line = 0;      // 1-based line of the verb
    std::string text;  // the step as written, comment and block removed
    Verb verb = Verb::kLoad;
    // Filled by verb:
    std::uint32_t messageType = 0;  // message
    Event event = Event::kView;     // event, source
    unsigned keywords = 0;          // draw, weapon, keyword (one bit)
    std::string name;               // menu
    bool on = false;  // view first, menu open, player/ui present or in-world, present, ini given
    bool playerWorld = false;  // player: in-world/out-of-world rather than present/absent
    float seconds = 0.0f;      // relaxed-wait-time, expect
    std::string block;         // ini: the file's contents, one "\n" after each line
};

struct ParseError {
    int line = 0;
    std::string message;
};

struct Scenario {
    std::vector<Step> steps;
    std::vector<ParseError> errors;  // empty when every line was understood
};

// A scenario's steps from its text (UTF-8). A step that cannot be played as written, such as a
// second load, is an error too.
Scenario ParseScenario(std::string_view text);

// A scenario file's bytes as UTF-8 text: a UTF-8 byte order mark is skipped, and UTF-16 with a
// byte order mark (as Notepad's "Unicode" saves it) is converted. False, with why, for a file
// that is no text, such as a program: one holding a zero byte.
bool ScenarioText(std::string_view bytes, std::string* text, std::string* why);

// The session holvane-run plays without a file.
extern const std::string_view kDefaultScenario;

}  // namespace runner
