// The plugin's boundary with the script extender: the version record it reads from the file, the
// load entry it calls, and the listener that installs the plugin once the game data is loaded.

#include <cstdio>

#include "SFSEPlugin/PluginInfo.h"
#include "SFSEPlugin/host/HostGame.h"
#include "SFSEPlugin/host/SFSEInterface.h"
#include "SFSEPlugin/log/Log.h"
#include "SFSEPlugin/timing/EventSinks.h"
#include "SFSEPlugin/timing/Keywords.h"
#include "platform/Platform.h"

namespace {

// The plugin's handle from the script extender; used for the listener registration.
sfse::PluginHandle pluginHandle = 0;

void SFSEPlugin_HandleOnPostDataLoad(sfse::Message* message);

}  // namespace

// Constant-initialised: the loader copies it out of the file before any code of the plugin runs.
HOLVANE_EXPORT constinit const sfse::PluginVersionData SFSEPlugin_Version = {
    .format = sfse::PluginVersionData::kFormat,
    .pluginVersion = sfse::PackVersion(HOLVANE_VERSION_MAJOR, HOLVANE_VERSION_MINOR,
                                       HOLVANE_VERSION_BUILD, HOLVANE_VERSION_SUB),
    .name = HOLVANE_DISPLAY_NAME,
    .author = HOLVANE_AUTHOR,
    .addressIndependence = 0,
    .structureIndependence = 0,
    .compatibleRuntimes = {sfse::PackVersion(HOLVANE_RUNTIME_MAJOR, HOLVANE_RUNTIME_MINOR,
                                             HOLVANE_RUNTIME_BUILD, 0),
                           0},
    .seVersionRequired = 0,
};

namespace {

// "Holvane - SFSE Plugin by Dorvesk v2.5": the banner and the caption of the installation-error
// box.
struct Banner {
    char text[sizeof SFSEPlugin_Version.name + 16];
};

Banner MakeBanner() {
    Banner banner{};
    std::snprintf(banner.text, sizeof banner.text, "%s v%u.%u", SFSEPlugin_Version.name,
                  static_cast<unsigned>(sfse::VersionMajor(SFSEPlugin_Version.pluginVersion)),
                  static_cast<unsigned>(sfse::VersionMinor(SFSEPlugin_Version.pluginVersion)));
    return banner;
}

// Attaches sink to source; false, and nothing handed to the game, when there is no source.
bool Attach(host::EventSource* source, void* sink) {
    if (source == nullptr) {
        return false;
    }
    host::AttachEventSink(source, sink);
    return true;
}

void SFSEPlugin_HandleOnPostDataLoad(sfse::Message* message) {
    if (message->type != sfse::kPostDataLoad) {
        return;
    }
    LOG_INFO("PostDataLoad!");

    // All three, always, so that one message reports every missing keyword.
    bool keywordMissing = false;
    if (timing::GetWeaponTypeMelee1H() == nullptr) {
        LOG_ERROR("WeaponTypeMelee1H is nullptr");
        keywordMissing = true;
    }
    if (timing::GetWeaponTypeMelee2H() == nullptr) {
        LOG_ERROR("WeaponTypeMelee2H is nullptr");
        keywordMissing = true;
    }
    if (timing::GetWeaponTypeUnarmed() == nullptr) {
        LOG_ERROR("WeaponTypeUnarmed is nullptr");
        keywordMissing = true;
    }
    if (keywordMissing) {
        LOG_ERROR("mandatory keyword couldn't be found, shutting down");
        return;
    }

    // Each source is fetched right before its own attachment. A missing one is named; the other
    // sinks still attach, but the installation is not complete.
    bool complete = true;
    if (!Attach(host::GetFirstThirdPersonSwitchSource(), &timing::firstThirdPersonSwitchSink)) {
        LOG_ERROR("FirstThirdPersonSwitch event source is nullptr");
        complete = false;
    }
    if (!Attach(host::GetPlayerSetWeaponStateSource(), &timing::playerSetWeaponStateSink)) {
        LOG_ERROR("PlayerSetWeaponState event source is nullptr");
        complete = false;
    }
    if (!Attach(host::GetSaveLoadSource(), &timing::saveLoadSink)) {
        LOG_ERROR("SaveLoad event source is nullptr");
        complete = false;
    }
    if (complete) {
        LOG_INFO("installation complete");
    }
}

}  // namespace

HOLVANE_EXPORT bool SFSEPlugin_Load(const sfse::Interface* sfse) {
    pluginHandle = sfse->GetPluginHandle();
    logging::OpenPluginLog();

    const Banner banner = MakeBanner();
    LOG_INFO(banner.text);

    host::loadImageBase = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    if (host::loadImageBase == 0) {
        MessageBoxA(nullptr, "Installation error: Starfield.exe handle couldn't be acquired",
                    banner.text, MB_OK);
        LOG_ERROR("Starfield.exe handle couldn't be acquired, shutting down");
        return false;
    }

    const auto* messaging = static_cast<const sfse::MessagingInterface*>(
        sfse->QueryInterface(sfse::kInterfaceMessaging));
    if (messaging == nullptr) {
        LOG_ERROR("messaging interface couldn't be acquired, shutting down");
        return false;
    }
    messaging->RegisterListener(pluginHandle, "SFSE", SFSEPlugin_HandleOnPostDataLoad);
    return true;
}
