// Calendar of spreadsheet serial dates and the Japanese era calendar.
//
// A serial date counts whole days since the start of 1900, the time of day
// being the fraction. Serial 60 stands for 1900-02-29, a day the calendar
// does not have, so serials below 60 are one day behind the OLE Automation
// day count used inside (day 0 = 1899-12-30; for negative days the time is
// counted away from day 0). A book in the 1904 date system counts from
// 1904-01-01 as day 0: its serials are 1462 days behind those of the 1900
// system.
//
// Era table, newest first (first day in the OLE day count):
//   令和 R 令  2019-05-01  43586
//   平成 H 平  1989-01-08  32516
//   昭和 S 昭  1926-12-25   9856
//   大正 T 大  1912-07-30   4595
//   明治 M 明  1868-01-01 -11686
// A date falls in the first era whose first day is not after it; dates
// before 1868-01-01 fall back to the oldest era.
#ifndef QORVEX_RENDER_CALENDAR_H
#define QORVEX_RENDER_CALENDAR_H

#include <cstdint>
#include <string_view>

namespace QorvexR {

// Days between serial 0 of the 1904 date system and serial 0 of the 1900
// system.
inline constexpr double k1904Offset = 1462.0;

struct CalendarTm {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// OLE day count of a calendar date and time: true and dtDest, or false for
// a year past 9999, a month outside 1..12, a day the month does not have,
// or a time outside 23:59:59 (dtDest then keeps its value).
bool OleDateFromTm(unsigned wYear, unsigned wMonth, unsigned wDay, unsigned wHour, unsigned wMinute,
                   unsigned wSecond, double& dtDest);
// Calendar date and time of an OLE day count, rounded to the nearest
// second: true and out, or false for NaN and for days outside
// 0100-01-01 .. 9999-12-31 (out then keeps its value).
bool TmFromOleDate(double dtSrc, CalendarTm& out);

// Day of the week of a serial date of the 1900 system, 0 Saturday .. 6
// Friday, from its whole day number (serial 1, 1900-01-01, is a Sunday in
// this calendar); -1 for a negative or non-finite serial.
int SerialWeekDay(double serial);

struct Nengo {
  double dtStart;  // first day, OLE day count
  std::u16string_view pszLetter;
  std::u16string_view pszShort;
  std::u16string_view pszLong;
};

// A date and time of day taken from a serial date, with its era.
class CAfcDateTime {
 public:
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  double dtDate = 0.0;  // OLE day count of the serial given to SetDate

  // Kept for the callers of the original interface: the era table is a
  // constant and needs no preparation.
  void Init() {}
  // Takes a serial date (1904 date system when date1904): 1 and the six
  // fields, or 0 for a value outside the calendar (the fields are 0).
  std::int32_t SetDate(const double* pDate, bool date1904 = false);
  // Year of the era of the stored date (1 for its first calendar year); 0
  // for a date before the oldest era's first year.
  std::uint16_t GetWareki() const;
  // Era name of the stored date: len 1 the letter, 2 the one-character
  // name, any other value the full name.
  std::u16string_view GetNengo(int len) const;
 private:
  const Nengo& Era() const;
};

}  // namespace QorvexR

#endif  // QORVEX_RENDER_CALENDAR_H
