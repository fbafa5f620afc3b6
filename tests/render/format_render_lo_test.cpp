// The renderer against LibreOffice: a table of values and formats is written
// into one book by the library, LibreOffice converts it to CSV with the cells
// as shown, and each shown text must equal the text FormatCellData gives.
// Where LibreOffice is known to show something other than a spreadsheet on
// a Japanese system, the case names the difference and its expected text is
// the one this library is made to show.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "render/format_render_support.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

// Known differences of LibreOffice.
// General shows what fits a cell of standard width (12 significant digits,
// scientific from 1E+11 and below 1E-6); LibreOffice's CSV writes every digit.
constexpr const char* kGeneralWidth = "General in a standard cell";
// A negative value that rounds to zero keeps its minus sign.
constexpr const char* kNegativeZero = "negative zero keeps its sign";
// A point without decimals stays.
constexpr const char* kBarePoint = "point without decimals";
// Format strings are stored in code page 932: the book holds "\" for the yen
// sign (which Japanese fonts show as the yen sign) and "?" for the euro sign,
// so LibreOffice shows those bytes; FormatCellData gets the string itself.
constexpr const char* kCodePage = "format stored in code page 932";
// Serials below 61 count the nonexistent 1900-02-29; LibreOffice does not.
constexpr const char* kLeapDay = "1900 leap-year day";
// aaa and aaaa are Japanese weekday names on a Japanese system; LibreOffice
// needs a Japanese locale tag for them.
constexpr const char* kLocaleWeekday = "Japanese weekday without locale tag";
// Era codes g and e are Japanese eras on a Japanese system; LibreOffice
// needs a Japanese locale tag for them.
constexpr const char* kLocaleEra = "Japanese era without locale tag";
// AM/PM codes keep the letter case of the format.
constexpr const char* kAmPmCase = "AM/PM letter case";
// Times are rounded to the nearest second before they are shown;
// LibreOffice cuts them.
constexpr const char* kSecondRounding = "time rounded to the second";
// Numbers carry 12 significant digits unless 15 are asked for.
constexpr const char* kTwelveDigits = "12 significant digits";

// One row describes one cell and serves both tests. Render hands its fields to FormatCellData, and
// the LibreOffice test writes the same fields into a book. The place of a row in kCases is also
// its worksheet row, so rows can be added, removed or moved freely, but both walks in the
// LibreOffice test must keep going through the whole table in order.
struct LoCase {
  // Chooses which of the next two fields is the input. True means a text cell taken from data, and
  // such rows carry 0 as value; false means a number taken from value, and such rows carry an
  // empty data.
  bool text;
  // Dates and times are plain numbers too: whole days in front of the point, the part of a day
  // behind it. For example 45366.57326388889 is day 45366 (2024/03/15) plus 0.57326388889 * 86400
  // = 49530 seconds, which is 13:45:30.
  double value;
  // Must not be null even in a number row, where an empty string stands in. A failing text row
  // streams this pointer into its message.
  const char* data;
  const char* format;
  // Compared after qtest::Shown, so a colour or a fill leaves no trace and a space code counts as
  // one blank: "[Red]0" and "0*-" both give "5" for 5, while "0_);(0)" gives "5 " with a blank at
  // the end. Blanks are significant, as in "2    " for 2 under "# ?/?", where the unused fraction
  // keeps its width.
  const char* expected;    // the text shown, markers as a cell shows them
  // Turns the LibreOffice comparison round instead of leaving it out: with nullptr the two texts
  // must be equal, with a reason they must be different. The reason itself is used only in the
  // failure message. FormatCellData has to give the expected text in either case.
  const char* loDiffers;   // why LibreOffice shows something else, or nullptr
};

// clang-format off
const LoCase kCases[] = {
    {false, 0, "", "General", "0", nullptr},
    {false, 1, "", "General", "1", nullptr},
    {false, -1, "", "General", "-1", nullptr},
    {false, 0.5, "", "General", "0.5", nullptr},
    {false, 1234.5, "", "General", "1234.5", nullptr},
    {false, 10000000000, "", "General", "10000000000", nullptr},
    {false, 12345678901, "", "General", "12345678901", nullptr},
    {false, 123456789012, "", "General", "1.23457E+11", kGeneralWidth},
    {false, 1.23456789E+15, "", "General", "1.23457E+15", kGeneralWidth},
    {false, 0.00001, "", "General", "0.00001", nullptr},
    {false, 1.5E-07, "", "General", "1.5E-07", kGeneralWidth},
    {false, -0.25, "", "General", "-0.25", nullptr},
    {false, 0.30000000000000004, "", "General", "0.3", nullptr},
    {false, 1E+15, "", "General", "1E+15", kGeneralWidth},
    {false, 3.14159265358979, "", "General", "3.14159265359", kGeneralWidth},
    {false, -1234.5, "", "[Red]General", "-1234.5", nullptr},
    {false, 0, "", "0", "0", nullptr},
    {false, 1.5, "", "0", "2", nullptr},
    {false, 2.5, "", "0", "3", nullptr},
    {false, -2.5, "", "0", "-3", nullptr},
    {false, 0.4, "", "0", "0", nullptr},
    {false, 1234567.891, "", "0", "1234568", nullptr},
    {false, 1.005, "", "0.00", "1.01", nullptr},
    {false, 2.675, "", "0.00", "2.68", nullptr},
    {false, -0.001, "", "0", "-0", kNegativeZero},
    {false, -0.01, "", "0.0", "-0.0", kNegativeZero},
    {false, 1234567, "", "#,##0", "1,234,567", nullptr},
    {false, -1234567, "", "#,##0", "-1,234,567", nullptr},
    {false, 0, "", "#,##0", "0", nullptr},
    {false, 999.5, "", "#,##0", "1,000", nullptr},
    {false, 1234.567, "", "#,##0.00", "1,234.57", nullptr},
    {false, -1234.567, "", "#,##0.00", "-1,234.57", nullptr},
    {false, 0.005, "", "#,##0.00", "0.01", nullptr},
    {false, 42, "", "00000", "00042", nullptr},
    {false, 1234567, "", "000-0000", "123-4567", nullptr},
    {false, 0, "", "#", "", nullptr},
    {false, 1.5, "", "#.##", "1.5", nullptr},
    {false, 2, "", "0.###", "2.", kBarePoint},
    {false, 0.5, "", "#.00", ".50", nullptr},
    {false, 0.5, "", "0.00", "0.50", nullptr},
    {false, 1.25, "", "?.?\?", "1.25", nullptr},
    {false, 12.5, "", "?\?.?\?", "12.5 ", nullptr},
    {false, 1234567, "", "# ###", "1234 567", nullptr},
    {false, 5, "", "(0)", "(5)", nullptr},
    {false, 123, "", "0000.0", "0123.0", nullptr},
    {false, 0.255, "", "0%", "26%", nullptr},
    {false, 0.12345, "", "0.00%", "12.35%", nullptr},
    {false, -0.5, "", "0.0%", "-50.0%", nullptr},
    {false, 1, "", "0%", "100%", nullptr},
    {false, 0.256, "", "0.0%", "25.6%", nullptr},
    {false, 1234567, "", "0,", "1235", nullptr},
    {false, 1234567, "", "#,##0,", "1,235", nullptr},
    {false, 1234567890, "", "#,##0,,", "1,235", nullptr},
    {false, 1234567, "", "0.0,,", "1.2", nullptr},
    {false, 999, "", "0,", "1", nullptr},
    {false, 12345, "", "0.00E+00", "1.23E+04", nullptr},
    {false, 0.00012345, "", "0.00E+00", "1.23E-04", nullptr},
    {false, -12345, "", "0.00E+00", "-1.23E+04", nullptr},
    {false, 0, "", "0.00E+00", "0.00E+00", nullptr},
    {false, 1, "", "0.00E+00", "1.00E+00", nullptr},
    {false, 12345, "", "##0.0E+0", "12.3E+3", nullptr},
    {false, 0.00012345, "", "##0.0E+0", "123.5E-6", nullptr},
    {false, 1234567, "", "##0.0E+0", "1.2E+6", nullptr},
    {false, 12345, "", "0.0E-0", "1.2E4", nullptr},
    {false, 0.001, "", "0.0E-0", "1.0E-3", nullptr},
    {false, 9.99, "", "0E+0", "1E+1", nullptr},
    {false, 9.999, "", "0.00E+00", "1.00E+01", nullptr},
    {false, 123456789, "", "0.000E+00", "1.235E+08", nullptr},
    {false, 1.75, "", "# ?/?", "1 3/4", nullptr},
    {false, 0.5, "", "# ?/?", " 1/2", nullptr},
    {false, 2, "", "# ?/?", "2    ", nullptr},
    {false, 0, "", "# ?/?", "0    ", nullptr},
    {false, 3.3333, "", "# ?/?", "3 1/3", nullptr},
    {false, -1.25, "", "# ?/?", "-1 1/4", nullptr},
    {false, 0.99, "", "# ?/?", "1    ", nullptr},
    {false, 3.14159, "", "# ?\?/?\?", "3 14/99", nullptr},
    {false, 1.75, "", "# ?\?/?\?", "1  3/4 ", nullptr},
    {false, 0.37, "", "# ?\?/?\?", " 27/73", nullptr},
    {false, 0.37, "", "?\?/?\?", "27/73", nullptr},
    {false, 1.75, "", "?\?/?\?", " 7/4 ", nullptr},
    {false, 0.625, "", "# ?/8", " 5/8", nullptr},
    {false, 1.3, "", "# ?/8", "1 2/8", nullptr},
    {false, 0.3, "", "# ?\?/16", "  5/16", nullptr},
    {false, 0.75, "", "?/4", "3/4", nullptr},
    {false, 2.5, "", "# ?/2", "2 1/2", nullptr},
    {false, 0.5, "", "0 ?/?", "0 1/2", nullptr},
    {false, 3.14159, "", "# ?\?\?/?\?\?", "3  16/113", nullptr},
    {false, 0.1, "", "# ?/?", " 1/9", nullptr},
    {false, 5.0625, "", "# ?\?/?\?", "5  1/16", nullptr},
    {false, -5, "", "0;(0)", "(5)", nullptr},
    {false, 5, "", "0;(0)", "5", nullptr},
    {false, 0, "", "0;-0;\"zero\"", "zero", nullptr},
    {false, 0, "", "0.0;-0.0;\"zero\"", "zero", nullptr},
    {false, -3, "", "0.0;-0.0;\"zero\"", "-3.0", nullptr},
    {false, -5, "", "#,##0;[Red]-#,##0", "-5", nullptr},
    {false, 0, "", "0;-0;", "", nullptr},
    {false, 5, "", "0;-0;", "5", nullptr},
    {false, -5, "", "0;", "", nullptr},
    {false, 5, "", ";;;", "", nullptr},
    {false, -1, "", "0.00;;", "", nullptr},
    {false, 5, "", "[Red]0;[Blue]-0", "5", nullptr},
    {false, -5, "", "[Red]0;[Blue]-0", "-5", nullptr},
    {false, 12, "", "0;-0;0;\"text: \"@", "12", nullptr},
    {false, 12, "", "[<10]\"small\";\"big\"", "big", nullptr},
    {false, 5, "", "[<10]\"small\";\"big\"", "small", nullptr},
    {false, 12, "", "[>=10][Red]0", "12", nullptr},
    {false, 2500, "", "[>=1000][Blue]#,##0;[<0][Red]-#,##0;0", "2,500", nullptr},
    {false, -5, "", "[>=1000][Blue]#,##0;[<0][Red]-#,##0;0", "-5", nullptr},
    {false, 50, "", "[>=1000][Blue]#,##0;[<0][Red]-#,##0;0", "50", nullptr},
    {false, 100, "", "[<=100]0;\"big\"", "100", nullptr},
    {false, 101, "", "[<=100]0;\"big\"", "big", nullptr},
    {false, -1, "", "[<0]\"neg\";\"pos\"", "neg", nullptr},
    {false, 1, "", "[<0]\"neg\";\"pos\"", "pos", nullptr},
    {false, 0, "", "[=0]\"zero\";0", "zero", nullptr},
    {false, 5, "", "[=0]\"zero\";0", "5", nullptr},
    {false, 150, "", "[>=100][Blue]#,##0;[<0][Red]-#,##0;0", "150", nullptr},
    {false, 5, "", "[Red]0", "5", nullptr},
    {false, 3.5, "", "[Blue]General", "3.5", nullptr},
    {false, 1500, "", "\"¥\"#,##0", "¥1,500", kCodePage},
    {false, -1500, "", "\"¥\"#,##0", "-¥1,500", kCodePage},
    {false, -1500, "", "\"¥\"#,##0;[Red]\"¥\"-#,##0", "¥-1,500", kCodePage},
    {false, 1234.5, "", "$#,##0.00", "$1,234.50", nullptr},
    {false, -1234.5, "", "$#,##0.00", "-$1,234.50", nullptr},
    {false, 5, "", "\\$0", "$5", nullptr},
    {false, 5, "", "0\"kg\"", "5kg", nullptr},
    {false, 5, "", "0 \"pcs\"", "5 pcs", nullptr},
    {false, 5, "", "0_);(0)", "5 ", nullptr},
    {false, -5, "", "0_);(0)", "(5)", nullptr},
    {false, 99.5, "", "[$€-2] #,##0.00", "€ 99.50", kCodePage},
    {false, 1000, "", "[$¥-411]#,##0", "¥1,000", kCodePage},
    {false, 1500, "", "#,##0\"円\"", "1,500円", nullptr},
    {false, 10, "", "\"残高\"0", "残高10", nullptr},
    {false, 5, "", "0\\%", "5%", nullptr},
    {false, 5, "", "0.0\" m\"", "5.0 m", nullptr},
    {false, -5, "", "\"Minus \"0;\"Minus \"0", "Minus 5", nullptr},
    {false, 3, "", "0\"/\"0", "0/3", nullptr},
    {false, 7, "", "\"#\"0", "#7", nullptr},
    {false, 45366, "", "yyyy/mm/dd", "2024/03/15", nullptr},
    {false, 1, "", "yyyy/mm/dd", "1900/01/01", kLeapDay},
    {false, 59, "", "yyyy/mm/dd", "1900/02/28", kLeapDay},
    {false, 61, "", "yyyy/mm/dd", "1900/03/01", nullptr},
    {false, 0, "", "yyyy/mm/dd", "1899/12/31", kLeapDay},
    {false, 45366, "", "yyyy/m/d", "2024/3/15", nullptr},
    {false, 45296, "", "d-mmm-yy", "5-Jan-24", nullptr},
    {false, 39668, "", "d-mmm", "8-Aug", nullptr},
    {false, 45366, "", "mmm-yy", "Mar-24", nullptr},
    {false, 45366, "", "mmmm d, yyyy", "March 15, 2024", nullptr},
    {false, 45366, "", "mmmmm", "M", nullptr},
    {false, 45367, "", "dddd", "Saturday", nullptr},
    {false, 45367, "", "ddd", "Sat", nullptr},
    {false, 45366, "", "yy/mm/dd", "24/03/15", nullptr},
    {false, 45366, "", "yyyy\"年\"m\"月\"d\"日\"", "2024年3月15日", nullptr},
    {false, 45366, "", "m\"月\"d\"日\"", "3月15日", nullptr},
    {false, 45367, "", "yyyy/m/d(aaa)", "2024/3/16(土)", kLocaleWeekday},
    {false, 45367, "", "aaaa", "土曜日", kLocaleWeekday},
    {false, 39668, "", "yyyymmdd", "20080808", nullptr},
    {false, 39668, "", "mm/dd/yyyy", "08/08/2008", nullptr},
    {false, 36585, "", "yyyy/mm/dd", "2000/02/29", nullptr},
    {false, 45366.57326388889, "", "yyyy/mm/dd hh:mm:ss", "2024/03/15 13:45:30", nullptr},
    {false, 45366.75, "", "yyyy/m/d h:mm", "2024/3/15 18:00", nullptr},
    {false, 36526.75, "", "yyyy/mm/dd hh:mm", "2000/01/01 18:00", nullptr},
    {false, 2958465, "", "yyyy/mm/dd", "9999/12/31", nullptr},
    {false, 45366, "", "d", "15", nullptr},
    {false, 45366, "", "dd", "15", nullptr},
    {false, 45366, "", "m", "3", nullptr},
    {false, 45366, "", "mm", "03", nullptr},
    {false, 45366, "", "yyyy", "2024", nullptr},
    {false, 0.75, "", "h:mm", "18:00", nullptr},
    {false, 0.5164930555555556, "", "h:mm", "12:23", nullptr},
    {false, 0.520833333333333, "", "hh:mm:ss", "12:30:00", nullptr},
    {false, 0.75, "", "h:mm AM/PM", "6:00 PM", nullptr},
    {false, 0.25, "", "h:mm AM/PM", "6:00 AM", nullptr},
    {false, 0, "", "h:mm AM/PM", "12:00 AM", nullptr},
    {false, 0.5, "", "h:mm AM/PM", "12:00 PM", nullptr},
    {false, 0.5164930555555556, "", "h:mm:ss AM/PM", "12:23:45 PM", nullptr},
    {false, 0.75, "", "h:mm A/P", "6:00 P", kAmPmCase},
    {false, 0.75, "", "h:mm am/pm", "6:00 pm", kAmPmCase},
    {false, 1.5, "", "[h]:mm", "36:00", nullptr},
    {false, 2.75, "", "[h]:mm", "66:00", nullptr},
    {false, 1.000011574, "", "[h]:mm:ss", "24:00:01", nullptr},
    {false, 1.5, "", "[mm]", "2160", nullptr},
    {false, 0.01, "", "[ss]", "864", nullptr},
    {false, 0.0104166666666667, "", "mm:ss", "15:00", nullptr},
    {false, 0.0000173611111111, "", "mm:ss.0", "00:01.5", nullptr},
    {false, 0.5164930555555556, "", "h\"時\"mm\"分\"", "12時23分", nullptr},
    {false, 0.5164930555555556, "", "h\"時\"mm\"分\"ss\"秒\"", "12時23分45秒", nullptr},
    {false, 0.99999999, "", "hh:mm:ss", "00:00:00", kSecondRounding},
    {false, 0.999999, "", "hh:mm", "00:00", kSecondRounding},
    {false, 45366.5, "", "hh:mm", "12:00", nullptr},
    {false, 0.0006944444444444, "", "[h]:mm", "0:01", nullptr},
    {false, 0.5164930555555556, "", "[$-411]AM/PM h:mm", "午後 12:23", nullptr},
    {false, 0.25, "", "[$-411]AM/PM h\"時\"mm\"分\"", "午前 6時00分", nullptr},
    {false, 0.5164930555555556, "", "mm:ss", "23:45", nullptr},
    {false, 43174, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "平成30年3月15日", nullptr},
    {false, 326, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "明治33年11月21日", nullptr},
    {false, 7632, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "大正9年11月22日", nullptr},
    {false, 11285, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "昭和5年11月23日", nullptr},
    {false, 36854, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "平成12年11月24日", nullptr},
    {false, 32516, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "平成1年1月8日", nullptr},
    {false, 32515, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "昭和64年1月7日", nullptr},
    {false, 43586, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "令和1年5月1日", nullptr},
    {false, 43585, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "平成31年4月30日", nullptr},
    {false, 45366, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "令和6年3月15日", nullptr},
    {false, 4594, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "明治45年7月29日", nullptr},
    {false, 4595, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "大正1年7月30日", nullptr},
    {false, 9855, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "大正15年12月24日", nullptr},
    {false, 9856, "", "[$-411]ggge\"年\"m\"月\"d\"日\"", "昭和1年12月25日", nullptr},
    {false, 326, "", "[$-411]ge.m.d", "M33.11.21", nullptr},
    {false, 5470, "", "[$-411]ge.m.d", "T3.12.22", nullptr},
    {false, 32508, "", "[$-411]ge.m.d", "S63.12.31", nullptr},
    {false, 43586, "", "[$-411]ge.m.d", "R1.5.1", nullptr},
    {false, 45366, "", "[$-411]ge.m.d", "R6.3.15", nullptr},
    {false, 36854, "", "[$-411]gge\"年\"", "平12年", nullptr},
    {false, 36854, "", "[$-411]ggg", "平成", nullptr},
    {false, 36854, "", "[$-411]gee", "H12", nullptr},
    {false, 43831, "", "[$-411]ggge\"年\"", "令和2年", nullptr},
    {false, 32508, "", "ge.m.d", "S63.12.31", kLocaleEra},
    {false, 43174, "", "ggge\"年\"m\"月\"d\"日\"", "平成30年3月15日", kLocaleEra},
    {false, 36854, "", "gge\"年\"m\"月\"", "平12年11月", kLocaleEra},
    {true, 0, "abc", "@", "abc", nullptr},
    {true, 0, "abc", "\"pre \"@", "pre abc", nullptr},
    {true, 0, "abc", "@\" post\"", "abc post", nullptr},
    {true, 0, "abc", "0.00", "abc", nullptr},
    {true, 0, "abc", "0.0;-0.0;\"zero\";@\" text\"", "abc text", nullptr},
    {true, 0, "abc", "[Green]@", "abc", nullptr},
    {true, 0, "abc", ";;;", "", nullptr},
    {true, 0, "abc", "0;-0;0;\"[\" @ \"]\"", "[ abc ]", nullptr},
    {true, 0, "日本語", "@\"様\"", "日本語様", nullptr},
    {true, 0, "abc", "General", "abc", nullptr},
    {true, 0, "", "@", "", nullptr},
    {false, 5, "", "@", "5", nullptr},
    {false, 1234.5, "", "@", "1234.5", nullptr},
    {false, 5, "", "#,##0 ;(#,##0)", "5 ", nullptr},
    {false, -5, "", "#,##0 ;(#,##0)", "(5)", nullptr},
    {false, -1234.567, "", "#,##0.00;[Red](#,##0.00)", "(1,234.57)", nullptr},
    {false, 1.5, "", "0.0_ ", "1.5 ", nullptr},
    {false, -1.5, "", "0.0_ ;-0.0_ ", "-1.5 ", nullptr},
    {false, 1E+20, "", "0", "100000000000000000000", nullptr},
    {false, 1E+20, "", "#,##0", "100,000,000,000,000,000,000", nullptr},
    {false, 123456789012345, "", "0", "123456789012000", kTwelveDigits},
    {false, 0.000001, "", "0.000000", "0.000001", nullptr},
    {false, 1E-10, "", "0.00", "0.00", nullptr},
    {false, -1E-10, "", "0.00", "-0.00", kNegativeZero},
    {false, 5, "", "0*-", "5", nullptr},
    {false, 5, "", "**0", "5", nullptr},
    {false, 45367, "", "[$-411]yyyy/m/d(aaa)", "2024/3/16(土)", nullptr},
    {false, 45367, "", "[$-411]aaaa", "土曜日", nullptr},
    {false, -5, "", "[>0]0;[<0]0", "5", nullptr},
    {false, -5, "", "[>0]0;0", "5", nullptr},
    {false, -5, "", "[<=-1]0;[>=0]0", "-5", nullptr},
    {false, -5, "", "[>0]0;[>-10]0;0", "5", nullptr},
    {false, -5, "", "[>0]0;[<-10]0;0", "5", nullptr},
    {false, 0, "", "?/?", "0/1", nullptr},
    {false, 1.75, "", "?/?", "7/4", nullptr},
    {false, 0.999, "", "# ?/?", "1    ", nullptr},
    {false, 0, "", "# ?\?/?\?", "0      ", nullptr},
    {false, -0.5, "", "# ?/?", "- 1/2", nullptr},
    {false, 5, "", "#,?\?0", "  5", nullptr},
    {false, 1234, "", "?,?\?\?,?\?0", "    1,234", nullptr},
    {false, 5, "", "[赤]0", "5", nullptr},
    {false, -5, "", "0;[青]-0", "-5", nullptr},
    {false, 0.5, "", "0.0?", "0.5 ", nullptr},
    {false, 1.005, "", "0.00", "1.01", nullptr},
    {false, 0.0001, "", "0.00%", "0.01%", nullptr},
    {false, 1234.5678, "", "#,##0.0#", "1,234.57", nullptr},
    {false, -0.5, "", "0%", "-50%", nullptr},
    {false, 100, "", "0\"%\"", "100%", nullptr},
    {false, 45366.999994, "", "yyyy/mm/dd hh:mm:ss", "2024/03/15 23:59:59", nullptr},
    {false, 45366.5, "", "yyyy/mm/dd h AM/PM", "2024/03/15 12 PM", nullptr},
    {false, 45366.0416666667, "", "h:mm:ss AM/PM", "1:00:00 AM", nullptr},
    {false, 45366, "", "dddd, mmmm dd, yyyy", "Friday, March 15, 2024", nullptr},
    {false, 45366, "", "mmm d", "Mar 15", nullptr},
    {false, 0.000694444444, "", "[mm]:ss", "01:00", nullptr},
    {false, 2.5, "", "[hh]:mm", "60:00", nullptr},
    {false, 0.5, "", "[h]", "12", nullptr},
    {false, 45366.75, "", "[$-411]yyyy\"年\"m\"月\"d\"日\" aaaa", "2024年3月15日 金曜日", nullptr},
    {false, 45366, "", "[$-411]ge.m.d (aaa)", "R6.3.15 (金)", nullptr},
    {false, 32516, "", "[$-411]gggee\"年\"", "平成01年", nullptr},
    {false, -12, "", "0.00;\"neg \"0.00", "neg 12.00", nullptr},
    {false, 1E-05, "", "0.00E+00", "1.00E-05", nullptr},
    {false, 1234.5, "", "$#,##0.00_);($#,##0.00)", "$1,234.50 ", nullptr},
    {false, -1234.5, "", "$#,##0.00_);[Red]($#,##0.00)", "($1,234.50)", nullptr},
    {false, 1234.5, "", "#,##0.00 \"USD\"", "1,234.50 USD", nullptr},
    {false, 0.5, "", "# ?/2", " 1/2", nullptr},
    {false, 7.125, "", "# ?/8", "7 1/8", nullptr},
    {false, 7.1, "", "# ?\?/100", "7 10/100", nullptr},
    {true, 0, "x", "\"[\"@\"]\"", "[x]", nullptr},
    {true, 0, "長い文字列", "@@", "長い文字列長い文字列", nullptr},
    {false, 12, "", "0 \"個\"", "12 個", nullptr},
    {false, 1.5, "", "0.0\"倍\"", "1.5倍", nullptr},
};
// clang-format on

std::string Render(const LoCase& c) {
  // A new object for each case, without a book, so nothing set by one case can influence the text
  // of the next.
  Qorvex xl;
  // Type code 1 makes FormatCellData take the text in data, and 2 makes it take value. The last
  // argument false asks for 12 significant digits, which is why 123456789012345 under "0" is
  // expected as 123456789012000. Shown then reduces the markers embedded in the result to what a
  // cell would display, so that it can be compared with LibreOffice's plain text.
  return qtest::Shown(xl.FormatCellData(c.text ? 1 : 2, c.data, c.value, c.format, false));
}

// Checks the library alone, with no file, script or LibreOffice, so it still covers the whole
// table on a machine where the next test is skipped.
TEST(FormatRenderTable, EveryCaseGivesItsText) {
  // Guards against a table that was emptied or cut down by accident, in which case the loop would
  // pass while checking little or nothing. The bound is unsigned because std::size gives an
  // unsigned count.
  ASSERT_GE(std::size(kCases), 200u);
  // Rows with a loDiffers reason are included here, since the reason excuses LibreOffice and not
  // the library.
  for (const LoCase& c : kCases) {
    // EXPECT lets the loop go on, so one run reports every failing row. std::to_string writes six
    // decimals, so a value such as 1E-10 appears as 0.000000 in the message and the format is
    // needed to find the row.
    EXPECT_EQ(Render(c), c.expected) << "value " << (c.text ? c.data : std::to_string(c.value)) << " format "
                                     << c.format;
  }
}

// Works in three steps that depend on their order: write and close the book, let the script
// convert it and collect its lines in a map, then walk kCases a second time against that map. The
// row number is the only link between a case and its shown text.
TEST(FormatRenderTable, LibreOfficeShowsTheSameTexts) {
  // Declared outside the inner block so that it outlives both the book object and the script run,
  // which reads the file from this directory.
  qtest::ScratchDir dir;
  const std::string path = dir.File("formats.xls");
  {
    // The inner block ends the life of this object before the script is started, so the library
    // and LibreOffice do not have the book open at the same time.
    Qorvex xl;
    // Zero means success. ASSERT leaves the test here, because without a book none of the
    // following cell calls could mean anything.
    ASSERT_EQ(xl.CreateBook(path, 1, ver2003), 0);
    // Counts from zero in step with kCases. All cases go into column 0, one below the other, and
    // the parser below keeps only lines of that column.
    std::int32_t row = 0;
    for (const LoCase& c : kCases) {
      // The kind of cell matters as much as its content: a text under "0.00" must come out
      // untouched, while a number would be formatted. Dates are also written with Double, and the
      // format alone turns them into dates.
      if (c.text) xl.Pos(0, row).Str(c.data);
      else xl.Pos(0, row).Double(c.value);
      // General rows set no format, so they test a cell as it is by default. The std::string is
      // needed because comparing two const char pointers would compare addresses and not
      // characters. A format such as "[Red]General" is a different string and is still set.
      if (std::string(c.format) != "General") xl.Pos(0, row).Format(c.format);
      // The calls above are checked through ErrorNo rather than through return values. Asking
      // after each row lets the message name the format that was refused, and stopping avoids a
      // later comparison against an incomplete book.
      ASSERT_EQ(xl.ErrorNo(), errNoError) << c.format;
      // Must advance exactly once per case, whatever kind it is; one skipped step would compare
      // every later case with its neighbour's text.
      ++row;
    }
    // The book has to be closed before the script gets its path.
    xl.CloseBook(true);
    // Checked separately from the cell errors, so that a failure while closing is reported here
    // and does not turn up later as missing or wrong texts.
    ASSERT_EQ(xl.ErrorNo(), errNoError);
  }
  // Receives what the script prints. On success that is the list of cells, and on failure it
  // serves as the message of the assertion below.
  std::string out;
  // With --shown the script reports cells as displayed, not their stored values. The lines are
  // read below as row, tab, column, tab, text, so a comma inside a text such as "1,234.57" needs
  // no unquoting here.
  const int rc = qtest::RunPython("lo_values.py", {"--shown", path}, out);
  // Exit code 3 is how the script says that LibreOffice is missing. This must come before the
  // check for zero, or such a machine would report a failure instead of a skip. GTEST_SKIP also
  // returns from the test, so nothing below runs without output to read.
  if (rc == 3) GTEST_SKIP() << "LibreOffice is not installed";
  // Any other code apart from zero is a real failure, and there would be no reliable list to
  // parse.
  ASSERT_EQ(rc, 0) << out;
  // Keyed by row number rather than filled as a list, because a cell that shows nothing may have
  // no line, and a list would then shift all the rows after it.
  std::map<int, std::string> shown;
  std::istringstream lines(out);
  // Splitting at line ends is enough because no format or text in kCases contains a line break.
  for (std::string line; std::getline(lines, line);) {
    // If there is no tab at all, a is npos and a + 1 wraps to 0, which is well defined for an
    // unsigned type; the second search then also finds nothing. For the line "46<tab>0<tab>1,235",
    // a is 2 and b is 4.
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    // The two npos checks must stand before substr, since only they guarantee that both positions
    // are real. Lines without two tabs and cells outside column 0 are passed over. In the example
    // the column is one character from position 3, "0".
    if (a == std::string::npos || b == std::string::npos || line.substr(a + 1, b - a - 1) != "0") continue;
    // atoi stops at the first tab, so the row number need not be cut out first. Everything behind
    // the second tab is the text, further tabs included; when nothing follows, substr at the end
    // of the line gives an empty string.
    shown[std::atoi(line.c_str())] = line.substr(b + 1);
  }
  // Starts again at zero to retrace the numbering used while writing. The second counter covers
  // only rows where equality is demanded.
  int row = 0, compared = 0;
  for (const LoCase& c : kCases) {
    // A row without a line counts as an empty text. That is the right answer for cases such as 5
    // under ";;;" or 0 under "#", and an unflagged case that expects visible characters still
    // fails on the next comparison.
    const std::string lo = shown.count(row) ? shown[row] : std::string();
    if (c.loDiffers == nullptr) {
      // The row number in the message is the zero-based index in kCases, and also the row to look
      // at in the written book.
      EXPECT_EQ(lo, c.expected) << "row " << row << " format " << c.format;
      ++compared;
    } else {
      // Keeps the list of known differences honest. For instance -0.001 under "0" is expected as
      // "-0"; should LibreOffice begin to show the same, this fails and tells the maintainer that
      // the reason is out of date and the row can be compared normally.
      EXPECT_NE(lo, c.expected) << "row " << row << " format " << c.format
                                << ": LibreOffice no longer differs (" << c.loDiffers << ")";
    }
    // Stands outside both branches, because flagged rows occupy a worksheet row as well.
    ++row;
  }
  // Puts a floor under the number of rows held to equality, so that adding reasons to more and
  // more rows cannot quietly hollow out the test. It counts comparisons made, not comparisons
  // passed.
  EXPECT_GE(compared, 200);
}

}  // namespace
}  // namespace QorvexR
