// The simulated game: an image with the game's functions, pointer cells and objects at the
// offsets of the plugin's host table, a little game state behind them, and three event sources
// that call their sinks as the MSVC-built game does: through vtable slot 1, as a plain function.
//
// Every call the plugin makes into the image is recorded, in order, as a line such as
//   QueryMenuOpen(ui, "LoadingMenu") -> 0
// so tests can assert the order and the arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sim {

// The game's three weapon-type keyword forms.
inline constexpr std::uint32_t kWeaponTypeMelee1H = 0x0004A0A4;
inline constexpr std::uint32_t kWeaponTypeMelee2H = 0x0004A0A5;
inline constexpr std::uint32_t kWeaponTypeUnarmed = 0x0005240E;

enum class EventType { kFirstThirdPersonSwitch, kPlayerSetWeaponState, kSaveLoad };

// Where fGunPlayerRelaxedWaitTime can be found.
enum class SettingPlace {
    kInCollection,      // FindGameSetting finds it
    kByHostStringOnly,  // only FindSettingByHostString finds it
    kMissing,           // neither does
};

class Game {
  public:
    // The one game of the process: the image exists from the first call on.
    static Game& Instance();

    std::uintptr_t ImageBase() const { return imageBase_; }

    // Puts every row of the host table back as a freshly started game has it: the three keyword
    // forms, a player in a cell holding no weapon keyword, third-person view, the UI with no
    // menu open, fGunPlayerRelaxedWaitTime = 1.0 in the collection, all three event sources.
    // Attached sinks and the record are cleared.
    void Reset();

    // ---- Game state ---------------------------------------------------------------------------
    void SetFormPresent(std::uint32_t formId, bool present);
    bool FormPresent(std::uint32_t formId) const;  // false for a form that is no keyword
    void SetPlayerPresent(bool present);
    bool PlayerPresent() const;
    void SetPlayerInWorld(bool inWorld);
    bool PlayerInWorld() const;
    // The weapon keywords the player's weapon carries (form ids); empty: no melee weapon.
    void SetWeaponKeywords(std::initializer_list<std::uint32_t> formIds);
    // Those keywords, bit i for the i-th of kWeaponTypeMelee1H, kWeaponTypeMelee2H and
    // kWeaponTypeUnarmed; 0: no melee weapon.
    unsigned WeaponKeywords() const;
    void SetFirstPerson(bool firstPerson);
    bool FirstPerson() const;
    void SetUIPresent(bool present);
    bool UIPresent() const;
    void SetMenuOpen(const std::string& menu, bool open);
    bool MenuOpen(const std::string& menu) const;

    void SetSettingCollectionPresent(bool present);
    void SetRelaxedWaitTimePlace(SettingPlace place);
    // The name the game setting carries; null for none. "fGunPlayerRelaxedWaitTime" normally.
    void SetRelaxedWaitTimeName(const char* name);
    // The setting is gone after this many more lookups have found it (-1: never).
    void RemoveRelaxedWaitTimeAfter(int lookups);
    void SetRelaxedWaitTime(float seconds);
    float RelaxedWaitTime() const;

    void SetEventSourcePresent(EventType type, bool present);

    // ---- Events -------------------------------------------------------------------------------
    // Calls every sink attached to the source of type through vtable slot 1.
    void Dispatch(EventType type);
    void SwitchView();         // flips the view, then dispatches
    void ChangeWeaponState();  // dispatches
    void LoadSave();           // dispatches

    // Sinks attached to the source of type, in order of attachment.
    std::vector<void*> AttachedSinks(EventType type) const;

    // ---- Record -------------------------------------------------------------------------------
    // On at start. While it is off the game keeps no book at all (no call lines, no host-string
    // counts), so each of its functions does nothing beyond its answer.
    void SetRecording(bool on);
    std::vector<std::string> Calls() const;
    void ClearCalls();
    void Record(std::string call);
    // Host strings made and not yet given back; host strings given back twice or never made.
    int OutstandingHostStrings() const;
    int BadHostStringReleases() const;

  private:
    Game();
    std::uintptr_t imageBase_ = 0;
};

const char* EventName(EventType type);

}  // namespace sim
