// The simulated script extender: loads a plugin binary as the script extender 0.2.16 does (its
// PluginManager.cpp: the scan of Data\SFSE\Plugins, then checkPluginCompatibility) and talks to
// it only through its exports and the interface records.
//
//   1. Reads SFSEPlugin_Version out of the file without running any of the plugin's code, as the
//      scan reads it out of the DLL mapped as an image resource.
//   2. Judges the record as checkPluginCompatibility does (RefusalOf).
//   3. Loads the library for real and calls SFSEPlugin_Load with its interface record; a false
//      result unloads it again.
//   4. Delivers its messages to the listeners the plugin registered.
//
// A refusal begins with the script extender's own words where it has them ("disabled,
// incompatible with current version of the game"); what follows in brackets is this one's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SFSEPlugin/PluginInfo.h"
#include "SFSEPlugin/host/SFSEInterface.h"

namespace sim {

// The runtime the simulated game reports, and the version of the script extender built for it:
// those the plugin is built for (SFSEPlugin/PluginInfo.h).
inline constexpr std::uint32_t kGameRuntime =
    sfse::PackVersion(HOLVANE_RUNTIME_MAJOR, HOLVANE_RUNTIME_MINOR, HOLVANE_RUNTIME_BUILD, 0);
inline constexpr std::uint32_t kExtenderVersion =
    sfse::PackVersion(HOLVANE_SFSE_MAJOR, HOLVANE_SFSE_MINOR, HOLVANE_SFSE_BUILD, 0);

// Paths are UTF-8 text.

// The version record as the scan takes it out of the file, the last byte of its name and of its
// author set to zero; or why it takes none, in the scan's words where it has them ("couldn't load
// plugin", "32-bit plugins can never work", "no version data").
struct VersionRecordRead {
    std::optional<sfse::PluginVersionData> record;
    std::string error;
};
VersionRecordRead ReadVersionRecord(const std::string& path);
// The record in the bytes of a Windows DLL, read as data (sim/sfse/PeFile.h): the way
// ReadVersionRecord reads a DLL, on either target.
VersionRecordRead VersionRecordInPe(std::span<const std::uint8_t> file);

// The plugin binary beside the running program: Holvane.dll on Windows, Holvane.so on Linux.
std::string PluginBesideProgram();

// A packed version as people write it: "2.5", "1.14.74", "2.5.1.2" (build and sub-build only
// where they are not zero).
std::string VersionText(std::uint32_t packed);

// The address library of a game runtime, which the script extender looks for in the game's
// working folder as Data\SFSE\Plugins\ and this name: versionlib-1-14-74-0.bin for 1.14.74.
std::string AddressLibraryName(std::uint32_t runtime);
// Whether that file opens for reading in gameFolder (empty: the current folder). A folder of that
// name does not, as on Windows.
bool AddressLibraryOpens(const std::filesystem::path& gameFolder, std::uint32_t runtime);

// Why the script extender `extender`, on game runtime `runtime`, refuses a record, or empty when
// it accepts it: checkPluginCompatibility's rules in its order. addressLibraryOpens tells whether
// the address library opens in the game folder; it is asked only about a record that uses it.
std::string RefusalOf(const sfse::PluginVersionData& record, std::uint32_t runtime,
                      std::uint32_t extender, const std::function<bool()>& addressLibraryOpens);

class ScriptExtender {
  public:
    struct Listener {
        sfse::PluginHandle handle;
        std::string sender;
        sfse::MessageListener listener;
    };

    ScriptExtender();
    ~ScriptExtender();
    ScriptExtender(const ScriptExtender&) = delete;
    ScriptExtender& operator=(const ScriptExtender&) = delete;

    // Steps 1 to 3 short of the load entry. False, with Error() saying why, when the file is
    // missing, unreadable or refused. The address library is looked for in the current folder,
    // which a stage makes the game folder, at the first record that uses it, and what was found
    // holds for this extender's later plugins too, as for the script extender's run.
    bool Open(const std::string& path);
    // Step 3: SFSEPlugin_Load. Its result; on false the library is unloaded.
    bool CallLoadEntry();
    // Open, then the load entry; true when the plugin is running.
    bool Load(const std::string& path) { return Open(path) && CallLoadEntry(); }

    // Delivers a message of the sender "SFSE" to every listener registered for it.
    void Send(std::uint32_t type);
    // What the extender sends after every plugin has loaded: post-load, post-post-load.
    void SendPostLoad();
    // What it sends once the game has loaded its data: post-data-load, post-post-data-load.
    void SendDataLoaded();

    // Answers QueryInterface(1) with null instead of the messaging interface.
    void WithholdMessaging(bool withhold) { withholdMessaging_ = withhold; }

    const std::string& Error() const { return error_; }
    // The record as the extender keeps it (VersionRecordRead).
    const sfse::PluginVersionData& Record() const { return record_; }
    const std::vector<Listener>& Listeners() const { return listeners_; }
    // The extender's own log: what it loaded, refused and sent.
    const std::vector<std::string>& Log() const { return log_; }
    void* Module() const { return module_; }
    void* Export(const char* name) const;

  private:
    static void* QueryInterface(std::uint32_t id);
    static sfse::PluginHandle GetPluginHandle();
    static bool RegisterListener(sfse::PluginHandle handle, const char* sender,
                                 sfse::MessageListener listener);

    static ScriptExtender* current_;
    std::string path_;
    std::string error_;
    sfse::PluginVersionData record_{};
    std::optional<bool> addressLibrary_;  // whether it opens, once looked for
    void* module_ = nullptr;
    bool withholdMessaging_ = false;
    std::vector<Listener> listeners_;
    std::vector<std::string> log_;
    sfse::Interface interface_{};
    sfse::MessagingInterface messaging_{};
};

}  // namespace sim
