/*
 * Checks the text helpers: duration text, the wait until the next day, the clock-seeded draw, the
 * ordering of friend entries, and the start page calls, which here always report failure.
 */
#include "services/text_utils.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"
#include "wire/friend_entry.h"

namespace {

// Zero and negative durations give a single space; otherwise each nonzero unit is written with
// spaces around it. For example, 2147483648 s is 596523 h (2147482800 s) plus 848 s, which is 14
// min 8 s.
TEST(FormatDuration, UnitsAppearOnlyWhenPositive) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    for (const Case& c :
         std::initializer_list<Case>{{0, " "},
                                     {-1, " "},
                                     {-3661, " "},
                                     {59, " 59 秒 "},
                                     {60, " 1 分 "},
                                     {3600, " 1 小时 "},
                                     {3661, " 1 小时 1 分 1 秒 "},
                                     {90000, " 25 小时 "},
                                     // Figures from the server past 31 bits.
                                     {2'147'483'648, " 596523 小时 14 分 8 秒 "},
                                     {4'294'967'295, " 1193046 小时 28 分 15 秒 "},
                                     {INT64_MAX, " 2562047788015215 小时 30 分 7 秒 "}})
        EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

// The target is 00:05:00 of the next day: from 00:04:00 that is 86400 + 60 = 86460 s, and from
// 23:59:59 it is 1 + 300 = 301 s.
TEST(SecondsUntilTomorrow, AimsAtFivePastMidnightOfTheNextDay) {
    FakeClock clock;
    struct Case {
        int hour, minute, second;
        std::int32_t expected;
    };
    for (const Case& c :
         std::initializer_list<Case>{{0, 4, 0, 86'460}, {23, 59, 59, 301}, {0, 0, 0, 86'700}}) {
        clock.setWallSeconds(fromLocalTime({2026, 6, 15, c.hour, c.minute, c.second}));
        EXPECT_EQ(SecondsUntilTomorrow(clock), c.expected) << c.hour << ":" << c.minute;
    }
}

// The draw depends only on the clock, so two calls without advancing agree, and a bound of 0
// yields 0.
TEST(RandomInt, SameSecondSameDrawAndAlwaysBelowTheBound) {
    FakeClock clock;
    EXPECT_EQ(RandomInt(1000, clock), RandomInt(1000, clock));
    for (std::uint32_t bound : {5u, 30u, 1000u, 3000u, 5000u}) {
        for (int second = 0; second < 50; ++second) {
            clock.advance(1000);
            EXPECT_LT(RandomInt(bound, clock), bound);
        }
    }
    EXPECT_EQ(RandomInt(0, clock), 0u);
}

// 0x80000000 would be negative as a signed 32-bit value, yet it must still sort ahead of 1; equal
// levels compare false both ways, as a strict ordering needs.
TEST(CompareFriendEntries, HigherLevelsFirstAsUnsignedNumbers) {
    FriendEntry low, high, equal;
    low.level = 1;
    high.level = 0x80000000u;
    equal.level = 1;
    EXPECT_TRUE(CompareFriendEntries(high, low));
    EXPECT_FALSE(CompareFriendEntries(low, high));
    EXPECT_FALSE(CompareFriendEntries(low, equal));
    EXPECT_FALSE(CompareFriendEntries(equal, low));
}

TEST(StartPage, CannotBeReadOrWrittenHere) {
    std::u16string page = u"unchanged";
    EXPECT_FALSE(GetIEStartPage(page));
    EXPECT_EQ(page, u"unchanged");
    EXPECT_FALSE(SetIEStartPage(u"http://127.0.0.1/"));
}

}  // namespace
