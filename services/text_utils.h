#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

struct FriendEntry;

// " 1 小时 1 分 1 秒 " style, in UTF-8 like every text of the account pages;
// hours are not carried into days. Any figure prints, however large.
std::string FormatDuration(std::int64_t seconds);
// Friends sort from the highest level down.
bool CompareFriendEntries(const FriendEntry& a, const FriendEntry& b);
// Seconds from now until 00:05:00 local time of the next calendar day.
std::int32_t SecondsUntilTomorrow(const Clock& clock = systemClock());
// A value in 0 .. n-1 from a generator seeded with the current second, so
// equal bounds within one second draw equal values. 0 when n is 0.
std::uint32_t RandomInt(std::uint32_t n, const Clock& clock = systemClock());

// The browser's start page cannot be read or written on this system.
bool SetIEStartPage(const std::u16string& url);
bool GetIEStartPage(std::u16string& url);
