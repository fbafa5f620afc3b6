// The renderer's exact output (marker unit and embedded markers), its limits
// and the public FormatCellData.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <limits>
#include <string>

#include "platform/codepage.h"
#include "render/format_render.h"

namespace QorvexR {
namespace {

// Neither this nor an infinity has digits to place, so the cases below expect a plain word
// whatever the format asks for: "nan" under "0.00" and "inf" even under a date format.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Also used negated. The sign then belongs to the word: "0;(0)" gives "-inf" and not a text in
// parentheses.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Holds the renderer's raw result, where the LibreOffice table holds only what a cell displays.
// Colour, space and fill codes are therefore visible here as marker units.
struct ExactCase {
  double value;
  const char16_t* text;  // nullptr for a number
  const char16_t* format;
  // False keeps 12 significant digits and true keeps 15: 123456789012345 under "0" becomes
  // 123456789012000 or stays as it is.
  bool mode;
  // Includes the leading marker where there is one. A text that no section formats comes back
  // without it, as "abc" under "0.00", and a hidden value leaves an empty buffer.
  std::u16string expected;  // the whole buffer after rendering
};

// Puts the number marker in front, so that the table can show just the readable part of the
// result.
std::u16string N(std::u16string s) { return std::u16string(1, kMarkNumber) + s; }
// The same for a result made by a text section. A number under "@" gets this marker too, since 5
// then renders as a text.
std::u16string T(std::u16string s) { return std::u16string(1, kMarkText) + s; }

TEST(FormatRender, ExactOutputWithMarkers) {
  // Some expected strings are split into two literals, as in \x0B\x0A followed by "12". A hex
  // escape takes in every hex digit after it, so unsplit it would swallow the 12; the letters of
  // "abc" are hex digits as well. Before a minus sign no split is needed.
  const ExactCase cases[] = {
      {1234.567, nullptr, u"#,##0.00", false, N(u"1,234.57")},
      {-1234.567, nullptr, u"#,##0.00", false, N(u"-1,234.57")},
      {-5, nullptr, u"0;(0)", false, N(u"(5)")},
      {0, nullptr, u"0;-0;\"zero\"", false, N(u"zero")},
      {0.5, nullptr, u"#.00", false, N(u".50")},
      {12, nullptr, u"[<10]\"small\";\"big\"", false, N(u"big")},
      {12, nullptr, u"[>=10][Red]0", false, N(u"\x0B\x0A" u"12")},
      {-5, nullptr, u"[>=1000][Blue]#,##0;[<0][Red]-#,##0;0", false, N(u"\x0B\x0A-5")},
      {0.255, nullptr, u"0%", false, N(u"26%")},
      {0.245, nullptr, u"0%", false, N(u"25%")},  // halves move away from zero
      {1234, nullptr, u"?,?\?\?,?\?0", false, N(u" \x02,  1,234")},  // a separator among spaces
      {5, nullptr, u"[赤]0", false, N(u"\x0B\x0A" u"5")},
      {1234567, nullptr, u"0,", false, N(u"1235")},
      {1234567, nullptr, u"#,##0,", false, N(u"1,235")},
      {12345, nullptr, u"0.00E+00", false, N(u"1.23E+04")},
      {12345, nullptr, u"0.0E-0", false, N(u"1.2E4")},
      {0.001, nullptr, u"0.0E-0", false, N(u"1.0E-3")},
      {1.75, nullptr, u"# ?/?", false, N(u"1 3/4")},
      {1.75, nullptr, u"# ?\?/?\?", false, N(u"1  3/4 ")},
      {3.14159, nullptr, u"# ?\?/?\?", false, N(u"3 14/99")},
      {0.625, nullptr, u"# ?/8", false, N(u" 5/8")},
      {2, nullptr, u"# ?/?", false, N(u"2    ")},
      {36526.75, nullptr, u"yyyy/mm/dd hh:mm aaa", false, N(u"2000/01/01 18:00 土")},
      {36526.75, nullptr, u"h AM/PM", false, N(u"6 PM")},
      {0.75, nullptr, u"[$-411]AM/PM h:mm", false, N(u"午後 6:00")},
      {1.5, nullptr, u"[h]:mm", false, N(u"36:00")},
      {1.5, nullptr, u"[mm]", false, N(u"2160")},
      {1.5, nullptr, u"[hhh]", false, N(u"036")},
      {1.23456789E+15, nullptr, u"", false, N(u"1.23457E+15")},
      {123456789012345, nullptr, u"0", false, N(u"123456789012000")},
      {123456789012345, nullptr, u"0", true, N(u"123456789012345")},
      {5, nullptr, u"[Red]General", false, N(u"\x0B\x0A" u"5")},
      {5, nullptr, u"[Red]", false, N(u"\x0B\x0A" u"5")},
      {5, nullptr, u"General", false, N(u"5")},
      {5, nullptr, u"0_)", false, N(u"5\x03)")},
      {-0.001, nullptr, u"0_)", false, N(u"0\x03 ")},  // a negative zero before a space code
      {5, nullptr, u"0*-", false, N(u"5\x04-")},
      {1234, nullptr, u"_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ ", false, N(u"\x03 \x04 1,234\x03 ")},
      {0, nullptr, u"_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ ", false, N(u"\x03 \x04 -\x03 ")},
      {43586, nullptr, u"[$-411]ggge\"年\"", false, N(u"令和1年")},
      {43586, nullptr, u"[$-ja-JP-x-gannen]ggge\"年\"", false, N(u"令和元年")},
      {43587, nullptr, u"[$-ja-JP-x-gannen]ggge\"年\"", false, N(u"令和元年")},
      {45366, nullptr, u"[$-ja-JP-x-gannen]ggge\"年\"", false, N(u"令和6年")},
      {5, nullptr, u"@", false, T(u"5")},
      {0, u"abc", u"0.00", false, u"abc"},
      {0, u"abc", u"\"pre \"@", false, T(u"pre abc")},
      {0, u"abc", u"[Green]@", false, T(u"\x0B\x0B" u"abc")},
      {0, u"abc", u"0;-0;0;\"(\"@\")\"", false, T(u"(abc)")},
      {0, u"abc", u"General", false, u"abc"},
      {0, u"abc", u"[Red]General", false, T(u"\x0B\x0A" u"abc")},
      {0, u"abc", u"[Red]General;[Blue]General", false, T(u"\x0B\x0A" u"abc")},
      {-5, nullptr, u"[Red]General;[Blue]General", false, N(u"\x0B\x0C" u"5")},
      {0, u"abc", u";;;", false, u""},
      {0, nullptr, u"0;-0;;@", false, u""},
      {5, nullptr, u";;;", false, u""},
      {kNaN, nullptr, u"0.00", false, N(u"nan")},
      {kInf, nullptr, u"yyyy/mm/dd", false, N(u"inf")},
      {-kInf, nullptr, u"#,##0", false, N(u"-inf")},
      {-kInf, nullptr, u"0;(0)", false, N(u"-inf")},
  };
  for (const ExactCase& c : cases) {
    // The buffer is input and output at once. A text goes in as its bare characters, while a lone
    // number marker tells FormatEdit to render the value.
    std::u16string buf = c.text ? std::u16string(c.text) : std::u16string(1, kMarkNumber);
    FormatEdit(buf, c.value, c.format, c.mode);
    // The format is converted to UTF-8 because a narrow stream cannot print UTF-16 text.
    EXPECT_EQ(buf, c.expected) << c.value << " " << platform::Utf16ToUtf8(c.format);
  }
}

// Formats from outside (a caller, a stored book) that once divided by zero,
// overflowed or read outside a table: each renders something and ends.
TEST(FormatRender, HostileFormatsRenderAndEnd) {
  const struct {
    double value;
    const char16_t* format;
  } cases[] = {
      {12345, u".00E+00"},                           // no integer placeholder before E
      {1e300, u"0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"},    // divisor far beyond 32 bits
      {3.14159, u"# ?\?\?\?\?\?\?\?\?\?/?\?\?\?\?\?\?\?\?\?"},         // ten denominator digits
      {3.14159, u"# ?/12345678901234567890"},        // fixed denominator beyond 64 bits
      {0.5, u"?/"},                                  // slash without denominator
      {5, u"0 mmm"},                                 // month name outside a date section
      {-5, u"dddd aaaa"},                            // weekday of a negative value
      {-5, u"mmmm"},
      {1e300, u"[h]:mm:ss"},                         // elapsed total beyond 64 bits
      {1e10, u"yyyy/mm/dd"},                         // past the calendar
      {5, u"\"unterminated"},
      {5, u"[Red"},
      {5, u"0\\"},
      {5, u";"},
      {5, u"[<]0"},
      {1e-300, u"0.00E+00"},
      {1e308, u"0.00E+00"},
      {1e308, u"0%%%%"},
      {-5.8639378995972355e+159, u"?/"},             // a fraction whose numerator leaves 64 bits
      {5.8639378995972355e+159, u"?/?"},
      {5.8639378995972355e+159, u"0/4"},
      {1e17, u"?/?????????"},                        // numerator over a nine-digit denominator
  };
  for (const auto& c : cases) {
    std::u16string buf(1, kMarkNumber);
    // The return value is left unchecked, since for these formats it matters only that the call
    // ends and its output stays bounded.
    FormatEdit(buf, c.value, c.format, false);
    // The extra unit is the leading marker, which the limit does not include.
    EXPECT_LE(buf.size(), kMaxRenderOutputUnits + 1) << platform::Utf16ToUtf8(c.format);
  }
  std::u16string buf(1, kMarkNumber);
  // Both weekday names come out empty, which leaves only the blank between them.
  FormatEdit(buf, -5, u"dddd aaaa", false);
  EXPECT_EQ(buf, N(u" "));  // no weekday names before the calendar's start
  // Reset before each use, because the previous call has replaced the content and leftover
  // characters would be taken as a text to format.
  buf = std::u16string(1, kMarkNumber);
  FormatEdit(buf, 5, u"0 mmm", false);
  EXPECT_EQ(buf, N(u"5 mmm"));
}

TEST(FormatRender, FormatsLongerThan255UnitsDoNotApply) {
  // One digit code and 254 blanks make exactly 255 units, the longest format that still applies.
  // The next string is one blank longer.
  const std::u16string at255 = u"0" + std::u16string(254, u' ');
  const std::u16string at256 = at255 + u" ";
  std::u16string buf(1, kMarkNumber);
  EXPECT_TRUE(FormatEdit(buf, 5, at255, false));
  EXPECT_EQ(buf, N(u"5" + std::u16string(254, u' ')));
  buf = std::u16string(1, kMarkNumber);
  // A refused format returns false and must leave the buffer as it was, for a number here and for
  // a text below.
  EXPECT_FALSE(FormatEdit(buf, 5, at256, false));
  EXPECT_EQ(buf, std::u16string(1, kMarkNumber));
  buf = u"abc";
  EXPECT_FALSE(FormatEdit(buf, 0, u"@" + at256, false));
  EXPECT_EQ(buf, u"abc");

  Qorvex xl;
  const std::string long256 = platform::Utf16ToUtf8(at256);
  // Through the public call the untouched buffer means different things: a number had only its
  // marker, so nothing remains, while a text comes back whole.
  EXPECT_EQ(xl.FormatCellData(2, "", 5, long256, false), "");
  EXPECT_EQ(xl.FormatCellData(1, "abc", 0, long256, false), "abc");
}

TEST(FormatRender, OutputStopsAt32767Units) {
  // Already one unit longer than the output limit, so the first @ alone fills the result and the
  // other three must add nothing.
  std::u16string buf(32768, u'x');
  FormatEdit(buf, 0, u"@@@@", false);
  // ASSERT, because the next line reads the first unit and needs a buffer that is not empty.
  ASSERT_EQ(buf.size(), kMaxRenderOutputUnits + 1);
  EXPECT_EQ(buf[0], kMarkText);
  EXPECT_EQ(buf.find_first_not_of(u'x', 1), std::u16string::npos);

  Qorvex xl;
  const std::string longText(40000, 'y');
  // Neither this format nor "0.00" below inserts the text through an @, so the limit for unedited
  // text applies, which is one unit higher than the 32767 of rendered output.
  EXPECT_EQ(xl.FormatCellData(1, longText, 0, "\"\"", false), std::string(32768, 'y'));  // cut at 32768
  EXPECT_EQ(xl.FormatCellData(1, longText, 0, "@", false), std::string(32767, 'y'));
  EXPECT_EQ(xl.FormatCellData(1, longText, 0, "0.00", false), std::string(32768, 'y'));
}

TEST(FormatCellData, RendersNumbersAndTextsWithoutTheMarker) {
  Qorvex xl;  // no book needed
  EXPECT_EQ(xl.FormatCellData(2, "", 1234.5, "#,##0.0", false), "1,234.5");
  EXPECT_EQ(xl.FormatCellData(3, "", -1, "0", false), "-1");             // a Boolean's value
  EXPECT_EQ(xl.FormatCellData(1, "12", 99, "0.00", false), "12");        // typedata 1 is a text
  EXPECT_EQ(xl.FormatCellData(4, "abc", 99, "\"pre \"@", false), "pre abc");
  EXPECT_EQ(xl.FormatCellData(2, "", 45366, "General", false), "45366");
  EXPECT_EQ(xl.FormatCellData(2, "", 45366, "", false), "45366");
  // The sum is 0.30000000000000004 in binary floating point; even with 15 digits the stray tail is
  // rounded away.
  EXPECT_EQ(xl.FormatCellData(2, "", 0.1 + 0.2, "", true), "0.3");
  EXPECT_EQ(xl.FormatCellData(2, "", 43174, R"([$-411]ggge"年"m"月"d"日")", false), "平成30年3月15日");
  EXPECT_EQ(xl.FormatCellData(2, "", 0, "0;-0;;@", false), "");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
}

TEST(FormatRender, JapaneseBuiltInFormats) {
  const struct {
    int index;
    const char* format;
    double value;
    const char* shown;
  } cases[] = {
      {0, "General", 1.5, "1.5"},
      {14, "yyyy/m/d", 45366, "2024/3/15"},
      {22, "yyyy/m/d h:mm", 45366.75, "2024/3/15 18:00"},
      {27, "[$-411]ge.m.d", 45366, "R6.3.15"},
      {28, R"([$-411]ggge"年"m"月"d"日")", 36854, "平成12年11月24日"},
      {29, R"([$-411]ggge"年"m"月"d"日")", 11285, "昭和5年11月23日"},
      {30, "m/d/yy", 45366, "3/15/24"},
      {31, R"(yyyy"年"m"月"d"日")", 39995, "2009年7月1日"},
      {32, R"(h"時"mm"分")", 0.5164930555555556, "12時23分"},
      {33, R"(h"時"mm"分"ss"秒")", 0.5164930555555556, "12時23分45秒"},
      {34, R"(yyyy"年"m"月")", 45366, "2024年3月"},
      {35, R"(m"月"d"日")", 45366, "3月15日"},
      {36, "[$-411]ge.m.d", 5470, "T3.12.22"},
      {50, "[$-411]ge.m.d", 326, "M33.11.21"},
      {51, R"([$-411]ggge"年"m"月"d"日")", 7632, "大正9年11月22日"},
      {52, R"(yyyy"年"m"月")", 45366, "2024年3月"},
      {53, R"(m"月"d"日")", 39995, "7月1日"},
      {54, R"([$-411]ggge"年"m"月"d"日")", 43586, "令和1年5月1日"},
      {55, R"(yyyy"年"m"月")", 39995, "2009年7月"},
      {56, R"(m"月"d"日")", 39995, "7月1日"},
      {57, "[$-411]ge.m.d", 36884, "H12.12.24"},
      {58, R"([$-411]ggge"年"m"月"d"日")", 326, "明治33年11月21日"},
  };
  Qorvex xl;
  for (const auto& c : cases) {
    std::string f;
    // ASSERT, because without a format string the two checks below would judge an empty one.
    ASSERT_TRUE(JapaneseBuiltInFormat(c.index, f)) << c.index;
    EXPECT_EQ(f, c.format) << c.index;
    // Renders the string that was just looked up, not the one in the table, so the lookup and the
    // renderer are tested together.
    EXPECT_EQ(xl.FormatCellData(2, "", c.value, f, false), c.shown) << c.index;
  }
  std::string f;
  // Numbers from 164 on belong to formats defined in the book itself, so there is no built-in
  // string to return.
  EXPECT_FALSE(JapaneseBuiltInFormat(164, f));
}

}  // namespace
}  // namespace QorvexR
