/*
 * Splits one realtime clock reading into calendar fields, and reports a fixed system version.
 */
#include "platform/clock.h"

#include <ctime>

namespace QorvexR::platform {

LocalTime GetLocalTime() noexcept {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  struct tm tm {};
  // Falls back to UTC when the local conversion fails.
  if (!::localtime_r(&secs, &tm)) ::gmtime_r(&secs, &tm);
  // tm_year 124 with tm_mon 0 becomes year 2024, month 1.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                   tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000), tm.tm_wday};
}

OsVersion GetOsVersion() noexcept { return OsVersion{}; }

}  // namespace QorvexR::platform
