// Serial dates to calendar dates and back, the 1900 leap-year day, the 1904
// date system and the era calendar.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "render/calendar.h"

namespace QorvexR {
namespace {

struct DateCase {
  double serial;
  int year, month, day, hour, minute, second;
};

// Serials below 60 lie one day off the plain day count from 1899-12-30, which makes 1 the first of
// January 1900. From 60 on the two agree, so 59 and 60 both give 28 February. The fraction is the
// time of day: 0.75 is 18 hours.
TEST(Calendar, SerialsGiveTheirCalendarDates) {
  const DateCase cases[] = {
      {36526.75, 2000, 1, 1, 18, 0, 0},
      {0.5, 1899, 12, 31, 12, 0, 0},
      {100.9999999, 1900, 4, 10, 0, 0, 0},  // the half second carries into the next day
      {2958465, 9999, 12, 31, 0, 0, 0},
      {1, 1900, 1, 1, 0, 0, 0},
      {0, 1899, 12, 31, 0, 0, 0},
      {59, 1900, 2, 28, 0, 0, 0},
      {60, 1900, 2, 28, 0, 0, 0},  // the day 1900-02-29 does not exist
      {61, 1900, 3, 1, 0, 0, 0},
      {36585, 2000, 2, 29, 0, 0, 0},
      {45366.57326388889, 2024, 3, 15, 13, 45, 30},
      {0.520833333333333, 1899, 12, 31, 12, 30, 0},
  };
  for (const DateCase& c : cases) {
    CAfcDateTime d;
    d.Init();
    ASSERT_EQ(d.SetDate(&c.serial), 1) << c.serial;
    EXPECT_EQ(d.wYear, c.year) << c.serial;
    EXPECT_EQ(d.wMonth, c.month) << c.serial;
    EXPECT_EQ(d.wDay, c.day) << c.serial;
    EXPECT_EQ(d.wHour, c.hour) << c.serial;
    EXPECT_EQ(d.wMinute, c.minute) << c.serial;
    EXPECT_EQ(d.wSecond, c.second) << c.serial;
  }
}

// The last day is accepted only at midnight: 2958465 works, but noon of that day does not.
TEST(Calendar, ValuesOutsideTheCalendarAreRefusedAndClearTheFields) {
  for (double v : {2958465.5, -700000.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    // A valid date is set first so that the zeros afterwards prove the fields were cleared, not
    // merely left empty.
    CAfcDateTime d;
    const double ok = 36526.75;
    ASSERT_EQ(d.SetDate(&ok), 1);
    EXPECT_EQ(d.SetDate(&v), 0) << v;
    EXPECT_EQ(d.wYear + d.wMonth + d.wDay + d.wHour + d.wMinute + d.wSecond, 0) << v;
  }
  // The lower-level function behaves differently from SetDate: on failure it leaves its output as
  // it was.
  CalendarTm tm;
  tm.year = 7;
  EXPECT_FALSE(TmFromOleDate(std::numeric_limits<double>::quiet_NaN(), tm));
  EXPECT_EQ(tm.year, 7);  // nothing written
}

// The two systems lie 1462 days apart, so 43904 here is the same day as 45366 in the 1900 system.
TEST(Calendar, The1904SystemCountsFrom1904) {
  CAfcDateTime d;
  const double zero = 0, later = 43904;  // 1904-01-01; 2024-03-15
  ASSERT_EQ(d.SetDate(&zero, true), 1);
  EXPECT_EQ(d.wYear * 10000 + d.wMonth * 100 + d.wDay, 19040101);
  ASSERT_EQ(d.SetDate(&later, true), 1);
  EXPECT_EQ(d.wYear * 10000 + d.wMonth * 100 + d.wDay, 20240315);
}

// These are plain day counts without the shift SetDate applies below 60. Before day 0 the time is
// subtracted: day -1 at noon is -1.5, not -0.5.
TEST(Calendar, CalendarDatesGiveTheirDayCounts) {
  double d = -1;
  ASSERT_TRUE(OleDateFromTm(2000, 2, 29, 0, 0, 0, d));
  EXPECT_EQ(d, 36585.0);
  ASSERT_TRUE(OleDateFromTm(2000, 1, 1, 18, 0, 0, d));
  EXPECT_EQ(d, 36526.75);
  ASSERT_TRUE(OleDateFromTm(1899, 12, 29, 12, 0, 0, d));
  EXPECT_EQ(d, -1.5);  // before day 0 the time counts away from it
  // The era starts.
  const struct {
    unsigned y, m, day;
    double expected;
  } starts[] = {{2019, 5, 1, 43586}, {1989, 1, 8, 32516}, {1926, 12, 25, 9856}, {1912, 7, 30, 4595},
                {1868, 1, 1, -11686}};
  for (const auto& s : starts) {
    ASSERT_TRUE(OleDateFromTm(s.y, s.m, s.day, 0, 0, 0, d));
    EXPECT_EQ(d, s.expected) << s.y;
  }
  // One marker value serves all the refusals below: years 1900 and 2100 are not leap years, and
  // each other call has a single part out of range.
  d = 123;
  EXPECT_FALSE(OleDateFromTm(1900, 2, 29, 0, 0, 0, d));
  EXPECT_FALSE(OleDateFromTm(2100, 2, 29, 0, 0, 0, d));
  EXPECT_FALSE(OleDateFromTm(10000, 1, 1, 0, 0, 0, d));
  EXPECT_FALSE(OleDateFromTm(2000, 13, 1, 0, 0, 0, d));
  EXPECT_FALSE(OleDateFromTm(2000, 1, 0, 0, 0, 0, d));
  EXPECT_FALSE(OleDateFromTm(2000, 1, 1, 24, 0, 0, d));
  EXPECT_FALSE(OleDateFromTm(2000, 1, 1, 0, 60, 0, d));
  EXPECT_FALSE(OleDateFromTm(2000, 1, 1, 0, 0, 60, d));
  EXPECT_EQ(d, 123.0);  // nothing written
}

// The range runs from year 100 to the end of 9999. Steps of 97 days sample it, so despite the name
// not every day is tried, and the last one tested is 2958435.
TEST(Calendar, EveryDayRoundTrips) {
  for (long day = -657434; day <= 2958465; day += 97) {
    CalendarTm tm;
    ASSERT_TRUE(TmFromOleDate(double(day), tm)) << day;
    double back = 0;
    ASSERT_TRUE(OleDateFromTm(unsigned(tm.year), unsigned(tm.month), unsigned(tm.day), 0, 0, 0, back)) << day;
    ASSERT_EQ(back, double(day));
  }
}

struct EraCase {
  double serial;
  const char16_t* name;
  int year;
};

// The era changes on an exact day, but its years follow the calendar year: year minus starting
// year plus one. The seven days of 1989 before Heisei are thus still Showa 64, as 1989 - 1926 + 1
// = 64.
TEST(Calendar, ErasAndTheirYears) {
  const EraCase cases[] = {
      {32515, u"昭和", 64},  // 1989-01-07
      {32516, u"平成", 1},   // 1989-01-08
      {43585, u"平成", 31},  // 2019-04-30
      {43586, u"令和", 1},   // 2019-05-01
      {43831, u"令和", 2},   // 2020-01-01
      {4594, u"明治", 45},   // 1912-07-29
      {4595, u"大正", 1},
      {9855, u"大正", 15},   // 1926-12-24
      {9856, u"昭和", 1},
      {326, u"明治", 33},    // 1900-11-21
      {2958465, u"令和", 7981},
  };
  for (const EraCase& c : cases) {
    CAfcDateTime d;
    ASSERT_EQ(d.SetDate(&c.serial), 1);
    EXPECT_EQ(std::u16string(d.GetNengo(3)), c.name) << c.serial;
    EXPECT_EQ(d.GetWareki(), c.year) << c.serial;
  }
}

// The argument picks the form: 1 the Latin initial, 2 the first kanji, 3 the full name. 0 also
// gives the full name.
TEST(Calendar, EraNamesByLength) {
  CAfcDateTime d;
  const double s = 9856;
  ASSERT_EQ(d.SetDate(&s), 1);
  EXPECT_EQ(std::u16string(d.GetNengo(1)), u"S");
  EXPECT_EQ(std::u16string(d.GetNengo(2)), u"昭");
  EXPECT_EQ(std::u16string(d.GetNengo(3)), u"昭和");
  EXPECT_EQ(std::u16string(d.GetNengo(0)), u"昭和");
  const double r = 45366;
  ASSERT_EQ(d.SetDate(&r), 1);
  EXPECT_EQ(std::u16string(d.GetNengo(1)), u"R");
  EXPECT_EQ(std::u16string(d.GetNengo(2)), u"令");
}

// The name falls back to the earliest era, so only the year of 0 tells a caller that the date lies
// before it.
TEST(Calendar, DatesBeforeMeijiHaveNoEraYear) {
  CAfcDateTime d;
  const double s = -20000;  // 1845
  ASSERT_EQ(d.SetDate(&s), 1);
  EXPECT_EQ(std::u16string(d.GetNengo(3)), u"明治");
  EXPECT_EQ(d.GetWareki(), 0);
}

// The result is the whole part of the serial modulo 7, with 0 for Saturday: 45367 = 7 * 6481.
// Negative and NaN input gives -1, which callers must check before using it as an index.
TEST(Calendar, WeekDaysFromTheSerial) {
  EXPECT_EQ(SerialWeekDay(45367), 0);   // 2024-03-16, Saturday
  EXPECT_EQ(SerialWeekDay(1), 1);       // 1900-01-01 is a Sunday in this calendar
  EXPECT_EQ(SerialWeekDay(36526.75), 0);
  EXPECT_EQ(SerialWeekDay(-1), -1);
  EXPECT_EQ(SerialWeekDay(std::numeric_limits<double>::quiet_NaN()), -1);
}

}  // namespace
}  // namespace QorvexR
