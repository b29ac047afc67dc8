// Who the plugin is. Read by the C++ sources and by the Windows resource compiler, so it holds
// plain #defines only.
#pragma once

#define HOLVANE_DISPLAY_NAME "Holvane - SFSE Plugin by Dorvesk"
#define HOLVANE_AUTHOR "Dorvesk"

#define HOLVANE_VERSION_MAJOR 2
#define HOLVANE_VERSION_MINOR 5
#define HOLVANE_VERSION_BUILD 0
#define HOLVANE_VERSION_SUB 0
#define HOLVANE_VERSION_TEXT "2.5.0.0"

// The game runtime the offsets in host/HostGame.h were taken from: 1.14.74. The one definition
// of it: the version record, holvane-run, the simulated script extender and the tests take it
// from here; a test names each document that names another (docs/maintainers/game-update.md).
#define HOLVANE_RUNTIME_MAJOR 1
#define HOLVANE_RUNTIME_MINOR 14
#define HOLVANE_RUNTIME_BUILD 74

// The script extender release for that runtime: 0.2.16. The version record does not hold it; the
// simulated script extender reports it, and the README's release table names it.
#define HOLVANE_SFSE_MAJOR 0
#define HOLVANE_SFSE_MINOR 2
#define HOLVANE_SFSE_BUILD 16
