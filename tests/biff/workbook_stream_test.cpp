// The workbook stream a new book closes into: the globals record by record,
// the sheet substreams with their row blocks, DBCELL and INDEX, and what
// xlrd reads from books of every version and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "engine/sheets.h"
#include "model/cell_records.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::ScratchDir;
using qtest::StreamRec;
using Bytes = std::vector<std::uint8_t>;

// Low byte first; the shift binds tighter than the OR. There is no bounds check, so callers settle
// the body size beforehand where it is in doubt.
std::uint32_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8); }
// U16 returns 32 bits, so the upper half can be shifted without running into a sign bit.
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

std::vector<std::uint16_t> Ids(const std::vector<StreamRec>& recs) {
  std::vector<std::uint16_t> ids;
  for (const auto& r : recs) ids.push_back(r.id);
  return ids;
}

// Returns pointers into `recs`, which has to outlive the result and must not be changed meanwhile.
// The order is that of the stream.
std::vector<const StreamRec*> All(const std::vector<StreamRec>& recs, std::uint16_t id) {
  std::vector<const StreamRec*> out;
  for (const auto& r : recs)
    if (r.id == id) out.push_back(&r);
  return out;
}

// For a record expected exactly once. Any other number fails the test without stopping it: several
// give the first, none gives a static empty record, so the reference stays valid after the call.
const StreamRec& One(const std::vector<StreamRec>& recs, std::uint16_t id) {
  auto all = All(recs, id);
  EXPECT_EQ(all.size(), 1u) << "record " << std::hex << id;
  static const StreamRec none{0, {}, 0};
  return all.empty() ? none : *all[0];
}

// A NUMBER cell image put into the sheet's cell list as the cell writer does.
void PutNumber(CSCB* scb, int row, int col, double v) {
  // Row, column and format index take 2 bytes each and the value 8, which makes 14.
  Bytes body(14);
  Wr16(body.data(), static_cast<std::uint32_t>(row));
  Wr16(body.data() + 2, static_cast<std::uint32_t>(col));
  Wr16(body.data() + 4, 15);
  std::memcpy(body.data() + 6, &v, 8);
  ASSERT_EQ(scb->cellList.srtapd(kRecNumber, 14, body.data(), row, col, col, 0, 14), 0);
}

// Creates a book, lets fill change it, closes it and returns its substreams.
template <class F>
std::vector<std::vector<StreamRec>> CloseNewBook(const std::string& path, std::int32_t version,
                                                 std::int32_t sheets, F&& fill) {
  // EXPECT is used because an ASSERT cannot return from a function with a result.
  std::uint32_t id = 0;
  EXPECT_EQ(XP_CreateVW(path, sheets, version, &id), 0);
  // The callback gets both the control block, for putting cells straight into a sheet, and the id,
  // for the public calls.
  fill(*FcbFromId(id), id);
  EXPECT_EQ(XP_Close(id), 0);
  // The file is read back after XP_Close, which writes the stream. Substream 0 is the globals, and
  // sheet i is substream i + 1.
  return qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
}

// ---- globals ----------------------------------------------------------------

class Globals : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(Globals, SeedRecordsInOrderWithTheirBodies) {
  const std::int32_t version = GetParam();
  // Of the versions tested, 95 alone uses the BIFF5 layout; the others share BIFF8 and differ in a
  // few values.
  const bool biff8 = version != 95;
  ScratchDir dir;
  auto subs = CloseNewBook(dir.File("g.xls"), version, 3, [](CFCB&, std::uint32_t id) { XP_SetActiveSheet(id, 1); });
  ASSERT_EQ(subs.size(), 4u);
  const auto& g = subs[0];

  const std::vector<std::uint16_t> head5 = {0x0809, 0x00E1, 0x00C1, 0x00BF, 0x00A4, 0x00C0, 0x00E2,
                                            0x005C, 0x0042, 0x013D, 0x00EA, 0x009C, 0x0019, 0x0012,
                                            0x0013, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E, 0x00DA};
  const std::vector<std::uint16_t> head8 = {0x0809, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x01C0,
                                            0x013D, 0x009C, 0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC, 0x003D,
                                            0x0040, 0x008D, 0x0022, 0x000E, 0x01B7, 0x00DA};
  std::vector<std::uint16_t> seeds = biff8 ? head8 : head5;
  seeds.insert(seeds.end(), 5, 0x0031);   // FONT
  seeds.insert(seeds.end(), 12, 0x041E);  // FORMAT
  seeds.insert(seeds.end(), 21, 0x00E0);  // XF
  seeds.insert(seeds.end(), 6, 0x0293);   // STYLE
  const auto ids = Ids(g);
  ASSERT_GE(ids.size(), seeds.size());
  // Compares the leading records in order, repeats included, so one record missing, added or moved
  // shifts the rest and fails.
  EXPECT_EQ(std::vector<std::uint16_t>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(seeds.size())), seeds);
  EXPECT_EQ(ids.back(), 0x000A);

  const std::string author = "Zelbarn Ostrique";
  // Count 16, then (BIFF8) the option byte, the name, padding.
  Bytes wa(biff8 ? 3 : 1, 0);
  // The name has 16 characters. In BIFF8 the two zero bytes after the 16 are the high byte of the
  // count and the option byte.
  wa[0] = 16;
  wa.insert(wa.end(), author.begin(), author.end());
  wa.resize(biff8 ? 112 : 54, biff8 ? 0x20 : 0);
  EXPECT_EQ(One(g, 0x005C).body, wa);
  // Sheet ids count from 1 in BIFF8 and from 0 in BIFF5.
  EXPECT_EQ(One(g, 0x013D).body, biff8 ? (Bytes{1, 0, 2, 0, 3, 0}) : (Bytes{0, 0, 1, 0, 2, 0}));
  // Little-endian code pages: 0x04B0 is 1200 (UTF-16) and 0x03A4 is 932 (Shift-JIS).
  EXPECT_EQ(One(g, 0x0042).body, biff8 ? (Bytes{0xB0, 0x04}) : (Bytes{0xA4, 0x03}));
  // WINDOW1: itabCur and itabFirst follow the active sheet.
  const Bytes& w1 = One(g, 0x003D).body;
  ASSERT_EQ(w1.size(), 18u);
  EXPECT_EQ(U16(w1, 10), 1u);
  EXPECT_EQ(U16(w1, 12), 1u);
  EXPECT_EQ(U16(w1, 0), biff8 ? 240u : 480u);

  // Every XF carries the alignment word of the version year.
  for (const StreamRec* xf : All(g, 0x00E0)) {
    ASSERT_EQ(xf->body.size(), biff8 ? 20u : 16u);
    if (biff8) {
      // The step lies between 2000 and 2002, so versions 97 and 2000 share the value 32.
      EXPECT_EQ(U16(xf->body, 6), version >= 2002 ? 16u : 32u);
    } else {
      EXPECT_EQ(U16(xf->body, 6) & 0x03FF, 0x0020u);
    }
  }
  // FORMAT texts are 8-bit in both profiles.
  for (const StreamRec* f : All(g, 0x041E)) {
    if (biff8) {
      ASSERT_GE(f->body.size(), 5u);
      EXPECT_EQ(f->body[4], 0);
      // Five bytes of id, count and option come before the text. One byte per character is what
      // makes the length equal to 5 plus the count.
      EXPECT_EQ(f->body.size(), 5 + U16(f->body, 2));
    } else {
      // BIFF5 has a one-byte count and no option byte, so the text starts at 3.
      EXPECT_EQ(f->body.size(), 3u + f->body[2]);
    }
  }
  const auto styles = All(g, 0x0293);
  const Bytes expectedStyles[] = {{0x10, 0x80, 5, 0xFF}, {0x11, 0x80, 6, 0xFF}, {0x12, 0x80, 3, 0xFF},
                                  {0x13, 0x80, 7, 0xFF}, {0x14, 0x80, 4, 0xFF}, {0x00, 0x80, 0, 0xFF}};
  for (std::size_t i = 0; i < styles.size(); ++i) EXPECT_EQ(styles[i]->body, expectedStyles[i]);
  // The default font: "ＭＳ Ｐゴシック" (eight characters, 16-bit) in BIFF8,
  // "明朝" (four code-page bytes) in BIFF5, after 14 bytes of fixed fields.
  const Bytes& font = All(g, 0x0031)[0]->body;
  // BIFF8 adds a count, an option byte and 8 * 2 bytes, 32 in all; BIFF5 adds a count and 4 bytes,
  // 19 in all.
  EXPECT_EQ(font.size(), biff8 ? 14u + 2u + 16u : 14u + 1u + 4u);
  if (biff8) {
    // Count 8, option 1 for 16-bit characters, then U+FF2D, the full-width M, low byte first.
    EXPECT_EQ((Bytes(font.begin() + 14, font.begin() + 18)), (Bytes{8, 1, 0x2D, 0xFF}));
  }
  EXPECT_EQ(U16(font, 0), 220u);
  EXPECT_EQ(U16(font, 4), 0x7FFFu);

  // RECALCID by the version year; none in BIFF5 and for version 97.
  const auto recalc = All(g, 0x01C1);
  // Versions 95 and 97 are missing here on purpose of the check below: without an entry, the
  // record must be absent.
  const std::map<std::int32_t, std::uint32_t> builds = {{2000, 92512}, {2002, 101716}, {2003, 114210}};
  if (builds.count(version)) {
    ASSERT_EQ(recalc.size(), 1u);
    // The body opens with the record's own id, and the build number follows at offset 4.
    EXPECT_EQ(U32(recalc[0]->body, 0), 0x01C1u);
    EXPECT_EQ(U32(recalc[0]->body, 4), builds.at(version));
  } else {
    EXPECT_TRUE(recalc.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, Globals, ::testing::Values(95, 97, 2000, 2002, 2003),
                         [](const auto& info) {
                           std::string n = "v";
                           n += std::to_string(info.param);
                           return n;
                         });

// A plain TEST can share this name because the parameterized suite is registered as
// Versions/Globals.
TEST(Globals, TabIdHoldsAtMost255Sheets) {
  for (std::int32_t version : {95, 2003}) {
    ScratchDir dir;
    auto subs = CloseNewBook(dir.File("t.xls"), version, 300, [](CFCB&, std::uint32_t) {});
    ASSERT_EQ(subs.size(), 301u);
    const Bytes& tab = One(subs[0], 0x013D).body;
    // 255 ids of 2 bytes each. The limit applies to this record alone: all 300 BOUNDSHEETs and
    // sheet substreams are still written.
    ASSERT_EQ(tab.size(), 510u);
    const std::uint32_t first = version == 95 ? 0 : 1;
    for (std::uint32_t i = 0; i < 255; ++i) ASSERT_EQ(U16(tab, 2 * i), first + i);
    EXPECT_EQ(All(subs[0], 0x0085).size(), 300u);
  }
}

// ---- sheet streams ----------------------------------------------------------

// The stream position of each BOUNDSHEET points at its sheet's BOF.
void ExpectBoundSheetsPointAtTheirSheets(const std::vector<std::vector<StreamRec>>& subs) {
  const auto bound = All(subs[0], 0x0085);
  // The globals are one substream more than there are sheets.
  ASSERT_EQ(bound.size() + 1, subs.size());
  for (std::size_t i = 0; i < bound.size(); ++i) EXPECT_EQ(U32(bound[i]->body, 0), subs[i + 1][0].pos);
}

TEST(SheetStream, EmptySheetHasAnIndexWithoutBlocksAndNoRows) {
  for (std::int32_t version : {95, 2003}) {
    SCOPED_TRACE(version);
    ScratchDir dir;
    auto subs = CloseNewBook(dir.File("e.xls"), version, 1, [](CFCB&, std::uint32_t) {});
    ASSERT_EQ(subs.size(), 2u);
    ExpectBoundSheetsPointAtTheirSheets(subs);
    const auto& s = subs[1];
    EXPECT_TRUE(All(s, 0x0208).empty());
    EXPECT_TRUE(All(s, 0x00D7).empty());
    // With no rows, INDEX has just its fixed part, all zero, and no 4-byte block entries after it.
    EXPECT_EQ(One(s, 0x020B).body, Bytes(version == 95 ? 12 : 16, 0));
    EXPECT_EQ(One(s, 0x0200).body, Bytes(version == 95 ? 10 : 14, 0));
    EXPECT_EQ(s[1].id, 0x020B);  // INDEX follows BOF
    EXPECT_EQ(s.back().id, 0x000A);
  }
}

// Checks the row index of a sheet against the records actually written:
// INDEX entries land on DBCELLs, each DBCELL points back at its block's first
// ROW and its entries lead from row to row to each row's first cell.
void ExpectRowIndexMatchesTheStream(const std::vector<StreamRec>& s, bool biff8) {
  const Bytes& index = One(s, 0x020B).body;
  const std::size_t head = biff8 ? 16 : 12;
  // After the fixed part INDEX has one 4-byte stream position for each row block.
  const std::size_t blocks = (index.size() - head) / 4;
  const auto dbcells = All(s, 0x00D7);
  ASSERT_EQ(dbcells.size(), blocks);
  for (std::size_t k = 0; k < blocks; ++k) {
    const StreamRec& db = *dbcells[k];
    EXPECT_EQ(U32(index, head + 4 * k), db.pos) << "INDEX entry " << k;
    // The first field of DBCELL is a distance backwards from the DBCELL record itself.
    const std::uint32_t firstRowPos = db.pos - U32(db.body, 0);
    auto at = std::find_if(s.begin(), s.end(), [&](const StreamRec& r) { return r.pos == firstRowPos; });
    ASSERT_NE(at, s.end());
    ASSERT_EQ(at->id, 0x0208);
    // Four bytes of distance, then a 2-byte entry for each row, so the body size gives the number
    // of rows in the block.
    const std::size_t n = (db.body.size() - 4) / 2;
    // Rows of the block and the position of each row's first cell.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
    for (std::size_t i = 0; i < n; ++i) rows.push_back({U16((at + static_cast<std::ptrdiff_t>(i))->body, 0), 0});
    // The ROW records stand together at the start of the block, so the cells begin n records later
    // and run up to the DBCELL. The first record whose row number matches gives the row's first
    // cell.
    for (auto r = at + static_cast<std::ptrdiff_t>(n); r->id != 0x00D7; ++r) {
      for (auto& row : rows)
        if (row.first == U16(r->body, 0) && row.second == 0) row.second = r->pos;
    }
    // In a block of one row no second ROW exists and this is the first cell itself, so its entry
    // has to be 0.
    std::uint32_t cursor = (at + 1)->pos;  // entry 0 counts from the second ROW record
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t entry = U16(db.body, 4 + 2 * i);
      if (rows[i].second == 0) continue;  // row without cells
      // A zero entry in a later row stands for a distance that does not fit, so it is not
      // compared.
      if (entry != 0 || i == 0) {
        cursor += entry;
        EXPECT_EQ(cursor, rows[i].second) << "block " << k << " row " << i;
      }
      // Each entry is measured from the first cell of the row before. Setting the true position
      // here lets the check go on after a zero entry.
      cursor = rows[i].second;
    }
  }
}

TEST(SheetStream, WorkedExampleOfOneBlock) {
  ScratchDir dir;
  auto subs = CloseNewBook(dir.File("w.xls"), 2003, 1, [](CFCB& f, std::uint32_t) {
    CSCB* s = f.scbCtrl.GetSCB(0);
    PutNumber(s, 0, 0, 1);
    PutNumber(s, 0, 1, 2);
    PutNumber(s, 1, 0, 3);
  });
  const auto& s = subs[1];
  const auto rows = All(s, 0x0208);
  ASSERT_EQ(rows.size(), 2u);
  // Row 0 has cells in columns 0 and 1; the stored end column is one past the last, so 2.
  EXPECT_EQ(rows[0]->body, (Bytes{0, 0, 0, 0, 2, 0, 0x0E, 0x01, 0, 0, 0, 0, 0x00, 0x01, 15, 0}));
  EXPECT_EQ(rows[1]->body, (Bytes{1, 0, 0, 0, 1, 0, 0x0E, 0x01, 0, 0, 0, 0, 0x00, 0x01, 15, 0}));
  // A ROW record takes 20 bytes with its header and a NUMBER 18. DBCELL lies 2 * 20 + 3 * 18 = 94
  // after the first ROW. Row 0's first cell is 20 after the second ROW, and row 1's is 2 * 18 = 36
  // after row 0's.
  EXPECT_EQ(One(s, 0x00D7).body, (Bytes{94, 0, 0, 0, 20, 0, 36, 0}));
  const Bytes& index = One(s, 0x020B).body;
  EXPECT_EQ(U32(index, 4), 0u);
  EXPECT_EQ(U32(index, 8), 2u);
  EXPECT_EQ(U32(index, 16) - rows[0]->pos, 94u);
  // First row 0 and end row 2 in 32 bits, then first column 0 and end column 2 in 16 bits; both
  // ends are one past the last used.
  EXPECT_EQ(One(s, 0x0200).body, (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
  ExpectRowIndexMatchesTheStream(s, true);
}

TEST(SheetStream, ThirtyThreeRowsMakeTwoBlocks) {
  for (std::int32_t version : {95, 2003}) {
    SCOPED_TRACE(version);
    ScratchDir dir;
    auto subs = CloseNewBook(dir.File("r.xls"), version, 2, [](CFCB& f, std::uint32_t) {
      // The cells go to the second sheet, which is substream 2, so the stream positions are also
      // tested behind an empty sheet.
      for (int r = 0; r < 33; ++r) PutNumber(f.scbCtrl.GetSCB(1), r, r % 3, r);
    });
    ExpectBoundSheetsPointAtTheirSheets(subs);
    const auto& s = subs[2];
    const auto db = All(s, 0x00D7);
    ASSERT_EQ(db.size(), 2u);
    // A block holds up to 32 rows: 4 + 32 * 2 = 68 bytes here, and 4 + 2 = 6 for the one row left
    // over.
    EXPECT_EQ(db[0]->body.size(), 68u);
    EXPECT_EQ(db[1]->body.size(), 6u);
    EXPECT_EQ(All(s, 0x0208).size(), 33u);
    ExpectRowIndexMatchesTheStream(s, version != 95);
  }
}

TEST(SheetStream, RowOverflowingTheDbcellEntryGetsZero) {
  // Row 0 holds 256 cells of 270-byte labels (over 65535 bytes); the entry of
  // row 1, measured from row 0's first cell, does not fit 16 bits.
  ScratchDir dir;
  auto subs = CloseNewBook(dir.File("big.xls"), 2003, 1, [](CFCB& f, std::uint32_t) {
    CSCB* s = f.scbCtrl.GetSCB(0);
    Bytes body(270, 'x');
    for (int c = 0; c < 256; ++c) {
      Wr16(body.data(), 0);
      Wr16(body.data() + 2, static_cast<std::uint32_t>(c));
      Wr16(body.data() + 4, 15);
      // The text length: 270 bytes less 6 for row, column and format, 2 for this count and 1 for
      // the option byte.
      Wr16(body.data() + 6, 261);
      body[8] = 0;
      ASSERT_EQ(s->cellList.srtapd(kRecLabel, 270, body.data(), 0, c, c, 0, 270), 0);
    }
    PutNumber(s, 1, 0, 1);
  });
  const Bytes& db = One(subs[1], 0x00D7).body;
  ASSERT_EQ(db.size(), 8u);
  EXPECT_EQ(U16(db, 4), 20u);
  // Row 1's first cell lies 256 * 274 = 70144 bytes after row 0's, more than the 65535 an entry
  // can hold.
  EXPECT_EQ(U16(db, 6), 0u);
  // The distance back has 32 bits and is not affected: two ROW records, 256 labels of 274 bytes
  // with headers, and one NUMBER make 70202.
  EXPECT_EQ(U32(db, 0), 40u + 256u * 274u + 18u);
}

TEST(SheetStream, AFullSheetOf65536Rows) {
  ScratchDir dir;
  const std::string path = dir.File("full.xls");
  auto subs = CloseNewBook(path, 2003, 1, [](CFCB& f, std::uint32_t) {
    for (int r = 0; r < 65536; ++r) PutNumber(f.scbCtrl.GetSCB(0), r, r % 256, r);
  });
  const auto& s = subs[1];
  EXPECT_EQ(All(s, 0x0208).size(), 65536u);
  // 65536 rows in blocks of 32.
  EXPECT_EQ(All(s, 0x00D7).size(), 2048u);
  const Bytes& index = One(s, 0x020B).body;
  EXPECT_EQ(index.size(), 16u + 4u * 2048u);
  // The end row is one past the last, 65535 + 1, which no longer fits 16 bits.
  EXPECT_EQ(U32(index, 8), 65536u);
  // The end row 0x00010000 and the end column 0x0100 (256), low bytes first, since r % 256 reaches
  // column 255.
  EXPECT_EQ(One(s, 0x0200).body, (Bytes{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}));
  ExpectRowIndexMatchesTheStream(s, true);
  const auto cells = qtest::LinesStartingWith(qtest::XlrdDump(path), "cell\t");
  ASSERT_EQ(cells.size(), 65536u);
  // The last row has its cell in column 65535 % 256 = 255.
  EXPECT_EQ(cells.back(), "cell\t0\t65535\t255\tnumber\t65535.0");
}

TEST(SheetStream, ActiveSheetWindowIsSelected) {
  ScratchDir dir;
  auto subs = CloseNewBook(dir.File("a.xls"), 2003, 3, [](CFCB&, std::uint32_t id) { XP_SetActiveSheet(id, 2); });
  for (int i = 1; i <= 3; ++i) {
    const std::uint32_t options = U16(One(subs[static_cast<std::size_t>(i)], 0x023E).body, 0);
    // Sheet index 2 is substream 3. The mask keeps the upper byte, so the options in the lower one
    // do not take part.
    EXPECT_EQ(options & 0xFF00, i == 3 ? 0x0600u : 0u) << "sheet " << i;
  }
}

// ---- independent reader -----------------------------------------------------

struct Shape {
  std::int32_t version;
  std::int32_t sheets;
};

class XlrdReadsNewBooks : public ::testing::TestWithParam<Shape> {};

TEST_P(XlrdReadsNewBooks, WithSheetsAndCellsWithoutWarnings) {
  const Shape p = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("x.xls");
  // The returned records are not used; the call is there to write the file that xlrd then opens.
  CloseNewBook(path, p.version, p.sheets, [&](CFCB& f, std::uint32_t) {
    // The last sheet gets 40 rows (two row blocks) of numbers.
    for (int r = 0; r < 40; ++r) PutNumber(f.scbCtrl.GetSCB(p.sheets - 1), r, r % 4, r * 0.5);
  });
  const auto lines = qtest::XlrdDump(path);
  ASSERT_FALSE(lines.empty()) << "xlrd_dump.py did not run";
  EXPECT_EQ(lines[0], "book\t" + std::string(p.version == 95 ? "70\t932\t" : "80\t1200\t") +
                          std::to_string(p.sheets));
  // The message is evaluated only when the check fails, so taking element 0 is valid: the list
  // then has at least one line.
  EXPECT_TRUE(qtest::LinesStartingWith(lines, "warning").empty()) << qtest::LinesStartingWith(lines, "warning")[0];
  const auto sheets = qtest::LinesStartingWith(lines, "sheet\t");
  ASSERT_EQ(sheets.size(), static_cast<std::size_t>(p.sheets));
  EXPECT_EQ(sheets[0].substr(0, 15), "sheet\t0\tSheet1\t");
  const auto cells = qtest::LinesStartingWith(lines, "cell\t");
  ASSERT_EQ(cells.size(), 40u);
  const std::string last = std::to_string(p.sheets - 1);
  EXPECT_EQ(cells[0], "cell\t" + last + "\t0\t0\tnumber\t0.0");
  // Row 39 has its cell in column 39 % 4 = 3 with the value 39 * 0.5 = 19.5.
  EXPECT_EQ(cells[39], "cell\t" + last + "\t39\t3\tnumber\t19.5");
}

INSTANTIATE_TEST_SUITE_P(
    VersionsAndSizes, XlrdReadsNewBooks,
    ::testing::Values(Shape{95, 1}, Shape{95, 3}, Shape{95, 16}, Shape{95, 300}, Shape{97, 1}, Shape{97, 16},
                      Shape{2000, 3}, Shape{2002, 3}, Shape{2003, 1}, Shape{2003, 3}, Shape{2003, 16},
                      Shape{2003, 300}),
    [](const auto& info) {
      // Builds names such as v2003_3sheets. Test names must be unique and made of letters, digits
      // and underscores, so a version and sheet count may be listed just once.
      std::string n = "v";
      n += std::to_string(info.param.version);
      n += '_';
      n += std::to_string(info.param.sheets);
      n += "sheets";
      return n;
    });

}  // namespace
}  // namespace QorvexR
