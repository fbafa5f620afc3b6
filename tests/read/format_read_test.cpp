// Read-back of formats, fonts, XF records and merged ranges: books written
// by other programs (both BIFF versions) read with the values their
// expectation files state, books being written read back as their close
// will write them, and the queries' edge cases.
#include "read/format_read.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "render/format_render.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

// Two lowercase digits per byte, so "A" gives "41". The byte is taken as unsigned because a
// negative char would index outside the digit table.
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// (column, row) -> XF index of each cell of the current sheet of a read book.
std::map<std::pair<int, int>, int> CellXfs(Qorvex& xl) {
  // GetReadBin works as a cursor: it starts at offset 0 and each call hands back the offset for
  // the next. A result that is not positive ends the walk, and the outputs of that last call are
  // not stored.
  std::map<std::pair<int, int>, int> out;
  std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0, offset = 0, next = 0;
  std::string text;
  double number = 0;
  do {
    xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
    if (next > 0) out[{col, row}] = xf;
    offset = next;
  } while (next > 0);
  return out;
}

// The value of one key of the flattened expectation for a cell's XF.
std::string Actual(Qorvex& xl, int xfno, const std::string& key) {
  // The XF leads to everything else: its font number selects the font and its format number the
  // format string. All values become text, since the expectation arrives as text.
  CellAttr a;
  xl.GetAttr(xfno, a);
  std::string name;
  double point = 0;
  std::int32_t color = 0, style = 0, uline = 0;
  xl.GetFont(a.FntNo, name, point, color, style, uline);
  // A stream prints a size of 10 as "10", where std::to_string would give "10.000000" and never
  // match.
  std::ostringstream point_text;
  point_text << point;
  // For pattern 1 the two colours are swapped below before they are compared. Horizontal alignment
  // 8 is likewise reported as 7, so the expectation cannot tell those two apart.
  const bool solid = a.fPat == 1;  // a solid fill keeps its colour as the background
  const std::map<std::string, std::string> v = {
      {"font.name", Hex(name)},
      {"font.size", point_text.str()},
      {"font.color", std::to_string(color)},
      {"font.style", std::to_string(style)},
      {"font.underline", std::to_string(uline)},
      {"num_format", Hex(xl.GetFormat(a.FmtNo))},
      {"num_format_index", std::to_string(a.FmtNo)},
      {"align.h", std::to_string(a.alcH == 8 ? 7 : a.alcH)},
      {"align.v", std::to_string(a.alcV)},
      {"align.wrap", std::to_string(a.alcK)},
      {"align.shrink", std::to_string(a.fSFit)},
      {"align.indent", std::to_string(a.sIdnt)},
      {"align.rotation", std::to_string(a.alcO97)},
      {"fill.pattern", std::to_string(a.fPat)},
      {"fill.fg", std::to_string(solid ? a.fPatBG : a.fPatFG)},
      {"fill.bg", std::to_string(solid ? a.fPatFG : a.fPatBG)},
      {"border.left.style", std::to_string(a.sLft)},
      {"border.right.style", std::to_string(a.sRit)},
      {"border.top.style", std::to_string(a.sTop)},
      {"border.bottom.style", std::to_string(a.sBtm)},
      {"border.left.color", std::to_string(a.pLft)},
      {"border.right.color", std::to_string(a.pRit)},
      {"border.top.color", std::to_string(a.pTop)},
      {"border.bottom.color", std::to_string(a.pBtm)},
      {"border.diag.style", std::to_string(a.sDiag)},
      {"border.diag.color", std::to_string(a.pDiag)},
      {"border.diag.dir", std::to_string(a.sgDiag)},
      {"protection.locked", std::to_string(a.Locked)},
      {"protection.hidden", std::to_string(a.Hidden)},
  };
  // A key missing from the table yields a text that should match no expected value, so a new key
  // in the expectations fails the test and is not passed over.
  const auto it = v.find(key);
  return it == v.end() ? "(unknown key)" : it->second;
}

class FixtureFormats : public ::testing::TestWithParam<const char*> {};

// The script prints one tab-separated line per fact. A line starting with M holds a sheet and the
// four numbers of a merged range; the others hold sheet, column, row, key and value. Cell facts
// are checked as they come, while merged ranges are gathered and compared as whole sets at the
// end.
TEST_P(FixtureFormats, ReadAsTheExpectationStates) {
  const std::string fixture = GetParam();
  std::string out;
  ASSERT_EQ(qtest::RunPython("expect_formats.py", {qtest::DataPath(fixture + ".expect.json")}, out), 0) << out;
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath(fixture + ".xls")), 0);
  std::map<int, std::map<std::pair<int, int>, int>> xfs;
  std::map<int, std::set<std::array<int, 4>>> merges;
  std::istringstream lines(out);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    const auto f = qtest::SplitTabs(line);
    const int sheet = std::stoi(f.at(1));
    if (f[0] == "M") {
      merges[sheet].insert({std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5])});
      continue;
    }
    // The cells of a sheet are walked once, on its first line, and kept. The sheet must be
    // selected before the walk, since CellXfs reads whichever sheet is current.
    if (!xfs.count(sheet)) {
      xl.SheetNo(sheet);
      xfs[sheet] = CellXfs(xl);
    }
    const auto cell = xfs[sheet].find({std::stoi(f[2]), std::stoi(f[3])});
    ASSERT_NE(cell, xfs[sheet].end()) << line;
    const std::string& key = f[4];
    // Built-in format indexes read as this locale's built-in strings; only
    // the book's own formats are compared as text.
    CellAttr a;
    xl.GetAttr(cell->second, a);
    // Only the text comparison is skipped here; the key num_format_index still checks the index
    // itself.
    if (key == "num_format" && a.FmtNo < 164) continue;
    EXPECT_EQ(Actual(xl, cell->second, key), f[5]) << fixture << " sheet " << sheet << " " << line;
    ++checked;
  }
  // Without this, a script that printed no usable cell lines would let the test pass with nothing
  // compared.
  EXPECT_GT(checked, 0);
  // Ranges are compared as sets, so their order in the book does not matter. A sheet without an M
  // line is not looked at, so unexpected ranges there go unnoticed.
  for (const auto& [sheet, want] : merges) {
    xl.SheetNo(sheet);
    const std::int32_t n = xl.GetfMCellCnt();
    std::vector<Rect> scope(static_cast<std::size_t>(n));
    xl.GetfMCellScope(scope, n);
    std::set<std::array<int, 4>> got;
    for (const Rect& r : scope) got.insert({r.x, r.y, r.width, r.height});
    EXPECT_EQ(got, want) << fixture << " sheet " << sheet;
  }
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(false);
}

INSTANTIATE_TEST_SUITE_P(Books, FixtureFormats,
                         ::testing::Values("poi_cells", "swe_formats", "lo97_values", "xlwt_cells", "xlwt_layout",
                                           "lo95_biff5", "gn95_cp932"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace QorvexR

namespace QorvexR {
namespace {

// Answers gathered in one pass, so that the book being written and the book read back can be held
// to the same expectations. The -1 defaults differ from the values expected later.
struct ReadBack {
  CellAttr attr15, attrPast, cellAttr;
  std::string font4, font5, cellFont, fmt14, fmt0, fmt176;
  double cellPoint = 0;
  std::int32_t cellStyle = -1, merges = -1;
  std::vector<Rect> two, five;
  std::int32_t xfs = 0, fmts = 0, fonts = 0;
};

// The order of calls matters: GetAttrCnt supplies the index one past the last XF for attrPast, and
// cellAttr must be filled before its font number is used.
ReadBack Query(Qorvex& xl, std::int32_t cellXf) {
  ReadBack r;
  xl.GetAttr(-1, r.attr15);
  xl.GetAttrCnt(r.xfs, r.fmts, r.fonts);
  xl.GetAttr(r.xfs, r.attrPast);
  xl.GetAttr(cellXf, r.cellAttr);
  double point = 0;
  std::int32_t color = 0, style = 0, uline = 0;
  // BIFF leaves font index 4 unused, so an empty name is expected for it and a real one for 5.
  xl.GetFont(4, r.font4, point, color, style, uline);
  xl.GetFont(5, r.font5, point, color, style, uline);
  xl.GetFont(r.cellAttr.FntNo, r.cellFont, r.cellPoint, color, r.cellStyle, uline);
  r.fmt14 = xl.GetFormat(14);
  r.fmt0 = xl.GetFormat(0);
  r.fmt176 = xl.GetFormat(176);
  r.merges = xl.GetfMCellCnt();
  // With three ranges in the book, a request for two must stop early and a request for five must
  // leave the last two empty.
  r.two.resize(2);
  xl.GetfMCellScope(r.two, 2);
  r.five.resize(5);
  xl.GetfMCellScope(r.five, 5);
  return r;
}

// Rect holds the last column and row in width and height here, not a size: A5:B6 is {0, 4, 1, 5}.
bool Same(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A book being written answers as its close will write it, and the book
// read back gives the same answers; both BIFF versions.
class WrittenFormats : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(WrittenFormats, BeingWrittenAndReadBackAgree) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("formats.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 2, GetParam()), 0);
  xl.Cell("B2").Double(1.5);
  xl.Cell("B2").Format("0.000");
  xl.Cell("B2").FontName("Times New Roman");
  xl.Cell("B2").FontPoint(14);
  xl.Cell("B2").FontStyle(xsBold + xsItalic);
  xl.Cell("A5:B6").Joint(true);
  xl.Cell("D1:D3").Joint(true);
  xl.Cell("F2:H2").Joint(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  // The index is taken after the last change to B2, because a change of format or font can move
  // the cell to another XF. It is used again on the saved book, so the close has to keep the
  // numbering.
  const std::int32_t cellXf = xl.Cell("B2").AttrNo();
  ASSERT_GE(cellXf, 21);
  const ReadBack writing = Query(xl, cellXf);
  // Asking for two ranges with room for one must be refused with errParam. That error must not
  // linger, as ErrorNo is expected to be clear after the close.
  std::vector<Rect> tooSmall(1);
  xl.GetfMCellScope(tooSmall, 2);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  ASSERT_EQ(xl.ReadBook(path), 0);
  // The same queries run on the saved file, which can only be read once CloseBook has written it.
  const ReadBack read = Query(xl, cellXf);
  xl.CloseBook(false);

  const bool biff8 = GetParam() != ver95;
  for (const ReadBack* r : {&writing, &read}) {
    const char* which = r == &writing ? "being written" : "read back";
    EXPECT_EQ(r->attr15.FntNo, 0) << which;
    EXPECT_EQ(r->attr15.FmtNo, 0) << which;
    EXPECT_EQ(r->attrPast.FntNo, 0) << which;  // past the last XF: all zero
    EXPECT_EQ(r->attrPast.Locked, 0) << which;
    EXPECT_EQ(r->cellAttr.FmtNo, 176) << which;
    EXPECT_EQ(r->fmt176, "0.000") << which;
    EXPECT_EQ(r->fmt14, "yyyy/m/d") << which;  // the built-in string, whatever the book stores
    // Format 0, the general format, reads as an empty string and not as a name.
    EXPECT_EQ(r->fmt0, "") << which;
    EXPECT_EQ(r->font4, "") << which;
    EXPECT_NE(r->font5, "") << which;
    EXPECT_EQ(r->cellFont, "Times New Roman") << which;
    EXPECT_EQ(r->cellPoint, 14.0) << which;
    EXPECT_EQ(r->cellStyle, xsBold + xsItalic) << which;
    if (biff8) {
      // The ranges come back in the order they were joined, which the indexes below rely on.
      EXPECT_EQ(r->merges, 3) << which;
      EXPECT_TRUE(Same(r->two[0], Rect{0, 4, 1, 5})) << which;
      EXPECT_TRUE(Same(r->two[1], Rect{3, 0, 3, 2})) << which;
      EXPECT_TRUE(Same(r->five[2], Rect{5, 1, 7, 1})) << which;
      EXPECT_TRUE(Same(r->five[3], Rect{})) << which;
      EXPECT_TRUE(Same(r->five[4], Rect{})) << which;
    } else {
      EXPECT_EQ(r->merges, 0) << which;  // BIFF5 has no merged-range records
    }
  }
  // The counts must agree too, since Query takes its past-the-end index from them.
  EXPECT_EQ(writing.xfs, read.xfs);
  EXPECT_EQ(writing.fmts, read.fmts);
  EXPECT_EQ(writing.fonts, read.fonts);
}

INSTANTIATE_TEST_SUITE_P(Versions, WrittenFormats, ::testing::Values(ver95, ver2003),
                         [](const auto& info) { return info.param == ver95 ? "Biff5" : "Biff8"; });

}  // namespace
}  // namespace QorvexR

namespace QorvexR {
namespace {

// The Japanese locale's built-in formats a book uses without FORMAT records
// of its own read as that locale shows them.
TEST(FormatRead, JapaneseBuiltInFormatsWithoutRecords) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("corpus/open/pe-Test2000J.xls")), 0);
  // The expected text comes from the library's own table, so this shows that GetFormat uses the
  // table, not that the table's strings are right.
  for (int index : {27, 31, 36, 50}) {
    std::string want;
    ASSERT_TRUE(JapaneseBuiltInFormat(index, want)) << index;
    EXPECT_EQ(xl.GetFormat(index), want) << index;
  }
  EXPECT_EQ(xl.GetFormat(58), "ggge\"年\"m\"月\"d\"日\"");  // the book's own FORMAT record
  EXPECT_EQ(xl.GetFormat(14), "yyyy/m/d");
  EXPECT_EQ(xl.GetFormat(0), "");
  xl.CloseBook(false);
}

}  // namespace
}  // namespace QorvexR
