# Writes the SHA-256 and the size of the plugin HolvaneCheck carries into a header HolvaneCheck
# compiles, once the DLL is linked and stripped:
#   cmake -DDLL=bin/Holvane.dll -DOUT=CarriedDigest.h -P carried_digest.cmake
# The same DLL bytes give the same header byte for byte, so the same program; a header that would
# not change is not written again.
file(SHA256 "${DLL}" digest)
file(SIZE "${DLL}" size)
file(CONFIGURE OUTPUT "${OUT}" CONTENT "// Made by holvane_check/carried_digest.cmake from the stripped Holvane.dll of this build.
#pragma once

namespace holvane_check {

// The SHA-256 of the Holvane.dll this build packs beside HolvaneCheck.exe, in lower-case hex.
inline constexpr char kCarriedSha256[] = \"${digest}\";
// Its size in bytes: a file of another size is refused before it is copied.
inline constexpr unsigned long long kCarriedSize = ${size};

}  // namespace holvane_check
" @ONLY)
