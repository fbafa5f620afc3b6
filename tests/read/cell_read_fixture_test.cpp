// Books written by other programs, read by position and with the iterator,
// against the values their expectation files state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "read/cell_read_support.h"

namespace QorvexR {
namespace {

using qtest::BinCell;

struct Expected {
  int sheet, x, y;
  char code;  // T I N B E 0
  std::string value;
};
struct SheetFacts {
  // Set when the expectations list every cell of the sheet, which lets the test compare the number
  // of cells as well.
  bool complete = false;
  // Negative when no count is stated, and the check of the count is then skipped.
  int cellCount = -1;
  bool isProtected = false;
  bool chart = false;
};

// Lets a script turn the JSON into tab-separated lines. An S line carries a sheet's number and
// facts; any other line carries sheet, column, row, code and value of one cell. The results come
// back through references because the ASSERT macros need a function that returns void.
void LoadExpect(const std::string& fixture, std::vector<Expected>& cells, std::map<int, SheetFacts>& sheets) {
  std::string out;
  ASSERT_EQ(qtest::RunPython("expect_cells.py", {qtest::DataPath(fixture + ".expect.json")}, out), 0) << out;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::string field;
    std::istringstream ls(line);
    while (std::getline(ls, field, '\t')) f.push_back(field);
    // getline yields no last field when a line ends in a tab, so an empty value leaves five fields
    // and is put back here.
    if (f.size() == 5) f.emplace_back();
    ASSERT_EQ(f.size(), 6u) << line;
    if (f[0] == "S") {
      SheetFacts& s = sheets[std::stoi(f[1])];
      s.complete = f[2] == "1";
      s.cellCount = std::stoi(f[3]);
      s.isProtected = f[4] == "1";
      s.chart = f[5] == "1";
    } else {
      cells.push_back({std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), f[4][0], f[5]});
    }
  }
}

std::string Where(const std::string& fixture, const Expected& e) {
  return fixture + " sheet " + std::to_string(e.sheet) + " col " + std::to_string(e.x) + " row " +
         std::to_string(e.y);
}

// Errors are numbered by their place in this list, from 1 for #NULL! to 7 for #N/A; any other name
// gives 8.
double ErrorNumberOf(const std::string& text) {
  const char* names[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  for (int i = 0; i < 7; ++i)
    if (text == names[i]) return i + 1.0;
  return 8.0;
}

// Doubles are stated to 15 significant digits where the writer's value is
// not a short decimal.
bool SameNumber(double got, const std::string& stated) {
  const double v = std::strtod(stated.c_str(), nullptr);
  // The tolerance grows with the value: a stated 200 allows a difference of 2e-12, and a stated 0
  // allows none.
  return got == v || std::fabs(got - v) <= 1e-14 * std::fabs(v);
}

// The parameter is the base name shared by a book (.xls) and its expectations (.expect.json).
class FixtureRead : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureRead, PositionalAndIteratorGiveTheStatedValues) {
  const std::string fixture = GetParam();
  std::vector<Expected> cells;
  std::map<int, SheetFacts> sheets;
  LoadExpect(fixture, cells, sheets);

  const std::string path = qtest::DataPath(fixture + ".xls");
  std::uint32_t id = 0;
  const std::int32_t rc = XP_ReadOpenW(path, &id);
  ASSERT_EQ(rc, 0);  // protected sheets are read too
  ASSERT_NE(id, 0u);

  std::vector<char16_t> buf(32769);
  for (const Expected& e : cells) {
    // The outputs start with values no cell is expected to give, here and in the first character
    // of buf, so results left over from the previous cell do not pass as this one's.
    std::int32_t lng = 0, xf = -1;
    double dbl = -99;
    buf[0] = u'x';
    const std::int32_t type = XP_GetCellDataW(id, e.sheet, e.x, e.y, lng, dbl, buf, xf);
    const std::string text = platform::Utf16ToUtf8(std::u16string(buf.data()));
    const std::string at = Where(fixture, e);
    switch (e.code) {
      case 'T':
        EXPECT_EQ(type, kCellText) << at;
        EXPECT_EQ(text, qtest::FromHex(e.value)) << at;
        break;
      case 'I':
        EXPECT_EQ(type, kCellInteger) << at;
        // An integer cell must fill both outputs, the integer and the double.
        EXPECT_EQ(lng, static_cast<std::int32_t>(std::strtod(e.value.c_str(), nullptr))) << at;
        EXPECT_EQ(dbl, std::strtod(e.value.c_str(), nullptr)) << at;
        break;
      case 'N':
        EXPECT_EQ(type, kCellNumber) << at;
        EXPECT_TRUE(SameNumber(dbl, e.value)) << at << ": " << dbl;
        break;
      case 'B':
        EXPECT_EQ(type, kCellBoolErr) << at;
        // Booleans and errors share one type and are told apart by the number: -1 is true, 0 is
        // false, and errors start at 1.
        EXPECT_EQ(dbl, e.value == "1" ? -1.0 : 0.0) << at;
        break;
      case 'E':
        EXPECT_EQ(type, kCellBoolErr) << at;
        EXPECT_EQ(dbl, ErrorNumberOf(e.value)) << at;
        EXPECT_EQ(text, e.value) << at;
        break;
      case '0':
        EXPECT_EQ(type, kCellBlank) << at;
        break;
    }
  }

  // The iterator over every sheet: the same values, and exactly the cells
  // stated where the expectation lists them all.
  for (const auto& [no, facts] : sheets) {
    std::int32_t last = 0;
    const std::vector<BinCell> got = qtest::IterateSheet(id, no, &last);
    EXPECT_TRUE(last == 0 || last == -1) << fixture << " sheet " << no << " ended with " << last;
    std::map<std::pair<int, int>, BinCell> byPos;
    // emplace keeps the first cell at a position. Repeats still show up in the count checks below,
    // which use got and not this map.
    for (const BinCell& c : got) byPos.emplace(std::make_pair(c.x, c.y), c);
    int expectedHere = 0;
    for (const Expected& e : cells) {
      if (e.sheet != no) continue;
      ++expectedHere;
      const std::string at = Where(fixture, e) + " (iterator)";
      auto it = byPos.find({e.x, e.y});
      ASSERT_NE(it, byPos.end()) << at;
      const BinCell& c = it->second;
      switch (e.code) {
        case 'T':
          EXPECT_EQ(c.type, kBinText) << at;
          EXPECT_EQ(c.text, qtest::FromHex(e.value)) << at;
          break;
        case 'I':
        // The iterator has one number type, so integers and other numbers are checked alike, by
        // their double.
        case 'N':
          EXPECT_EQ(c.type, kBinNumber) << at;
          EXPECT_TRUE(SameNumber(c.dbl, e.value)) << at << ": " << c.dbl;
          break;
        case 'B':
          EXPECT_EQ(c.type, kBinText) << at;
          // Here a boolean arrives as text, unlike the -1 or 0 of the positional call.
          EXPECT_EQ(c.text, e.value == "1" ? "TRUE" : "FALSE") << at;
          break;
        case 'E':
          EXPECT_EQ(c.type, kBinText) << at;
          EXPECT_EQ(c.text, e.value) << at;
          break;
        case '0':
          EXPECT_EQ(c.type, kBinBlank) << at;
          break;
      }
    }
    // Chart sheets are left out of this comparison even when their list is complete.
    if (facts.complete && !facts.chart) {
      EXPECT_EQ(static_cast<int>(got.size()), expectedHere) << fixture << " sheet " << no;
    }
    if (facts.cellCount >= 0) {
      EXPECT_EQ(static_cast<int>(got.size()), facts.cellCount) << fixture;
    }
    // Every cell the iterator returns is found by position too.
    for (const BinCell& c : got) {
      std::int32_t type = -1, lng = 0;
      double dbl = 0;
      ASSERT_EQ(XP_ReadW(id, no, c.x, c.y, type, lng, dbl, buf), 0) << fixture << " " << c.x << "," << c.y;
    }
  }
  EXPECT_EQ(XP_ReadClose(id), 0);
}

// The lambda names each test after its fixture, so these names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureRead,
                         ::testing::Values("lo97_values", "lo97_drawings", "lo97_template", "lo97_pagesetup",
                                           "lo95_biff5", "gn95_cp932", "poi_cells", "poi_drawings",
                                           "poi_tall", "swe_formats", "swe_pagesetup", "swe_objects",
                                           "swe_strings", "xlwt_cells", "xlwt_layout"),
                         [](const auto& info) { return std::string(info.param); });

// The tall sheet read cell by cell by position: every row's integer and the
// texts every 1000 rows, with nothing in between.
TEST(FixtureRead, TallSheetReadsByPositionRowAfterRow) {
  const std::uint32_t id = qtest::OpenRead(qtest::DataPath("poi_tall.xls"));
  ASSERT_NE(id, 0u);
  std::vector<char16_t> buf(64);
  int found = 0;
  for (int y = 0; y < 60001; ++y) {
    for (int x = 0; x < 3; ++x) {
      std::int32_t lng = 0, xf = 0;
      double dbl = 0;
      const std::int32_t t = XP_GetCellDataW(id, 0, x, y, lng, dbl, buf, xf);
      if (t < 0) {
        // -7 is the answer for a position without a cell; any other negative result is a failure.
        ASSERT_EQ(t, -7);
        continue;
      }
      ++found;
      if (x == 0) {
        ASSERT_EQ(t, kCellNumber) << y;
        ASSERT_EQ(dbl, y + 1.0);
      } else {
        // Anything found outside column 0 must be one of the texts, in column 1 of a row divisible
        // by 1000.
        ASSERT_EQ(x, 1) << y;
        ASSERT_EQ(y % 1000, 0) << y;
        ASSERT_EQ(platform::Utf16ToUtf8(buf.data()), "row " + std::to_string(y + 1));
      }
    }
  }
  // 60000 integers plus 60 texts, in rows 0, 1000 and so on up to 59000. The loop also asks for
  // row 60000, one past the last.
  EXPECT_EQ(found, 60060);
  XP_ReadClose(id);
}

}  // namespace
}  // namespace QorvexR
