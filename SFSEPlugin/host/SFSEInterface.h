// The binary contract between a plugin and the script extender: the version record the loader
// reads from the file, the interface records it hands to the load entry, and the message record
// it delivers to listeners. Every field is in file order with its offset; the offsets are pinned
// below, because the loader was built by another compiler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfse {

// Version numbers as the loader packs them: major in bits 24-31, minor in 16-23, build in 4-15,
// sub-build in 0-3.
constexpr std::uint32_t PackVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                                    std::uint32_t sub) {
    return (major & 0xFF) << 24 | (minor & 0xFF) << 16 | (build & 0xFFF) << 4 | (sub & 0xF);
}
constexpr std::uint32_t VersionMajor(std::uint32_t v) {
    return v >> 24 & 0xFF;
}
constexpr std::uint32_t VersionMinor(std::uint32_t v) {
    return v >> 16 & 0xFF;
}

// Exported as data under the name SFSEPlugin_Version. The loader maps the plugin as an image
// resource and copies this record before any code of the plugin runs, so it must be complete in
// the file as built. The fields are those of the script extender's PluginAPI.h, where format is
// dataVersion and compatibleRuntimes compatibleVersions.
struct PluginVersionData {
    static constexpr std::uint32_t kFormat = 1;
    static constexpr std::size_t kMaxRuntimes = 16;

    // Bits of addressIndependence, as PluginAPI.h has them.
    static constexpr std::uint32_t kAddressSignatures = 1u << 0;  // finds code by signatures only
    static constexpr std::uint32_t kAddressLibrary = 1u << 1;     // through the address library
    // Bits of structureIndependence, as PluginAPI.h has them: no game structure at all, or those
    // of one layout the game has had.
    static constexpr std::uint32_t kStructureNoStructures = 1u << 0;
    static constexpr std::uint32_t kStructureInitialLayout = 1u << 1;  // the game as first shipped
    static constexpr std::uint32_t kStructure1_8_86Layout = 1u << 2;   // that of runtime 1.8.86
    static constexpr std::uint32_t kStructure1_14_70Layout = 1u << 3;  // that of runtime 1.14.70

    std::uint32_t format;                            // 000 record format, kFormat
    std::uint32_t pluginVersion;                     // 004 packed plugin version
    char name[256];                                  // 008 display name, NUL-terminated
    char author[256];                                // 108 author name, NUL-terminated
    std::uint32_t addressIndependence;               // 208 0: bound to the offsets of one runtime
    std::uint32_t structureIndependence;             // 20C 0: bound to the layouts of one runtime
    std::uint32_t compatibleRuntimes[kMaxRuntimes];  // 210 packed runtimes, zero-terminated
    std::uint32_t seVersionRequired;                 // 250 packed extender version; 0: any
    std::uint32_t reservedNonBreaking = 0;           // 254 zero; the loader does not look at it
    std::uint32_t reservedBreaking = 0;              // 258 zero; else bound to compatibleRuntimes
};
static_assert(sizeof(PluginVersionData) == 604);
static_assert(offsetof(PluginVersionData, format) == 0x000);
static_assert(offsetof(PluginVersionData, pluginVersion) == 0x004);
static_assert(offsetof(PluginVersionData, name) == 0x008);
static_assert(offsetof(PluginVersionData, author) == 0x108);
static_assert(offsetof(PluginVersionData, addressIndependence) == 0x208);
static_assert(offsetof(PluginVersionData, structureIndependence) == 0x20C);
static_assert(offsetof(PluginVersionData, compatibleRuntimes) == 0x210);
static_assert(offsetof(PluginVersionData, seVersionRequired) == 0x250);
static_assert(offsetof(PluginVersionData, reservedNonBreaking) == 0x254);
static_assert(offsetof(PluginVersionData, reservedBreaking) == 0x258);

using PluginHandle = std::uint32_t;

// One message to a listener. Only the type is read by this plugin.
struct Message {
    const char* sender;     // 00 name of the sender, "SFSE" for the extender's own messages
    std::uint32_t type;     // 08 MessageType for the sender "SFSE"
    std::uint32_t dataLen;  // 0C size of data in bytes
    void* data;             // 10 message-specific payload
};
static_assert(sizeof(Message) == 0x18);
static_assert(offsetof(Message, type) == 0x08);

// Types of the messages of the sender "SFSE", in the order the extender sends them.
enum MessageType : std::uint32_t {
    kPostLoad = 0,          // every plugin is loaded
    kPostPostLoad = 1,      // every listener has seen kPostLoad
    kPostDataLoad = 2,      // the game has loaded its data
    kPostPostDataLoad = 3,  // every listener has seen kPostDataLoad
};

using MessageListener = void (*)(Message* message);

// Identifiers for QueryInterface.
enum InterfaceId : std::uint32_t {
    kInterfaceMessaging = 1,
};

// Handed to SFSEPlugin_Load; valid only during that call.
struct Interface {
    std::uint32_t extenderVersion;              // 00 packed script extender version
    std::uint32_t runtimeVersion;               // 04 packed game runtime
    std::uint64_t reserved08;                   // 08 not used by this plugin
    void* (*QueryInterface)(std::uint32_t id);  // 10 interface record for an InterfaceId
    PluginHandle (*GetPluginHandle)();          // 18 the calling plugin's handle
};
static_assert(offsetof(Interface, QueryInterface) == 0x10);
static_assert(offsetof(Interface, GetPluginHandle) == 0x18);

// Answer to QueryInterface(kInterfaceMessaging).
struct MessagingInterface {
    std::uint32_t interfaceVersion;  // 00
    std::uint32_t reserved04;        // 04
    // 08 Subscribes listener to the messages of sender; the result is not looked at.
    bool (*RegisterListener)(PluginHandle handle, const char* sender, MessageListener listener);
};
static_assert(offsetof(MessagingInterface, RegisterListener) == 0x08);

}  // namespace sfse
