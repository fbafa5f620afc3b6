// Row and column insertion and deletion: cell records of every kind,
// multiple-cell records split at the edit line, ROW and COLINFO records,
// merged ranges, variables and page breaks, refusals that change nothing,
// and saved books read back by xlrd (values, formulas, a filled template).
#include "edit/row_col.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "biff/record_ids.h"
#include "engine/cell_write.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "formula/formula_cell.h"
#include "format/col_row.h"
#include "model/cell_records.h"
#include "model/sheet_control.h"
#include "support/test_support.h"
#include "template/variables.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum Op { kRowIns, kRowDel, kColIns, kColDel };

// Runs one of the four edits on sheet 0 through the engine's entry points and hands back their
// code unchanged, 0 being success. With checkOnly set the same call is a dry run, so a test can
// compare the verdict of the check with that of the edit.
int Edit(std::uint32_t id, Op op, int at, int count, bool checkOnly = false) {
  switch (op) {
    case kRowIns: return XP_RowInsert(id, 0, at, count, checkOnly);
    case kRowDel: return XP_RowDelete(id, 0, at, count, checkOnly);
    case kColIns: return XP_ColumnInsert(id, 0, at, count, checkOnly);
    case kColDel: return XP_ColumnDelete(id, 0, at, count, checkOnly);
  }
  return 0;
}

// "id row first-last" of every cell record in order.
std::vector<std::string> Layout(const CSCB& scb) {
  // A record image is a 4-byte header (id, body length) followed by the body, which starts with
  // the row and the first column. Offsets 4 and 6 are therefore the same for single-cell and
  // multiple-cell records.
  std::vector<std::string> out;
  scb.cellList.ForEachRecord([&](std::span<const std::uint8_t> img) {
    const std::uint16_t id = Rd16(img.data());
    const int first = Rd16(img.data() + 6);
    // A multiple-cell record keeps its last column in the final two bytes of the body, at 4 +
    // length - 2. A MULBLANK over columns 4-6 has a body of 2 + 2 + 3*2 + 2 = 12 bytes, so the
    // field lies at offset 14.
    const int last = IsMulRecord(id) ? Rd16(img.data() + 4 + Rd16(img.data() + 2) - 2) : first;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04X %d %d-%d", id, Rd16(img.data() + 4), first, last);
    out.emplace_back(buf);
  });
  return out;
}

// Reads the merge list in list order, one range to a node, as first row, last row, first column,
// last column. Expected values in the tests must follow that same order.
std::vector<std::array<int, 4>> Merges(const CSCB& scb) {
  std::vector<std::array<int, 4>> out;
  for (const ListNode* n = scb.mergeList.headp(); n; n = n->nextp)
    out.push_back({Rd16(n->body()), Rd16(n->body() + 2), Rd16(n->body() + 4), Rd16(n->body() + 6)});
  return out;
}

// Appends a range straight to the sheet's list, past the public merge call, so a test controls
// both the order of the list and the exact bounds. The body is the four fields alone, 8 bytes,
// with no count in front.
void AddMerge(CSCB& scb, int r1, int r2, int c1, int c2) {
  Bytes b;
  for (int v : {r1, r2, c1, c2}) qtest::Put16(b, static_cast<std::uint16_t>(v));
  ASSERT_EQ(scb.mergeList.apd(kRecMergedCells, 8, b.data()), 0);
}

// A COLINFO body: first, last, width, XF, options, reserved.
Bytes ColInfo(int first, int last, int width, int xf, int options = 0, int reserved = 2) {
  Bytes b;
  for (int v : {first, last, width, xf, options, reserved}) qtest::Put16(b, static_cast<std::uint16_t>(v));
  return b;
}

// Copies whole bodies rather than the column bounds, so a comparison also catches a width, XF,
// option or reserved word that an edit altered by mistake.
std::vector<Bytes> ColInfos(const CSCB& scb) {
  std::vector<Bytes> out;
  for (const ListNode* n = scb.colInfoList.headp(); n; n = n->nextp) out.emplace_back(n->body(), n->body() + n->len());
  return out;
}

// Everything an edit may change on every sheet and in the names.
Bytes Snapshot(CFCB& fcb) {
  Bytes all;
  // Images are joined without separators, because the result serves only to be compared for
  // equality with another snapshot taken the same way.
  auto add = [&](std::span<const std::uint8_t> img) { all.insert(all.end(), img.begin(), img.end()); };
  for (std::int32_t s = 0; s < fcb.nSheetMax; ++s) {
    CSCB* scb = fcb.scbCtrl.Get(s);
    if (!scb) continue;
    scb->cellList.ForEachRecord(add);
    scb->mergeList.ForEachImage(add);
    scb->colInfoList.ForEachImage(add);
    for (std::int32_t i = 0; i < scb->rowList.count(); ++i) {
      const ListEsRec* r = scb->rowList.at(static_cast<std::uint32_t>(i));
      add({r->data(), r->size});
      // The list key is held beside the record image, not in it. Without it a row whose key moved
      // while its bytes stayed would look unchanged.
      qtest::Put32(all, r->dwKey);
    }
    for (std::uint32_t i = 0; i < scb->varName.count(); ++i) {
      qtest::Put16(all, scb->varName.at(i)->row);
      qtest::Put16(all, scb->varName.at(i)->col);
    }
    for (std::uint16_t b : scb->rowBreaks.items()) qtest::Put16(all, b);
    for (std::uint16_t b : scb->colBreaks.items()) qtest::Put16(all, b);
    // The key bounds of the sheet belong to its state too: a refused edit that had already moved
    // them would leave the records intact and still differ here.
    qtest::Put32(all, static_cast<std::uint32_t>(scb->lMinKey));
    qtest::Put32(all, static_cast<std::uint32_t>(scb->lMaxKey));
  }
  fcb.NameList.ForEachImage(add);
  return all;
}

// The formula texts xlrd decompiles from a saved book, looked up by the
// key of a line of xlrd_formulas.py: "F\tsheet\tcol\trow" or "N\tname".
class XlrdFormulas {
 public:
  // Runs the script once and keeps its whole output for the lookups. A newline is put in front so
  // that the first line, like the others, can be found by a search that starts with one.
  explicit XlrdFormulas(const std::string& path) {
    EXPECT_EQ(qtest::RunPython("xlrd_formulas.py", {path}, out_), 0) << out_;
    std::string text(1, '\n');
    text += out_;
    out_ = std::move(text);
  }
  std::string at(const std::string& key) const {
    // The key is closed by a newline before and a tab after, so that it matches a whole field:
    // "F\t0\t3\t1" must not be found in the line for row 11.
    const std::string head = "\n" + key + "\t";
    const std::size_t p = out_.find(head);
    // A missing formula comes back as text, which makes the comparison in the test fail with a
    // readable message.
    if (p == std::string::npos) return "(none)";
    const std::size_t from = p + head.size();
    // If the last line has no newline, find gives npos and the length becomes huge; substr then
    // simply stops at the end of the text.
    return out_.substr(from, out_.find('\n', from) - from);
  }

 private:
  std::string out_;
};

// A BIFF8 RSTRING of text "Hi" with one formatting run.
Bytes RString(int row, int col) {
  // The body is row, column, XF 15 and a character count of 2, then an option byte of 0 for 8-bit
  // characters, the text, and the run list: a count of 1 and one run of two words.
  Bytes b;
  for (int v : {row, col, 15, 2}) qtest::Put16(b, static_cast<std::uint16_t>(v));
  b.insert(b.end(), {0, 'H', 'i'});
  qtest::Put16(b, 1);  // runs
  qtest::Put16(b, 0);  // first character
  qtest::Put16(b, 0);  // font
  return b;
}

// Gives each test a fresh BIFF8 book of three sheets in its own scratch directory. Most edits are
// made on sheet 0, whose lists the tests read and fill directly through sheet().
class RowCol : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(XP_CreateVW(path, 3, ver2003, &id), 0); }
  void TearDown() override {
    // A test that reads its saved book has closed it already, and the id then no longer resolves;
    // a book still open is dropped without being saved.
    if (FcbFromId(id)) XP_Cancel(id);
  }
  CFCB& fcb() { return *FcbFromId(id); }
  CSCB& sheet() { return *fcb().scbCtrl.Get(0); }
  // Puts one multiple-cell record over columns first to last into the cell list. It is built here
  // directly so that a test knows it starts from a single record with these exact bounds.
  void Mul(std::uint16_t rid, int row, int first, int last) {
    // Sized for a run of RK cells at 6 bytes each, which also holds a run of blanks of the same
    // length at 2 bytes each.
    std::uint8_t img[kMaxRkRunImage];
    std::size_t n = 0;
    if (rid == kRecMulBlank) {
      std::vector<std::uint16_t> xf(static_cast<std::size_t>(last - first + 1), 15);
      n = GenRecBE(last - first + 1, xf.data(), row, first, img);
    } else {
      Bytes entries;
      for (int c = first; c <= last; ++c) {
        qtest::Put16(entries, 15);
        // In an RK number bit 1 marks an integer held in the upper 30 bits. Column 0 gets (1 << 2)
        // | 2 = 6, which reads back as 1, so a value tells which column its cell came from.
        qtest::Put32(entries, static_cast<std::uint32_t>(((c + 1) << 2) | 2));  // integer c + 1
      }
      n = GenRecBD(last - first + 1, entries.data(), row, first, img);
    }
    // n counts the 4-byte header as well, while the list takes the id and the body apart, hence
    // img + 4 and n - 4.
    ASSERT_EQ(sheet().cellList.srtapd(rid, static_cast<int>(n - 4), img + 4, row, first, last, 0,
                                      static_cast<int>(n - 4)),
              0);
  }
  qtest::ScratchDir dir;
  std::string path = dir.File("book.xls");
  std::uint32_t id = 0;
};

// --- cells --------------------------------------------------------------------

TEST_F(RowCol, CellsOfEveryKindMoveWithRows) {
  ASSERT_EQ(XP_WriteInt(id, 0, 0, 1, 7), 0);              // RK above the line
  ASSERT_EQ(XP_WriteDouble(id, 0, 0, 2, 1.5), 0);         // NUMBER
  ASSERT_EQ(XP_WriteStrW(id, 0, 1, 2, u"text"), 0);       // LABELSST
  ASSERT_EQ(XP_WriteFuncW(id, 0, 2, 2, u"=A3*2"), 0);     // FORMULA
  const Bytes rs = RString(2, 3);
  ASSERT_EQ(sheet().cellList.srtapd(kRecRString, static_cast<int>(rs.size()), rs.data(), 2, 3, 3, 0,
                                    static_cast<int>(rs.size())),
            0);
  Mul(kRecMulBlank, 2, 4, 6);
  Mul(kRecMulRk, 4, 0, 2);
  // Three rows open at row 2: the records of row 2 go to 5, the MULRK of row 4 goes to 7, and the
  // RK of row 1, above the line, stays.
  ASSERT_EQ(Edit(id, kRowIns, 2, 3), 0);
  const std::vector<std::string> inserted = {"027E 1 0-0", "0203 5 0-0", "00FD 5 1-1", "0006 5 2-2",
                                             "00D6 5 3-3", "00BE 5 4-6", "00BD 7 0-2"};
  EXPECT_EQ(Layout(sheet()), inserted);
  ASSERT_EQ(Edit(id, kRowDel, 1, 5), 0);  // rows 1..5: the RK and the whole row of row 5
  EXPECT_EQ(Layout(sheet()), (std::vector<std::string>{"00BD 2 0-2"}));
  // Rows 0 and 1 hold no cells by now. Deleting them must still pull the record below from row 2
  // to row 0.
  ASSERT_EQ(Edit(id, kRowDel, 0, 2), 0);
  EXPECT_EQ(Layout(sheet()), (std::vector<std::string>{"00BD 0 0-2"}));
}

struct MulCase {
  const char* name;
  std::uint16_t rid;
  Op op;
  int at, count;
  // The layout expected after the edit, in the form Layout() prints, with the cell that stood to
  // the right of the run included.
  std::vector<std::string> after;
};

class MulSplit : public RowCol, public ::testing::WithParamInterface<MulCase> {};

TEST_P(MulSplit, SplitAtTheLine) {
  const MulCase& c = GetParam();
  Mul(c.rid, 3, 1, 5);
  // A lone cell right of the run, which covers columns 1-5, shows that whatever happens to the
  // run, the cells behind it move by the full count.
  ASSERT_EQ(XP_WriteInt(id, 0, 7, 3, 9), 0);
  ASSERT_EQ(Edit(id, c.op, c.at, c.count), 0);
  EXPECT_EQ(Layout(sheet()), c.after);
}

// A run is cut at the line and a piece of one cell becomes a plain record of its kind. Deleting
// columns 2-3 from the MULRK over 1-5 leaves column 1 as an RK (027E) and 4-5 as a MULRK at 2-3;
// the two pieces are not joined again. Inserting at the first column of the run moves it whole,
// without a cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, MulSplit,
    ::testing::Values(
        MulCase{"InsertInsideMulBlank", kRecMulBlank, kColIns, 3, 2, {"00BE 3 1-2", "00BE 3 5-7", "027E 3 9-9"}},
        MulCase{"InsertAtMulStartMovesIt", kRecMulBlank, kColIns, 1, 1, {"00BE 3 2-6", "027E 3 8-8"}},
        MulCase{"InsertLeavesOneCell", kRecMulRk, kColIns, 5, 1, {"00BD 3 1-4", "027E 3 6-6", "027E 3 8-8"}},
        MulCase{"DeleteInsideMulRk", kRecMulRk, kColDel, 2, 2, {"027E 3 1-1", "00BD 3 2-3", "027E 3 5-5"}},
        MulCase{"DeleteWholeMul", kRecMulBlank, kColDel, 0, 6, {"027E 3 1-1"}},
        MulCase{"DeleteMulTail", kRecMulBlank, kColDel, 4, 3, {"00BE 3 1-3", "027E 3 4-4"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A MULRK cut into pieces keeps the values of its remaining cells.
TEST_F(RowCol, MulRkPiecesKeepTheirValues) {
  Mul(kRecMulRk, 0, 0, 5);  // values 1..6
  // Columns 2 and 3, with the values 3 and 4, go out of the middle. The right piece must take its
  // entries from the fifth one on, not from the start of the old record.
  ASSERT_EQ(Edit(id, kColDel, 2, 2), 0);
  std::int32_t v = 0;
  double d = 0;
  std::vector<int> got;
  for (int c = 0; c < 4; ++c) {
    // The return value tells what was found: 1 here for a cell with an integer in v, and -1 below
    // for a column past the last remaining cell.
    ASSERT_EQ(sheet().cellList.CellDataGetEx(c, 0, &v, &d, nullptr, nullptr), 1) << c;
    got.push_back(v);
  }
  EXPECT_EQ(got, (std::vector<int>{1, 2, 5, 6}));
  EXPECT_EQ(sheet().cellList.CellDataGetEx(4, 0, &v, &d, nullptr, nullptr), -1);
}

// --- merged ranges, ROW and COLINFO records, variables, breaks ----------------

struct MergeCase {
  const char* name;
  std::array<int, 4> before;  // first row, last row, first column, last column
  Op op;
  int at, count;
  // Empty when the range is expected to disappear.
  std::vector<std::array<int, 4>> after;
};

class MergeFollow : public RowCol, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeFollow, Ranges) {
  const MergeCase& c = GetParam();
  AddMerge(sheet(), c.before[0], c.before[1], c.before[2], c.before[3]);
  ASSERT_EQ(Edit(id, c.op, c.at, c.count), 0);
  EXPECT_EQ(Merges(sheet()), c.after);
}

// A line inside a range widens it, one at its first row or column moves it. Deleting rows 2-5 from
// a range over 4-9 takes 4 and 5, and the remaining four rows land at 2-5. A range is dropped when
// nothing or a single cell is left of it. On column insertion the last column is capped at 255
// (250-259 becomes 250-255), but a range whose first column passes 255 goes entirely.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeFollow,
    ::testing::Values(MergeCase{"InsertInsideWidens", {3, 5, 0, 1}, kRowIns, 4, 1, {{3, 6, 0, 1}}},
                      MergeCase{"InsertAtFirstRowMoves", {3, 5, 0, 1}, kRowIns, 3, 1, {{4, 6, 0, 1}}},
                      MergeCase{"InsertBelowLeaves", {3, 5, 0, 1}, kRowIns, 6, 1, {{3, 5, 0, 1}}},
                      MergeCase{"InsertManyAbove", {3, 5, 0, 1}, kRowIns, 0, 100, {{103, 105, 0, 1}}},
                      MergeCase{"DeleteSingleRowRange", {4, 4, 0, 2}, kRowDel, 4, 1, {}},
                      MergeCase{"DeleteLeavesOneCell", {3, 4, 0, 0}, kRowDel, 4, 1, {}},
                      MergeCase{"DeleteInnerRowShrinks", {3, 5, 0, 1}, kRowDel, 4, 1, {{3, 4, 0, 1}}},
                      MergeCase{"DeleteThroughTopShrinks", {4, 9, 0, 1}, kRowDel, 2, 4, {{2, 5, 0, 1}}},
                      MergeCase{"DeleteAboveMovesUp", {4, 9, 0, 1}, kRowDel, 0, 2, {{2, 7, 0, 1}}},
                      MergeCase{"ColumnInsertWidens", {0, 1, 2, 4}, kColIns, 3, 2, {{0, 1, 2, 6}}},
                      MergeCase{"ColumnInsertCapsAtLastColumn", {0, 1, 250, 255}, kColIns, 252, 4, {{0, 1, 250, 255}}},
                      MergeCase{"ColumnInsertPushesOff", {0, 1, 254, 255}, kColIns, 200, 56, {}},
                      MergeCase{"ColumnDeleteInside", {0, 1, 2, 4}, kColDel, 2, 3, {}},
                      MergeCase{"ColumnDeleteShrinks", {0, 1, 3, 9}, kColDel, 2, 3, {{0, 1, 2, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColInfoCase {
  const char* name;
  std::vector<Bytes> before;
  Op op;
  int at, count;
  std::vector<Bytes> after;
};

class ColInfoFollow : public RowCol, public ::testing::WithParamInterface<ColInfoCase> {};

TEST_P(ColInfoFollow, Records) {
  const ColInfoCase& c = GetParam();
  List& list = sheet().colInfoList;
  // The records are appended as they stand in the case, with the first and last column from the
  // body also given as keys, so the list agrees with the bytes it holds.
  for (const Bytes& b : c.before)
    list.AddRec(list.tailp(), List::CreateRec(kRecColInfo, static_cast<int>(b.size()), b.data(), 0, Rd16(b.data()),
                                              Rd16(b.data() + 2), static_cast<int>(b.size())));
  ASSERT_EQ(Edit(id, c.op, c.at, c.count), 0);
  EXPECT_EQ(ColInfos(sheet()), c.after);
}

// Deleting columns 2-4 cuts 3-9 down to 5-9, which moves to 2-6; with two records, 0-3 keeps 0-1
// and 6-7 moves to 3-4. A range ending at 255 is capped there on insertion, while one that already
// ends at 256 keeps that end instead of being pulled back to 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColInfoFollow,
    ::testing::Values(
        // New columns at the first column of a range get their own record:
        // width 2208, the default cell XF 15, options 0, reserved 2.
        ColInfoCase{"InsertAtRangeStartAddsRecord", {ColInfo(3, 5, 4000, 21)}, kColIns, 3, 2,
                    {ColInfo(3, 4, 2208, 15), ColInfo(5, 7, 4000, 21)}},
        ColInfoCase{"InsertInsideWidens", {ColInfo(3, 5, 4000, 21)}, kColIns, 4, 2, {ColInfo(3, 7, 4000, 21)}},
        ColInfoCase{"InsertBeforeMoves", {ColInfo(3, 5, 4000, 21)}, kColIns, 0, 1, {ColInfo(4, 6, 4000, 21)}},
        ColInfoCase{"InsertCapsAtLastColumn", {ColInfo(250, 255, 4000, 21)}, kColIns, 251, 3,
                    {ColInfo(250, 255, 4000, 21)}},
        ColInfoCase{"RangeToColumn256KeepsIt", {ColInfo(10, 256, 4000, 21)}, kColIns, 20, 3,
                    {ColInfo(10, 256, 4000, 21)}},
        ColInfoCase{"DeleteInsideShrinks", {ColInfo(0, 10, 4000, 21)}, kColDel, 2, 3, {ColInfo(0, 7, 4000, 21)}},
        ColInfoCase{"DeleteWholeRange", {ColInfo(3, 4, 4000, 21)}, kColDel, 2, 3, {}},
        ColInfoCase{"DeleteThroughStart", {ColInfo(3, 9, 4000, 21)}, kColDel, 2, 3, {ColInfo(2, 6, 4000, 21)}},
        ColInfoCase{"DeleteThroughEnd", {ColInfo(0, 3, 4000, 21), ColInfo(6, 7, 300, 16)}, kColDel, 2, 3,
                    {ColInfo(0, 1, 4000, 21), ColInfo(3, 4, 300, 16)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowCol, RowRecordsFollow) {
  // Each height differs from its neighbours', and row 65534 leaves just one row below it, so the
  // later insertions can reach the end of the sheet.
  for (int y : {2, 4, 5, 65534}) ASSERT_EQ(XP_SetRowHeight(id, 0, y, 20.0 + y % 7), 0);
  ASSERT_EQ(Edit(id, kRowDel, 4, 1), 0);  // row 4's height goes, row 5's moves up
  auto rows = [&] {
    std::vector<std::pair<int, int>> out;  // key, row field
    for (std::int32_t i = 0; i < sheet().rowList.count(); ++i) {
      // The row number is stored twice, as the list key and in the record body. Both are collected
      // because an edit has to move them together.
      const ListEsRec* r = sheet().rowList.at(static_cast<std::uint32_t>(i));
      out.emplace_back(static_cast<int>(r->dwKey), Rd16(r->body()));
    }
    return out;
  };
  EXPECT_EQ(rows(), (std::vector<std::pair<int, int>>{{2, 2}, {4, 4}, {65533, 65533}}));
  ASSERT_EQ(Edit(id, kRowIns, 0, 2), 0);  // the last one is pushed off the sheet
  EXPECT_EQ(rows(), (std::vector<std::pair<int, int>>{{4, 4}, {6, 6}, {65535, 65535}}));
  // The record at 65533 has just landed on 65535, the last row, and is still kept. One more
  // inserted row takes it off the sheet and its record goes, while 4 and 6 become 5 and 7.
  ASSERT_EQ(Edit(id, kRowIns, 0, 1), 0);
  EXPECT_EQ(rows(), (std::vector<std::pair<int, int>>{{5, 5}, {7, 7}}));
}

// Page breaks stay where they are, like drawings and names.
TEST_F(RowCol, VariablesFollowAndBreaksStay) {
  CSCB& s = sheet();
  // The arguments are column, row, XF and name, so the three variables stand at rows 2, 6 and 4.
  ASSERT_NE(s.varName.AppendAddress(1, 2, 15, u"**A"), nullptr);
  ASSERT_NE(s.varName.AppendAddress(1, 6, 15, u"**A"), nullptr);
  ASSERT_NE(s.varName.AppendAddress(3, 4, 15, u"**B"), nullptr);
  s.rowBreaks.Add(4);
  s.rowBreaks.Add(10);
  s.colBreaks.Add(2);
  ASSERT_EQ(Edit(id, kRowDel, 4, 2), 0);  // **B's row goes
  // Variables in column 1 stand at the line itself and move to column 4. With the two rows deleted
  // before, the one at column 1, row 6 ends at column 4, row 4.
  ASSERT_EQ(Edit(id, kColIns, 1, 3), 0);
  std::vector<std::string> vars;
  for (std::uint32_t i = 0; i < s.varName.count(); ++i) {
    const XLRec_VarName* v = s.varName.at(i);
    vars.push_back(std::to_string(v->col) + "," + std::to_string(v->row));
  }
  EXPECT_EQ(vars, (std::vector<std::string>{"4,2", "4,4"}));
  // Had breaks followed the edits, the row break at 10 would now be at 8 and the column break at
  // 5.
  EXPECT_EQ(s.rowBreaks.items(), (std::vector<std::uint16_t>{4, 10}));
  EXPECT_EQ(s.colBreaks.items(), (std::vector<std::uint16_t>{2}));
}

// The row clear: cells and variables of the rows go, rows below stay, and
// merged ranges holding a cleared row lose it from their top (each range is
// looked at, in any order of the list).
TEST_F(RowCol, RowClearLeavesRowsBelow) {
  for (int y = 0; y < 6; ++y) ASSERT_EQ(XP_WriteInt(id, 0, 0, y, y), 0);
  Mul(kRecMulBlank, 3, 2, 4);
  // The list starts with a range far below the cleared row and ends with one lying wholly in it,
  // so a loop that stopped at the first range it does not have to touch would fail here.
  AddMerge(sheet(), 8, 9, 0, 0);
  AddMerge(sheet(), 2, 5, 1, 2);
  AddMerge(sheet(), 3, 3, 5, 7);
  ASSERT_NE(sheet().varName.AppendAddress(1, 3, 15, u"**A"), nullptr);
  ASSERT_NE(sheet().varName.AppendAddress(1, 4, 15, u"**A"), nullptr);
  EXPECT_EQ(RowClear(sheet(), 3, 1), 2);
  EXPECT_EQ(Layout(sheet()), (std::vector<std::string>{"027E 0 0-0", "027E 1 0-0", "027E 2 0-0", "027E 4 0-0",
                                                        "027E 5 0-0"}));
  // The range over rows 2-5 loses its first row and becomes 3-5, although the cleared row 3 was
  // its second; the range over row 3 alone disappears.
  EXPECT_EQ(Merges(sheet()), (std::vector<std::array<int, 4>>{{8, 9, 0, 0}, {3, 5, 1, 2}}));
  ASSERT_EQ(sheet().varName.count(), 1u);
  // The variable below keeps its row number: a clear empties rows and does not move anything up,
  // unlike RowDelete.
  EXPECT_EQ(sheet().varName.at(0)->row, 4);
  EXPECT_EQ(RowClear(sheet(), -1, 1), -32);
  EXPECT_EQ(RowClear(sheet(), 0, 0), -32);
}

// --- checks -------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  Op op;
  int at, count;
  // The code expected from both the dry run and the edit. It also decides which obstacle the test
  // puts into the sheet; 0 marks an edit that has to pass.
  int rc;
};

class Refusal : public RowCol, public ::testing::WithParamInterface<RefusalCase> {};

// A sheet with a cell in the last row, one in the last column, a formula
// that cannot be adjusted and the rest of an ordinary sheet: every refusal
// leaves it as it was, and the dry run of an edit that would pass changes
// nothing either.
TEST_P(Refusal, NothingChanges) {
  const RefusalCase& c = GetParam();
  ASSERT_EQ(XP_WriteInt(id, 0, 0, 3, 1), 0);
  ASSERT_EQ(XP_WriteFuncW(id, 0, 1, 3, u"=A4+SUM(A1:A10)"), 0);
  ASSERT_EQ(XP_WriteInt(id, 1, 0, 0, 2), 0);
  AddMerge(sheet(), 3, 5, 0, 1);
  ASSERT_EQ(XP_SetRowHeight(id, 0, 4, 30.0), 0);
  Mul(kRecMulBlank, 6, 2, 8);
  // Put in only for the case that asks for it, since a cell in the last row would also refuse the
  // row insertion that is expected to pass.
  if (c.rc == kCellPastLastRow) {
    ASSERT_EQ(XP_WriteInt(id, 0, 0, 65535, 1), 0);
  }
  if (c.rc == kCellPastLastColumn) {
    ASSERT_EQ(XP_WriteInt(id, 0, 255, 9, 1), 0);
  }
  if (c.rc == -4 || c.rc == -50) {
    // A cell formula with a relative-offset token (ptgRefN) cannot follow an edit.
    const Bytes body = [] {
      // The FORMULA body: row 8, column 0, XF 15, zeros up to the 20 bytes that come before the
      // tokens, a token length of 5, then the token. Its column word is 0xC000, the two top bits
      // marking row and column as relative.
      Bytes b;
      for (int v : {8, 0, 15}) qtest::Put16(b, static_cast<std::uint16_t>(v));
      b.resize(20, 0);
      qtest::Put16(b, 5);
      b.insert(b.end(), {0x2C, 0, 0, 0, 0xC0});
      return b;
    }();
    ASSERT_EQ(sheet().cellList.srtapd(kRecFormula, static_cast<int>(body.size()), body.data(), 8, 0, 0, 0,
                                      static_cast<int>(body.size())),
              0);
  }
  if (c.name == std::string("FormulaPushedOff")) {
    // The reference sheet is set before the formula is written, because the formula stands on the
    // second sheet and names the first.
    ASSERT_EQ(XP_SetRefSheetW(id, 1, u"Sheet1"), 0);
  }
  if (c.name == std::string("FormulaPushedOff")) {
    // Sheet 0 has no cell in its last row in this case, so the refusal can come only from a
    // reference on another sheet to a row that would be pushed off.
    ASSERT_EQ(XP_WriteFuncW(id, 1, 0, 0, u"=Sheet1!A65536"), 0);
  }
  const Bytes before = Snapshot(fcb());
  // The dry run comes first and is followed by a snapshot of its own, so a change it made cannot
  // be put down to the edit after it.
  EXPECT_EQ(Edit(id, c.op, c.at, c.count, true), c.rc);
  EXPECT_EQ(Snapshot(fcb()), before);
  EXPECT_EQ(Edit(id, c.op, c.at, c.count), c.rc);
  // When the edit passes, a change is expected and its result is covered by other tests; here only
  // the return code counts.
  if (c.rc != 0) {
    EXPECT_EQ(Snapshot(fcb()), before);
  }
}

// Limits differ by kind. A row edit may not reach row 65535, so 65000 + 536 is refused; columns
// are refused when the end passes 256, as with 250 + 7. A count of 0 gives -32 for rows but -1 for
// a column deletion, and the same formula that cannot follow gives -50 for a row deletion and -4
// for the other edits tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(RefusalCase{"NegativeRow", kRowIns, -1, 1, -32}, RefusalCase{"NegativeRowCount", kRowIns, 2, -1, -32},
                      RefusalCase{"ZeroRowCount", kRowDel, 2, 0, -32},
                      RefusalCase{"RowsPastLastRow", kRowDel, 65000, 536, -32},
                      RefusalCase{"LastRowTakesNoPart", kRowIns, 65535, 1, -32},
                      RefusalCase{"NegativeColumn", kColIns, -1, 1, -32},
                      RefusalCase{"NegativeColumnCount", kColIns, 1, -2, -32},
                      RefusalCase{"ColumnDeleteCountBelowOne", kColDel, 1, 0, -1},
                      RefusalCase{"ColumnsPastLastColumn", kColDel, 250, 7, -32},
                      RefusalCase{"ColumnAt256", kColIns, 256, 1, -32},
                      RefusalCase{"CellPushedPastLastRow", kRowIns, 10, 1, kCellPastLastRow},
                      RefusalCase{"CellPushedPastLastColumn", kColIns, 3, 1, kCellPastLastColumn},
                      RefusalCase{"FormulaPushedOff", kRowIns, 0, 1, -32},
                      RefusalCase{"FormulaRefusesRowInsert", kRowIns, 0, 1, -4},
                      RefusalCase{"FormulaRefusesRowDelete", kRowDel, 0, 1, -50},
                      RefusalCase{"FormulaRefusesColumnDelete", kColDel, 3, 1, -4},
                      RefusalCase{"DryRunOfRowInsert", kRowIns, 2, 3, 0},
                      RefusalCase{"DryRunOfColumnDelete", kColDel, 1, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An id of 0 names no open book and gives -3. The book has sheets 0 to 2, so 3 and -1 are both out
// of range and give -4.
TEST_F(RowCol, EngineChecksBookAndSheet) {
  EXPECT_EQ(XP_RowInsert(0, 0, 1, 1), -3);
  EXPECT_EQ(XP_RowDelete(id, 3, 1, 1), -4);
  EXPECT_EQ(XP_ColumnInsert(id, -1, 1, 1), -4);
}

// --- saved books --------------------------------------------------------------

// Values and formulas of a saved book after rows and columns were inserted
// and deleted, as xlrd reads them.
TEST_F(RowCol, SavedBookReadByXlrd) {
  ASSERT_EQ(XP_SetRefSheetW(id, 1, u"Sheet1"), 0);
  for (int y = 0; y < 10; ++y) ASSERT_EQ(XP_WriteInt(id, 0, 0, y, y + 1), 0);
  ASSERT_EQ(XP_WriteStrW(id, 0, 2, 5, u"six"), 0);
  ASSERT_EQ(XP_WriteFuncW(id, 0, 1, 11, u"=SUM(A1:A10)"), 0);
  ASSERT_EQ(XP_WriteFuncW(id, 0, 1, 12, u"=$A$6*2+A4"), 0);
  ASSERT_EQ(XP_WriteFuncW(id, 1, 0, 0, u"=Sheet1!A6"), 0);
  ASSERT_EQ(XP_RowInsert(id, 0, 5, 1), 0);  // the edge case: A6 -> A7, A4 stays
  ASSERT_EQ(XP_ColumnInsert(id, 0, 0, 2), 0);
  // Takes the row with the value 1 out of the summed range. The end of the range has by now grown
  // from row 10 to 11, so it comes back to 10.
  ASSERT_EQ(XP_RowDelete(id, 0, 0, 1), 0);
  // Removes the second of the two columns just inserted, an empty one. The numbers end in column
  // 1, the formulas in column 2 and the text in column 3.
  ASSERT_EQ(XP_ColumnDelete(id, 0, 1, 1), 0);
  ASSERT_EQ(XP_Close(id), 0);
  const std::vector<std::string> cells = qtest::LinesStartingWith(qtest::XlrdDump(path), "cell\t0\t");
  std::vector<std::string> want;
  // y is the row before the edits; y = 0 was deleted. Rows 1-4 moved up by one, and rows from 5 on
  // moved down by one and up again, so the value 5 is at row 3 and the value 6 at row 5.
  for (int y = 1; y < 10; ++y) {
    const int row = y < 5 ? y - 1 : y;  // row 5 (0-based, before the edits) opened a gap
    want.push_back("cell\t0\t" + std::to_string(row) + "\t1\tnumber\t" + std::to_string(y + 1) + ".0");
    if (y == 5) want.push_back("cell\t0\t5\t3\ttext\t\"six\"");
  }
  std::vector<std::string> got;
  for (const std::string& l : cells)
    if (qtest::SplitTabs(l)[4] != "number" || qtest::SplitTabs(l)[3] == "1") got.push_back(l);
  // the formulas' cached values are not compared
  std::vector<std::string> values;
  // The two formula cells stand at rows 11 and 12 after the edits, and the numbers end at row 9,
  // so leaving out these rows loses no value.
  for (const std::string& l : got)
    if (qtest::SplitTabs(l)[2] != "11" && qtest::SplitTabs(l)[2] != "12") values.push_back(l);
  EXPECT_EQ(values, want);
  const XlrdFormulas f(path);
  EXPECT_EQ(f.at("F\t0\t2\t11"), "SUM(B1:B10)");
  // $A$6 stood at the insertion line and went through $A$7, $C$7 and $C$6 to $B$6; A4 lay above it
  // and lost one row with the deletion. The 2 appears as 2.0 because xlrd prints numbers in
  // formulas as floating point.
  EXPECT_EQ(f.at("F\t0\t2\t12"), "$B$6*2.0+B3");
  // xlrd writes a 3-D reference to one cell as a range with equal ends, so B6:B6 is a single cell.
  EXPECT_EQ(f.at("F\t1\t0\t0"), "Sheet1!B6:B6");
}

// The LibreOffice template: two detail rows inserted at its insertion row
// (row 8, 1-based) move the totals, their references, the merged ranges
// below and across it, the names, the variables below it and the reference
// of the other sheet.
TEST(RowColTemplate, InsertionRowOfTemplate) {
  qtest::ScratchDir dir;
  const std::string out = dir.File("filled.xls");
  std::uint32_t id = 0;
  ASSERT_EQ(XP_CreateTW(out, qtest::DataPath("lo97_template.xls"), &id), 0);
  ASSERT_EQ(XP_RowInsert(id, 0, 7, 2), 0);
  VarPoint at;
  ASSERT_EQ(XP_GetHensuPosW(id, 0, u"**Item2", &at), 0);
  EXPECT_EQ(at.y, 6);  // above the line
  // **Name stands at B3 and B14: the first stays, the second moves to B16.
  std::vector<int> nameRows;
  // ix starts at -1 and is handed back to the next call, which continues from there; the loop ends
  // with the first return other than 0.
  std::int32_t x = 0, y = 0, xf = 0, ix = -1;
  while (XP_GetVarNameInfo(id, 0, u"**Name", &x, &y, &xf, &ix) == 0) nameRows.push_back(y);
  EXPECT_EQ(nameRows, (std::vector<int>{2, 15}));
  CSCB& s = *FcbFromId(id)->scbCtrl.Get(0);
  // The first range lies above the line and stays. The second began above it and ended below, so
  // only its last row grew, from 9 to 11. The other three moved down whole by two rows.
  EXPECT_EQ(Merges(s), (std::vector<std::array<int, 4>>{{0, 0, 0, 4}, {6, 11, 5, 6}, {11, 11, 0, 2},
                                                         {12, 12, 0, 2}, {13, 13, 0, 2}}));
  ASSERT_EQ(XP_Close(id), 0);
  const XlrdFormulas f(out);
  EXPECT_EQ(f.at("F\t0\t3\t5"), "B6*C6");      // D6 above the line stays
  EXPECT_EQ(f.at("F\t0\t3\t11"), "SUM(D6:D10)");  // D10 -> D12, its range widened
  EXPECT_EQ(f.at("F\t0\t3\t12"), "D12*$G$1");
  EXPECT_EQ(f.at("F\t0\t3\t13"), "D12+D13");
  EXPECT_EQ(f.at("F\t0\t4\t4"), "D14");        // E5 above refers below
  EXPECT_EQ(f.at("F\t0\t7\t1"), "$D$14*2.0");  // H2
  EXPECT_EQ(f.at("F\t1\t1\t0"), "Invoice!D12:D12");
  // The name covers a range across the line, so its end moves from row 8 to 10 while its start
  // stays; TaxRate points above the line and is unchanged.
  EXPECT_EQ(f.at("N\tItems"), "Invoice!$A$6:$D$10");
  EXPECT_EQ(f.at("N\tTaxRate"), "Invoice!$G$1");
}

// --- the public members -------------------------------------------------------

TEST(RowColPublic, ErrorsOfTheMembers) {
  qtest::ScratchDir dir;
  Qorvex xl;
  // Called before a book is created: the member has to report the state through ErrorNo().
  xl.RowInsert(0, 1);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  ASSERT_EQ(xl.CreateBook(dir.File("p.xls"), 1, ver2003), 0);
  xl.Pos(0, 4).Long(5);
  xl.Pos(0, 5).Func("=A5*2");
  // The four members share one signature, so a single table can hold the calls together with the
  // error each must leave.
  struct Call {
    void (Qorvex::*member)(std::int32_t, std::int32_t);
    std::int32_t at, count;
    xlErrorNo want;
  };
  // A position outside the accepted range gives errParam; column 256 still gets through that check
  // and fails later. Bad counts give errLocate, except errDelete for ColumnDelete. Deletions that
  // run past the end of the sheet, such as 10 columns from 250, succeed here, although the engine
  // call refuses 7 columns from 250.
  const Call calls[] = {
      {&Qorvex::RowInsert, -1, 1, errParam},     {&Qorvex::RowInsert, 65536, 1, errParam},
      {&Qorvex::RowInsert, 2, -5, errLocate},    {&Qorvex::RowDelete, 2, 0, errLocate},
      {&Qorvex::ColumnInsert, 257, 1, errParam}, {&Qorvex::ColumnInsert, 256, 1, errLocate},
      {&Qorvex::ColumnDelete, 3, -1, errDelete}, {&Qorvex::ColumnDelete, 256, 1, errDelete},
      {&Qorvex::RowInsert, 0, 2, errNoError},    {&Qorvex::RowDelete, 1, 1, errNoError},
      {&Qorvex::ColumnInsert, 0, 1, errNoError}, {&Qorvex::ColumnDelete, 250, 10, errNoError},
      {&Qorvex::RowDelete, 65530, 100, errNoError},
  };
  // The calls run in order on one open book, so their effects add up. A success after failures
  // must also report errNoError, which shows that an earlier error does not stick.
  for (const Call& c : calls) {
    (xl.*c.member)(c.at, c.count);
    EXPECT_EQ(xl.ErrorNo(), c.want) << c.at << " " << c.count;
  }
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  const XlrdFormulas f(dir.File("p.xls"));
  // The formula cell itself takes the same path, from row 5 over 7 to 6 and from column 0 to 1,
  // which gives the key looked up here. A refused call that had moved anything would show in it.
  EXPECT_EQ(f.at("F\t0\t1\t6"), "B6*2.0");  // A5 -> rows +2 -1 -> A6, column +1 -> B6
}

}  // namespace
}  // namespace QorvexR
