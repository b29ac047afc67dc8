// A plugin binary read as data, never run: its SHA-256 and its version record (read by the
// bounds-checked PE reader, sim/sfse/PeFile.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/sfse/ScriptExtender.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace holvane_check {

namespace fs = std::filesystem;

struct PluginFile {
    std::string sha256;             // lower-case hex; empty when the file was not hashed
    sim::VersionRecordRead record;  // or why there is none
    std::string version;            // "2.5", when there is a record
    std::string error;              // the file could not be read or hashed: why
};

// Reads the whole file behind handle (opened for reading) from its start. A file larger than any
// plugin (64 MB) is neither read nor hashed: its record says so.
PluginFile ReadPlugin(HANDLE file);

// This release: "2.5", as its archives are named (Holvane-2.5.zip).
std::string Release();

}  // namespace holvane_check
