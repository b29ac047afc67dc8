// The simulated game's image, once the game is running with the plugin installed: its trampolines
// are executable but, as on any hardened system, no page of the process is both writable and
// executable.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Session.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// Each region of the process that is writable and executable: its start, size and protection.
std::vector<std::string> WritableAndExecutable() {
    std::vector<std::string> regions;
#if defined(_WIN32)
    MEMORY_BASIC_INFORMATION region{};
    for (auto* at = static_cast<std::uint8_t*>(nullptr);
         VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<std::uint8_t*>(region.BaseAddress) + region.RegionSize) {
        const DWORD protection = region.Protect & 0xFF;
        if (region.State == MEM_COMMIT &&
            (protection == PAGE_EXECUTE_READWRITE || protection == PAGE_EXECUTE_WRITECOPY)) {
            std::ostringstream line;
            line << region.BaseAddress << " +0x" << std::hex << region.RegionSize
                 << " protection 0x" << protection;
            regions.push_back(line.str());
        }
    }
#else
    std::istringstream maps(test::ReadFile("/proc/self/maps"));
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        fields >> range >> permissions;
        if (permissions.find('w') != std::string::npos &&
            permissions.find('x') != std::string::npos) {
            regions.push_back(line);
        }
    }
#endif
    return regions;
}

TEST(GameImage, NoPageIsWritableAndExecutable) {
    test::Session session;
    ASSERT_TRUE(session.Start());
    session.game.SwitchView();
    session.game.LoadSave();
    EXPECT_EQ(session.game.RelaxedWaitTime(), 0.5f) << "the plugin did not reach the game";
    EXPECT_EQ(WritableAndExecutable(), std::vector<std::string>());
}

}  // namespace
