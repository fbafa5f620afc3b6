// Display texts of books written by other programs: each cell's value is read
// by the library from the book, its number format is the one the fixture's
// expectation states (or, for a built-in index without a FORMAT record, the
// string of the Japanese locale), and FormatCellData must give the text the
// expectation says a spreadsheet shows.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "read/cell_read.h"
#include "read/cell_read_support.h"
#include "render/format_render.h"
#include "render/format_render_support.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

struct Shown {
  int sheet, col, row;
  std::string format;
  int formatIndex;
  std::string display;
  bool text;
};

std::vector<Shown> LoadDisplays(const std::string& expectPath) {
  std::string out;
  EXPECT_EQ(qtest::RunPython("expect_display.py", {expectPath}, out), 0) << out;
  std::vector<Shown> cells;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    if (f.size() != 7) continue;
    cells.push_back({std::stoi(f[0]), std::stoi(f[1]), std::stoi(f[2]), qtest::FromHex(f[3]), std::stoi(f[4]),
                     qtest::FromHex(f[5]), f[6] == "1"});
  }
  return cells;
}

// Renders every stated cell of a book and returns how many were checked.
// Books with a protected sheet are read through a block opened without the
// protection scan, as the cell-reading tests do.
int CheckDisplays(const std::string& book, const std::string& expect) {
  const std::vector<Shown> cells = LoadDisplays(expect);
  const std::uint32_t id = qtest::OpenRead(book);
  EXPECT_NE(id, 0u) << book;
  if (id == 0) return 0;
  Qorvex xl;
  std::vector<char16_t> buf(32769);
  for (const Shown& c : cells) {
    std::string format = c.format;
    if (format.empty()) {
      EXPECT_TRUE(JapaneseBuiltInFormat(c.formatIndex, format)) << c.formatIndex;
    }
    const std::string at = book + " sheet " + std::to_string(c.sheet) + " " + std::to_string(c.col) + "," +
                           std::to_string(c.row) + " format " + format;
    std::int32_t lng = 0, xf = -1;
    double dbl = 0;
    const std::int32_t type = XP_GetCellDataW(id, c.sheet, c.col, c.row, lng, dbl, buf, xf);
    std::string shown;
    if (c.text) {
      EXPECT_EQ(type, kCellText) << at;
      shown = xl.FormatCellData(1, platform::Utf16ToUtf8(std::u16string(buf.data())), 0, format, false);
    } else {
      EXPECT_TRUE(type == kCellInteger || type == kCellNumber) << at << ": " << type;
      shown = xl.FormatCellData(2, "", dbl, format, false);
    }
    EXPECT_EQ(qtest::Shown(shown), c.display) << at;
  }
  XP_ReadClose(id);
  return int(cells.size());
}

struct Book {
  const char* file;
  const char* expect;
  int cells;
};

TEST(FormatRenderFixtures, DisplayTextsOfBooksFromOtherPrograms) {
  const Book books[] = {
      {"swe_formats.xls", "swe_formats.expect.json", 31},
      {"poi_cells.xls", "poi_cells.expect.json", 10},
      {"lo97_values.xls", "lo97_values.expect.json", 10},
      {"xlwt_cells.xls", "xlwt_cells.expect.json", 5},
      {"gn95_cp932.xls", "gn95_cp932.expect.json", 1},    // BIFF5, code page 932
      {"lo95_biff5.xls", "lo95_biff5.expect.json", 1},    // BIFF5
      {"corpus/open/pe-Test2000J.xls", "corpus/expect/pe-Test2000J.xls.json", 12},
      {"corpus/open/pe-Dates.xls", "corpus/expect/pe-Dates.xls.json", 19},
      {"corpus/open/pe-Test97J.xls", "corpus/expect/pe-Test97J.xls.json", 3},
      {"corpus/open/pe-Test95J.xls", "corpus/expect/pe-Test95J.xls.json", 3},  // BIFF5
  };
  for (const Book& b : books) {
    EXPECT_EQ(CheckDisplays(qtest::DataPath(b.file), qtest::DataPath(b.expect)), b.cells) << b.file;
  }
}

// Cells whose expectation leaves the display to the locale or the era table.
TEST(FormatRenderFixtures, LocaleAndEraCellsOfSweFormats) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("swe_formats.xls")), 0);
  xl.SheetNo(4);
  ASSERT_EQ(xl.SheetName(), "NumFormats");
  // Built-in 14 on a Japanese system.
  std::string builtIn;
  ASSERT_TRUE(JapaneseBuiltInFormat(14, builtIn));
  EXPECT_EQ(xl.FormatCellData(2, "", xl.Cell("B4").Double(), builtIn, false), "2024/3/15");
  // 2019-05-01 is the first day of Reiwa.
  EXPECT_EQ(xl.FormatCellData(2, "", xl.Cell("B32").Double(), R"([$-411]ggge"年"m"月"d"日")", false),
            "令和1年5月1日");
  EXPECT_EQ(xl.FormatCellData(2, "", xl.Cell("B32").Double(), R"([$-ja-JP-x-gannen]ggge"年"m"月"d"日")", false),
            "令和元年5月1日");
  xl.CloseBook(false);
}

// A book in the 1904 date system: its serial 21997 is 1964-03-23.
TEST(FormatRenderFixtures, A1904BookShowsItsDates) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("corpus/open/pe-Test1904.xls")), 0);
  const double serial = xl.Cell("B2").Double();
  xl.CloseBook(false);
  EXPECT_EQ(serial, 21997.0);
  std::u16string buf(1, kMarkNumber);
  ASSERT_TRUE(FormatEdit(buf, serial, u"yyyy/m/d", false, true));
  EXPECT_EQ(buf, std::u16string(1, kMarkNumber) + u"1964/3/23");
}

}  // namespace
}  // namespace QorvexR
