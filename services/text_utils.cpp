/*
 * Small text and time helpers: duration text, friend ordering, the wait until just after midnight,
 * a clock-seeded random draw, and start-page stubs that always fail.
 */
#include "services/text_utils.h"

#include <Poco/Random.h>

#include "wire/friend_entry.h"

std::string FormatDuration(std::int64_t seconds) {
    // A unit that is zero is left out: 3661 gives " 1 小时 1 分 1 秒 ", 60 gives " 1 分 ", and zero or
    // a negative count gives " ".
    const std::int64_t hours = seconds / 60 / 60;
    const std::int64_t minutes = (seconds / 60) % 60;
    const std::int64_t secs = seconds % 60;
    std::string text;
    if (hours > 0) text += " " + std::to_string(hours) + " 小时";
    if (minutes > 0) text += " " + std::to_string(minutes) + " 分";
    if (secs > 0) text += " " + std::to_string(secs) + " 秒";
    return text + " ";
}

bool CompareFriendEntries(const FriendEntry& a, const FriendEntry& b) { return a.level > b.level; }

std::int32_t SecondsUntilTomorrow(const Clock& clock) {
    const std::int64_t now = clock.wallSeconds();
    // Stepping a whole day ahead before resetting the time fields lands on the next date, so at
    // 23:00 the result is 3900 seconds.
    LocalTime target = toLocalTime(now + 86'400);
    target.hour = 0;
    target.minute = 5;
    target.second = 0;
    return static_cast<std::int32_t>(fromLocalTime(target) - now);
}

std::uint32_t RandomInt(std::uint32_t n, const Clock& clock) {
    if (n == 0) return 0;
    Poco::Random generator(256);
    generator.seed(static_cast<Poco::UInt32>(clock.wallSeconds()));
    return generator.next(n);
}

bool SetIEStartPage(const std::u16string&) { return false; }

bool GetIEStartPage(std::u16string&) { return false; }
