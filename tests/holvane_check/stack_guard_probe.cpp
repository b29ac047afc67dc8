// HolvaneCheck's stack guard, seeded as the program seeds it (holvane_check/StackGuard.h): seeded
// from BCryptGenRandom it is no longer its initial value, and a random source that answers success
// but fills nothing is refused. Exit status 0 when both hold; what failed on standard error.
//   stack_guard_probe.exe
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "holvane_check/StackGuard.h"

extern "C" void* __stack_chk_guard;

namespace {

// As a stand-in for BCryptGenRandom that answers success and writes nothing.
LONG WINAPI FillsNothing(void*, PUCHAR, ULONG, ULONG) {
    return 0;
}

}  // namespace

// No guard of its own: its frame begins before the guard is seeded.
__attribute__((no_stack_protector)) int main() {
    void* const initial = __stack_chk_guard;
    if (holvane_check::SeedStackGuardFrom(&FillsNothing)) {
        std::fputs("FAIL: a random source that fills nothing was taken for a seed\n", stderr);
        return 1;
    }
    if (!holvane_check::SeedStackGuard()) {
        std::fputs("FAIL: no seed from BCryptGenRandom\n", stderr);
        return 1;
    }
    if (__stack_chk_guard == initial) {
        std::fputs("FAIL: seeded, the guard is still its initial value\n", stderr);
        return 1;
    }
    std::printf("the guard, seeded from BCryptGenRandom, is no longer its initial value %p\n",
                initial);
    return 0;
}
