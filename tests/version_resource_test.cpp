// The DLL's Windows version resource, read back the way Explorer and mod managers read it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "sim/files/Utf8Path.h"
#include "sim/sfse/ScriptExtender.h"

namespace {

// The key names one language and code page block, so a string stored under another translation
// counts as missing. VerQueryValueA points value into info's own buffer; the returned string is a
// copy that outlives it.
std::string StringValue(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) {
        return "<missing>";
    }
    return std::string(value);
}

TEST(VersionResource, CarriesThePluginsIdentity) {
    const std::wstring dll = sim::files::Utf8Path(sim::PluginBesideProgram()).wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(dll.c_str(), &ignored);
    // The call reports failure as size 0, for instance for a file without a version resource;
    // stopping here keeps an empty buffer from being queried.
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(dll.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020005u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020005u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);

    const char* const name = "Holvane - SFSE Plugin by Dorvesk";
    for (const char* field :
         {"FileDescription", "InternalName", "OriginalFilename", "ProductName"}) {
        EXPECT_EQ(StringValue(info, field), name) << field;
    }
    EXPECT_EQ(StringValue(info, "CompanyName"), "Dorvesk");
    EXPECT_EQ(StringValue(info, "FileVersion"), "2.5.0.0");
    EXPECT_EQ(StringValue(info, "ProductVersion"), "2.5.0.0");
}

}  // namespace
