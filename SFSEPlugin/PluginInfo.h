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

// The game runtime the offsets in host/HostGame.h were taken from: 1.14.74.
#define HOLVANE_RUNTIME_MAJOR 1
#define HOLVANE_RUNTIME_MINOR 14
#define HOLVANE_RUNTIME_BUILD 74
