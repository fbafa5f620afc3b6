// Font, number-format, width and height properties through the public
// class, checked with xlrd.
#include <qorvex/qorvex.h>

#include <gtest/gtest.h>

#include <map>

#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::ScratchDir;


// Holds what two script runs report about a saved book, so the tests can follow a cell to its XF
// text, then to a font or format index, then to the font or format itself. Rows and columns are
// counted from 0, so A2 is "1/0".
struct Layout {
  std::map<int, std::vector<std::string>> fonts;  // index -> fields from the name on
  std::map<int, std::string> formats;
  std::map<int, std::vector<std::string>> cols, rows;  // sheet 0
  std::map<std::string, std::string> cellFmt;           // "row/col" -> xfrec text
  std::vector<std::string> warnings;
};

// Joins two sources: xlrd_layout.py gives fonts, formats and the column and row settings, and the
// xlrd dump gives each cell's XF number and the XF records. Only lines of sheet 0 are kept for
// cells, columns and rows.
Layout Read(const std::string& path) {
  Layout l;
  std::string out;
  qtest::RunPython("xlrd_layout.py", {path}, out);
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    // A last line without a newline still counts: it ends at the end of the output, and start then
    // moves past the end and stops the loop.
    if (end == std::string::npos) end = out.size();
    auto f = qtest::SplitTabs(out.substr(start, end - start));
    start = end + 1;
    // Field 0 is the line's kind and field 1 the font index, so the stored vector begins with the
    // name.
    if (f[0] == "font") l.fonts[std::stoi(f[1])] = std::vector<std::string>(f.begin() + 2, f.end());
    else if (f[0] == "format") l.formats[std::stoi(f[1])] = f[2];
    else if (f[0] == "colinfo" && f[1] == "0") l.cols[std::stoi(f[2])] = std::vector<std::string>(f.begin() + 3, f.end());
    else if (f[0] == "rowinfo" && f[1] == "0") l.rows[std::stoi(f[2])] = std::vector<std::string>(f.begin() + 3, f.end());
    else if (f[0] == "warning") l.warnings.push_back(f[1]);
  }
  // Cells and XF records are collected apart and joined after the loop, so the result doesn't
  // depend on which kind of line the dump prints first.
  std::map<std::string, int> xfOf;
  std::map<int, std::string> xf;
  for (const auto& line : qtest::XlrdDump(path, true)) {
    auto f = qtest::SplitTabs(line);
    if (f[0] == "xf" && f[1] == "0") xfOf[f[2] + "/" + f[3]] = std::stoi(f[4]);
    if (f[0] == "xfrec") xf[std::stoi(f[1])] = f[2];
  }
  for (const auto& [cell, x] : xfOf) l.cellFmt[cell] = xf[x];
  return l;
}

// The font index stands after a five-character prefix at the start of the XF text and ends at the
// first space. A cell without an entry makes at() throw, which fails the test.
int FontOf(const Layout& l, const std::string& cell) {
  const std::string& r = l.cellFmt.at(cell);
  return std::stoi(r.substr(5, r.find(' ') - 5));
}
int FormatOf(const Layout& l, const std::string& cell) {
  const std::string& r = l.cellFmt.at(cell);
  const auto at = r.find("fmt=") + 4;
  // If nothing follows the number, find gives npos and the length is far too large, but substr
  // cuts it at the end of the text.
  return std::stoi(r.substr(at, r.find(' ', at) - at));
}

// Several setters on A1 must add up in one font, while a second FontStyle on B1 must drop the
// first. The values are checked in the saved file, not through the class that wrote them.
TEST(FontProperties, EachChangesOneItem) {
  ScratchDir dir;
  const std::string path = dir.File("fonts.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, ver2003), 0);
  xl.Cell("A1").Str("x");
  xl.Cell("A1").FontName("Arial");
  xl.Cell("A1").FontPoint(14);
  xl.Cell("A1").FontColor(xcRed);
  xl.Cell("A1").FontULine(fuDouble);
  xl.Cell("B1").FontStyle(xsItalic);
  xl.Cell("B1").FontStyle(xsBold);  // replaces the whole style
  xl.Cell("C1").FontStyle(xsBold);  // the same font as B1
  xl.Cell("D1").FontName("ＭＳ 明朝ＭＳ 明朝ＭＳ 明朝ＭＳ 明朝");  // 20 characters, over 32 bytes
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.Cell("A2").Format("#,##0.00");
  xl.Cell("B2").Format("yyyy/m/d");   // a built-in format
  xl.Cell("C2").Format("0.0\"円\"");
  // The Japanese colour name must reach the file as [Red], which the last check of this test reads
  // back.
  xl.Cell("D2").Format("[赤]0.0");
  // A size or name that is refused sets errParam. The error doesn't stick: after CloseBook
  // succeeds, ErrorNo is errNoError again.
  xl.Cell("A3").FontPoint(500);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.Cell("A3").FontName("");
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  const Layout l = Read(path);
  // The streamed warnings[0] is evaluated only when the check fails, that is, when there is at
  // least one warning.
  EXPECT_TRUE(l.warnings.empty()) << l.warnings[0];
  // name height weight italic struck underline escapement colour
  const auto& a1 = l.fonts.at(FontOf(l, "0/0"));
  // Heights are in twentieths of a point, so 14 points read 280. The weight stays at 400 because
  // no call on A1 touched the style.
  EXPECT_EQ(std::vector<std::string>(a1.begin(), a1.begin() + 8),
            (std::vector<std::string>{"\"Arial\"", "280", "400", "0", "0", "2", "0", "10"}));
  const auto& b1 = l.fonts.at(FontOf(l, "0/1"));
  EXPECT_EQ(b1[0], "\"ＭＳ Ｐゴシック\"");
  EXPECT_EQ(b1[2], "700");
  EXPECT_EQ(b1[3], "0");
  // Equal indexes show that B1 and C1 share one font record, although B1 reached bold by way of
  // italic.
  EXPECT_EQ(FontOf(l, "0/1"), FontOf(l, "0/2"));
  EXPECT_EQ(l.cellFmt.count("0/3"), 1u);
  EXPECT_EQ(FontOf(l, "0/3"), 0);  // unchanged

  // Every string gets a user format of the book, built-in texts included.
  EXPECT_EQ(FormatOf(l, "1/0"), 176);
  EXPECT_EQ(l.formats.at(176), "\"#,##0.00\"");
  EXPECT_EQ(FormatOf(l, "1/1"), 177);
  EXPECT_EQ(FormatOf(l, "1/2"), 178);
  EXPECT_EQ(l.formats.at(178), "\"0.0\\\"円\\\"\"");
  EXPECT_EQ(l.formats.at(FormatOf(l, "1/3")), "\"[Red]0.0\"");
}

// The default font is font 0 of the file in both versions. The refused 0.5 must leave the 12
// points set before it, which read back as 12 x 20 = 240.
TEST(FontProperties, DefaultFont) {
  for (std::int32_t version : {ver95, ver2003}) {
    SCOPED_TRACE(version);
    ScratchDir dir;
    const std::string path = dir.File("def.xls");
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(path, 1, version), 0);
    xl.DefFontPoint(12);
    xl.DefFontName("ＭＳ 明朝");
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.DefFontPoint(0.5);
    EXPECT_EQ(xl.ErrorNo(), errParam);
    xl.Cell("A1").Str("x");
    xl.CloseBook(true);
    const Layout l = Read(path);
    EXPECT_EQ(l.fonts.at(0)[0], "\"ＭＳ 明朝\"");
    EXPECT_EQ(l.fonts.at(0)[1], "240");
  }
}

// Names and formats are limited in UTF-16 units, whatever their UTF-8 bytes.
TEST(FontProperties, TextLimitsCountUtf16Units) {
  ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(dir.File("limits.xls"), 1, ver2003), 0);
  auto times = [](const char* s, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += s;
    return t;
  };
  // Each pair is one text exactly at the limit and one just past it: 32 units for a font name and
  // 255 for a format. Sixteen clefs make 32 units and pass; seventeen make 34 and fail.
  const struct {
    bool format;
    std::string text;
    xlErrorNo want;
  } cases[] = {
      {false, times("x", 32), errNoError},  {false, times("x", 33), errParam},
      {false, times("明", 32), errNoError}, {false, times("明", 33), errParam},  // 3 bytes a unit
      {false, times("𝄞", 16), errNoError},  {false, times("𝄞", 17), errParam},  // 2 units a character
      {true, times("0", 255), errNoError},  {true, times("0", 256), errParam},
      {true, times("円", 255), errNoError}, {true, times("円", 256), errParam},
  };
  for (const auto& c : cases) {
    xl.Cell("A1");
    if (c.format) xl.Format(c.text);
    else xl.FontName(c.text);
    // The size in the message is in bytes, so 32 times 明 shows as 96.
    EXPECT_EQ(xl.ErrorNo(), c.want) << c.format << " " << c.text.size();
  }
}

// Sets widths and heights over ranges, reads them back from the open book, then checks the same
// numbers in the saved file. Zero hides a column or row, but a negative width is an error.
TEST(LayoutProperties, WidthsAndHeights) {
  ScratchDir dir;
  const std::string path = dir.File("layout.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, ver2003), 0);
  xl.Cell("B1:D1").ColWidth(8);
  // Overrides the middle column of the range set just before, so B and D must keep 2207 while C
  // gets 5407.
  xl.Cell("C1").ColWidthEx(20.5);
  xl.Cell("F1").ColWidthEx(0);  // hidden
  xl.Cell("A3:A4").RowHeight(30);
  xl.Cell("A6").RowHeight(0);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.Cell("A1").ColWidthEx(-1);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.Cell("B1");
  // Reading gives the stored width over 256, not the 8 that was set: 8 x 256 + 255 - 96 = 2207,
  // and 2207 / 256 is about 8.62.
  EXPECT_NEAR(xl.ColWidthEx(), 2207 / 256.0, 1e-9);
  EXPECT_EQ(xl.GetColWidth(2), 5407);  // 20.5 characters: 20.5 x 256 + 255 - 96
  xl.Cell("A3");
  EXPECT_EQ(xl.RowHeight(), 30.0);
  // The argument counts from 0, so 5 is row 6, the one set to height 0.
  EXPECT_EQ(xl.GetRowHeight(5), 0.0);
  EXPECT_EQ(xl.GetColXfNo(1), 15);
  xl.Cell("A3").Long(1);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  const Layout l = Read(path);
  EXPECT_TRUE(l.warnings.empty()) << l.warnings[0];
  EXPECT_EQ(l.cols.at(1)[0], "2207");
  EXPECT_EQ(l.cols.at(2)[0], "5407");
  EXPECT_EQ(l.cols.at(3)[0], "2207");
  EXPECT_EQ(l.cols.at(5)[1], "1");  // hidden
  EXPECT_EQ(l.rows.at(2)[0], "600");
  EXPECT_EQ(l.rows.at(3)[0], "600");
  EXPECT_EQ(l.rows.at(5)[1], "1");
}

}  // namespace
}  // namespace QorvexR
