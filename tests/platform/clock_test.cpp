/*
 * Compares the broken-down local time with what localtime_r gives, and expects OS platform id 2.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace QorvexR::platform {
namespace {

TEST(Clock, LocalTimeAgreesWithTheCLibrary) {
  time_t before = time(nullptr);
  LocalTime t = GetLocalTime();
  time_t after = time(nullptr);
  struct tm tm {};
  // Compare with whichever second the call fell into.
  bool match = false;
  // If the second turns over around the call, before and after differ by one, and both seconds are
  // tried until one matches.
  for (time_t s = before; s <= after && !match; ++s) {
    localtime_r(&s, &tm);
    match = t.year == tm.tm_year + 1900 && t.month == tm.tm_mon + 1 && t.day == tm.tm_mday &&
            t.hour == tm.tm_hour && t.minute == tm.tm_min && t.second == tm.tm_sec &&
            t.weekday == tm.tm_wday;
  }
  EXPECT_TRUE(match);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LE(t.millisecond, 999);
}

TEST(Clock, OsVersionIsTheNtFamily) { EXPECT_EQ(GetOsVersion().platform_id, 2); }

}  // namespace
}  // namespace QorvexR::platform
