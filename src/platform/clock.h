// Local time and the operating-system version as the engine asks for them.
#ifndef QORVEX_PLATFORM_CLOCK_H
#define QORVEX_PLATFORM_CLOCK_H

namespace QorvexR::platform {

struct LocalTime {
  int year;         // e.g. 2024
  int month;        // 1-12
  int day;          // 1-31
  int hour;         // 0-23
  int minute;       // 0-59
  int second;       // 0-59 (60 on a leap second)
  int millisecond;  // 0-999
  int weekday;      // 0 = Sunday
};

// The current local time (time zone of the process).
LocalTime GetLocalTime() noexcept;

// The version the engine sees: always the NT family (platform id 2).
struct OsVersion {
  int major = 6;
  int minor = 2;
  int build = 9200;
  int platform_id = 2;
};

OsVersion GetOsVersion() noexcept;

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_CLOCK_H
