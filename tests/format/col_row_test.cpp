// Column widths and row heights of a book being written: the snapping and
// conversion tables, the COLINFO list kept free of overlaps, and ROW records.
#include "format/col_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/fcb.h"
#include "engine/session.h"
#include "format/layout_read.h"
#include "model/cell_records.h"
#include "model/list.h"
#include "support/test_support.h"
#include "format/new_book.h"

namespace QorvexR {
namespace {

TEST(Snapping, ColumnWidths) {
  struct Case {
    int wid, snapped;
  } cases[] = {
      {850, 850}, {847, 850}, {10, 8},   {897, 900}, {0, 0},     {3, 0},     {4, 8},    {11, 8},
      {12, 15},   {26, 23},   {27, 31},  {49, 46},   {50, 54},   {96, 92},   {97, 100}, {99, 100},
      {100, 100}, {106, 100}, {107, 113}, {118, 113}, {119, 125}, {131, 125}, {132, 138}, {156, 150},
      {157, 163}, {181, 175}, {182, 188}, {193, 188}, {194, 200}, {25499, 25500}, {25507, 25513}, {-5, -5},
  };
  for (const auto& c : cases) EXPECT_EQ(ColReVal(c.wid), c.snapped) << c.wid;
}

// At 11 points the expected units fit 256 per character plus 159 of padding: 800 gives 8 * 256 +
// 159 = 2207, and 813 gives 2240 after the fraction is dropped. Width 0 gives 0 and not the bare
// padding, so a hidden column stays recognisable. The padding changes with the font size: 9 points
// needs 213.
TEST(Snapping, WidthInUnitsOfTheDefaultFont) {
  struct Case {
    double point;
    int wid, units;
  } cases[] = {
      {11.0, 800, 2207}, {11.0, 100, 415},  {11.0, 1000, 2719}, {9.0, 800, 2261}, {11.0, 0, 0},
      {11.0, 850, 2335}, {11.0, 813, 2240}, {6.0, 800, 2239},   {12.0, 800, 2207},
      // Below 6 points the widths are those of 6 points.
      {5.0, 800, 2239},  {1.0, 800, 2239},  {std::nan(""), 800, 2239},
      {409.0, 25500, 65535 - 125},
  };
  for (const auto& c : cases) EXPECT_EQ(GetColVal(c.point, c.wid), c.units) << c.point << " " << c.wid;
}

// Heights land on quarter points, but the limits between them are not midpoints and shift within
// the point: 13.03 already goes up to 13.25, while 14.17 still falls to 14.0. Plain rounding to
// the nearest quarter would therefore fail this table.
TEST(Snapping, RowHeights) {
  struct Case {
    double points, snapped;
  } cases[] = {
      {13.2, 13.25}, {12.05, 12.0}, {12.1, 12.25}, {12.83, 13.0},  {13.02, 13.0}, {13.03, 13.25},
      {13.78, 14.0}, {14.17, 14.0}, {14.43, 14.5}, {14.93, 15.0},  {0.0, 0.0},    {0.07, 0.0},
      {0.08, 0.25},  {409.0, 409.0}, {409.99, 410.0}, {-1.0, -1.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RowReVal(c.points), c.snapped) << c.points;
  // NaN compares unequal even to itself, so it cannot sit in the table above.
  EXPECT_TRUE(std::isnan(RowReVal(std::nan(""))));
}

// One COLINFO record in the order of its 16-bit words. The width is in stored units, not
// hundredths of a character; in options, bit 0 means hidden and the cases below use 0x0200 as an
// outline level.
struct Col {
  int first, last, width, xf, options;
  bool operator==(const Col&) const = default;
};

// GoogleTest finds this by the argument's namespace and prints readable ranges when two lists
// differ, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Col& c) {
  return os << "{" << c.first << "-" << c.last << " w" << c.width << " xf" << c.xf << " o" << c.options << "}";
}

class Widths : public NewBook {
 protected:
  // Hides the base method so that the tests share one book shape; the refusal tests count on sheet
  // index 2 being out of range.
  void Open(std::int32_t version = 2003) { NewBook::Open(version, 2); }
  // The sheet's COLINFO records, checked to be sorted, disjoint and counted
  // right in the list total.
  std::vector<Col> Cols() {
    std::vector<Col> out;
    std::int32_t total = 0;
    for (const ListNode* n = scb->colInfoList.headp(); n; n = n->nextp) {
      const std::uint8_t* b = n->body();
      out.push_back({Rd16(b), Rd16(b + 2), Rd16(b + 4), Rd16(b + 6), Rd16(b + 8)});
      // The list total includes the 4-byte header of a record as well as its body, so a 12-byte
      // COLINFO counts 16.
      total += 4 + n->len();
      EXPECT_EQ(n->len(), 12);
      EXPECT_EQ(Rd16(b + 10), 0);
    }
    // Strictly less: column numbers are inclusive at both ends, so a range ending at 4 and the
    // next starting at 4 would both claim column 4.
    for (std::size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1].last, out[i].first) << "overlap";
    EXPECT_EQ(scb->colInfoList.totalSize(), total);
    return out;
  }
  // Adds a template-style record as it stands.
  void Put(int first, int last, int width, int xf, int options) {
    // Bypasses XP_SetColWidthEx, which gives new records XF 15, so that a case can start from
    // other formats and option bits. The last word stays zero, as Cols() expects.
    std::uint8_t b[12] = {};
    Wr16(b, first);
    Wr16(b + 2, last);
    Wr16(b + 4, width);
    Wr16(b + 6, xf);
    Wr16(b + 8, options);
    scb->colInfoList.srtapd(0x007D, 12, b, 0, first, last, 0, 12);
  }
};

// With no earlier COLINFO to inherit from, the record gets XF 15 and clear options. The bytes are
// spelled out so that a mistake in field order or byte order shows, which reading through Rd16
// alone could hide.
TEST_F(Widths, NewRangeRecordBytes) {
  Open();
  ASSERT_EQ(XP_SetColWidthEx(id, 0, 3, 1, 850), 0);  // the range is put in order
  const ListNode* n = scb->colInfoList.headp();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->id(), 0x007D);
  const std::vector<std::uint8_t> body(n->body(), n->body() + n->len());
  EXPECT_EQ(body, (std::vector<std::uint8_t>{0x01, 0x00,    // first column 1
                                             0x03, 0x00,    // last column 3
                                             0x1F, 0x09,    // 2335 = 8.5 characters at 11 points
                                             0x0F, 0x00,    // XF 15
                                             0x00, 0x00,    // options
                                             0x00, 0x00})); // reserved
}

// Steps give widths in hundredths of a character while start and want hold stored units, hence W =
// 5 * 256 + 159 = 1439 and V = 12 * 256 + 159 = 3231. Columns that had a record keep its XF and
// outline bits; columns in a gap get a new record with XF 15. Neighbours whose settings end up
// equal are joined, as the case of the range set twice shows.
TEST_F(Widths, RangesAreCutSoThatNoneOverlap) {
  const int W = GetColVal(11.0, 500);  // 5 characters
  const int V = GetColVal(11.0, 1200);
  struct Step {
    int sx, ex, wid;
  };
  struct Case {
    const char* what;
    std::vector<Col> start;
    std::vector<Step> steps;
    std::vector<Col> want;
  } cases[] = {
      {"inside one record", {{0, 9, W, 20, 0}}, {{3, 4, 1200}},
       {{0, 2, W, 20, 0}, {3, 4, V, 20, 0}, {5, 9, W, 20, 0}}},
      {"exactly one record", {{2, 5, W, 20, 0}}, {{2, 5, 1200}}, {{2, 5, V, 20, 0}}},
      {"from the start of a record", {{2, 9, W, 20, 0}}, {{2, 4, 1200}}, {{2, 4, V, 20, 0}, {5, 9, W, 20, 0}}},
      {"to the end of a record", {{2, 9, W, 20, 0}}, {{6, 9, 1200}}, {{2, 5, W, 20, 0}, {6, 9, V, 20, 0}}},
      {"across two records and a gap", {{0, 3, W, 20, 0}, {6, 9, W, 21, 0}}, {{2, 7, 1200}},
       {{0, 1, W, 20, 0}, {2, 3, V, 20, 0}, {4, 5, V, 15, 0}, {6, 7, V, 21, 0}, {8, 9, W, 21, 0}}},
      {"records inside the range keep their formats", {{3, 3, W, 22, 0}, {5, 6, W, 23, 0}}, {{2, 8, 1200}},
       {{2, 2, V, 15, 0}, {3, 3, V, 22, 0}, {4, 4, V, 15, 0}, {5, 6, V, 23, 0}, {7, 8, V, 15, 0}}},
      {"a range set twice becomes one record again", {}, {{0, 9, 500}, {3, 4, 1200}, {0, 9, 500}},
       {{0, 9, W, 15, 0}}},
      {"outline bits of a template are kept", {{0, 4, W, 20, 0x0200}}, {{1, 1, 1200}},
       {{0, 0, W, 20, 0x0200}, {1, 1, V, 20, 0x0200}, {2, 4, W, 20, 0x0200}}},
      {"hiding keeps the stored width", {{0, 4, W, 20, 0}}, {{1, 2, 0}},
       {{0, 0, W, 20, 0}, {1, 2, W, 20, 1}, {3, 4, W, 20, 0}}},
      {"a new hidden range has width 0", {}, {{7, 8, 0}}, {{7, 8, 0, 15, 1}}},
      {"showing a hidden range again", {}, {{7, 8, 0}, {7, 8, 500}}, {{7, 8, W, 15, 0}}},
      {"whole sheet", {{10, 20, W, 20, 0}}, {{0, 255, 1200}},
       {{0, 9, V, 15, 0}, {10, 20, V, 20, 0}, {21, 255, V, 15, 0}}},
  };
  for (const auto& c : cases) {
    // A new book for each case, since records left by one case would be cut and merged by the
    // next.
    Open();
    for (const Col& s : c.start) Put(s.first, s.last, s.width, s.xf, s.options);
    for (const Step& s : c.steps) ASSERT_EQ(XP_SetColWidthEx(id, 0, s.sx, s.ex, s.wid), 0) << c.what;
    EXPECT_EQ(Cols(), c.want) << c.what;
    XP_Cancel(id);
  }
}

// The bits start at gcw[2], one per column with the lowest bit first. Columns 3 to 10 therefore
// set bits 3 to 7 of the first byte (0xF8) and bits 0 to 2 of the second (0x07). Setting width 0
// on column 4 clears 0x10, leaving 0xE8.
TEST_F(Widths, GcwBitsFollowTheWidths) {
  Open();
  scb->gcw[0] = 32;  // a GCW taken over from a template
  ASSERT_EQ(XP_SetColWidthEx(id, 0, 3, 10, 600), 0);
  EXPECT_EQ(scb->gcw[2], 0xF8);
  EXPECT_EQ(scb->gcw[3], 0x07);
  ASSERT_EQ(XP_SetColWidthEx(id, 0, 4, 4, 0), 0);
  EXPECT_EQ(scb->gcw[2], 0xE8);
  scb->gcw[0] = 0;  // without a GCW nothing is touched
  ASSERT_EQ(XP_SetColWidthEx(id, 0, 20, 20, 600), 0);
  // Column 20 would be bit 4 of this byte, 2 + 20 / 8 = 4.
  EXPECT_EQ(scb->gcw[4], 0x00);
}

// The codes tell the causes apart: -3 for the book, -4 for the sheet, -32 for a column outside 0
// to 255, -34 for the width. Comparing the whole list afterwards catches a request that cut
// records before it was refused.
TEST_F(Widths, RefusedRequestsChangeNothing) {
  Open();
  ASSERT_EQ(XP_SetColWidthEx(id, 0, 0, 9, 500), 0);
  const std::vector<Col> before = Cols();
  struct Case {
    std::uint32_t id;
    int sheet, sx, ex, wid, rc;
  } cases[] = {
      {0, 0, 0, 1, 100, -3},     {id, 2, 0, 1, 100, -4},    {id, -1, 0, 1, 100, -4},
      {id, 0, -1, 1, 100, -32},  {id, 0, 0, 256, 100, -32}, {id, 0, 3, 4, -1, -34},
      {id, 0, 3, 4, 25507, -34}, {id, 0, 3, 4, 25600, -34},
  };
  for (const auto& c : cases) EXPECT_EQ(XP_SetColWidthEx(c.id, c.sheet, c.sx, c.ex, c.wid), c.rc) << c.wid;
  EXPECT_EQ(Cols(), before);
  // 25499 snaps to 25500, the largest width accepted, on the last column.
  EXPECT_EQ(XP_SetColWidthEx(id, 0, 255, 255, 25499), 0);  // 255 characters
}

// Stored heights are the snapped points times 20: 13.2 becomes 13.25, so 265 twips. In the options
// 0x0040 marks a height set by request and 0x0020 a hidden row.
TEST_F(Widths, RowRecords) {
  Open();
  struct Case {
    int row;
    double points;
    int twips, options;
  } cases[] = {
      {0, 13.2, 265, 0x0140}, {1, 12.05, 240, 0x0140}, {2, 12.1, 245, 0x0140},
      {3, 0.0, 270, 0x0120},  // hidden: the default height stays in the record
      {65535, 409.0, 8180, 0x0140},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(XP_SetRowHeight(id, 0, c.row, c.points), 0) << c.points;
    std::uint32_t ix = 0;
    ASSERT_EQ(scb->rowList.Search(static_cast<std::uint32_t>(c.row), &ix), 1);
    const ListEsRec* r = scb->rowList.at(ix);
    ASSERT_EQ(r->len(), 16);
    const std::uint8_t* b = r->body();
    EXPECT_EQ(Rd16(b), c.row);
    EXPECT_EQ(Rd16(b + 2), 0);
    EXPECT_EQ(Rd16(b + 4), 0);
    EXPECT_EQ(Rd16(b + 6), c.twips) << c.points;
    EXPECT_EQ(Rd32(b + 8), 0u);
    EXPECT_EQ(Rd16(b + 12), c.options) << c.points;
    EXPECT_EQ(Rd16(b + 14), 0);
  }
  // Hidden, then shown again: the record's options follow, its XF word stays.
  std::uint32_t ix = 0;
  ASSERT_EQ(scb->rowList.Search(3, &ix), 1);
  Wr16(scb->rowList.at(ix)->body() + 14, 0x0015);
  // Planted by hand to show that a later call changes only its own bits: showing the row turns
  // 0x01A0 into 0x01C0, and hiding it again adds 0x0020 without dropping 0x0040.
  Wr16(scb->rowList.at(ix)->body() + 12, 0x01A0);  // hidden, with the XF flag 0x0080
  ASSERT_EQ(XP_SetRowHeight(id, 0, 3, 15.0), 0);
  ASSERT_EQ(scb->rowList.Search(3, &ix), 1);
  EXPECT_EQ(Rd16(scb->rowList.at(ix)->body() + 6), 300);
  EXPECT_EQ(Rd16(scb->rowList.at(ix)->body() + 12), 0x01C0);
  EXPECT_EQ(Rd16(scb->rowList.at(ix)->body() + 14), 0x0015);
  ASSERT_EQ(XP_SetRowHeight(id, 0, 3, 0.0), 0);
  EXPECT_EQ(Rd16(scb->rowList.at(ix)->body() + 12), 0x01E0);
  // Still the five rows of the table, so the repeated calls on row 3 updated its record and added
  // none.
  EXPECT_EQ(scb->rowList.count(), 5);
  EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 3), 0.0);
  EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 0), 13.25);
  EXPECT_DOUBLE_EQ(XP_GetRowHeight(id, 0, 9), 13.5);  // no record: the sheet default
}

// The older format ends at row 16383, which makes 16384 the first row refused. 409.99 is below 410
// but snaps to it, so it is refused as well. NaN fails every ordered comparison and needs an
// answer of its own.
TEST_F(Widths, RefusedRowHeights) {
  Open(95);
  struct Case {
    std::uint32_t id;
    int sheet, row;
    double points;
    int rc;
  } cases[] = {
      {0, 0, 0, 12.0, -3},       {id, 5, 0, 12.0, -4},   {id, 0, -1, 12.0, -32},
      {id, 0, 16384, 12.0, -32}, {id, 0, 0, 410.0, -34}, {id, 0, 0, 409.99, -34},
      {id, 0, 0, -0.5, -34},     {id, 0, 0, std::nan(""), -34},
      {id, 0, 0, std::numeric_limits<double>::infinity(), -34},
  };
  for (const auto& c : cases) EXPECT_EQ(XP_SetRowHeight(c.id, c.sheet, c.row, c.points), c.rc) << c.points;
  EXPECT_EQ(scb->rowList.count(), 0);
  EXPECT_EQ(XP_SetRowHeight(id, 0, 16383, 1.0), 0);
}

// The same id variable is filled again by the reading open, so the setters meet a valid book and
// must refuse it for its mode, with -6, and not for its id.
TEST_F(Widths, BookOpenedForReadingRefusesChanges) {
  Open();
  ASSERT_EQ(XP_Close(id), 0);
  ASSERT_EQ(XP_ReadOpenW(dir.File("book.xls"), &id), 0);
  EXPECT_EQ(XP_SetColWidthEx(id, 0, 0, 0, 100), -6);
  EXPECT_EQ(XP_SetRowHeight(id, 0, 0, 10.0), -6);
  EXPECT_EQ(XP_ReadClose(id), 0);
}

}  // namespace
}  // namespace QorvexR
