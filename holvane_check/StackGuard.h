// HolvaneCheck's own runtime for the stack protector and the checked calls of _FORTIFY_SOURCE, in
// place of libssp's. libssp seeds its guard through ADVAPI32's CryptAcquireContextA and
// CryptGenRandom, so the program imported ADVAPI32, and with it, on Windows 8 and later, its
// forwards to CRYPTSP.dll, which is not a known DLL: the loader would look for it beside the
// program before any code of the program runs (not seen here: no Windows on these machines).
// This one takes its seed from BCryptGenRandom, loaded from System32 once the program has set
// where libraries come from, and the program imports KERNEL32 and msvcrt alone.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace holvane_check {

// Seeds the guard from Windows' own random numbers; false when Windows gives none. Called once,
// at the start of wmain, once the search for libraries is System32-only: no function that is live
// then may have a guard, since a frame that began under the old guard fails as it returns. It and
// its callers have no guard of their own.
__attribute__((no_stack_protector)) bool SeedStackGuard();

// BCryptGenRandom's signature.
using GenRandom = LONG WINAPI(void*, PUCHAR, ULONG, ULONG);
// The same from random (null: none): false also when it answers success and the guard is still
// its initial value, or zero, as a stand-in that fills nothing leaves it.
__attribute__((no_stack_protector)) bool SeedStackGuardFrom(GenRandom* random);

}  // namespace holvane_check
