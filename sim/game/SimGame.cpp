/*
 * Plays the game's part inside a host process: it obtains an image, writes jumps to its own
 * functions at the offsets of the host's table, and fills pointer cells there with the addresses
 * of objects it holds. A call through such an offset lands in a function that answers from one
 * shared World and, while recording is on, adds a line to the call record. The methods of Game
 * change that World and dispatch events to the attached sinks. The first call of Instance builds
 * the image, so it must come before any use of the offsets.
 */
#include "sim/game/SimGame.h"

#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "SFSEPlugin/host/HostGame.h"
#include "platform/Control.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace sim {

namespace {

// ---- The image --------------------------------------------------------------------------------

// Everything of the table lies below this offset.
constexpr std::uintptr_t kImageEnd = 0x6A32000;

#if defined(_WIN32)
// The image array may start no higher above the executable's base than this; MapImage checks it.
constexpr std::uintptr_t kFirstOffset = 0x5CB000;
// GetModuleHandleA(nullptr) is the real executable, so the image is a static array inside it:
// .bss follows the program's code and data, and the table's offsets must fall inside the array.
constexpr std::size_t kStaticImageSize = 0x6A40000;
// Reserves the address range and nothing more: trampolines and cells are written through base plus
// offset, not through this name.
alignas(4096) std::uint8_t staticImage[kStaticImageSize];

// Returns the executable's base, not the array's start, because the offsets count from that base.
// The array must cover 0x5CB000 up to kImageEnd: a start at +0x5000 ends at +0x6A45000 and passes,
// while a start at +0x600000 leaves the lowest offsets outside and aborts.
std::uintptr_t MapImage() {
    const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    const auto start = reinterpret_cast<std::uintptr_t>(staticImage);
    if (start > base + kFirstOffset || start + kStaticImageSize < base + kImageEnd) {
        std::fprintf(stderr,
                     "simulated game: the image array lies at +0x%" PRIxPTR
                     "; the program's code and data are too large for the game's offsets\n",
                     start - base);
        std::abort();
    }
    return base;
}

// Once written, read and execute only, as on Linux: no page stays writable and executable.
void MakeExecutable(std::uintptr_t address, std::size_t size) {
    DWORD old = 0;
    // Every page the range touches changes, so the address needs no rounding. The call fails
    // without a place for the old protection, though nothing reads it afterwards.
    if (!VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READ, &old)) {
        std::fprintf(stderr, "simulated game: VirtualProtect failed (error %lu)\n", GetLastError());
        std::abort();
    }
    // The bytes were written as data, so the processor must not run an older view of them.
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(address), size);
}
#else
// The mapping itself is the image, so offset 0 is its first byte. Anonymous pages start as zeros
// and take memory only when touched, which keeps a range of some 106 MiB cheap. It stays writable
// until MakeExecutable.
std::uintptr_t MapImage() {
    void* const image =
        mmap(nullptr, kImageEnd, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (image == MAP_FAILED) {
        std::perror("simulated game: mmap");
        std::abort();
    }
    return reinterpret_cast<std::uintptr_t>(image);
}

void MakeExecutable(std::uintptr_t address, std::size_t size) {
    // mprotect takes only a page-aligned start, so the start is rounded down and the length up.
    // For 12 bytes at an address ending in 5FF8 the start ends in 5000 and the length is 0x1004
    // rounded to 0x2000: both pages the code straddles.
    const std::uintptr_t page = address & ~std::uintptr_t{0xFFF};
    mprotect(reinterpret_cast<void*>(page),
             (address + size - page + 0xFFF) & ~std::uintptr_t{0xFFF}, PROT_READ | PROT_EXEC);
}
#endif

// movabs rax, target; jmp rax
void WriteTrampoline(std::uintptr_t at, const void* target) {
    // The eight zeros are the place of the target's address. The jump leaves the stack and the
    // argument registers alone, so the target sees the caller's arguments and returns straight to
    // the caller.
    std::uint8_t code[12] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
    const auto address = reinterpret_cast<std::uint64_t>(target);
    std::memcpy(code + 2, &address, sizeof address);
    // Copied bytewise, as an offset need not be aligned for wider writes.
    std::memcpy(reinterpret_cast<void*>(at), code, sizeof code);
}

// Must equal the size of the code array in WriteTrampoline, since this many bytes are made
// executable for each row.
constexpr std::size_t kTrampolineSize = 12;

// ---- Game objects -----------------------------------------------------------------------------

struct SimForm {
    std::uint32_t formId;
    const char* name;
};

// Dispatch hands sinks one of these, all zeros.
struct SimEvent {
    std::uint64_t payload[4];
};

// The address of an entry is the form's identity: FindFormById hands it out, and TestWeaponKeyword
// and FormName compare against it. The position is the index into formPresent and the bit in
// weaponKeywords, so a new entry also needs room in World's array of three.
constexpr std::array<SimForm, 3> kKeywordForms = {{
    {kWeaponTypeMelee1H, "WeaponTypeMelee1H"},
    {kWeaponTypeMelee2H, "WeaponTypeMelee2H"},
    {kWeaponTypeUnarmed, "WeaponTypeUnarmed"},
}};

constexpr const char* kRelaxedWaitTime = "fGunPlayerRelaxedWaitTime";
// A handle keeps index + 1 in its low eight bits, here 1 to 64. More than 255 names would spill
// into the serial.
constexpr std::size_t kMaxNames = 64;
constexpr std::size_t kMaxSinks = 16;  // per event source

// All state of the simulated game, reached through world(). The switches are atomic, so a game
// function may read them on one thread while a Game method sets them on another; names, sinks and
// the record each have a mutex for their writers.
struct World {
    std::uintptr_t base = 0;

    // Objects the cells point at.
    std::uint64_t collection[4] = {};
    std::uint64_t ui[4] = {};
    std::uint64_t cell[4] = {};
    host::PlayerCharacter player{};
    host::GameSetting relaxedWaitTime{};

    std::array<std::atomic<bool>, 3> formPresent{};
    std::atomic<unsigned> weaponKeywords{0};  // bit i: kKeywordForms[i]
    std::atomic<bool> firstPerson{false};
    std::atomic<bool> collectionPresent{true};
    std::atomic<bool> playerPresent{true};
    std::atomic<bool> uiPresent{true};
    std::atomic<SettingPlace> settingPlace{SettingPlace::kInCollection};
    // Negative: the setting never goes. Otherwise the number of lookups that will still find it.
    std::atomic<int> lookupsBeforeRemoval{-1};
    std::array<std::atomic<bool>, 3> sourcePresent{};

    // Host strings: handle = serial << 8 | interned name index + 1; the serial is 0 while the
    // record is off, as the game's own handles are one per text.
    std::mutex namesMutex;
    // An entry never changes or moves once nameCount covers it, and Reset keeps it, so pointers to
    // the text and indexes inside handles stay valid.
    std::array<std::string, kMaxNames> names;
    std::atomic<std::size_t> nameCount{0};
    std::array<std::atomic<bool>, kMaxNames> menuOpen{};
    std::atomic<std::uint64_t> serial{0};
    // Strings made less strings released, counted only while the record is on.
    std::atomic<int> outstanding{0};
    std::atomic<int> badReleases{0};

    // Event sources and their sinks. Attaching takes the lock; a dispatch reads the count and
    // the slots below it without one, so it neither allocates nor waits.
    std::array<std::uint64_t, 3> sources{};
    mutable std::mutex sinksMutex;
    std::array<std::array<std::atomic<void*>, kMaxSinks>, 3> sinks{};
    std::array<std::atomic<std::size_t>, 3> sinkCount{};

    // The record.
    std::atomic<bool> recording{true};
    // Guards both calls and liveHandles.
    mutable std::mutex callsMutex;
    std::vector<std::string> calls;
    // Handles made while recording and not yet released.
    std::set<std::uint64_t> liveHandles;
};

// Built on first use, so it is ready whichever static object asks first, and the language makes
// that first use thread-safe.
World& world() {
    static World w;
    return w;
}

bool Recording() {
    return world().recording.load(std::memory_order_relaxed);
}

// Takes callsMutex, which is not recursive: code that already holds it, as in MakeHostString and
// ReleaseHostString, must push to calls directly.
void RecordCall(std::string call) {
    std::lock_guard lock(world().callsMutex);
    world().calls.push_back(std::move(call));
}

// Gives the index of a text, adding it when new. The first pass needs no lock: the acquire load
// pairs with the release store below, so each name under count is fully written.
std::size_t Intern(const char* text) {
    World& w = world();
    const std::size_t count = w.nameCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        if (w.names[i] == text) {
            return i;
        }
    }
    std::lock_guard lock(w.namesMutex);
    const std::size_t now = w.nameCount.load(std::memory_order_relaxed);
    // Another thread may have added the same text between the first pass and the lock. Only the
    // names from count on are new, so only they are compared.
    for (std::size_t i = count; i < now; ++i) {
        if (w.names[i] == text) {
            return i;
        }
    }
    if (now == kMaxNames) {
        std::fprintf(stderr, "simulated game: more than %zu distinct host strings\n", kMaxNames);
        std::abort();
    }
    // The text goes in before the count that makes it visible; the other way round, a reader
    // without the lock could meet a half-written string.
    w.names[now] = text;
    w.nameCount.store(now + 1, std::memory_order_release);
    return now;
}

// The text of a live host string, or null for a handle the game never made.
const std::string* InternedName(const host::HostString* string) {
    if (string == nullptr || string->handle == 0) {
        return nullptr;
    }
    // The serial is masked off: handle 0x503 has serial 5 and index 2. A low byte of 0 wraps to a
    // huge index, which the range check turns away.
    const std::size_t index = (string->handle & 0xFF) - 1;
    if (index >= world().nameCount.load(std::memory_order_acquire)) {
        return nullptr;
    }
    return &world().names[index];
}

std::string NameOf(const host::HostString* string) {
    const std::string* const name = InternedName(string);
    return name != nullptr ? *name : std::string();
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Compares addresses and never reads through form, so a pointer from elsewhere can be passed too.
const char* FormName(const host::Form* form) {
    for (std::size_t i = 0; i < kKeywordForms.size(); ++i) {
        if (form == reinterpret_cast<const host::Form*>(&kKeywordForms[i])) {
            return kKeywordForms[i].name;
        }
    }
    return form == nullptr ? "null" : "unknown form";
}

int KeywordIndex(std::uint32_t formId) {
    for (std::size_t i = 0; i < kKeywordForms.size(); ++i) {
        if (kKeywordForms[i].formId == formId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Counts a lookup that found the setting; the setting goes when the countdown ends.
host::GameSetting* FoundSetting() {
    // A count of 2 lets two lookups succeed, 2 to 1 and 1 to 0; the third meets 0 and gets null,
    // as does each one after it. A negative count skips the loop and the setting is found.
    World& w = world();
    int left = w.lookupsBeforeRemoval.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) {
            return nullptr;
        }
        // Two threads cannot use up the same step: the loser's exchange fails, loads the current
        // count into left and goes round again.
        if (w.lookupsBeforeRemoval.compare_exchange_weak(left, left - 1,
                                                         std::memory_order_relaxed)) {
            break;
        }
    }
    return &w.relaxedWaitTime;
}

// ---- The game's functions ---------------------------------------------------------------------

host::Form* FindFormById(std::uint32_t formId) {
    // An unknown id and a form switched off give the same null. The table is constant, so nobody
    // may write through the pointer returned.
    const int index = KeywordIndex(formId);
    host::Form* const form =
        index >= 0 && world().formPresent[index].load(std::memory_order_relaxed)
            ? reinterpret_cast<host::Form*>(const_cast<SimForm*>(&kKeywordForms[index]))
            : nullptr;
    if (Recording()) {
        char text[64];
        std::snprintf(text, sizeof text, "FindFormById(0x%08" PRIX32 ") -> %s", formId,
                      form ? FormName(form) : "null");
        RecordCall(text);
    }
    return form;
}

void MakeHostString(host::HostString* handle, const char* text, std::uint32_t zero) {
    World& w = world();
    const std::size_t index = Intern(text);
    if (!Recording()) {
        // With the record off the same text gives the same handle each time, and a text already
        // interned costs no lock.
        handle->handle = index + 1;
        return;
    }
    // A fresh serial for each call tells two strings of one text apart, so each release can be
    // matched to its own making. The second string made, with name index 0, gets 2 << 8 | 1 =
    // 0x201.
    const std::uint64_t serial = w.serial.fetch_add(1, std::memory_order_relaxed) + 1;
    handle->handle = serial << 8 | (index + 1);
    w.outstanding.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(w.callsMutex);
        w.liveHandles.insert(handle->handle);
        w.calls.push_back("MakeHostString(" + Quoted(text) + ", " + std::to_string(zero) + ")");
    }
}

void ReleaseHostString(host::HostString* handle) {
    World& w = world();
    if (Recording()) {
        std::lock_guard lock(w.callsMutex);
        // Nothing erased means this handle was released before, or was not made while recording.
        if (w.liveHandles.erase(handle->handle) == 0) {
            w.badReleases.fetch_add(1, std::memory_order_relaxed);
        }
        w.calls.push_back("ReleaseHostString(" + Quoted(NameOf(handle)) + ")");
        w.outstanding.fetch_sub(1, std::memory_order_relaxed);
    }
    // Cleared last, since the record above still reads the name out of it. From here on the handle
    // counts as no string.
    handle->handle = 0;
}

host::GameSetting* FindGameSetting(host::SettingCollection* collection, const char* name) {
    World& w = world();
    host::GameSetting* setting = nullptr;
    // FoundSetting comes after all the conditions, so a lookup with the wrong collection or name
    // does not use up a step of the countdown.
    if (collection == reinterpret_cast<host::SettingCollection*>(w.collection) && name != nullptr &&
        std::strcmp(name, kRelaxedWaitTime) == 0 &&
        w.settingPlace.load(std::memory_order_relaxed) == SettingPlace::kInCollection) {
        setting = FoundSetting();
    }
    if (Recording()) {
        const bool ours = collection == reinterpret_cast<host::SettingCollection*>(w.collection);
        RecordCall(std::string("FindGameSetting(") + (ours ? "collection" : "unknown") + ", " +
                   Quoted(name ? name : "") + ") -> " + (setting ? "setting" : "null"));
    }
    return setting;
}

host::GameSetting* FindSettingByHostString(host::HostString* name) {
    World& w = world();
    const std::string* const text = InternedName(name);
    host::GameSetting* setting = nullptr;
    // Any place but kMissing will do here, while FindGameSetting insists on kInCollection; a
    // setting can thus be found by host string alone.
    if (text != nullptr && *text == kRelaxedWaitTime &&
        w.settingPlace.load(std::memory_order_relaxed) != SettingPlace::kMissing) {
        setting = FoundSetting();
    }
    if (Recording()) {
        RecordCall("FindSettingByHostString(" + Quoted(NameOf(name)) + ") -> " +
                   (setting ? "setting" : "null"));
    }
    return setting;
}

std::uint8_t QueryMenuOpen(host::UI* ui, host::HostString* menuName) {
    World& w = world();
    std::uint8_t open = 0;
    // The index in the handle picks the flag SetMenuOpen set, as both sides intern the same text.
    // A null or empty handle, or one whose index is out of range, reads as closed.
    if (menuName != nullptr && menuName->handle != 0) {
        const std::size_t index = (menuName->handle & 0xFF) - 1;
        open = index < kMaxNames && w.menuOpen[index].load(std::memory_order_relaxed) ? 1 : 0;
    }
    if (Recording()) {
        const bool ours = ui == reinterpret_cast<host::UI*>(w.ui);
        RecordCall(std::string("QueryMenuOpen(") +
                   (ours ? "ui"
                    : ui ? "unknown"
                         : "null") +
                   ", " + Quoted(NameOf(menuName)) + ") -> " + std::to_string(open));
    }
    return open;
}

std::uint32_t TestWeaponKeyword(host::PlayerCharacter* actor, host::Form* keyword) {
    World& w = world();
    std::uint32_t holds = 0;
    // Bit i answers for entry i: with weaponKeywords at 5, the first and third keywords give 1 and
    // the second gives 0.
    for (std::size_t i = 0; i < kKeywordForms.size(); ++i) {
        if (keyword == reinterpret_cast<const host::Form*>(&kKeywordForms[i]) &&
            (w.weaponKeywords.load(std::memory_order_relaxed) & (1u << i)) != 0) {
            holds = 1;
        }
    }
    // The keywords belong to the one simulated player, so another actor holds none.
    if (actor != &w.player) {
        holds = 0;
    }
    if (Recording()) {
        RecordCall(std::string("TestWeaponKeyword(") + (actor == &w.player ? "player" : "unknown") +
                   ", " + FormName(keyword) + ") -> " + std::to_string(holds));
    }
    return holds;
}

void QueryFirstPerson(float zero, void* null1, void* null2, void* null3, std::uint32_t zero1,
                      std::uint32_t zero2, std::uint32_t* firstPerson) {
    const std::uint32_t answer = world().firstPerson.load(std::memory_order_relaxed) ? 1 : 0;
    const bool recording = Recording();
    // Must be worked out before the answer is written, because it also checks that the caller set
    // the result to 0 beforehand. Unexpected arguments are only noted in the record; the answer is
    // given all the same.
    const bool wellFormed = recording && zero == 0.0f && null1 == nullptr && null2 == nullptr &&
                            null3 == nullptr && zero1 == 0 && zero2 == 0 &&
                            firstPerson != nullptr && *firstPerson == 0;
    if (firstPerson != nullptr) {
        *firstPerson = answer;
    }
    if (recording) {
        RecordCall(std::string("QueryFirstPerson(") + (wellFormed ? "" : "unexpected arguments") +
                   ") -> " + std::to_string(answer));
    }
}

// A source is known by the address of its slot in World, which AttachEventSink looks up again. A
// source switched off is null.
host::EventSource* SourceOf(EventType type) {
    const auto index = static_cast<std::size_t>(type);
    World& w = world();
    host::EventSource* const source = w.sourcePresent[index].load(std::memory_order_relaxed)
                                          ? reinterpret_cast<host::EventSource*>(&w.sources[index])
                                          : nullptr;
    if (Recording()) {
        RecordCall(std::string("Get") + EventName(type) + "Source() -> " +
                   (source ? EventName(type) : "null"));
    }
    return source;
}

// The getters take no argument, so each event type needs a function of its own behind its own
// offset.
host::EventSource* GetFirstThirdPersonSwitchSource() {
    return SourceOf(EventType::kFirstThirdPersonSwitch);
}
host::EventSource* GetPlayerSetWeaponStateSource() {
    return SourceOf(EventType::kPlayerSetWeaponState);
}
host::EventSource* GetSaveLoadSource() {
    return SourceOf(EventType::kSaveLoad);
}

void AttachEventSink(host::EventSource* source, void* sink) {
    World& w = world();
    const char* name = "unknown";
    {
        // The lock keeps two attaching threads from taking the same slot. An unknown source
        // matches nothing: its sink is dropped and the record says "unknown".
        std::lock_guard lock(w.sinksMutex);
        for (std::size_t i = 0; i < w.sources.size(); ++i) {
            if (source == reinterpret_cast<host::EventSource*>(&w.sources[i])) {
                const std::size_t count = w.sinkCount[i].load(std::memory_order_relaxed);
                if (count == kMaxSinks) {
                    std::fprintf(stderr, "simulated game: more than %zu sinks on one source\n",
                                 kMaxSinks);
                    std::abort();
                }
                // Slot first, count second: Dispatch loads the count with acquire and may then
                // read each slot below it without the lock.
                w.sinks[i][count].store(sink, std::memory_order_relaxed);
                w.sinkCount[i].store(count + 1, std::memory_order_release);
                name = EventName(static_cast<EventType>(i));
            }
        }
    }
    if (Recording()) {
        RecordCall(std::string("AttachEventSink(") + name + ")");
    }
}

// ---- Building the image -----------------------------------------------------------------------

// Trampolines share pages, so they become executable only once all are written.
template <class Fn>
void Install(std::uintptr_t base, host::Function<Fn> row, Fn* implementation,
             std::vector<std::uintptr_t>* written) {
    // Fn is deduced from both the row and the implementation, so a function whose signature
    // differs from its row does not compile. The target page must still be writable.
    WriteTrampoline(base + row.offset, reinterpret_cast<const void*>(implementation));
    written->push_back(base + row.offset);
}

template <class T>
void SetCell(host::PointerCell<T> row, void* object) {
    // Cells are rewritten throughout the run, so none may share a page with a trampoline: those
    // pages lose write access once the constructor has finished them.
    std::memcpy(reinterpret_cast<void*>(world().base + row.offset), &object, sizeof object);
}

void UpdateCells() {
    // Writes all three cells from their flags, so a setter changes its flag first and then calls
    // this. World's base must be set by then.
    World& w = world();
    SetCell(host::offsets::SettingCollectionSingleton,
            w.collectionPresent.load() ? w.collection : nullptr);
    SetCell(host::offsets::PlayerCharacterSingleton, w.playerPresent.load() ? &w.player : nullptr);
    SetCell(host::offsets::UISingleton, w.uiPresent.load() ? w.ui : nullptr);
}

}  // namespace

const char* EventName(EventType type) {
    switch (type) {
        case EventType::kFirstThirdPersonSwitch:
            return "FirstThirdPersonSwitch";
        case EventType::kPlayerSetWeaponState:
            return "PlayerSetWeaponState";
        case EventType::kSaveLoad:
            return "SaveLoad";
    }
    return "unknown";
}

// One object for the process; its constructor does the mapping and installing once.
Game& Game::Instance() {
    static Game game;
    return game;
}

Game::Game() {
    imageBase_ = MapImage();
    World& w = world();
    // Set before Reset, whose UpdateCells reaches the cells through it.
    w.base = imageBase_;
    std::vector<std::uintptr_t> written;
    Install(imageBase_, host::offsets::FindFormById, &sim::FindFormById, &written);
    Install(imageBase_, host::offsets::MakeHostString, &sim::MakeHostString, &written);
    Install(imageBase_, host::offsets::ReleaseHostString, &sim::ReleaseHostString, &written);
    Install(imageBase_, host::offsets::FindGameSetting, &sim::FindGameSetting, &written);
    Install(imageBase_, host::offsets::FindSettingByHostString, &sim::FindSettingByHostString,
            &written);
    Install(imageBase_, host::offsets::QueryMenuOpen, &sim::QueryMenuOpen, &written);
    Install(imageBase_, host::offsets::TestWeaponKeyword, &sim::TestWeaponKeyword, &written);
    Install(imageBase_, host::offsets::QueryFirstPerson, &sim::QueryFirstPerson, &written);
    Install(imageBase_, host::offsets::GetFirstThirdPersonSwitchSource,
            &sim::GetFirstThirdPersonSwitchSource, &written);
    Install(imageBase_, host::offsets::GetPlayerSetWeaponStateSource,
            &sim::GetPlayerSetWeaponStateSource, &written);
    Install(imageBase_, host::offsets::GetSaveLoadSource, &sim::GetSaveLoadSource, &written);
    Install(imageBase_, host::offsets::AttachEventSink, &sim::AttachEventSink, &written);
    // A page made executable can no longer be written, and one page may hold several trampolines,
    // so this waits for the last Install.
    for (const std::uintptr_t at : written) {
        MakeExecutable(at, kTrampolineSize);
    }
    platform::SetMainModule(reinterpret_cast<void*>(imageBase_));
    Reset();
}

// Back to a present player in the world, third person, no weapon keyword, menus closed, every form
// and source present and no sinks. Interned names, the recording switch, live handles and both
// host string counters carry over.
void Game::Reset() {
    World& w = world();
    for (auto& present : w.formPresent) {
        present = true;
    }
    w.weaponKeywords = 0;
    w.firstPerson = false;
    w.collectionPresent = true;
    w.playerPresent = true;
    w.player.parentCell = reinterpret_cast<host::Cell*>(w.cell);
    w.uiPresent = true;
    for (auto& open : w.menuOpen) {
        open = false;
    }
    w.relaxedWaitTime.name = kRelaxedWaitTime;
    w.relaxedWaitTime.value = 1.0f;
    w.settingPlace = SettingPlace::kInCollection;
    w.lookupsBeforeRemoval = -1;
    for (auto& present : w.sourcePresent) {
        present = true;
    }
    {
        std::lock_guard lock(w.sinksMutex);
        for (auto& count : w.sinkCount) {
            // Zero counts are enough: slots past the count are not read, and later sinks overwrite
            // them.
            count.store(0, std::memory_order_release);
        }
    }
    // After the flags, since the cells are derived from them.
    UpdateCells();
    ClearCalls();
}

void Game::SetFormPresent(std::uint32_t formId, bool present) {
    // Ids outside kKeywordForms are ignored here, and FormPresent answers false for them.
    const int index = KeywordIndex(formId);
    if (index >= 0) {
        world().formPresent[index] = present;
    }
}

bool Game::FormPresent(std::uint32_t formId) const {
    const int index = KeywordIndex(formId);
    return index >= 0 && world().formPresent[index];
}

void Game::SetPlayerPresent(bool present) {
    world().playerPresent = present;
    UpdateCells();
}
bool Game::PlayerPresent() const {
    return world().playerPresent;
}

void Game::SetPlayerInWorld(bool inWorld) {
    // The player object itself stays: only its parent cell becomes null. SetPlayerPresent is the
    // one that empties the singleton's cell.
    world().player.parentCell = inWorld ? reinterpret_cast<host::Cell*>(world().cell) : nullptr;
}
bool Game::PlayerInWorld() const {
    return world().player.parentCell != nullptr;
}

void Game::SetWeaponKeywords(std::initializer_list<std::uint32_t> formIds) {
    // Replaces the whole set. The bits are gathered first and stored at once, so no reader sees
    // half of it: the second and third keywords give 2 | 4 = 6, an empty list gives 0.
    unsigned bits = 0;
    for (const std::uint32_t id : formIds) {
        const int index = KeywordIndex(id);
        if (index >= 0) {
            bits |= 1u << index;
        }
    }
    world().weaponKeywords = bits;
}
unsigned Game::WeaponKeywords() const {
    return world().weaponKeywords;
}

void Game::SetFirstPerson(bool firstPerson) {
    world().firstPerson = firstPerson;
}
bool Game::FirstPerson() const {
    return world().firstPerson;
}

void Game::SetUIPresent(bool present) {
    world().uiPresent = present;
    UpdateCells();
}
bool Game::UIPresent() const {
    return world().uiPresent;
}

void Game::SetMenuOpen(const std::string& menu, bool open) {
    // Interning lets a menu be opened before the host has made a string of that name. Each new
    // name takes one of the kMaxNames places for good.
    world().menuOpen[Intern(menu.c_str())] = open;
}
bool Game::MenuOpen(const std::string& menu) const {
    // Looked up, not interned: asking makes no host string.
    const World& w = world();
    const std::size_t count = w.nameCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        if (w.names[i] == menu) {
            return w.menuOpen[i];
        }
    }
    return false;
}

void Game::SetSettingCollectionPresent(bool present) {
    world().collectionPresent = present;
    UpdateCells();
}

void Game::SetRelaxedWaitTimePlace(SettingPlace place) {
    world().settingPlace = place;
}
void Game::SetRelaxedWaitTimeName(const char* name) {
    // Changes only what a reader of the setting sees: both lookups compare the requested text with
    // kRelaxedWaitTime, not with this field.
    world().relaxedWaitTime.name = name;
}
void Game::RemoveRelaxedWaitTimeAfter(int lookups) {
    // Both lookup functions share this countdown. 0 makes the very next lookup fail, and a
    // negative number ends the countdown.
    world().lookupsBeforeRemoval = lookups;
}

void Game::SetRelaxedWaitTime(float seconds) {
    // The value is a plain float inside a host structure, so the atomic access is made at each
    // use, here and in RelaxedWaitTime.
    std::atomic_ref<float>(world().relaxedWaitTime.value).store(seconds);
}

float Game::RelaxedWaitTime() const {
    return std::atomic_ref<float>(world().relaxedWaitTime.value).load();
}

void Game::SetEventSourcePresent(EventType type, bool present) {
    world().sourcePresent[static_cast<std::size_t>(type)] = present;
}

void Game::Dispatch(EventType type) {
    World& w = world();
    const auto index = static_cast<std::size_t>(type);
    // Sinks attached from here on wait for the next event.
    const std::size_t count = w.sinkCount[index].load(std::memory_order_acquire);
    // The MSVC-built game: slot 1 of the sink's table, called with (sink, event, source).
    using Handler = std::int32_t (*)(void* sink, const SimEvent* event, void* source);
    const SimEvent event{};
    // No lock is held while a handler runs, so a handler may attach a sink itself without
    // blocking. Sinks are called in the order they were attached.
    for (std::size_t i = 0; i < count; ++i) {
        void* const sink = w.sinks[index][i].load(std::memory_order_relaxed);
        // A sink's first word points to its function table. Only the sink's address is kept, so
        // the object must still be alive at each dispatch.
        void* const* const table = *static_cast<void* const* const*>(sink);
        const auto handler = reinterpret_cast<Handler>(table[1]);
        handler(sink, &event, &w.sources[index]);
    }
}

void Game::SwitchView() {
    // The view flips before the event goes out, so a handler that asks QueryFirstPerson gets the
    // new view.
    world().firstPerson = !world().firstPerson;
    Dispatch(EventType::kFirstThirdPersonSwitch);
}

void Game::ChangeWeaponState() {
    Dispatch(EventType::kPlayerSetWeaponState);
}
void Game::LoadSave() {
    Dispatch(EventType::kSaveLoad);
}

std::vector<void*> Game::AttachedSinks(EventType type) const {
    const World& w = world();
    const auto index = static_cast<std::size_t>(type);
    // Holds off attaching and Reset, so the count and the slots copied here belong together.
    std::lock_guard lock(w.sinksMutex);
    std::vector<void*> sinks;
    for (std::size_t i = 0; i < w.sinkCount[index].load(std::memory_order_relaxed); ++i) {
        sinks.push_back(w.sinks[index][i].load(std::memory_order_relaxed));
    }
    return sinks;
}

void Game::SetRecording(bool on) {
    world().recording = on;
}

std::vector<std::string> Game::Calls() const {
    // A copy made under the lock, so the caller can walk it while other threads go on recording.
    std::lock_guard lock(world().callsMutex);
    return world().calls;
}

void Game::ClearCalls() {
    std::lock_guard lock(world().callsMutex);
    // Only the lines go. Live handles stay, so a string made before this can be released after it
    // without counting as a bad release.
    world().calls.clear();
}

void Game::Record(std::string call) {
    // Goes into the record even while recording is switched off; the switch holds for the game's
    // own functions.
    RecordCall(std::move(call));
}

int Game::OutstandingHostStrings() const {
    return world().outstanding;
}
int Game::BadHostStringReleases() const {
    return world().badReleases;
}

}  // namespace sim
