// Rendering of header and footer sections into runs: the exact units and run
// starts for a table of texts (every code, sections in any order, fonts and
// sizes, texts at the limits, Japanese texts), and the runs as TextInfo.
#include "render/header_footer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <qorvex/qorvex.h>

#include "api/book_info.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

// 7 March 2026, 09:05.
constexpr platform::LocalTime kNow{2026, 3, 7, 9, 5, 0, 0, 6};

std::u16string Attr(char16_t style, char16_t underline) { return {kHfStyle, style, kHfUnderline, underline}; }
std::u16string Font(std::u16string_view name) {
  std::u16string u(1, kHfFontName);
  u += name;
  u.push_back(0);
  return u;
}
std::u16string Size(double points) {
  std::uint64_t bits;
  std::memcpy(&bits, &points, sizeof bits);
  std::u16string u(1, kHfFontSize);
  for (int i = 0; i < 4; ++i) u.push_back(static_cast<char16_t>(bits >> (16 * i)));
  return u;
}

struct RenderCase {
  const char* name;
  std::u16string format;
  std::int32_t mode;
  std::vector<std::u16string> runs;  // the units of each run
};

// Page 3 of 7 on sheet "Page".
std::vector<RenderCase> Cases() {
  const std::u16string poi = u"&C&12&A&L&\"Arial,Bold\"Left &D&RPage &P of &N";  // centre, left, right
  const std::u16string lo =
      u"&L&\"Arial,Bold\"Bold&\"Arial,Regular\" plain&C&14Big&10 &\"IPAMincho,Regular\"明朝"
      u"&R&\"Arial,Italic\"ital&\"Arial,Regular\" &Uund&U && amp";
  return {
      {"CentreCode", u"&Cabc", 1, {u"abc"}},
      {"NoCodeIsTheCentre", u"abc", 1, {u"abc"}},
      {"NoCodeHasNoLeft", u"abc", 0, {u""}},
      {"PoiOrderLeft", poi, 0, {Font(u"Arial") + Attr(1, 0) + u"Left 2026/ 3/ 7"}},
      {"PoiOrderCentre", poi, 1, {Size(12) + u"Page"}},
      {"PoiOrderRight", poi, 2, {u"Page 3 of 7"}},
      {"TextBeforeRightIsTheCentre", u"pre&Rpost", 1, {u"pre"}},
      {"TextBeforeRightRight", u"pre&Rpost", 2, {u"post"}},
      {"RepeatedCodeContinuesItsSection", u"&La&Cb&Lc", 0, {u"ac"}},
      {"DoubledAmpersandIsNoSectionCode", u"&Ca&&Lb", 1, {u"a&Lb"}},
      {"PagePlus", u"&P+2", 1, {u"5"}},
      {"PageMinus", u"&P-1", 1, {u"2"}},
      {"PagePlusWithoutDigits", u"&P+x", 1, {u"3+x"}},
      {"PageSaturatesHigh", u"&P+99999999999999999999", 1, {u"2147483647"}},
      {"PageSaturatesLow", u"&P-99999999999999999999", 1, {u"-2147483648"}},
      {"FieldsInLowerCase", u"&p &n &a &f", 1, {u"3 7 Page (FileName)"}},
      {"AttributesOnlyInUpperCase", u"&bx&i&s&u", 1, {u"bxisu"}},
      {"UnknownCodeKeepsItsCharacter", u"a&Zb", 1, {u"aZb"}},
      {"DoubledAmpersand", u"&&", 1, {u"&"}},
      {"FinalLoneAmpersandDropped", u"a&", 1, {u"a"}},
      {"DateAndTime", u"&D|&T", 1, {u"2026/ 3/ 7|09:05"}},
      {"UnderlineTwiceEnds", u"&Ua&Ub", 1, {Attr(0, 1) + u"a", Attr(0, 0) + u"b"}},
      {"UnderlineThenDouble", u"&U&Ex", 1, {Attr(0, 2) + u"x"}},
      {"SuperThenSub", u"&X&Yx", 1, {Attr(16, 0) + u"x"}},
      {"BoldItalicStrike", u"&B&I&Sx&Iy", 1, {Attr(7, 0) + u"x", Attr(5, 0) + u"y"}},
      {"StyleTextSetsBoldAndClearsItalic", u"&I&\"ＭＳ 明朝,太字\"x", 1, {Font(u"ＭＳ 明朝") + Attr(1, 0) + u"x"}},
      {"StyleTextItalic", u"&B&\"ＭＳ 明朝,斜体\"x", 1, {Font(u"ＭＳ 明朝") + Attr(2, 0) + u"x"}},
      {"FontWithoutStyleKeepsStyle", u"&B&\"Arial\"x", 1, {Font(u"Arial") + Attr(1, 0) + u"x"}},
      {"SizeOneAndTwoDigits", u"&8a&123", 1, {Size(8) + u"a", Size(12) + u"3"}},
      {"SizeAfterTextStartsARun", u"ab&12cd", 1, {u"ab", Size(12) + u"cd"}},
      {"CodesWithoutTextLeaveNoTrace", u"ab&B&12&\"Arial\"", 1, {u"ab"}},
      {"OpenFontNameEndsWithTheSection", u"&C&\"Arial,Bold&Rright", 1, {u""}},
      {"OpenFontNameRight", u"&C&\"Arial,Bold&Rright", 2, {u"right"}},
      {"JapaneseFontAndText", u"&L&\"ＭＳ Ｐゴシック,太字\"帳票&R&\"ＭＳ 明朝,標準\"&10明朝 10", 0,
       {Font(u"ＭＳ Ｐゴシック") + Attr(1, 0) + u"帳票"}},
      {"JapaneseRight", u"&L&\"ＭＳ Ｐゴシック,太字\"帳票&R&\"ＭＳ 明朝,標準\"&10明朝 10", 2,
       {Font(u"ＭＳ 明朝") + Size(10) + Attr(0, 0) + u"明朝 10"}},
      {"LibreOfficeLeft", lo, 0, {Font(u"Arial") + Attr(1, 0) + u"Bold", Font(u"Arial") + Attr(0, 0) + u" plain"}},
      {"LibreOfficeCentre", lo, 1, {Size(14) + u"Big", Size(10) + u" ", Font(u"IPAMincho") + Attr(0, 0) + u"明朝"}},
      {"LibreOfficeRight", lo, 2,
       {Font(u"Arial") + Attr(2, 0) + u"ital", Font(u"Arial") + Attr(0, 0) + u" ", Attr(0, 1) + u"und",
        Attr(0, 0) + u" & amp"}},
      {"ModeOutsideTheSections", u"&Lx&Cy&Rz", 3, {u""}},
  };
}

class HeaderFooterRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(HeaderFooterRender, GivesTheUnitsAndRuns) {
  const RenderCase& c = GetParam();
  const RenderedHeadFoot r = FormatHeadFoot(c.mode, 3, 7, u"Page", c.format, kNow);
  std::u16string units;
  std::vector<std::size_t> starts;
  for (const std::u16string& run : c.runs) {
    starts.push_back(units.size());
    units += run;
  }
  units.push_back(0);
  starts.push_back(units.size());
  EXPECT_EQ(r.units, units);
  EXPECT_EQ(r.runStarts, starts);
}

INSTANTIATE_TEST_SUITE_P(Codes, HeaderFooterRender, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RenderCase>& i) { return std::string(i.param.name); });

// A stored text at its 255 characters whose page-count codes expand past
// the caller's 512 units, and a caller's text of more runs than 199.
TEST(HeaderFooterRenderLimits, CutAtTheCallersUnitsAndRuns) {
  std::u16string counts = u"&C";
  while (counts.size() + 2 <= kMaxHeadFootChars) counts += u"&N";
  counts += u"x";
  ASSERT_EQ(counts.size(), kMaxHeadFootChars);
  const RenderLimits limits{kHeadFootUnits, kHeadFootRuns};
  const RenderedHeadFoot whole = FormatHeadFoot(1, 1, 2147483647, u"", counts, kNow);
  EXPECT_EQ(whole.units.size(), 126 * 10 + 1 + 1);
  const RenderedHeadFoot cut = FormatHeadFoot(1, 1, 2147483647, u"", counts, kNow, limits);
  ASSERT_EQ(cut.units.size(), kHeadFootUnits + 1);
  EXPECT_EQ(cut.units.substr(0, kHeadFootUnits), whole.units.substr(0, kHeadFootUnits));
  EXPECT_EQ(cut.units.back(), 0);
  EXPECT_EQ(cut.runStarts, (std::vector<std::size_t>{0, kHeadFootUnits + 1}));

  // Every run takes at least three units, so within 512 units the run
  // limit is not reached; it holds on its own.
  std::u16string toggles;
  for (int i = 0; i < 250; ++i) toggles += u"&Ua";
  EXPECT_EQ(FormatHeadFoot(1, 1, 1, u"", toggles, kNow).RunCount(), 250u);
  const RenderedHeadFoot runs =
      FormatHeadFoot(1, 1, 1, u"", toggles, kNow, {std::numeric_limits<std::size_t>::max(), kHeadFootRuns});
  ASSERT_EQ(runs.RunCount(), kHeadFootRuns);
  EXPECT_EQ(runs.runStarts.back(), runs.units.size());
  EXPECT_EQ(runs.units.size(), kHeadFootRuns * 5 + 1);
  EXPECT_EQ(FormatHeadFoot(1, 1, 1, u"", toggles, kNow, limits).units.size(), 102 * 5 + 1);

  // A surrogate pair is never split by the cut.
  std::u16string wide = u"&C";
  for (int i = 0; i < 300; ++i) wide += u"😀";
  const RenderedHeadFoot pairs = FormatHeadFoot(1, 1, 1, u"", wide, kNow, limits);
  EXPECT_EQ(pairs.units.size(), kHeadFootUnits + 1);
  const RenderedHeadFoot odd = FormatHeadFoot(1, 1, 1, u"", u"&Cx" + wide.substr(2), kNow, limits);
  EXPECT_EQ(odd.units.size(), kHeadFootUnits);  // "x" and 255 pairs
}

// A BIFF5 body in code page 932 renders its Japanese font and text, and
// the split of a 255-character text whose page counts expand is cut at 512
// units.
TEST(HeaderFooterRenderStored, Biff5CodePage932AndTheSplitLimit) {
  const std::vector<std::uint8_t> body = {0x17, '&', 'L', '&', '"',
                                          0x82, 0x6C, 0x82, 0x72, ' ', 0x96, 0xBE, 0x92, 0xA9,  // ＭＳ 明朝
                                          ',', 0x91, 0xBE, 0x8E, 0x9A, '"',                     // ,太字"
                                          0x92, 0xA0, 0x95, 0x5B};                              // 帳票
  // Bodies whose count passes their characters give the characters there are.
  EXPECT_EQ(DecodeHeadFootBody(std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 'a', 'b'}, true), u"ab");
  EXPECT_EQ(DecodeHeadFootBody(std::vector<std::uint8_t>{0x09, 0x00, 0x01, 'a', 0, 'b'}, true), u"a");
  EXPECT_EQ(DecodeHeadFootBody(std::vector<std::uint8_t>{0x09, 'a'}, false), u"a");
  EXPECT_EQ(DecodeHeadFootBody(std::vector<std::uint8_t>{0x01}, true), u"");
  const std::u16string text = DecodeHeadFootBody(body, false);
  EXPECT_EQ(text, u"&L&\"ＭＳ 明朝,太字\"帳票");
  EXPECT_EQ(FormatHeadFoot(0, 1, 1, u"", text, kNow).units, Font(u"ＭＳ 明朝") + Attr(1, 0) + u"帳票" + u'\0');

  std::u16string counts = u"&R";
  while (counts.size() + 2 <= kMaxHeadFootChars) counts += u"&n";
  std::u16string left = u"unchanged", centre = u"unchanged", right;
  CExcelCtrl::FormatHeaderFooter(counts, left, centre, right, -2147483647 - 1);
  EXPECT_EQ(left, u"unchanged");  // no such section
  EXPECT_EQ(centre, u"unchanged");
  ASSERT_EQ(right.size(), kHeadFootUnits);
  EXPECT_EQ(right.substr(0, 22), u"-2147483648-2147483648");

  // Text before the first section code is the centre, as rendering shows it.
  left = centre = right = u"";
  CExcelCtrl::FormatHeaderFooter(u"pre&N&Rpost&F", left, centre, right, 3);
  EXPECT_EQ(left, u"");
  EXPECT_EQ(centre, u"pre3");
  EXPECT_EQ(right, u"post(FileName)");
}

TEST(HeaderFooterTextInfo, FillsOneEntryPerRunAndKeepsWhatARunDoesNotSet) {
  Qorvex xl;
  const std::string text =
      "&L&\"Arial,Bold\"Bold&\"ＭＳ 明朝,Regular\"&14 plain&U und&R&Pright";
  TextInfo before;
  before.nType = 42;
  before.dblFontPoint = 99;
  before.strFontName = "Keep";
  before.nFontULine = 2;
  before.clrText = 0xFF00FF00u;
  std::vector<TextInfo> info(4, before);
  std::int32_t size = -1;
  ASSERT_EQ(xl.FormatHeaderFooter(text, info, 0, 1, 1, "S", size), 3);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  // [8 Arial 0][6 1 7 0]Bold [8 ＭＳ 明朝 0][9 d d d d][6 0 7 0] plain [6 0 7 1] und [0]
  EXPECT_EQ(size, 2 * (7 + 4 + 4 + 7 + 5 + 4 + 6 + 4 + 4 + 1));
  EXPECT_EQ(info[0].nType, 42);
  EXPECT_EQ(info[0].strFontName, "Arial");
  EXPECT_EQ(info[0].nFontStyle, xsBold);
  EXPECT_EQ(info[0].nFontULine, fuNone);
  EXPECT_EQ(info[0].dblFontPoint, 99);
  EXPECT_EQ(info[0].nFontColor, 8);
  EXPECT_FALSE(info[0].clrText.has_value());
  EXPECT_EQ(info[0].strText, "Bold");
  EXPECT_EQ(info[1].strFontName, "ＭＳ 明朝");
  EXPECT_EQ(info[1].dblFontPoint, 14);
  EXPECT_EQ(info[1].nFontStyle, 0);
  EXPECT_EQ(info[1].strText, " plain");
  EXPECT_EQ(info[2].strFontName, "Keep");
  EXPECT_EQ(info[2].nFontULine, fuNormal);
  EXPECT_EQ(info[2].strText, " und");
  EXPECT_EQ(info[3].strText, before.strText);  // no fourth run
  EXPECT_EQ(info[3].nFontColor, before.nFontColor);

  std::vector<TextInfo> one(1);
  EXPECT_EQ(xl.FormatHeaderFooter(text, one, 2, 8, 1, "S", size), 1);
  EXPECT_EQ(one[0].strText, "8right");
  EXPECT_EQ(size, 2 * 7);

  // Fewer entries than runs: those are filled and the call says so.
  EXPECT_EQ(xl.FormatHeaderFooter(text, one, 0, 1, 1, "S", size), 3);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_EQ(one[0].strText, "Bold");
  EXPECT_EQ(xl.FormatHeaderFooter(text, {}, 1, 1, 1, "S", size), 1);  // an empty centre
  EXPECT_EQ(size, 2);
}

}  // namespace
}  // namespace QorvexR
