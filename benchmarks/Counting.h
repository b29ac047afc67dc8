// Counts, for the whole process, heap allocations, file-existence tests and file opens. The
// program defines malloc and its kin, stat and fopen64 itself, forwarding each to the C library,
// and exports them, so the plugin and the platform library reach these too.
#pragma once

#include <cstdint>

namespace bench {

struct Counts {
    std::uint64_t allocations = 0;     // malloc, calloc, realloc, aligned allocations
    std::uint64_t existenceTests = 0;  // stat: what the platform's existence test makes
    std::uint64_t fileOpens = 0;       // fopen64: what an input file stream makes

    Counts operator-(const Counts& earlier) const {
        return {allocations - earlier.allocations, existenceTests - earlier.existenceTests,
                fileOpens - earlier.fileOpens};
    }
    Counts& operator+=(const Counts& more) {
        allocations += more.allocations;
        existenceTests += more.existenceTests;
        fileOpens += more.fileOpens;
        return *this;
    }
};

Counts CountsNow();

}  // namespace bench
