// A Windows DLL read as data (sim/sfse/PeFile.h): any bytes. The reader must never read outside
// them, and it gives either the export's bytes, as many as asked for, or a message.
#include <cstdint>
#include <cstdlib>

#include "sim/sfse/PeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The version record's size.
    constexpr std::size_t kRecordSize = 604;
    const sim::pe::ExportRead read =
        sim::pe::ReadExport({data, size}, "SFSEPlugin_Version", kRecordSize);
    if (read.error.empty() != (read.bytes.size() == kRecordSize) ||
        (!read.error.empty() && !read.bytes.empty())) {
        std::abort();
    }
    return 0;
}
