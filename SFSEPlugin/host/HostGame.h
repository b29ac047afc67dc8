// Everything the plugin touches inside the game image, for game runtime 1.14.74: the offset table,
// the layouts of the few game objects whose fields are read, and typed calls through both.
// The simulated game builds its image from this same table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// ---- Game objects --------------------------------------------------------------------------

struct Form;               // any game form; the plugin passes keyword forms along
struct Cell;               // a cell of the game world
struct UI;                 // the game's menu manager
struct SettingCollection;  // the game's collection of game settings
struct EventSource;        // a game event source; sinks attach to it

// The game's 8-byte string handle; zero when empty.
struct HostString {
    std::uint64_t handle;  // 00
};
static_assert(sizeof(HostString) == 0x08);

struct GameSetting {
    void* vtable;         // 00
    float value;          // 08 the value, written by a plain store
    std::uint32_t pad0C;  // 0C
    std::uint64_t pad10;  // 10
    const char* name;     // 18 C string, or null; its first letter tells the type
};
static_assert(offsetof(GameSetting, value) == 0x08);
static_assert(offsetof(GameSetting, name) == 0x18);

struct PlayerCharacter {
    std::uint8_t unread[0xB0];  // 00
    Cell* parentCell;           // B0 null while the player is not in the game world
};
static_assert(offsetof(PlayerCharacter, parentCell) == 0xB0);

// ---- Game functions --------------------------------------------------------------------------
// The game's calling convention is the platform's C one (Windows x64 in every Windows build).

using FindFormByIdFn = Form*(std::uint32_t formId);
using MakeHostStringFn = void(HostString* handle, const char* text, std::uint32_t zero);
using ReleaseHostStringFn = void(HostString* handle);
using FindGameSettingFn = GameSetting*(SettingCollection* collection, const char* name);
using FindSettingByHostStringFn = GameSetting*(HostString* name);
using QueryMenuOpenFn = std::uint8_t(UI* ui, HostString* menuName);  // non-zero: open
using TestWeaponKeywordFn = std::uint32_t(PlayerCharacter* actor, Form* keyword);
// The view query; *firstPerson becomes non-zero in first-person view.
using QueryFirstPersonFn = void(float zero, void* null1, void* null2, void* null3,
                                std::uint32_t zero1, std::uint32_t zero2,
                                std::uint32_t* firstPerson);
using GetEventSourceFn = EventSource*();
using AttachEventSinkFn = void(EventSource* source, void* sink);

// ---- The offset table ------------------------------------------------------------------------

// Which copy of the image base an address counts from: the one taken while the library
// initialises, or the one SFSEPlugin_Load takes.
enum class ImageBase { kStartup, kLoad };

template <class Fn>
struct Function {
    std::uintptr_t offset;
    ImageBase base;
};

// A cell holding the address of a game object; read on each use.
template <class T>
struct PointerCell {
    std::uintptr_t offset;
    ImageBase base;
};

namespace offsets {
using enum ImageBase;
// clang-format off
//                                                          offset     counted from
inline constexpr Function<FindFormByIdFn>            FindFormById              {0x1534CD0, kStartup};
inline constexpr Function<MakeHostStringFn>          MakeHostString            {0x344D670, kStartup};
inline constexpr Function<ReleaseHostStringFn>       ReleaseHostString         {0x079C118, kStartup};
inline constexpr PointerCell<SettingCollection>      SettingCollectionSingleton{0x6A31AB0, kStartup};
inline constexpr Function<FindGameSettingFn>         FindGameSetting           {0x15E65C4, kLoad};
inline constexpr Function<FindSettingByHostStringFn> FindSettingByHostString   {0x2D3BA80, kLoad};
inline constexpr PointerCell<PlayerCharacter>        PlayerCharacterSingleton  {0x66C53F8, kLoad};
inline constexpr PointerCell<UI>                     UISingleton               {0x682A928, kStartup};
inline constexpr Function<QueryMenuOpenFn>           QueryMenuOpen             {0x316C414, kStartup};
inline constexpr Function<TestWeaponKeywordFn>       TestWeaponKeyword         {0x1AAAB88, kLoad};
inline constexpr Function<QueryFirstPersonFn>        QueryFirstPerson          {0x1B382EC, kLoad};
inline constexpr Function<GetEventSourceFn>          GetFirstThirdPersonSwitchSource{0x05CBD40, kStartup};
inline constexpr Function<GetEventSourceFn>          GetPlayerSetWeaponStateSource  {0x23145E8, kStartup};
inline constexpr Function<GetEventSourceFn>          GetSaveLoadSource              {0x20448EC, kStartup};
inline constexpr Function<AttachEventSinkFn>         AttachEventSink           {0x05CB5AC, kStartup};
// clang-format on
}  // namespace offsets

// ---- The two copies of the image base ----------------------------------------------------------

// GetModuleHandleA(nullptr) while the library initialises.
extern const std::uintptr_t startupImageBase;
// GetModuleHandleA(nullptr) in SFSEPlugin_Load; zero before. Written once, before the game can
// deliver anything to the plugin.
extern std::uintptr_t loadImageBase;

inline std::uintptr_t ImageBaseOf(ImageBase base) {
    return base == ImageBase::kStartup ? startupImageBase : loadImageBase;
}

template <class Fn>
Fn* Resolve(Function<Fn> row) {
    return reinterpret_cast<Fn*>(ImageBaseOf(row.base) + row.offset);
}

template <class T>
T* Read(PointerCell<T> row) {
    return *reinterpret_cast<T* const*>(ImageBaseOf(row.base) + row.offset);
}

// ---- Typed calls -----------------------------------------------------------------------------

// Fixed from the start-up copy while the library initialises.
extern FindFormByIdFn* const fixedFindFormById;
extern MakeHostStringFn* const fixedMakeHostString;
extern ReleaseHostStringFn* const fixedReleaseHostString;
extern SettingCollection* const* const fixedSettingCollectionCell;

inline Form* FindFormById(std::uint32_t formId) {
    return fixedFindFormById(formId);
}
inline void MakeHostString(HostString* handle, const char* text) {
    fixedMakeHostString(handle, text, 0);
}
inline void ReleaseHostString(HostString* handle) {
    fixedReleaseHostString(handle);
}
inline SettingCollection* SettingCollectionSingleton() {
    return *fixedSettingCollectionCell;
}

inline GameSetting* FindGameSetting(SettingCollection* collection, const char* name) {
    return Resolve(offsets::FindGameSetting)(collection, name);
}
inline GameSetting* FindSettingByHostString(HostString* name) {
    return Resolve(offsets::FindSettingByHostString)(name);
}
inline PlayerCharacter* PlayerCharacterSingleton() {
    return Read(offsets::PlayerCharacterSingleton);
}
inline UI* UISingleton() {
    return Read(offsets::UISingleton);
}
inline std::uint32_t TestWeaponKeyword(PlayerCharacter* actor, Form* keyword) {
    return Resolve(offsets::TestWeaponKeyword)(actor, keyword);
}
inline void QueryFirstPerson(std::uint32_t* firstPerson) {
    Resolve(offsets::QueryFirstPerson)(0.0f, nullptr, nullptr, nullptr, 0, 0, firstPerson);
}

// Resolved on first use and kept for the life of the process.
inline std::uint8_t QueryMenuOpen(UI* ui, HostString* menuName) {
    static QueryMenuOpenFn* const query = Resolve(offsets::QueryMenuOpen);
    return query(ui, menuName);
}
inline void AttachEventSink(EventSource* source, void* sink) {
    static AttachEventSinkFn* const attach = Resolve(offsets::AttachEventSink);
    attach(source, sink);
}

inline EventSource* GetFirstThirdPersonSwitchSource() {
    return Resolve(offsets::GetFirstThirdPersonSwitchSource)();
}
inline EventSource* GetPlayerSetWeaponStateSource() {
    return Resolve(offsets::GetPlayerSetWeaponStateSource)();
}
inline EventSource* GetSaveLoadSource() {
    return Resolve(offsets::GetSaveLoadSource)();
}

// Holds a host string for one scope: made from a C string (left empty for null), given back
// when the scope ends, exceptions included.
class ScopedHostString {
  public:
    explicit ScopedHostString(const char* text) : string_{0} {
        if (text != nullptr) {
            MakeHostString(&string_, text);
        }
    }
    ~ScopedHostString() {
        if (string_.handle != 0) {
            ReleaseHostString(&string_);
        }
    }
    ScopedHostString(const ScopedHostString&) = delete;
    ScopedHostString& operator=(const ScopedHostString&) = delete;

    HostString* get() { return &string_; }

  private:
    HostString string_;
};

// Whether the named menu is open. The host string is given back before the answer is returned.
// Out of line: the caller keeps no host string on its stack (and pays no stack-protector check)
// on a path that never asks.
bool IsMenuOpen(UI* ui, const char* menuName);

}  // namespace host
