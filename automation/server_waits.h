#pragma once

#include <algorithm>
#include <cstdint>

// The longest the actions wait, in seconds, before they look at a part of
// the club again. A wait the server names is held to the one of its step:
// the next look reads the server's figure afresh, while a wild figure would
// leave that part alone for the rest of the run.
constexpr std::uint32_t kDeviceWait = 9'999;        // also when a device gives no answer
constexpr std::uint32_t kStockUpgradeWait = 3'600;  // also when no wine can be upgraded
constexpr std::uint32_t kMixingWait = 1'800;        // also when no wine needs mixing
constexpr std::uint32_t kGuestRefreshWait = 7'200;  // the free guest refresh comes this often
constexpr std::uint32_t kStaminaWait = 300;         // the stamina timer runs up to it

// `seconds` that the server named, held to the step's `longest` wait.
constexpr std::uint32_t ServerWait(std::uint64_t seconds, std::uint32_t longest) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(seconds, longest));
}
