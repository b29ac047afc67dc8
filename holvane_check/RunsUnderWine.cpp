/*
 * Looks up wine_get_version in the ntdll.dll already loaded and calls it if it is there; a missing
 * module, export or answer gives an empty string.
 */
#include "holvane_check/RunsUnderWine.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace holvane_check {

std::string WineVersion() {
    HMODULE const ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return {};
    }
    using Version = const char*();
    const auto version = reinterpret_cast<Version*>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    const char* const text = version == nullptr ? nullptr : version();
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace holvane_check
