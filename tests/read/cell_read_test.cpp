// Cell value reading from small books built record by record: the kinds of
// cell, the iterator's offsets and ends, the row index and what happens when
// it is missing or wrong, and malformed records.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "biff/sst.h"
#include "read/cell_read_support.h"

namespace QorvexR {
namespace {

using qtest::BinCell;
using qtest::Bytes;
using qtest::Rec;

constexpr std::uint16_t kNumberId = 0x0203, kRkId = 0x027E, kBoolErrId = 0x0205, kFormulaId = 0x0006,
                        kStringId = 0x0207, kLabelSstId = 0x00FD, kLabelId = 0x0204, kBlankId = 0x0201,
                        kMulRkId = 0x00BD, kMulBlankId = 0x00BE, kRowId = 0x0208, kIndexId = 0x020B,
                        kDbCellId = 0x00D7, kSstId = 0x00FC, kContinueId = 0x003C, kDrawingId = 0x00EC;

struct Read {
  std::int32_t rc = 0, type = -1, lng = 0;
  double dbl = 0;
  std::string text;
};

Read ReadAt(std::uint32_t id, int sheet, int x, int y, std::size_t bufSize = 256) {
  Read r;
  std::vector<char16_t> buf(bufSize + 1, u'?');
  r.rc = XP_ReadW(id, sheet, x, y, r.type, r.lng, r.dbl, std::span<char16_t>(buf.data(), bufSize));
  if (bufSize) r.text = platform::Utf16ToUtf8(std::u16string(buf.data()));
  return r;
}

class CellReadTest : public ::testing::Test {
 protected:
  // Writes a one-sheet book of the records and opens it for reading.
  std::uint32_t Open(const std::vector<Rec>& records, const std::vector<Rec>& globals = {},
                     bool omitEof = false) {
    layout_ = qtest::WriteBook(dir_.File("book.xls"), globals, {[&](std::int32_t) { return records; }},
                               true, omitEof);
    id_ = qtest::OpenRead(dir_.File("book.xls"));
    return id_;
  }
  ~CellReadTest() override {
    if (id_) XP_ReadClose(id_);
  }
  qtest::ScratchDir dir_;
  qtest::BookLayout layout_;
  std::uint32_t id_ = 0;
};

// ---- the kinds of cell ---------------------------------------------------------------

TEST_F(CellReadTest, EveryKindOfCellByPositionAndByIterator) {
  const std::vector<Rec> recs = {
      {kRkId, qtest::RkBody(0, 0, 402)},   // integer 100
      {kRkId, qtest::RkBody(0, 1, 603)},   // 150 / 100
      {kBoolErrId, qtest::BoolErrBody(0, 2, 1, false)},
      {kBoolErrId, qtest::BoolErrBody(0, 3, 0x07, true)},
      {kBoolErrId, qtest::BoolErrBody(0, 4, 0x99, true)},  // code outside the table
      {kFormulaId, qtest::FormulaSpecialBody(0, 5, 0, 0)},
      {kStringId, qtest::StringBody("abc")},
      {kFormulaId, qtest::FormulaSpecialBody(0, 6, 2, 0x07)},
      {kFormulaId, qtest::FormulaSpecialBody(0, 7, 1, 1)},
      {kFormulaId, qtest::FormulaSpecialBody(0, 8, 3, 0)},
      {kFormulaId, qtest::FormulaNumberBody(0, 9, 2.5)},
      {kNumberId, qtest::NumberBody(0, 10, 12.0)},
      {kBlankId, qtest::CellBody(0, 11)},
      {kLabelSstId, qtest::LabelSstBody(0, 12, 1)},
      {kLabelId, qtest::LabelBody(0, 13, "label")},
      {kFormulaId, qtest::FormulaSpecialBody(0, 14, 2, 0x77)},  // error code outside the table
      {kRkId, qtest::RkBody(0, 15, (1200u << 2) | 3)},            // 12 after division: integer
  };
  ASSERT_NE(Open(recs, {{kSstId, qtest::SstBody({"zero", "shared"})}}), 0u);
  struct Case {
    int x, type;
    double dbl;
    std::int32_t lng;
    const char* text;
  };
  const Case cases[] = {
      {0, kCellInteger, 100, 100, ""},   {1, kCellNumber, 1.5, 0, ""},
      {2, kCellBoolErr, -1.0, 0, ""},    {3, kCellBoolErr, 2.0, 0, "#DIV/0!"},
      {4, kCellBoolErr, 8.0, 0, "#NULL!"}, {5, kCellText, 0, 0, "abc"},
      {6, kCellBoolErr, 2.0, 0, "#DIV/0!"}, {7, kCellBoolErr, -1.0, 0, ""},
      {8, kCellText, 0, 0, ""},          {9, kCellNumber, 2.5, 0, ""},
      {10, kCellNumber, 12.0, 0, ""},    {11, kCellBlank, 0, 0, ""},
      {12, kCellText, 0, 0, "shared"},   {13, kCellText, 0, 0, "label"},
      {14, kCellBoolErr, 8.0, 0, ""},    {15, kCellInteger, 12, 12, ""},
  };
  for (const Case& c : cases) {
    const Read r = ReadAt(id_, 0, c.x, 0);
    ASSERT_EQ(r.rc, 0) << c.x;
    EXPECT_EQ(r.type, c.type) << c.x;
    if (c.type != kCellText && c.type != kCellBlank) {
      EXPECT_EQ(r.dbl, c.dbl) << c.x;
    }
    if (c.type == kCellInteger) {
      EXPECT_EQ(r.lng, c.lng) << c.x;
    }
    EXPECT_EQ(r.text, c.text) << c.x;
  }
  // A position without a cell, in a row with cells and in a row without.
  EXPECT_EQ(ReadAt(id_, 0, 16, 0).rc, -7);
  EXPECT_EQ(ReadAt(id_, 0, 0, 4).rc, -7);

  // The iterator: Booleans and errors as texts, numbers as type 2.
  std::int32_t last = 0;
  const std::vector<BinCell> got = qtest::IterateSheet(id_, 0, &last);
  EXPECT_EQ(last, 0);
  ASSERT_EQ(got.size(), 16u);
  const struct { int type; double dbl; const char* text; } bin[] = {
      {kBinNumber, 100, ""},  {kBinNumber, 1.5, ""},       {kBinText, 0, "TRUE"},   {kBinText, 0, "#DIV/0!"},
      {kBinText, 0, "#NULL!"}, {kBinText, 0, "abc"},       {kBinText, 0, "#DIV/0!"}, {kBinText, 0, "TRUE"},
      {kBinText, 0, ""},       {kBinNumber, 2.5, ""},      {kBinNumber, 12, ""},    {kBinBlank, 0, ""},
      {kBinText, 0, "shared"}, {kBinText, 0, "label"},     {kBinText, 0, "#NULL!"}, {kBinNumber, 12, ""},
  };
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, static_cast<int>(i));
    EXPECT_EQ(got[i].y, 0);
    EXPECT_EQ(got[i].xf, 15);
    EXPECT_EQ(got[i].type, bin[i].type) << i;
    if (bin[i].type == kBinNumber) {
      EXPECT_EQ(got[i].dbl, bin[i].dbl) << i;
    }
    if (bin[i].type == kBinText) {
      EXPECT_EQ(got[i].text, bin[i].text) << i;
    }
  }
}

TEST_F(CellReadTest, TextIsCutToTheBufferAndTerminated) {
  ASSERT_NE(Open({{kLabelId, qtest::LabelBody(0, 0, "abcdef")}}), 0u);
  EXPECT_EQ(ReadAt(id_, 0, 0, 0, 4).text, "abc");
  EXPECT_EQ(ReadAt(id_, 0, 0, 0, 1).text, "");
  const Read none = ReadAt(id_, 0, 0, 0, 0);  // no buffer: the type alone
  EXPECT_EQ(none.rc, 0);
  EXPECT_EQ(none.type, kCellText);
}

// ---- the iterator's offsets and ends ------------------------------------------------

TEST_F(CellReadTest, MulRkOfThreeEntriesReturnsThreeCellsAtTheRecordsOffset) {
  const std::vector<Rec> recs = {
      {kMulRkId, qtest::MulRkBody(1, 2, {(7u << 2) | 2, (8u << 2) | 2, 603})},
      {kNumberId, qtest::NumberBody(1, 5, 4.25)},
  };
  ASSERT_NE(Open(recs), 0u);
  const std::vector<std::int32_t> at = qtest::Offsets(layout_.bof[0] + 20, recs);
  std::int32_t last = 0;
  const std::vector<BinCell> got = qtest::IterateSheet(id_, 0, &last);
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].x, 2 + i);
    EXPECT_EQ(got[i].y, 1);
    EXPECT_EQ(got[i].type, kBinNumber);
  }
  EXPECT_EQ(got[0].dbl, 7);
  EXPECT_EQ(got[2].dbl, 1.5);
  EXPECT_EQ(got[0].next, at[0]);
  EXPECT_EQ(got[1].next, at[0]);
  EXPECT_EQ(got[2].next, at[1]);
  EXPECT_EQ(got[3].x, 5);
  EXPECT_EQ(got[3].next, at[1] + 4 + 14);  // the EOF record
  EXPECT_EQ(last, 0);
  // By position the entries are RK values: whole numbers as integers.
  EXPECT_EQ(ReadAt(id_, 0, 3, 1).type, kCellInteger);
  EXPECT_EQ(ReadAt(id_, 0, 3, 1).lng, 8);
  EXPECT_EQ(ReadAt(id_, 0, 4, 1).type, kCellNumber);
}

TEST_F(CellReadTest, IterationEndsAtTheFirstDrawingRecord) {
  const std::vector<Rec> recs = {
      {kNumberId, qtest::NumberBody(0, 0, 1)},
      {kDrawingId, Bytes(8, 0)},
      {kNumberId, qtest::NumberBody(1, 0, 2)},
  };
  ASSERT_NE(Open(recs), 0u);
  std::int32_t last = 0;
  EXPECT_EQ(qtest::IterateSheet(id_, 0, &last).size(), 1u);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(ReadAt(id_, 0, 0, 1).dbl, 2);  // the positional reader is not stopped by it
}

TEST_F(CellReadTest, IteratorArgumentsAndOffsets) {
  ASSERT_NE(Open({{kNumberId, qtest::NumberBody(0, 0, 1)}}), 0u);
  std::vector<char16_t> buf(8);
  std::int32_t x, y, xf, type, lng;
  double dbl;
  EXPECT_EQ(XP_GetReadBinW(0, 0, x, y, xf, buf, type, dbl, lng, 0), -3);
  EXPECT_EQ(XP_GetReadBinW(id_, 1, x, y, xf, buf, type, dbl, lng, 0), 1);
  EXPECT_EQ(XP_GetReadBinW(id_, -1, x, y, xf, buf, type, dbl, lng, 0), 1);
  const std::int32_t bof = layout_.bof[0];
  // Offsets below the BOF count from it: 20 is the record after the BOF.
  const std::int32_t next = XP_GetReadBinW(id_, 0, x, y, xf, buf, type, dbl, lng, 20);
  EXPECT_EQ(next, bof + 20 + 18);
  EXPECT_EQ(XP_GetReadBinW(id_, 0, x, y, xf, buf, type, dbl, lng, bof), next);
  // A negative offset resets and gives the last position back.
  EXPECT_EQ(XP_GetReadBinW(id_, 0, x, y, xf, buf, type, dbl, lng, -1), next);
  // Beyond the sheet: refused.
  EXPECT_EQ(XP_GetReadBinW(id_, 0, x, y, xf, buf, type, dbl, lng, 0x7FFFFFF0), -1);
}

TEST_F(CellReadTest, ReaderArgumentErrors) {
  ASSERT_NE(Open({{kNumberId, qtest::NumberBody(0, 0, 1)}}), 0u);
  std::int32_t type, lng, xf;
  double dbl;
  std::vector<char16_t> buf(8);
  EXPECT_EQ(XP_ReadW(0, 0, 0, 0, type, lng, dbl, buf), -2);
  EXPECT_EQ(XP_ReadW(id_, 1, 0, 0, type, lng, dbl, buf), -34);
  EXPECT_EQ(XP_ReadW(id_, 0, 256, 0, type, lng, dbl, buf), -7);
  EXPECT_EQ(XP_ReadW(id_, 0, 0, 65536, type, lng, dbl, buf), -7);
  EXPECT_EQ(XP_GetCellDataW(0, 0, 0, 0, lng, dbl, buf, xf), -3);
  EXPECT_EQ(XP_GetCellDataW(id_, 5, 0, 0, lng, dbl, buf, xf), -34);
  EXPECT_EQ(XP_GetCellDataW(id_, 0, 0, 1, lng, dbl, buf, xf), -7);
}

// ---- the row index ---------------------------------------------------------------------

// A sheet of `rows` rows with a NUMBER in columns 0 and 1 (value row * 10 +
// column), in row blocks of 32 with ROW records, DBCELLs and an INDEX.
// breakCells zeroes every DBCELL cell offset; dbcellAt replaces the INDEX's
// DBCELL positions.
std::vector<Rec> IndexedSheet(std::int32_t bof, int rows, bool breakCells = false,
                              std::int64_t dbcellAt = -1, std::vector<std::int32_t>* rowPos = nullptr) {
  const int blocks = (rows + 31) / 32;
  std::vector<Rec> out;
  Bytes index;
  qtest::Put32(index, 0);
  qtest::Put32(index, 0);
  qtest::Put32(index, static_cast<std::uint32_t>(rows));
  qtest::Put32(index, 0);
  for (int b = 0; b < blocks; ++b) qtest::Put32(index, 0);
  out.push_back({kIndexId, index});
  std::int32_t pos = bof + 20 + 4 + static_cast<std::int32_t>(index.size());
  std::vector<std::int32_t> dbcells;
  for (int b = 0; b < blocks; ++b) {
    const int first = b * 32, n = std::min(32, rows - first);
    const std::int32_t firstRow = pos;
    for (int r = 0; r < n; ++r) {
      if (rowPos) rowPos->push_back(pos);
      out.push_back({kRowId, qtest::RowBody(static_cast<unsigned>(first + r), 0, 2)});
      pos += 20;
    }
    Bytes db;
    std::int32_t prevCell = firstRow + 20;
    std::vector<std::uint16_t> offs;
    for (int r = 0; r < n; ++r) {
      offs.push_back(static_cast<std::uint16_t>(pos - prevCell));
      prevCell = pos;
      for (int c = 0; c < 2; ++c) {
        out.push_back({kNumberId, qtest::NumberBody(static_cast<unsigned>(first + r), static_cast<unsigned>(c),
                                                     (first + r) * 10.0 + c)});
        pos += 18;
      }
    }
    qtest::Put32(db, static_cast<std::uint32_t>(pos - firstRow));
    for (std::uint16_t o : offs) qtest::Put16(db, breakCells ? 0 : o);
    dbcells.push_back(pos);
    out.push_back({kDbCellId, db});
    pos += 4 + static_cast<std::int32_t>(db.size());
  }
  for (int b = 0; b < blocks; ++b) {
    const std::int64_t at = dbcellAt >= 0 ? dbcellAt : dbcells[static_cast<std::size_t>(b)];
    for (int i = 0; i < 4; ++i) out[0].body[16 + 4 * b + i] = static_cast<std::uint8_t>(at >> (8 * i));
  }
  return out;
}

void ExpectAllRows(std::uint32_t id, int rows) {
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 2; ++x) {
      const Read r = ReadAt(id, 0, x, y);
      ASSERT_EQ(r.rc, 0) << x << "," << y;
      ASSERT_EQ(r.dbl, y * 10.0 + x);
    }
  EXPECT_EQ(ReadAt(id, 0, 2, 0).rc, -7);
  EXPECT_EQ(ReadAt(id, 0, 0, rows).rc, -7);
}

TEST_F(CellReadTest, RowIndexLeadsToTheRowsCells) {
  std::vector<std::int32_t> rowPos;
  const std::string path = dir_.File("indexed.xls");
  const auto layout = qtest::WriteBook(
      path, {}, {[&](std::int32_t bof) { return IndexedSheet(bof, 40, false, -1, &rowPos); }});
  id_ = qtest::OpenRead(path);
  ASSERT_NE(id_, 0u);
  TBookFcb& book = *FcbFromId(id_)->pBookFcb;
  EXPECT_EQ(GetYPos(book, layout.bof[0], 35), rowPos[35]);
  EXPECT_EQ(GetYPos(book, layout.bof[0], 40), -1);
  // Row 35's first cell: after the 8 ROW records of the second block and
  // the cells of rows 32 to 34.
  EXPECT_EQ(GetRowOffSet(book, 0, 35), rowPos[39] + 20 + 3 * 36);
  ExpectAllRows(id_, 40);
}

// Wrong or missing index entries: the values still read right.
TEST_F(CellReadTest, WrongIndexFallsBackToTheSheetItself) {
  struct Case {
    const char* what;
    bool breakCells;
    std::int64_t dbcellAt;
  };
  const Case cases[] = {
      {"cell offsets of every DBCELL zero", true, -1},
      {"DBCELL position outside the stream", false, 0x7FFFFFF0},
      {"DBCELL position at the sheet's BOF", false, 0},
      {"DBCELL position in the globals", false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File(std::string("bad") + std::to_string(&c - cases) + ".xls");
    qtest::WriteBook(path, {}, {[&](std::int32_t bof) {
                       return IndexedSheet(bof, 70, c.breakCells, c.dbcellAt == 0 ? bof : c.dbcellAt);
                     }});
    const std::uint32_t id = qtest::OpenRead(path);
    ASSERT_NE(id, 0u);
    ExpectAllRows(id, 70);
    TBookFcb& book = *FcbFromId(id)->pBookFcb;
    EXPECT_EQ(GetYPos(book, book.pSheetList[0].pos, 5) >= 0, c.breakCells);
    XP_ReadClose(id);
  }
}

// Cells without ROW records and rows out of order (as some writers store
// them) read by position.
TEST_F(CellReadTest, CellsWithoutRowRecordsInAnyOrder) {
  std::vector<Rec> recs;
  for (int y = 9; y >= 0; --y) recs.push_back({kNumberId, qtest::NumberBody(y, 1, y * 10.0 + 1)});
  for (int y = 0; y < 10; ++y) recs.push_back({kNumberId, qtest::NumberBody(y, 0, y * 10.0)});
  ASSERT_NE(Open(recs), 0u);
  ExpectAllRows(id_, 10);
}

// Cells of one row on both sides of a DBCELL are all found.
TEST_F(CellReadTest, RowSplitByADbCell) {
  Bytes db;
  qtest::Put32(db, 0);
  ASSERT_NE(Open({{kNumberId, qtest::NumberBody(0, 0, 1)},
                  {kDbCellId, db},
                  {kNumberId, qtest::NumberBody(0, 1, 2)}}),
            0u);
  EXPECT_EQ(ReadAt(id_, 0, 0, 0).dbl, 1);
  EXPECT_EQ(ReadAt(id_, 0, 1, 0).dbl, 2);
  EXPECT_EQ(qtest::IterateSheet(id_, 0).size(), 2u);
}

TEST_F(CellReadTest, EmbeddedSubstreamIsPassedOver) {
  const std::vector<Rec> recs = {
      {kNumberId, qtest::NumberBody(0, 0, 1)},
      {0x0809, qtest::BofBody(0x0020)},
      {kNumberId, qtest::NumberBody(0, 1, 99)},  // inside the chart: not a cell of the sheet
      {0x000A, {}},
      {kNumberId, qtest::NumberBody(1, 0, 2)},
  };
  ASSERT_NE(Open(recs), 0u);
  EXPECT_EQ(ReadAt(id_, 0, 1, 0).rc, -7);
  EXPECT_EQ(ReadAt(id_, 0, 0, 1).dbl, 2);
  EXPECT_EQ(qtest::IterateSheet(id_, 0).size(), 2u);
}

// ---- malformed records -----------------------------------------------------------------

TEST_F(CellReadTest, MalformedRecordsGiveTheEmptyValueOrNoCell) {
  // SST index beyond the table; STRING missing after a string formula; a
  // STRING that declares more characters than it holds (and no CONTINUE);
  // a STRING continued properly; MULRK and MULBLANK whose last column does
  // not match their entries; a column beyond 255; a NUMBER too short.
  Bytes wide = qtest::StringBody("ab", 4);
  const Bytes cont = {0x01, 'c', 0, 'd', 0};
  Bytes shortNumber = qtest::CellBody(8, 0);
  shortNumber.push_back(1);
  const std::vector<Rec> recs = {
      {kLabelSstId, qtest::LabelSstBody(0, 0, 7)},
      {kFormulaId, qtest::FormulaSpecialBody(1, 0, 0, 0)},
      {kNumberId, qtest::NumberBody(1, 1, 5)},
      {kFormulaId, qtest::FormulaSpecialBody(2, 0, 0, 0)},
      {kStringId, qtest::StringBody("abcd", 10)},
      {kFormulaId, qtest::FormulaSpecialBody(3, 0, 0, 0)},
      {kStringId, wide},
      {kContinueId, cont},
      {kMulRkId, qtest::MulRkBody(4, 1, {402, 402, 402}, 10)},
      {kMulBlankId, qtest::MulBlankBody(5, 1, 3, 2)},
      {kMulRkId, qtest::MulRkBody(6, 254, {402, 402, 402})},  // last column 256
      {kNumberId, qtest::NumberBody(7, 300, 1)},
      {kNumberId, shortNumber},
      {kNumberId, qtest::NumberBody(9, 0, 9)},
  };
  ASSERT_NE(Open(recs, {{kSstId, qtest::SstBody({"only"})}}), 0u);
  const Read sst = ReadAt(id_, 0, 0, 0);
  EXPECT_EQ(sst.rc, 0);
  EXPECT_EQ(sst.type, kCellText);
  EXPECT_EQ(sst.text, "");
  const Read noString = ReadAt(id_, 0, 0, 1);
  EXPECT_EQ(noString.type, kCellText);
  EXPECT_EQ(noString.text, "");
  EXPECT_EQ(ReadAt(id_, 0, 1, 1).dbl, 5);
  EXPECT_EQ(ReadAt(id_, 0, 0, 2).text, "abcd");
  EXPECT_EQ(ReadAt(id_, 0, 0, 3).text, "abcd");
  EXPECT_EQ(ReadAt(id_, 0, 2, 4).rc, -7);
  EXPECT_EQ(ReadAt(id_, 0, 1, 5).rc, -7);
  EXPECT_EQ(ReadAt(id_, 0, 254, 6).rc, -7);
  EXPECT_EQ(ReadAt(id_, 0, 0, 8).rc, -7);
  EXPECT_EQ(ReadAt(id_, 0, 0, 9).dbl, 9);

  // The iterator passes over the same records.
  const std::vector<BinCell> got = qtest::IterateSheet(id_, 0);
  std::vector<std::pair<int, std::string>> seen;
  for (const BinCell& c : got) seen.push_back({c.y, c.text});
  const std::vector<std::pair<int, std::string>> want = {{0, ""}, {1, ""}, {1, ""}, {2, "abcd"}, {3, "abcd"}, {9, ""}};
  EXPECT_EQ(seen, want);
}

// A cell stored twice, the first record cut short: the later one is read.
TEST_F(CellReadTest, CellCutShortIsReadFromALaterRecord) {
  Bytes shortNumber = qtest::CellBody(0, 0);
  shortNumber.push_back(1);
  ASSERT_NE(Open({{kNumberId, shortNumber},
                  {kNumberId, qtest::NumberBody(0, 1, 1)},
                  {kNumberId, qtest::NumberBody(1, 0, 2)},
                  {kNumberId, qtest::NumberBody(0, 0, 3)}}),
            0u);
  EXPECT_EQ(ReadAt(id_, 0, 0, 0).dbl, 3);
  EXPECT_EQ(ReadAt(id_, 0, 1, 0).dbl, 1);
  EXPECT_EQ(ReadAt(id_, 0, 0, 1).dbl, 2);
}

TEST_F(CellReadTest, RecordRunningPastTheStreamEndsTheData) {
  Bytes cut = qtest::NumberBody(1, 0, 2);
  std::vector<Rec> recs = {{kNumberId, qtest::NumberBody(0, 0, 1)}, {kNumberId, cut}};
  // The second NUMBER claims 1000 body bytes; only 14 follow in the stream.
  layout_ = qtest::WriteBook(dir_.File("cut.xls"), {}, {[&](std::int32_t) { return recs; }}, true, true);
  std::vector<std::uint8_t> bytes;
  {
    // Patch the length field of the last record inside the stream.
    TBookFcb probe;
    ASSERT_EQ(probe.OpenFile(dir_.File("cut.xls")), 0);
    bytes.resize(static_cast<std::size_t>(probe.StreamSize()));
    probe.Lseek(0);
    probe.ReadStrm(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    probe.CloseFile();
  }
  const std::size_t lenAt = bytes.size() - 14 - 2;
  bytes[lenAt] = 0xE8;
  bytes[lenAt + 1] = 0x03;
  qtest::WriteCompoundFile(dir_.File("cut.xls"), {{"Workbook", bytes}});
  id_ = qtest::OpenRead(dir_.File("cut.xls"));
  ASSERT_NE(id_, 0u);
  EXPECT_EQ(ReadAt(id_, 0, 0, 0).dbl, 1);
  EXPECT_EQ(ReadAt(id_, 0, 0, 1).rc, -7);
  std::int32_t last = 0;
  EXPECT_EQ(qtest::IterateSheet(id_, 0, &last).size(), 1u);
  EXPECT_EQ(last, -1);
}

// An SST whose CONTINUE chain ends inside a string: that string and the ones
// after it read as empty texts, the ones before it as written.
TEST_F(CellReadTest, SharedStringsCutShort) {
  Bytes sst = qtest::SstBody({"first"});
  sst[0] = sst[4] = 2;  // two strings claimed
  qtest::Put16(sst, 50);
  sst.push_back(0);
  sst.insert(sst.end(), {'s', 'e', 'c'});
  ASSERT_NE(Open({{kLabelSstId, qtest::LabelSstBody(0, 0, 0)}, {kLabelSstId, qtest::LabelSstBody(0, 1, 1)}},
                 {{kSstId, sst}}),
            0u);
  EXPECT_EQ(ReadAt(id_, 0, 0, 0).text, "first");
  EXPECT_EQ(ReadAt(id_, 0, 1, 0).text, "");
  EXPECT_EQ(ReadAt(id_, 0, 1, 0).type, kCellText);
}

// ---- a sheet larger than the reader's window ------------------------------------------

// Records of every length up to the longest a record may be, so that records
// start and end at every distance from the window's edges while the window is
// refilled and grows; the iterator and the positional reader agree with what
// was written, and so do reads that jump back and forth.
TEST_F(CellReadTest, ALargeSheetReadsAcrossTheWindowEdges) {
  std::vector<Rec> recs;
  std::vector<std::string> texts;
  const int rows = 1500;
  for (int r = 0; r < rows; ++r) {
    recs.push_back({kNumberId, qtest::NumberBody(r, 0, r + 0.25)});
    // 1 to 8000 characters (the longest BIFF8 LABEL body is 8224 bytes).
    std::string t(static_cast<std::size_t>(1 + (r * 7919) % 8000), static_cast<char>('a' + r % 26));
    recs.push_back({kLabelId, qtest::LabelBody(r, 1, t)});
    texts.push_back(std::move(t));
  }
  ASSERT_NE(Open(recs), 0u);
  const std::vector<BinCell> cells = qtest::IterateSheet(id_, 0);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(2 * rows));
  for (int r = 0; r < rows; ++r) {
    const BinCell& n = cells[static_cast<std::size_t>(2 * r)];
    const BinCell& t = cells[static_cast<std::size_t>(2 * r + 1)];
    ASSERT_EQ(n.y, r);
    ASSERT_EQ(n.dbl, r + 0.25);
    ASSERT_EQ(t.text, texts[static_cast<std::size_t>(r)]) << r;
  }
  for (int r : {rows - 1, 0, rows / 2, 3, rows - 2, 700, 1}) {
    EXPECT_EQ(ReadAt(id_, 0, 0, r).dbl, r + 0.25) << r;
    EXPECT_EQ(ReadAt(id_, 0, 1, r, 8001).text, texts[static_cast<std::size_t>(r)]) << r;
  }
}

// ---- regressions found by the fuzz target -------------------------------------------

// Every file of tests/data/fuzz/cell_read opens or is refused; every cell
// the iterator returns is found by position as well.
TEST(CellReadFuzzRegression, StoredInputsReadConsistently) {
  const std::string dir = qtest::DataPath("fuzz/cell_read");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++files;
    const std::string path = entry.path().string();
    const std::uint32_t id = qtest::OpenRead(path);
    if (id == 0) continue;
    for (std::int32_t s = 0; s < XP_GetSheetCount(id); ++s)
      for (const BinCell& c : qtest::IterateSheet(id, s))
        EXPECT_EQ(ReadAt(id, s, c.x, c.y).rc, 0) << path << " " << c.x << "," << c.y;
    XP_ReadClose(id);
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace QorvexR
