// Widths, column formats and heights read back from stored books: books by
// other programs checked against xlrd and their expectations, books we write
// checked both ways, and streams whose offsets lead nowhere.
#include "format/layout_read.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fcb.h"
#include "engine/session.h"
#include "format/col_row.h"
#include "format/font.h"
#include "format/number_format.h"
#include "platform/codepage.h"
#include "support/read_book.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::Put16;
using qtest::Put32;
using qtest::Rec;

// Runs the xlrd script on a book and splits its output into one list of tab-separated fields per
// line. A failed run gives an empty result, which a caller has to tell from a book without
// settings; AgreesWithXlrd does so by asserting that there are lines.
std::vector<std::vector<std::string>> Layout(const std::string& path) {
  std::string out;
  std::vector<std::vector<std::string>> lines;
  if (qtest::RunPython("xlrd_layout.py", {path}, out) != 0) return lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fs(line);
    for (std::string part; std::getline(fs, part, '\t');) f.push_back(part);
    lines.push_back(std::move(f));
  }
  return lines;
}

using qtest::OpenForReading;

// The parameter is a fixture's file name without its extension.
class ReadBack : public ::testing::TestWithParam<const char*> {};

// Every column and row setting xlrd finds is what the read-back answers; rows
// without a ROW record answer the sheet's default height.
TEST_P(ReadBack, AgreesWithXlrd) {
  const std::string path = qtest::DataPath(std::string(GetParam()) + ".xls");
  const auto lines = Layout(path);
  ASSERT_FALSE(lines.empty());
  const std::uint32_t id = OpenForReading(path);
  ASSERT_NE(id, 0u);
  // Rows that have a ROW record, by sheet. The sheetdef branch must leave these out, so the script
  // has to print a sheet's rowinfo lines before its sheetdef line.
  std::map<int, std::map<int, bool>> rowsSeen;
  int checked = 0;
  for (const auto& f : lines) {
    if (f[0] == "colinfo") {
      const int sheet = std::stoi(f[1]), col = std::stoi(f[2]);
      // A hidden column answers 0 whatever width its record stores, so the hidden flag in field 4
      // overrides field 3. Rows below follow the same rule.
      const int width = f[4] == "1" ? 0 : std::stoi(f[3]);
      EXPECT_EQ(XP_GetColWidth(id, sheet, col), width) << "sheet " << sheet << " column " << col;
      EXPECT_EQ(XP_GetColXfNo(id, sheet, col), std::stoi(f[5])) << "sheet " << sheet << " column " << col;
      ++checked;
    } else if (f[0] == "rowinfo") {
      const int sheet = std::stoi(f[1]), row = std::stoi(f[2]);
      const double points = f[4] == "1" ? 0.0 : std::stoi(f[3]) / 20.0;
      // Noted before the sampling test, because a row that is not compared here still has its own
      // height and must not be checked against the default.
      rowsSeen[sheet][row] = true;
      if (row % 97 == 0 || row < 40) {  // a sample of the 60,000 rows of the tall book
        EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, sheet, row), points) << "sheet " << sheet << " row " << row;
        ++checked;
      }
    } else if (f[0] == "sheetdef") {
      const int sheet = std::stoi(f[1]);
      // A dash means the sheet states no default of its own, and the reader then has to fall back
      // on its built-in one. Stored heights are twips, so 255 becomes 12.75 points.
      const double def = f[4] == "-" ? kDefaultRowPoints : std::stoi(f[4]) / 20.0;
      // Row blocks hold 32 rows, so 31, 32 and 33 lie around a block boundary, and 65535 is the
      // last row of a BIFF8 sheet.
      for (int row : {0, 1, 7, 31, 32, 33, 100, 65535}) {
        if (rowsSeen[sheet].count(row)) continue;
        EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, sheet, row), def) << sheet << " " << row;
      }
      const int standard = f[2] == "-" ? kDefaultStandWidth : std::stoi(f[2]);
      EXPECT_EQ(GetStandWidth(id, sheet), standard) << sheet;
    }
  }
  // Without this, output with no row or column lines would pass having compared nothing.
  EXPECT_GT(checked, 0);
  XP_Cancel(id);
}

// Each name becomes a test of its own, so a failure names the book.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReadBack,
                         ::testing::Values("xlwt_layout", "poi_cells", "gn95_cp932", "lo95_biff5", "lo97_template",
                                           "lo97_drawings", "lo97_pagesetup", "swe_formats", "poi_tall"));

// The values the fixtures' expectations state.
TEST(ReadBackFixtures, ValuesTheWritersWereAskedFor) {
  // These numbers come from what the writers were asked for, not from xlrd, so an error shared by
  // both readers would still show. The tolerance is in stored width units and is above zero for
  // the books whose writers did not store the exact width requested.
  struct Col {
    const char* file;
    int sheet, col, width, tolerance;
  } cols[] = {
      {"xlwt_layout", 0, 0, 1024, 0}, {"xlwt_layout", 0, 1, 6400, 0}, {"xlwt_layout", 0, 2, 5000, 0},
      {"xlwt_layout", 0, 5, 300, 0},  {"xlwt_layout", 0, 3, 0, 0},    // hidden
      {"poi_cells", 3, 0, 1280, 0},   {"poi_cells", 3, 1, 5120, 0},   {"poi_cells", 3, 2, 3000, 0},
      {"poi_cells", 3, 4, 640, 0},    {"poi_cells", 3, 3, 0, 0},      {"swe_formats", 1, 0, 7862, 0},
      {"gn95_cp932", 0, 1, 5844, 40}, {"lo95_biff5", 0, 4, 6643, 60}, {"lo97_template", 0, 0, 4651, 60},
      {"lo97_drawings", 0, 11, 3322, 40},
  };
  // The book is opened anew for each entry, so no answer can depend on what an earlier query left
  // behind.
  for (const auto& c : cols) {
    const std::uint32_t id = OpenForReading(qtest::DataPath(std::string(c.file) + ".xls"));
    ASSERT_NE(id, 0u) << c.file;
    EXPECT_NEAR(XP_GetColWidth(id, c.sheet, c.col), c.width, c.tolerance) << c.file << " column " << c.col;
    XP_Cancel(id);
  }
  struct Row {
    const char* file;
    int sheet, row;
    double points;
  } rows[] = {
      {"xlwt_layout", 0, 0, 25.0},  {"xlwt_layout", 0, 2, 50.0},   {"xlwt_layout", 0, 6, 5.0},
      {"xlwt_layout", 0, 4, 0.0},   {"xlwt_layout", 0, 3, 12.75},  // default 255 twips
      {"poi_cells", 3, 1, 30.0},    {"poi_cells", 3, 2, 7.5},      {"poi_cells", 3, 5, 60.0},
      {"poi_cells", 3, 3, 0.0},     {"poi_cells", 3, 40, 15.0},    {"gn95_cp932", 0, 2, 30.0},
      {"lo95_biff5", 0, 5, 36.0},   {"lo97_template", 0, 0, 28.8}, {"lo97_drawings", 0, 59, 18.0},
  };
  for (const auto& r : rows) {
    const std::uint32_t id = OpenForReading(qtest::DataPath(std::string(r.file) + ".xls"));
    ASSERT_NE(id, 0u) << r.file;
    EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, r.sheet, r.row), r.points) << r.file << " row " << r.row;
    XP_Cancel(id);
  }
}

// The getters return errors through the same value as their results, and they do not agree on the
// code: sheet -1 gives 0 for widths and heights but -4 for the XF, and sheet 3 gives 1 from all
// three. As 0 is also the answer for a hidden column or row, a caller cannot tell these apart by
// the value. The row height returns its codes as doubles.
TEST(ReadBackFixtures, ArgumentsOutsideTheBook) {
  const std::uint32_t id = OpenForReading(qtest::DataPath("lo97_template.xls"));
  ASSERT_NE(id, 0u);
  EXPECT_EQ(XP_GetColWidth(id, -1, 0), 0);
  EXPECT_EQ(XP_GetColWidth(id, 3, 0), 1);
  EXPECT_EQ(XP_GetColWidth(id, 0, 256), -32);
  EXPECT_EQ(XP_GetColXfNo(id, 3, 0), 1);
  EXPECT_EQ(XP_GetColXfNo(id, -1, 0), -4);
  EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, -1, 0), 0.0);
  EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 3, 0), 1.0);
  EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, -1), -32.0);
  XP_Cancel(id);
  EXPECT_EQ(XP_GetColWidth(0, 0, 0), -3);
  EXPECT_EQ(XP_GetColXfNo(0, 0, 0), -3);
  EXPECT_EQ(GetStandWidth(0, 0), -3);
  EXPECT_DOUBLE_EQ(XP_GetRowHeight(0, 0, 0), -3.0);
}

// Books we write: xlrd finds the fonts, formats, widths and heights we set,
// and the read-back functions find them in the stored stream.
TEST(ReadBackOwnBooks, SettingsSurviveTheFile) {
  // Settings are written in both formats and checked twice, by xlrd on the file and by the
  // project's own getters, so that a writer and a reader making the same mistake do not confirm
  // each other.
  for (std::int32_t version : {95, 2003}) {
    SCOPED_TRACE(version);
    // Declared inside the loop so that each version writes to a directory of its own.
    qtest::ScratchDir dir;
    const std::string path = dir.File("layout.xls");
    std::uint32_t id = 0;
    ASSERT_EQ(XP_CreateVW(path, 2, version, &id), 0);
    const bool biff8 = version != 95;
    // The first font requested is number 6: five seed records take 0 to 3 and 5, as number 4 does
    // not exist. The file has to keep these numbers, since the font lines below are looked up by
    // them.
    ASSERT_EQ(XP_FontNo(id, "Arial", 14.0, 10, kFontBold | kFontItalic, 1), 6);
    ASSERT_EQ(XP_FontNo(id, platform::Utf8ToAnsi("ＭＳ 明朝"), 9.5, 0, kFontStrike | kFontSub, 2), 7);
    // The Japanese colour name is stored in its English form, which is why xlrd is expected to
    // find [Red].
    ASSERT_EQ(XP_FmtNo(id, platform::Utf8ToAnsi("[赤]#,##0.00")), 176);
    ASSERT_EQ(XP_FmtNo(id, platform::Utf8ToAnsi("ggge\"年\"m\"月\"d\"日\"")), 177);
    // The next two calls cut this range, so the file has to hold the pieces 0-2, 3-4, 5, 6 and
    // 7-9.
    ASSERT_EQ(XP_SetColWidthEx(id, 0, 0, 9, 1000), 0);
    ASSERT_EQ(XP_SetColWidthEx(id, 0, 3, 4, 2550), 0);
    ASSERT_EQ(XP_SetColWidthEx(id, 0, 6, 6, 0), 0);
    ASSERT_EQ(XP_SetColWidthEx(id, 1, 2, 2, 313), 0);
    ASSERT_EQ(XP_SetRowHeight(id, 0, 0, 30.0), 0);
    ASSERT_EQ(XP_SetRowHeight(id, 0, 2, 13.2), 0);
    ASSERT_EQ(XP_SetRowHeight(id, 0, 5, 0.0), 0);
    // These rows, from 40 to 139, spread over four blocks of 32 rows, so the reader must pick the
    // right block and not just the first. The division is between integers: row 43 gets 20.0 + 4 =
    // 24 points, a whole number that snapping leaves alone.
    for (int row = 40; row < 140; row += 3) ASSERT_EQ(XP_SetRowHeight(id, 0, row, 20.0 + row / 10), 0);
    ASSERT_EQ(XP_Close(id), 0);

    // The first three fields of a line form the key and the rest, joined by spaces, the value. For
    // columns and rows the key is thus the kind, sheet and index.
    std::map<std::string, std::string> seen;
    for (const auto& f : Layout(path)) {
      std::string key = f[0];
      for (std::size_t i = 1; i < f.size() && i < 3; ++i) key += " " + f[i];
      std::string value;
      for (std::size_t i = 3; i < f.size(); ++i) value += (i > 3 ? " " : "") + f[i];
      seen[key] = value;
      EXPECT_NE(f[0], "warning") << f[1];
    }
    // font: index name | height weight italic struck underline escapement colour family charset
    EXPECT_EQ(seen["font 6 \"Arial\""], "280 700 1 0 1 0 10 0 128");
    EXPECT_EQ(seen["font 7 \"ＭＳ 明朝\""], "190 400 0 1 2 2 32767 0 128");
    EXPECT_EQ(seen["format 176 \"[Red]#,##0.00\""], "");
    EXPECT_EQ(seen["format 177 \"ggge\\\"年\\\"m\\\"月\\\"d\\\"日\\\"\""], "");
    // colinfo: sheet column | width hidden xf outline
    const int ten = GetColVal(11.0, 1000), wide = GetColVal(11.0, 2550);
    EXPECT_EQ(seen["colinfo 0 0"], std::to_string(ten) + " 0 15 0");
    EXPECT_EQ(seen["colinfo 0 2"], std::to_string(ten) + " 0 15 0");
    EXPECT_EQ(seen["colinfo 0 3"], std::to_string(wide) + " 0 15 0");
    EXPECT_EQ(seen["colinfo 0 4"], std::to_string(wide) + " 0 15 0");
    EXPECT_EQ(seen["colinfo 0 5"], std::to_string(ten) + " 0 15 0");
    // Column 6 was hidden after it had a width, so the old width stays in the record beside the
    // hidden flag. The getter below still answers 0 for it.
    EXPECT_EQ(seen["colinfo 0 6"], std::to_string(ten) + " 1 15 0");
    EXPECT_EQ(seen["colinfo 0 9"], std::to_string(ten) + " 0 15 0");
    // Asked with count, because operator[] would add the missing key and return an empty value.
    EXPECT_EQ(seen.count("colinfo 0 10"), 0u);
    EXPECT_EQ(seen["colinfo 1 2"], std::to_string(GetColVal(11.0, 313)) + " 0 15 0");
    // rowinfo: sheet row | height hidden custom
    EXPECT_EQ(seen["rowinfo 0 0"], "600 0 1");
    EXPECT_EQ(seen["rowinfo 0 2"], "265 0 1");
    // A hidden row keeps the default height, hidden by its flag.
    EXPECT_EQ(seen["rowinfo 0 5"].substr(0, 6), "270 1 ");

    // The same settings read back from the stored stream.
    ASSERT_EQ(XP_ReadOpenW(path, &id), 0);
    EXPECT_EQ(XP_GetColWidth(id, 0, 0), ten);
    EXPECT_EQ(XP_GetColWidth(id, 0, 4), wide);
    EXPECT_EQ(XP_GetColWidth(id, 0, 6), 0);
    EXPECT_EQ(XP_GetColWidth(id, 0, 10), kDefaultStandWidth);
    EXPECT_EQ(XP_GetColWidth(id, 1, 2), GetColVal(11.0, 313));
    EXPECT_EQ(XP_GetColWidth(id, 1, 3), kDefaultStandWidth);
    EXPECT_EQ(XP_GetColXfNo(id, 0, 9), 15);
    // -1 says that no COLINFO covers the column, unlike 15, which is a format stored in one.
    EXPECT_EQ(XP_GetColXfNo(id, 0, 10), -1);
    EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 0), 30.0);
    EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 2), 13.25);
    EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 5), 0.0);
    EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 1), 13.5);
    for (int row = 40; row < 140; row += 3) EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, row), 20.0 + row / 10) << row;
    // Row 41 falls between the stored rows 40 and 43, so the reader must not take a neighbour's
    // record from the same block.
    EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 41), 13.5);
    EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 1, 0), 13.5);  // a sheet without rows
    EXPECT_EQ(XP_ReadClose(id), 0);
    (void)biff8;
  }
}

// ---- streams whose offsets lead nowhere --------------------------------------

using qtest::Bof8;

// Body of a record that holds a single 16-bit value, as the 0x0099 width records below do.
std::vector<std::uint8_t> U16(std::uint16_t v) {
  std::vector<std::uint8_t> b;
  Put16(b, v);
  return b;
}

// A BIFF8 book of one sheet; make(base) gives the sheet's records between
// BOF and EOF, base being the stream position of the sheet's BOF.
template <class F>
std::string CraftedBook(const qtest::ScratchDir& dir, F make) {
  // Builds the workbook part with one BOUNDSHEET, whose first field is the stream position of the
  // sheet's BOF. After it come two zero bytes, the name length 1, a flag byte for 8-bit characters
  // and the name.
  auto globals = [](std::uint32_t sheetPos) {
    std::vector<std::uint8_t> bs;
    Put32(bs, sheetPos);
    Put16(bs, 0);
    bs.push_back(1);
    bs.push_back(0);
    bs.push_back('S');
    return qtest::Frame({{0x0809, Bof8(0x0005)}, {0x0085, bs}, {0x000A, {}}});
  };
  // The position field takes four bytes whatever its value, so a first pass with 0 gives the
  // length of the globals, which is also where the sheet starts. The second pass then writes the
  // real position.
  const std::uint32_t base = static_cast<std::uint32_t>(globals(0).size());
  // This BOF takes 4 + 16 bytes, so the first record returned by make starts at base + 20. The
  // tests that compute offsets depend on that.
  std::vector<Rec> sheet{{0x0809, Bof8(0x0010)}};
  for (Rec& r : make(base)) sheet.push_back(std::move(r));
  sheet.push_back({0x000A, {}});
  std::vector<std::uint8_t> stream = globals(base);
  const std::vector<std::uint8_t> body = qtest::Frame(sheet);
  stream.insert(stream.end(), body.begin(), body.end());
  // The cases of one test write to this same name in turn, so each book is read and cancelled
  // before the next is made.
  const std::string path = dir.File("crafted.xls");
  qtest::WriteCompoundFile(path, {{"Workbook", stream}});
  return path;
}

// INDEX body with the given DBCELL positions.
std::vector<std::uint8_t> Index(std::uint32_t rwMic, std::uint32_t rwMac, std::vector<std::uint32_t> dbcells) {
  // Four 32-bit fields come before the block entries, so a record with one entry takes 4 + 16 + 4
  // = 24 bytes in the stream. rwMac is one past the last row: rows 0 and 1 are given as 0 and 2.
  std::vector<std::uint8_t> b;
  Put32(b, 0);
  Put32(b, rwMic);
  Put32(b, rwMac);
  Put32(b, 0);
  for (std::uint32_t p : dbcells) Put32(b, p);
  return b;
}

// The body has 16 bytes, so a framed ROW takes 20; the DBCELL offsets below are worked out from
// that size. The height is in twips.
std::vector<std::uint8_t> RowBody(int row, int twips, int options) {
  std::vector<std::uint8_t> b;
  Put16(b, static_cast<std::uint16_t>(row));
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, static_cast<std::uint16_t>(twips));
  Put32(b, 0);
  Put16(b, static_cast<std::uint16_t>(options));
  Put16(b, 15);
  return b;
}

// Row 0 has a record of 400 twips in every case, yet 20 points is not expected in any: rows are
// reached through the INDEX, and here it leads to none. With an unusable entry the height falls
// back to the built-in default; with no entries the sheet's own default of 280 twips, 14 points,
// is used. The standard width is found in all cases, so it must not depend on the entries.
TEST(ReadBackGuards, IndexOffsetsThatDoNotLeadForward) {
  qtest::ScratchDir dir;
  constexpr std::uint32_t kBofBytes = 4 + 16;
  constexpr std::uint32_t kIndexOne = 4 + 20;  // INDEX record with one block entry
  struct Case {
    const char* what;
    std::vector<std::uint32_t> entry;  // relative to the INDEX record; 0xFFFFFFFF: absolute 0
    int stand;
    double height;
  } cases[] = {
      {"points back to the stream start", {0xFFFFFFFF}, 3000, kDefaultRowPoints},
      {"points at the INDEX itself", {0}, 3000, kDefaultRowPoints},
      {"points beyond the stream", {100000}, 3000, kDefaultRowPoints},
      {"no block entries", {}, 3000, 14.0},
  };
  for (const auto& c : cases) {
    const std::string path = CraftedBook(dir, [&](std::uint32_t base) {
      const std::uint32_t indexPos = base + kBofBytes;
      std::vector<std::uint32_t> entries;
      // Entries are positions in the whole stream, so the relative values of the table are moved
      // by the INDEX position. Only the marker becomes a true 0, which lies before the sheet.
      for (std::uint32_t e : c.entry) entries.push_back(e == 0xFFFFFFFF ? 0 : indexPos + e);
      std::vector<std::uint8_t> drh;
      // Option flags first, then the default height in twips.
      Put16(drh, 0);
      Put16(drh, 280);
      return std::vector<Rec>{{0x020B, Index(0, 1, entries)},
                              {0x0225, drh},
                              {0x0208, RowBody(0, 400, 0x0140)},
                              {0x0099, U16(3000)}};
    });
    const std::uint32_t id = OpenForReading(path);
    ASSERT_NE(id, 0u) << c.what;
    EXPECT_EQ(GetStandWidth(id, 0), c.stand) << c.what;
    EXPECT_EQ(XP_GetColWidth(id, 0, 0), c.stand) << c.what;
    EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 0), c.height) << c.what;
    XP_Cancel(id);
    (void)kIndexOne;
  }
}

// Row 1 is queried and not row 0, so the reader has to step over one ROW record after following
// the offset. A wrong offset must give the default height and not bytes read as if they were a
// row.
TEST(ReadBackGuards, DbcellsThatDoNotHoldTheirRows) {
  qtest::ScratchDir dir;
  // BOF, INDEX (one entry), ROW 0, ROW 1, DBCELL; back is the DBCELL's offset
  // to the first ROW record (40 when right).
  struct Case {
    const char* what;
    // Counted backwards from the start of the DBCELL. Two ROW records of 20 bytes lie between,
    // hence 40; 38 would land two bytes into the first of them, inside its header.
    std::uint32_t back;
    std::uint16_t dbcellId;
    double row1;
  } cases[] = {
      {"well formed", 40, 0x00D7, 20.0},
      {"offset reaching before the INDEX", 1000, 0x00D7, kDefaultRowPoints},
      {"offset of zero", 0, 0x00D7, kDefaultRowPoints},
      {"offset into the middle of a record", 38, 0x00D7, kDefaultRowPoints},
      {"entry that is not a DBCELL", 40, 0x0099, kDefaultRowPoints},
  };
  for (const auto& c : cases) {
    const std::string path = CraftedBook(dir, [&](std::uint32_t base) {
      const std::uint32_t indexPos = base + 20;
      // The INDEX takes 24 bytes and each ROW 20, so the DBCELL starts 64 bytes after the INDEX.
      // This must match the records returned below, or even the well-formed case would fail.
      const std::uint32_t dbcellPos = indexPos + 24 + 20 + 20;
      std::vector<std::uint8_t> db;
      Put32(db, c.back);
      Put16(db, 0);
      Put16(db, 0);
      return std::vector<Rec>{{0x020B, Index(0, 2, {dbcellPos})},
                              {0x0208, RowBody(0, 300, 0x0140)},
                              {0x0208, RowBody(1, 400, 0x0140)},
                              {c.dbcellId, db}};
    });
    const std::uint32_t id = OpenForReading(path);
    ASSERT_NE(id, 0u) << c.what;
    EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 1), c.row1) << c.what;
    XP_Cancel(id);
  }
}

// The reader has to skip from the inner BOF to its matching EOF. Stopping at that EOF would miss
// the width 2500 after it, and reading straight through would pick up 1111 and the inner COLINFO.
TEST(ReadBackGuards, EmbeddedSubstreamsAreSkipped) {
  qtest::ScratchDir dir;
  // A chart substream inside the sheet, holding records that must not count.
  const std::string path = CraftedBook(dir, [](std::uint32_t) {
    std::vector<std::uint8_t> col;
    // Columns 0 to 5 with width 999 and XF 21; had this record counted, column 3 would answer 21
    // instead of -1.
    for (int v : {0, 5, 999, 21, 0, 0}) Put16(col, static_cast<std::uint16_t>(v));
    return std::vector<Rec>{{0x0809, Bof8(0x0020)}, {0x007D, col}, {0x0099, U16(1111)}, {0x000A, {}},
                            {0x0099, U16(2500)}};
  });
  const std::uint32_t id = OpenForReading(path);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(GetStandWidth(id, 0), 2500);
  EXPECT_EQ(XP_GetColXfNo(id, 0, 3), -1);
  XP_Cancel(id);
}

}  // namespace
}  // namespace QorvexR
