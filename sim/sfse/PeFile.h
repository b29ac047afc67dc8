// A 64-bit Windows DLL read as data, never loaded: the bytes an export names, as the loader would
// map them. Every address and size the file gives is checked against the file and against the
// image it describes before anything is read, so a damaged file gives a message, never a read
// outside its bytes. A pure function over bytes: the Linux build compiles and tests it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim::pe {

// What kept the export from being read, where the script extender's scan tells it apart.
enum class Fault {
    kNone,
    kNotAnImage,    // no DOS and PE signatures: not a Windows program at all
    kThirtyTwoBit,  // a PE32 image, built for 32-bit Windows
    kNoExport,      // no export of that name
    kOther,         // damaged, for another machine, or the export not in the file's data
};

struct ExportRead {
    std::vector<std::uint8_t> bytes;  // size bytes at the export; empty when error is not
    std::string error;                // for a person, without the file's name; empty on success
    Fault fault = Fault::kNone;
};

// The size bytes at the export named name of file, a PE32+ (x64) image. They must lie in the
// file's data of one section (not in the zero-filled rest the loader adds).
ExportRead ReadExport(std::span<const std::uint8_t> file, std::string_view name, std::size_t size);

}  // namespace sim::pe
