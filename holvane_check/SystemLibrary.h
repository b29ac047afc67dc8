// Windows' own libraries, from System32 only. A game folder holds other mods' proxy DLLs
// (dxgi.dll, version.dll, winmm.dll) and a downloads folder holds anything, so no DLL of a
// system library's name beside HolvaneCheck.exe or in the current folder may ever be loaded:
// HolvaneCheck imports KERNEL32 and the C runtime alone, known DLLs that Windows always takes from
// System32 (its stack protector is its own, holvane_check/StackGuard.h, so that it imports no
// ADVAPI32), sets the search in a TLS callback, before the C runtime starts
// (holvane_check/main.cpp), and takes every other function from here. What it imports is bound
// before that callback runs, and under Wine a native-first override takes such a library from the
// program's folder first: that folder is one of its own, holding only what the archive put there.
// Its manifest is built in (HolvaneCheck.rc), so that none beside it can send a library elsewhere.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <string>

namespace holvane_check {

// "error 5: Access is denied.", for a message.
std::string WindowsError(DWORD code);

// Every later load of the process, dependencies included, searches System32 only. False when
// Windows cannot be told so.
bool SearchSystem32Only();

// The file module was loaded from (null: the program itself); empty when Windows cannot say.
std::filesystem::path ModulePath(HMODULE module);

// The function name of library, loaded from System32; null when either is missing.
template <class Function>
Function* SystemFunction(const wchar_t* library, const char* name) {
    HMODULE const module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module == nullptr
               ? nullptr
               : reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace holvane_check
