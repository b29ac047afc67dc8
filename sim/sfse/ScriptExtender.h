// The simulated script extender: loads a plugin binary as the real one does and talks to it only
// through its exports and the interface records.
//
//   1. Reads SFSEPlugin_Version out of the file without running any of the plugin's code.
//   2. Judges the record as the real loader does (RefusalOf): refuses one of format 0, without a
//      name, bound to runtimes that do not include the running one (1.14.74), or requiring a
//      newer script extender than this one (0.2.16).
//   3. Loads the library for real and calls SFSEPlugin_Load with its interface record; a false
//      result unloads it again.
//   4. Delivers its messages to the listeners the plugin registered.
#pragma once

#include <cstdint>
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

// The version record as the file holds it, or why it could not be read.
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

// Why the loader of script extender `extender`, on game runtime `runtime`, refuses a record, or
// empty when it accepts it. The reason begins with the loader's own words where they are known
// ("disabled, incompatible with current version of the game"); what follows in parentheses is
// this loader's.
std::string RefusalOf(const sfse::PluginVersionData& record, std::uint32_t runtime,
                      std::uint32_t extender);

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
    // missing, unreadable or refused.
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
    void* module_ = nullptr;
    bool withholdMessaging_ = false;
    std::vector<Listener> listeners_;
    std::vector<std::string> log_;
    sfse::Interface interface_{};
    sfse::MessagingInterface messaging_{};
};

}  // namespace sim
