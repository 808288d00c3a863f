#pragma once

#include <algorithm>
#include <cstdint>

// The waits, in seconds, that the actions keep where the server names none.
constexpr std::uint32_t kDeviceWait = 9'999;        // a device that gives no answer
constexpr std::uint32_t kStockUpgradeWait = 3'600;  // no wine can be upgraded
constexpr std::uint32_t kMixingWait = 1'800;        // no wine needs mixing
constexpr std::uint32_t kGuestRefreshWait = 7'200;  // the free guest refresh comes this often
constexpr std::uint32_t kStaminaWait = 300;         // the stamina timer runs up to it

// No mix, stock upgrade, device or guest refresh of the game takes anywhere
// near a month. A figure beyond it (2^31 s and more: a field gone wrong)
// is held there, so that the part of the club it names is looked at again.
constexpr std::uint32_t kLongestServerWait = 30 * 24 * 3'600;

// A wait the server names, followed as named up to kLongestServerWait.
constexpr std::uint32_t ServerWait(std::uint64_t seconds) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(seconds, kLongestServerWait));
}
