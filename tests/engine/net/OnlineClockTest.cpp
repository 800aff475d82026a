/*
 * Checks formatOnlineClock on millisecond counts: zero gives an empty string, partial seconds are
 * dropped, and hours grow past 24.
 */
#include <gtest/gtest.h>

#include "net/OnlineClock.h"

TEST(OnlineClock, HoursAreNotLimitedToADay) {
    using orv::net::formatOnlineClock;
    EXPECT_EQ(formatOnlineClock(0), "");
    // 999 ms is under one second, yet unlike 0 it already shows a clock.
    EXPECT_EQ(formatOnlineClock(999), "00:00:00");
    EXPECT_EQ(formatOnlineClock(61'000), "00:01:01");
    EXPECT_EQ(formatOnlineClock(3'600'000), "01:00:00");
    EXPECT_EQ(formatOnlineClock(25 * 3'600'000LL + 59 * 60'000 + 59'000), "25:59:59");
}
