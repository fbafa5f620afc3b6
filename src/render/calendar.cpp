// Calendar of serial dates and the era calendar (see calendar.h).
#include "render/calendar.h"

#include <array>
#include <cmath>

namespace QorvexR {
namespace {

// Days of a common year before month m + 1.
constexpr std::array<int, 13> rgMonthDays = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Day number of 1899-12-30 counted from the start of year 0.
constexpr long kDayZero = 693959;
// Half a second in days.
constexpr double kHalfSecond = 0.5 / 86400.0;
constexpr double kMaxOleDate = 2958465.0;   // 9999-12-31
constexpr double kMinOleDate = -657434.0;   // 0100-01-01

constexpr bool IsLeapYear(unsigned y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

struct EraRow {
  Nengo era;
  unsigned firstYear;
};

// Newest first; the lookup depends on that order.
constexpr std::array<EraRow, 5> kEras = {{
    {{43586.0, u"R", u"令", u"令和"}, 2019},
    {{32516.0, u"H", u"平", u"平成"}, 1989},
    {{9856.0, u"S", u"昭", u"昭和"}, 1926},
    {{4595.0, u"T", u"大", u"大正"}, 1912},
    {{-11686.0, u"M", u"明", u"明治"}, 1868},
}};

}  // namespace

bool OleDateFromTm(unsigned wYear, unsigned wMonth, unsigned wDay, unsigned wHour, unsigned wMinute,
                   unsigned wSecond, double& dtDest) {
  if (wYear > 9999 || wMonth < 1 || wMonth > 12) return false;
  const bool leap = IsLeapYear(wYear);
  const unsigned monthDays =
      unsigned(rgMonthDays[wMonth] - rgMonthDays[wMonth - 1]) + ((leap && wMonth == 2) ? 1u : 0u);
  if (wDay < 1 || wDay > monthDays || wHour > 23 || wMinute > 59 || wSecond > 59) return false;
  // The quotients count leap days through wYear itself, so January and February of a leap year
  // have one too many until the next step: 2000-01-01 gives 730486, then 730485, and 36526 after
  // kDayZero.
  long days = 365L * wYear + wYear / 4 - wYear / 100 + wYear / 400 + rgMonthDays[wMonth - 1] + long(wDay);
  if (wMonth <= 2 && leap) --days;
  days -= kDayZero;
  const double time = double(3600L * wHour + 60L * wMinute + wSecond) / 86400.0;
  // Below day 0 the fraction grows away from zero: 06:00 on day -1 is -1.25.
  dtDest = days >= 0 ? double(days) + time : double(days) - time;
  return true;
}

bool TmFromOleDate(double dtSrc, CalendarTm& out) {
  // Written so that NaN fails too: every comparison with it is false.
  if (!(dtSrc <= kMaxOleDate && dtSrc >= kMinOleDate)) return false;
  double d = dtSrc;
  // The half second goes in before the day is cut off, so 23:59:59.6 on a positive day carries
  // into the next day.
  d += d > 0 ? kHalfSecond : -kHalfSecond;

  long n = long(std::trunc(d)) + kDayZero;
  const double whole = std::trunc(d);
  const long secs = long(std::fabs(d - whole) * 86400.0);

  const long c4 = n / 146097;
  n %= 146097;
  bool leap = true;
  long c, y4, r;
  // The first century of a 400-year block has 36525 days and the others 36524; subtracting 1
  // absorbs the extra day.
  c = (n - 1) / 36524;
  if (c != 0) {
    n = (n - 1) % 36524;
    y4 = (n + 1) / 1461;
    if (y4 != 0) {
      r = (n + 1) % 1461;
    } else {
      // Centuries 1 to 3 open with a common year, so their first four-year group has only 1460
      // days. 1900-01-01 (n = 693961) lands here with c4 = 4, c = 3 and r = 0.
      leap = false;
      r = n;
    }
  } else {
    y4 = n / 1461;
    r = n % 1461;
  }
  long y1;
  if (leap) {
    y1 = (r - 1) / 365;
    if (y1 != 0) r = (r - 1) % 365;
  } else {
    y1 = r / 365;
    r %= 365;
  }
  CalendarTm tm;
  tm.year = int(400 * c4 + 100 * c + 4 * y4 + y1);
  bool feb29 = false;
  if (y1 == 0 && leap) {
    // r counts from 0, so 59 is 29 February; later days move back by one to fit the common-year
    // table.
    if (r == 59) {
      feb29 = true;
    } else if (r >= 60) {
      --r;
    }
  }
  if (feb29) {
    tm.month = 2;
    tm.day = 29;
  } else {
    ++r;
    // Dividing by 32 never overshoots the month, so the loop only moves up: r = 60 starts at 2,
    // exceeds 59 and ends as 1 March.
    int month = int(r >> 5) + 1;
    while (month < 12 && r > rgMonthDays[month]) ++month;
    tm.month = month;
    tm.day = int(r - rgMonthDays[month - 1]);
  }
  if (secs != 0) {
    tm.second = int(secs % 60);
    tm.minute = int((secs / 60) % 60);
    tm.hour = int(secs / 3600);
  }
  out = tm;
  return true;
}

int SerialWeekDay(double serial) {
  if (!(serial >= 0.0) || !std::isfinite(serial)) return -1;
  return int(std::fmod(std::floor(serial), 7.0));
}

std::int32_t CAfcDateTime::SetDate(const double* pDate, bool date1904) {
  dtDate = *pDate + (date1904 ? k1904Offset : 0.0);
  // Serial 1 becomes day 2, 1900-01-01. The 1904 offset is already in, so serial 0 of that system
  // is 1462 and stays unshifted.
  if (dtDate < 60.0) dtDate += 1.0;
  CalendarTm tm;
  if (!TmFromOleDate(dtDate, tm)) {
    // dtDate keeps the rejected value, so Era still picks a row from it.
    wYear = wMonth = wDay = wHour = wMinute = wSecond = 0;
    return 0;
  }
  wYear = std::uint16_t(tm.year);
  wMonth = std::uint16_t(tm.month);
  wDay = std::uint16_t(tm.day);
  wHour = std::uint16_t(tm.hour);
  wMinute = std::uint16_t(tm.minute);
  wSecond = std::uint16_t(tm.second);
  return 1;
}

const Nengo& CAfcDateTime::Era() const {
  for (const EraRow& row : kEras) {
    if (row.era.dtStart <= dtDate) return row.era;
  }
  return kEras.back().era;
}

std::uint16_t CAfcDateTime::GetWareki() const {
  const Nengo& era = Era();
  for (const EraRow& row : kEras) {
    // Matches by address, so Era must return a reference into kEras, not a copy.
    if (&row.era == &era) {
      const long year = long(wYear) - long(row.firstYear) + 1;
      // In 2019, January gives 2019 - 1989 + 1 = 31 and May gives 1.
      return year > 0 ? std::uint16_t(year) : 0;
    }
  }
  return 0;
}

std::u16string_view CAfcDateTime::GetNengo(int len) const {
  const Nengo& era = Era();
  if (len == 1) return era.pszLetter;
  if (len == 2) return era.pszShort;
  return era.pszLong;
}

}  // namespace QorvexR
