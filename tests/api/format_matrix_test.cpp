// One sheet with every kind of value and format the properties can give,
// written in both formats and read back with xlrd (formatting_info).
#include <qorvex/qorvex.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "support/test_support.h"

namespace QorvexR {
namespace {


// What xlrd reads: per cell "row/col" its value, its XF record text, and its
// font and format; plus column and row settings.
struct Book {
  // Keys are "row/col" counted from 0. Read resolves the XF, font and format numbers beforehand,
  // so a test looks up any attribute directly by cell.
  std::map<std::string, std::string> value, xf, font, format;
  std::map<int, std::vector<std::string>> cols, rows;
  // A merged entry keeps its tabs: sheet, first row, end row, first column, end column, where both
  // ends are one past the last.
  std::vector<std::string> merged, warnings;
};

// Builds the Book in two passes over script output and a final join. Font and format texts come
// from the second script, so cells can be resolved only after both have been read.
Book Read(const std::string& path) {
  Book b;
  std::map<int, std::string> xfrec, fonts, formats;
  std::map<std::string, int> xfOf;
  for (const auto& l : qtest::XlrdDump(path, true)) {
    auto f = qtest::SplitTabs(l);
    // The value is stored as its type, a space and the text, for instance "number 2.5". A cell
    // line without a sixth field gets an empty text instead of a read past the end.
    if (f[0] == "cell" && f[1] == "0") b.value[f[2] + "/" + f[3]] = f[4] + " " + (f.size() > 5 ? f[5] : "");
    if (f[0] == "xf" && f[1] == "0") xfOf[f[2] + "/" + f[3]] = std::stoi(f[4]);
    if (f[0] == "xfrec") xfrec[std::stoi(f[1])] = f[2];
    // Seven characters are the word "merged" and its tab.
    if (f[0] == "merged") b.merged.push_back(l.substr(7));
    if (f[0] == "warning") b.warnings.push_back(f[1]);
  }
  std::string out;
  qtest::RunPython("xlrd_layout.py", {path}, out);
  std::stringstream ss(out);
  std::string l;
  while (std::getline(ss, l)) {
    auto f = qtest::SplitTabs(l);
    // The search starts at 5, just after "font" and its tab, so it finds the tab behind the index
    // and keeps everything from the name on, tabs included.
    if (f[0] == "font") fonts[std::stoi(f[1])] = l.substr(l.find('\t', 5) + 1);
    if (f[0] == "format") formats[std::stoi(f[1])] = f[2];
    if (f[0] == "colinfo" && f[1] == "0") b.cols[std::stoi(f[2])] = {f.begin() + 3, f.end()};
    if (f[0] == "rowinfo" && f[1] == "0") b.rows[std::stoi(f[2])] = {f.begin() + 3, f.end()};
    if (f[0] == "warning") b.warnings.push_back(f[1]);
  }
  // The XF text leads to both: its first number is the font index, and the one after "fmt=" is the
  // format index.
  for (const auto& [cell, x] : xfOf) {
    const std::string& r = xfrec[x];
    b.xf[cell] = r;
    b.font[cell] = fonts[std::stoi(r.substr(5, r.find(' ') - 5))];
    const auto at = r.find("fmt=") + 4;
    b.format[cell] = formats[std::stoi(r.substr(at, r.find(' ', at) - at))];
  }
  return b;
}

// Takes the row first, whereas xl.Pos takes the column first: a cell written with Pos(2, 4) is
// looked up with Cell(4, 2).
std::string Cell(int row, int col) { return std::to_string(row) + "/" + std::to_string(col); }

// Checks for a part of the text, so callers add a closing space where a longer number could match
// by its first digits. A failed ASSERT leaves only this helper, and the test goes on with its next
// check.
void ExpectHas(const std::map<std::string, std::string>& m, const std::string& cell, const std::string& part) {
  auto it = m.find(cell);
  ASSERT_NE(it, m.end()) << cell;
  EXPECT_NE(it->second.find(part), std::string::npos) << cell << ": " << it->second << " lacks " << part;
}

// The position in this list is also the column in row 21 where WriteSheet uses the format and the
// test looks it up.
const char* const kFormats[] = {"0.00", "#,##0", "0%", "yyyy/mm/dd", "[$-411]ggge\"年\"m\"月\"d\"日\"",
                                "0.000E+00", "#,##0;[Red]-#,##0", "h:mm:ss", "@", "\"¥\"#,##0"};

// Gives each group of attributes its own rows, and the test below repeats those positions as
// numbers, so moving a cell here means changing its check too. What BIFF5 can't hold is skipped
// when biff8 is false.
void WriteSheet(Qorvex& xl, bool biff8) {
  // Values.
  xl.Cell("A1").Str("ASCII");
  xl.Cell("B1").Str("日本語テキスト");
  xl.Cell("C1").Str("two\nlines");
  // The leading apostrophe marks text and isn't stored: the cell must read back as the text 123,
  // not as a number.
  xl.Cell("D1").Str("'123");
  // The largest integer that fits the 30 bits of an RK record is 2^29 - 1. The next two cells take
  // the smallest one and the first value past the top, and the three must read back exactly.
  xl.Cell("E1").Long(536870911);
  xl.Cell("F1").Long(-536870912);
  xl.Cell("G1").Long(536870912);
  xl.Cell("H1").Double(2.5);
  // Expected back as 0.0, so the sign of a negative zero doesn't reach the file.
  xl.Cell("I1").Double(-0.0);
  // Fonts, one change each.
  xl.Cell("A3:J3").Str("f");
  xl.Cell("A3").FontName("Arial");
  xl.Cell("B3").FontPoint(16);
  xl.Cell("C3").FontStyle(xsBold);
  xl.Cell("D3").FontStyle(xsItalic);
  xl.Cell("E3").FontULine(fuNormal);
  xl.Cell("F3").FontULine(fuDouble);
  xl.Cell("G3").FontStyle(xsStrike);
  xl.Cell("H3").FontStyle(xsUp);
  xl.Cell("I3").FontStyle(xsDown);
  xl.Cell("J3").FontColor(xcBlue);
  // Line styles on each edge and on both diagonals.
  const int styles = biff8 ? 13 : 7;
  for (int s = 1; s <= styles; ++s) {
    // The style goes into the bits from 24 up and the colour below them, so one number sets both.
    // Style 2 in red reads back as 2/10.
    const std::int32_t line = (s << 24) + xcRed;
    xl.Pos(s - 1, 4).LineTop(line);
    xl.Pos(s - 1, 5).LineBottom(line);
    xl.Pos(s - 1, 6).LineLeft(line);
    xl.Pos(s - 1, 7).LineRight(line);
    if (biff8) {
      xl.Pos(s - 1, 8).LineRightUp(line);
      xl.Pos(s - 1, 9).LineLeftUp(line);
    }
  }
  // Patterns with a colour on a yellow background.
  for (int p = 1; p <= 18; ++p) {
    xl.Pos(p - 1, 11).Pattern((p << 24) + xcRed);
    // Set after the pattern on the same cell, so this also shows that the background colour leaves
    // the pattern and its colour alone.
    xl.Pos(p - 1, 11).BackColor(xcYellow);
  }
  // Alignment, indent, rotation, wrap, shrink.
  for (int h = phNormal; h <= phEven; ++h) xl.Pos(h - phNormal, 13).PosHorz(h);
  // The value itself serves as the column, and the check expects v=0 to v=4 in columns 0 to 4.
  for (int v = pvUp; v <= pvEven; ++v) xl.Pos(v, 14).PosVert(v);
  // A plain number sets an indent: BIFF8 must read left alignment (h=1) with indent 3, BIFF5
  // general alignment (h=0).
  xl.Cell("A16").PosHorz(3);
  const std::int32_t turns[] = {-90, 0, 45, 90, ptVert};
  // Starts at column B because A16 holds the indent.
  for (int i = 0; i < 5; ++i) xl.Pos(i + 1, 15).PosTurn(turns[i]);
  xl.Cell("G16").OverReturn(true);
  xl.Cell("H16").Fit(true);
  // A merged range.
  xl.Cell("A18:C19").Joint(true);
  // Number formats.
  for (int i = 0; i < 10; ++i) {
    // The whole part of the value is a day and .25 is 06:00, so it suits the date formats as well
    // as the time format.
    xl.Pos(i, 20).Double(45351.25);
    xl.Pos(i, 20).Format(kFormats[i]);
  }
  // Widths and heights.
  xl.Cell("L1").ColWidth(15);
  xl.Cell("M1").ColWidth(0);
  xl.Cell("A23").RowHeight(25);
  xl.Cell("A24").RowHeight(0);
}

class FormatMatrix : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(FormatMatrix, XlrdReadsEveryValueAndAttribute) {
  const bool biff8 = GetParam() != ver95;
  qtest::ScratchDir dir;
  const std::string path = dir.File("matrix.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, GetParam()), 0);
  WriteSheet(xl, biff8);
  ASSERT_EQ(xl.ErrorNo(), errNoError) << xl.ErrorMessage();
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  const Book b = Read(path);
  EXPECT_TRUE(b.warnings.empty()) << b.warnings[0];

  const std::map<std::string, std::string> values = {
      {"0/0", "text \"ASCII\""},       {"0/1", "text \"日本語テキスト\""}, {"0/2", "text \"two\\nlines\""},
      {"0/3", "text \"123\""},         {"0/4", "number 536870911.0"},    {"0/5", "number -536870912.0"},
      {"0/6", "number 536870912.0"},   {"0/7", "number 2.5"},            {"0/8", "number 0.0"}};
  for (const auto& [cell, v] : values) EXPECT_EQ(b.value.at(cell), v) << cell;
  // No call asked for wrapping in C1: the line feed in its text turned it on.
  ExpectHas(b.xf, "0/2", "wrap=1");

  // Fonts: name height weight italic struck underline escapement colour.
  const std::string def = biff8 ? "\"ＭＳ Ｐゴシック\"" : "\"明朝\"";
  const std::map<int, std::string> fonts = {
      {0, "\"Arial\"\t220\t400\t0\t0\t0\t0\t32767"}, {1, def + "\t320\t400\t0\t0\t0\t0\t32767"},
      {2, def + "\t220\t700\t0\t0\t0\t0\t32767"},    {3, def + "\t220\t400\t1\t0\t0\t0\t32767"},
      {4, def + "\t220\t400\t0\t0\t1\t0\t32767"},    {5, def + "\t220\t400\t0\t0\t2\t0\t32767"},
      {6, def + "\t220\t400\t0\t1\t0\t0\t32767"},    {7, def + "\t220\t400\t0\t0\t0\t1\t32767"},
      {8, def + "\t220\t400\t0\t0\t0\t2\t32767"},    {9, def + "\t220\t400\t0\t0\t0\t0\t12"}};
  // Only the leading fields are compared; what the script prints after the colour is left out. The
  // default font is 11 points, hence 220.
  for (const auto& [col, f] : fonts) EXPECT_EQ(b.font.at(Cell(2, col)).substr(0, f.size()), f) << "font of column " << col;

  for (int s = 1; s <= (biff8 ? 13 : 7); ++s) {
    const std::string line = std::to_string(s) + "/10";
    ExpectHas(b.xf, Cell(4, s - 1), "top=" + line);
    ExpectHas(b.xf, Cell(5, s - 1), "bottom=" + line);
    ExpectHas(b.xf, Cell(6, s - 1), "left=" + line);
    ExpectHas(b.xf, Cell(7, s - 1), "right=" + line);
    if (biff8) {
      // The two digits after the colour tell the diagonals apart: LineRightUp gives 01 and
      // LineLeftUp gives 10.
      ExpectHas(b.xf, Cell(8, s - 1), "diag=" + line + "/01");
      ExpectHas(b.xf, Cell(9, s - 1), "diag=" + line + "/10");
    }
  }
  for (int p = 1; p <= 18; ++p) {
    // A solid fill shows the background colour in the pattern colour.
    ExpectHas(b.xf, Cell(11, p - 1), "fill=" + std::to_string(p) + (p == 1 ? "/13/10" : "/10/13"));
  }
  for (int h = 0; h <= 7; ++h) ExpectHas(b.xf, Cell(13, h), "h=" + std::to_string(h) + " ");
  for (int v = 0; v <= 4; ++v) ExpectHas(b.xf, Cell(14, v), "v=" + std::to_string(v) + " ");
  if (biff8) {
    ExpectHas(b.xf, "15/0", "h=1 ");
    ExpectHas(b.xf, "15/0", "indent=3");
    // BIFF8 stores a downward turn as 90 plus the angle, so -90 becomes 180, and 255 stands for
    // vertical text.
    const char* rotations[] = {"rot=180", "rot=0", "rot=45", "rot=90", "rot=255"};
    for (int i = 0; i < 5; ++i) ExpectHas(b.xf, Cell(15, i + 1), rotations[i]);
    ExpectHas(b.xf, "15/7", "shrink=1");
  } else {
    ExpectHas(b.xf, "15/0", "h=0 ");  // no indent in BIFF5
    ExpectHas(b.xf, "15/5", "rot=255");
  }
  ExpectHas(b.xf, "15/6", "wrap=1");
  if (biff8) {
    // A18:C19 covers rows 17 to 18 and columns 0 to 2, and the ends are given one past the last.
    EXPECT_EQ(b.merged, (std::vector<std::string>{"0\t17\t19\t0\t3"}));
  }
  for (int i = 0; i < 10; ++i) {
    // Format strings pass through code page 932, where the yen sign is the
    // byte 0x5C, read back as a backslash.
    std::string expected = kFormats[i];
    // The yen sign takes two bytes in UTF-8, so two bytes are replaced by the one backslash.
    if (const auto yen = expected.find("¥"); yen != std::string::npos) expected.replace(yen, 2, "\\");
    std::string quoted;
    for (char c : expected) {
      // The script prints texts in quotes with quotes and backslashes escaped, so the expected
      // text is escaped the same way after the yen sign has been replaced.
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    EXPECT_EQ(b.format.at(Cell(20, i)), "\"" + quoted + "\"") << kFormats[i];
  }
  EXPECT_EQ(b.cols.at(11)[0], "3999");  // 15 characters: 15 x 256 + 255 - 96
  EXPECT_EQ(b.cols.at(12)[1], "1");     // hidden
  EXPECT_EQ(b.rows.at(22)[0], "500");
  EXPECT_EQ(b.rows.at(23)[1], "1");
}

INSTANTIATE_TEST_SUITE_P(Versions, FormatMatrix, ::testing::Values(ver95, ver2003),
                         [](const auto& info) { return info.param == ver95 ? std::string("biff5") : std::string("biff8"); });

// B2 collects a colour, a style and a line in separate calls and must end with all three. Within
// FontStyle the last call wins: C2 ends italic at weight 400, with nothing left of the bold.
TEST(PropertyMerge, EachPropertyKeepsTheOthers) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("merge.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, ver2003), 0);
  xl.Cell("B2").Str("x");
  xl.Cell("B2").FontColor(xcRed);
  xl.Cell("B2").FontStyle(xsItalic);
  xl.Cell("B2").LineBottom(lsNormal);
  xl.Cell("C2").FontStyle(xsBold);
  xl.Cell("C2").FontStyle(xsItalic);
  xl.CloseBook(true);
  const Book b = Read(path);
  const std::string def = "\"ＭＳ Ｐゴシック\"";
  // The closing tab makes the colour match as a whole field, so 10 can't pass for the start of a
  // longer number.
  const std::string italicRed = def + "\t220\t400\t1\t0\t0\t0\t10\t";
  EXPECT_EQ(b.font.at("1/1").substr(0, italicRed.size()), italicRed);
  // No colour was given with the line, so it reads back as index 64, the automatic colour.
  ExpectHas(b.xf, "1/1", "bottom=1/64");
  const std::string italic = def + "\t220\t400\t1\t0\t0\t0\t32767\t";
  EXPECT_EQ(b.font.at("1/2").substr(0, italic.size()), italic);
}

}  // namespace
}  // namespace QorvexR
