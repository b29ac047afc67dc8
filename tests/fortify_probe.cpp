// Built with the flags of every Windows binary, never linked: a copy of a length known only at run
// time into a buffer whose size the compiler knows. Where _FORTIFY_SOURCE takes effect, the C
// library's headers turn it into a checked call (__memcpy_chk), which tests/binary_tables_test.sh
// looks for.
#include <cstddef>
#include <cstring>

extern "C" void HolvaneFortifyProbe(char* out, const char* in, std::size_t length) {
    char buffer[16];
    std::memcpy(buffer, in, length);
    std::memcpy(out, buffer, sizeof buffer);
}
