#include "holvane_check/StackGuard.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

#include "holvane_check/SystemLibrary.h"

// The guard's value until it is seeded.
constexpr std::uintptr_t kUnseeded = 0xff0a0000;

// What -fstack-protector-strong and MinGW-w64's checked calls reach: defined here, libssp's ssp.o,
// which defines the same and imports ADVAPI32 for its seed, is never linked in.
extern "C" {
// A fixed value until it is seeded, before the program does anything; unseeded, it does nothing.
void* __stack_chk_guard = reinterpret_cast<void*>(kUnseeded);
[[noreturn]] void __stack_chk_fail();
[[noreturn]] void __chk_fail();
}

namespace {

// Says what happened on standard error, then ends the process at once, as Windows' own /GS check
// does (__fastfail): nothing of the program runs after a stack was overwritten.
[[noreturn]] __attribute__((no_stack_protector)) void Stop(const char* message, DWORD length) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, length, &written, nullptr);
    constexpr unsigned kStackCookieCheckFailure = 2;  // FAST_FAIL_STACK_COOKIE_CHECK_FAILURE
    __asm__ volatile("int $0x29" : : "c"(kStackCookieCheckFailure) : "memory");
    constexpr UINT kStackBufferOverrun = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN
    TerminateProcess(GetCurrentProcess(), kStackBufferOverrun);
    __builtin_unreachable();
}

template <DWORD N>
[[noreturn]] __attribute__((no_stack_protector)) void Stop(const char (&message)[N]) {
    Stop(message, N - 1);
}

}  // namespace

extern "C" void __stack_chk_fail() {
    Stop("HolvaneCheck: a stack buffer was overrun; it stopped at once.\r\n");
}

extern "C" void __chk_fail() {
    Stop("HolvaneCheck: a buffer overflow was caught; it stopped at once.\r\n");
}

namespace holvane_check {

bool SeedStackGuard() {
    return SeedStackGuardFrom(SystemFunction<GenRandom>(L"bcrypt.dll", "BCryptGenRandom"));
}

bool SeedStackGuardFrom(GenRandom* random) {
    constexpr ULONG kSystemPreferred = 0x00000002;  // BCRYPT_USE_SYSTEM_PREFERRED_RNG
    // Straight into the guard: a local buffer would be a guarded frame of its own.
    return random != nullptr &&
           random(nullptr, reinterpret_cast<PUCHAR>(&__stack_chk_guard), sizeof __stack_chk_guard,
                  kSystemPreferred) >= 0 &&
           __stack_chk_guard != nullptr &&
           reinterpret_cast<std::uintptr_t>(__stack_chk_guard) != kUnseeded;
}

}  // namespace holvane_check
