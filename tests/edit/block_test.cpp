// Block, row and column clear, clip, copy and paste: the records the clip
// and the paste leave (multiple-cell records cut at the block edges, merged
// ranges, ROW records), formulas moved by the paste offset as xlrd reads
// them, refusals that change nothing, and the main use: a filled template
// whose detail row is copied in once per record.
#include "edit/block.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "biff/record_ids.h"
#include "edit/row_col.h"
#include "engine/cell_write.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "format/col_row.h"
#include "formula/formula_cell.h"
#include "model/cell_records.h"
#include "model/sheet_control.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every cell record of a sheet as its image, in order.
std::vector<Bytes> Images(const CSCB& scb) {
  std::vector<Bytes> out;
  scb.cellList.ForEachRecord([&](std::span<const std::uint8_t> img) { out.emplace_back(img.begin(), img.end()); });
  return out;
}

// "id row first-last" of every cell record.
std::vector<std::string> Keys(const CSCB& scb) {
  std::vector<std::string> out;
  for (const Bytes& img : Images(scb)) {
    const std::uint16_t id = Rd16(img.data());
    const int last = IsMulRecord(id) ? Rd16(img.data() + img.size() - 2) : Rd16(img.data() + 6);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04X %d %d-%d", id, Rd16(img.data() + 4), Rd16(img.data() + 6), last);
    out.emplace_back(buf);
  }
  return out;
}

// Merged ranges as "r1 r2 c1 c2".
std::vector<std::string> MergeTexts(const CSCB& scb) {
  std::vector<std::string> out;
  scb.mergeList.ForEachImage([&](std::span<const std::uint8_t> img) {
    const std::uint8_t* b = img.data() + 4;
    out.push_back(std::to_string(Rd16(b)) + " " + std::to_string(Rd16(b + 2)) + " " + std::to_string(Rd16(b + 4)) +
                  " " + std::to_string(Rd16(b + 6)));
  });
  return out;
}

// The cells, merges, ROW records and variables of every sheet.
Bytes BookState(CFCB& fcb) {
  Bytes all;
  auto add = [&](std::span<const std::uint8_t> img) { all.insert(all.end(), img.begin(), img.end()); };
  for (std::int32_t s = 0; s < fcb.nSheetMax; ++s) {
    CSCB* scb = fcb.scbCtrl.Get(s);
    if (!scb) continue;
    scb->cellList.ForEachRecord(add);
    scb->mergeList.ForEachImage(add);
    for (std::int32_t i = 0; i < scb->rowList.count(); ++i) {
      const ListEsRec* r = scb->rowList.at(static_cast<std::uint32_t>(i));
      add({r->data(), r->size});
    }
    qtest::Put32(all, scb->varName.count());
  }
  return all;
}

void Merge(CSCB& scb, int r1, int r2, int c1, int c2) {
  Bytes b;
  for (int v : {r1, r2, c1, c2}) qtest::Put16(b, static_cast<std::uint16_t>(v));
  ASSERT_EQ(scb.mergeList.apd(kRecMergedCells, 8, b.data()), 0);
}

// The formula texts xlrd decompiles, keyed "sheet col row".
std::string XlrdFormula(const std::string& out, int sheet, int col, int row) {
  const std::string key = "\nF\t" + std::to_string(sheet) + "\t" + std::to_string(col) + "\t" + std::to_string(row) + "\t";
  const std::string all = "\n" + out;
  const std::size_t p = all.find(key);
  if (p == std::string::npos) return "(none)";
  const std::size_t from = p + key.size();
  return all.substr(from, all.find('\n', from) - from);
}

class Block : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(XP_CreateVW(path, 2, ver2003, &id), 0); }
  void TearDown() override {
    if (FcbFromId(id)) XP_Cancel(id);
  }
  CFCB& fcb() { return *FcbFromId(id); }
  CSCB& sheet(int s = 0) { return *fcb().scbCtrl.Get(s); }
  // A MULBLANK (XF 15) or MULRK (integers first + 1 .. last + 1).
  void Mul(std::uint16_t rid, int row, int first, int last) {
    std::uint8_t img[kMaxRkRunImage];
    std::size_t n = 0;
    if (rid == kRecMulBlank) {
      std::vector<std::uint16_t> xf(static_cast<std::size_t>(last - first + 1), 15);
      n = GenRecBE(last - first + 1, xf.data(), row, first, img);
    } else {
      Bytes entries;
      for (int c = first; c <= last; ++c) {
        qtest::Put16(entries, 15);
        qtest::Put32(entries, static_cast<std::uint32_t>(((c + 1) << 2) | 2));
      }
      n = GenRecBD(last - first + 1, entries.data(), row, first, img);
    }
    const int len = static_cast<int>(n - 4);
    ASSERT_EQ(sheet().cellList.srtapd(rid, len, img + 4, row, first, last, 0, len), 0);
  }
  qtest::ScratchDir dir;
  std::string path = dir.File("book.xls");
  std::uint32_t id = 0;
};

// --- records --------------------------------------------------------------------

// Clearing B1:C1 inside a MULBLANK for A1:E1 leaves a BLANK at A1 and a
// MULBLANK for D1:E1.
TEST_F(Block, ClearCutsMulBlankAtTheEdges) {
  Mul(kRecMulBlank, 0, 0, 4);
  ASSERT_EQ(XP_BlockClear(id, 0, 1, 0, 2, 1), 0);
  const std::vector<Bytes> want = {
      {0x01, 0x02, 6, 0, /*row*/ 0, 0, /*col*/ 0, 0, /*xf*/ 15, 0},
      {0xBE, 0x00, 10, 0, /*row*/ 0, 0, /*first*/ 3, 0, /*xf*/ 15, 0, 15, 0, /*last*/ 4, 0},
  };
  EXPECT_EQ(Images(sheet()), want);
}

// Clipping A1:C1 of a MULRK for A1:E1 copies a MULRK for A1:C1; pasted at
// A3 it is a MULRK for A3:C3 with the values 1, 2, 3.
TEST_F(Block, ClipTakesThePartOfAMulRkInside) {
  Mul(kRecMulRk, 0, 0, 4);
  ASSERT_EQ(XP_BlockCopy(id, 0, 0, 0, 3, 1, 0, 2), 0);
  const Bytes want = {0xBD, 0x00, 24, 0, /*row*/ 2, 0, /*first*/ 0, 0,
                      15, 0, 0x06, 0, 0, 0,  // XF 15, RK integer 1
                      15, 0, 0x0A, 0, 0, 0,  // 2
                      15, 0, 0x0E, 0, 0, 0,  // 3
                      /*last*/ 2, 0};
  ASSERT_EQ(Images(sheet()).size(), 2u);
  EXPECT_EQ(Images(sheet())[1], want);
}

struct CaseOfKeys {
  const char* name;
  int sx, sy, w, h;  // the clipped area
  int tx, ty;        // the paste position
  std::vector<std::string> want;
};
class BlockPasteKeys : public Block, public ::testing::WithParamInterface<CaseOfKeys> {};

// Cells of every kind in B2:F3 (a MULBLANK in D2:F2), clipped and pasted.
TEST_P(BlockPasteKeys, RecordsAtTheTarget) {
  const CaseOfKeys& c = GetParam();
  ASSERT_EQ(XP_WriteInt(id, 0, 1, 1, 7), 0);
  ASSERT_EQ(XP_WriteDouble(id, 0, 2, 1, 1.5), 0);
  Mul(kRecMulBlank, 1, 3, 5);
  ASSERT_EQ(XP_WriteStrW(id, 0, 1, 2, u"text"), 0);
  ASSERT_EQ(XP_WriteFuncW(id, 0, 2, 2, u"=B2*2"), 0);
  ASSERT_EQ(XP_BlockCopy(id, 0, c.sx, c.sy, c.w, c.h, c.tx, c.ty), 0);
  EXPECT_EQ(Keys(sheet()), c.want);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockPasteKeys,
    ::testing::Values(
        CaseOfKeys{"WholeBlockBelow", 1, 1, 5, 2, 1, 5,
                   {"027E 1 1-1", "0203 1 2-2", "00BE 1 3-5", "00FD 2 1-1", "0006 2 2-2", "027E 5 1-1", "0203 5 2-2",
                    "00BE 5 3-5", "00FD 6 1-1", "0006 6 2-2"}},
        CaseOfKeys{"MulBlankCutToOneColumn", 3, 1, 1, 1, 7, 0,
                   {"0201 0 7-7", "027E 1 1-1", "0203 1 2-2", "00BE 1 3-5", "00FD 2 1-1", "0006 2 2-2"}},
        CaseOfKeys{"OntoItselfShifted", 1, 1, 2, 2, 2, 1,
                   {"027E 1 1-1", "027E 1 2-2", "0203 1 3-3", "00BE 1 4-5", "00FD 2 1-1", "00FD 2 2-2",
                    "0006 2 3-3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Merged ranges: one intersecting the clip is cut to the target; one left
// with a single cell is dropped; one wholly inside a cleared area goes;
// pasting twice leaves one copy; a pasted range replaces overlapping ones.
TEST_F(Block, MergedRangesOfTheClip) {
  Merge(sheet(), 1, 3, 1, 3);  // B2:D4
  ASSERT_EQ(XP_BlockCopy(id, 0, 2, 2, 1, 1, 6, 6), 0);  // C3 alone
  EXPECT_EQ(MergeTexts(sheet()), (std::vector<std::string>{"1 3 1 3"}));
  ASSERT_EQ(XP_BlockCopy(id, 0, 1, 1, 2, 3, 6, 6), 0);  // B2:C4 -> G7:H9
  EXPECT_EQ(MergeTexts(sheet()), (std::vector<std::string>{"1 3 1 3", "6 8 6 7"}));
  ASSERT_EQ(XP_BlockPaste(id, 0, 6, 6), 0);
  EXPECT_EQ(MergeTexts(sheet()), (std::vector<std::string>{"1 3 1 3", "6 8 6 7"}));
  ASSERT_EQ(XP_BlockPaste(id, 0, 7, 7), 0);  // overlaps G7:H9, which gives way
  EXPECT_EQ(MergeTexts(sheet()), (std::vector<std::string>{"1 3 1 3", "7 9 7 8"}));
  ASSERT_EQ(XP_BlockClear(id, 0, 0, 0, 4, 4), 0);
  EXPECT_EQ(MergeTexts(sheet()), (std::vector<std::string>{"7 9 7 8"}));
}

// RowCopy(3, 7) copies the cells and the ROW record of row 3 to row 7 and
// replaces what row 7 held.
TEST_F(Block, RowCopyTakesTheRowRecord) {
  ASSERT_EQ(XP_WriteInt(id, 0, 0, 3, 1), 0);
  ASSERT_EQ(XP_WriteInt(id, 0, 4, 3, 2), 0);
  ASSERT_EQ(XP_WriteInt(id, 0, 9, 7, 3), 0);
  ASSERT_EQ(XP_SetRowHeight(id, 0, 3, 30.0), 0);
  ASSERT_EQ(XP_SetRowHeight(id, 0, 7, 12.0), 0);
  ASSERT_EQ(XP_RowCopy(id, 0, 3, 7), 0);
  EXPECT_EQ(Keys(sheet()), (std::vector<std::string>{"027E 3 0-0", "027E 3 4-4", "027E 7 0-0", "027E 7 4-4"}));
  ASSERT_EQ(sheet().rowList.count(), 2);
  const ListEsRec* r3 = sheet().rowList.at(0);
  const ListEsRec* r7 = sheet().rowList.at(1);
  EXPECT_EQ(r7->dwKey, 7u);
  EXPECT_EQ(Rd16(r7->body()), 7);
  EXPECT_EQ(Bytes(r7->body() + 2, r7->body() + 16), Bytes(r3->body() + 2, r3->body() + 16));
  EXPECT_EQ(Rd16(r7->body() + 6), 600);  // 30 points in twips
}

// RowCopyEx copies two rows to another sheet with their ROW records; the
// source stays as it was.
TEST_F(Block, RowCopyExToAnotherSheet) {
  ASSERT_EQ(XP_WriteInt(id, 0, 0, 1, 1), 0);
  ASSERT_EQ(XP_WriteStrW(id, 0, 1, 2, u"two"), 0);
  ASSERT_EQ(XP_SetRowHeight(id, 0, 2, 24.0), 0);
  const Bytes before = BookState(fcb());
  const std::vector<std::string> sourceKeys = Keys(sheet(0));
  ASSERT_EQ(XP_RowCopyEx(id, 0, 1, 2, 1, 10), 0);
  EXPECT_EQ(Keys(sheet(0)), sourceKeys);
  EXPECT_EQ(Keys(sheet(1)), (std::vector<std::string>{"027E 10 0-0", "00FD 11 1-1"}));
  ASSERT_EQ(sheet(1).rowList.count(), 1);
  EXPECT_EQ(sheet(1).rowList.at(0)->dwKey, 11u);
  EXPECT_EQ(Rd16(sheet(1).rowList.at(0)->body() + 6), 480);
  EXPECT_NE(BookState(fcb()), before);
  EXPECT_EQ(XP_RowCopyEx(id, 0, 1, 2, 2, 10), -4);
}

// ColumnCopy(1, 4) copies column B to column E; widths are not copied.
TEST_F(Block, ColumnCopy) {
  ASSERT_EQ(XP_WriteInt(id, 0, 1, 0, 1), 0);
  ASSERT_EQ(XP_WriteInt(id, 0, 1, 900, 2), 0);
  Mul(kRecMulBlank, 5, 0, 5);
  ASSERT_EQ(XP_ColumnCopy(id, 0, 1, 4), 0);
  EXPECT_EQ(Keys(sheet()), (std::vector<std::string>{"027E 0 1-1", "027E 0 4-4", "00BE 5 0-3", "0201 5 4-4",
                                                      "0201 5 5-5", "027E 900 1-1", "027E 900 4-4"}));
  ASSERT_EQ(XP_ColumnClear(id, 0, 0, 2), 0);
  EXPECT_EQ(Keys(sheet()), (std::vector<std::string>{"027E 0 4-4", "00BE 5 2-3", "0201 5 4-4", "0201 5 5-5",
                                                      "027E 900 4-4"}));
}

// --- refusals -------------------------------------------------------------------

struct BlockRefusalCase {
  const char* name;
  int (*call)(std::uint32_t);
  int want;
};
class BlockRefusal : public Block, public ::testing::WithParamInterface<BlockRefusalCase> {};

// Every refusal leaves cells, merges, ROW records and variables as they were.
TEST_P(BlockRefusal, NothingChanges) {
  ASSERT_EQ(XP_WriteInt(id, 0, 250, 2, 1), 0);
  ASSERT_EQ(XP_WriteFuncW(id, 0, 0, 4, u"=A1"), 0);
  ASSERT_EQ(XP_WriteInt(id, 0, 0, 9, 5), 0);
  Merge(sheet(), 9, 10, 0, 1);
  ASSERT_EQ(XP_SetRowHeight(id, 0, 9, 20.0), 0);
  const Bytes before = BookState(fcb());
  EXPECT_EQ(GetParam().call(id), GetParam().want);
  EXPECT_EQ(BookState(fcb()), before);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockRefusal,
    ::testing::Values(
        BlockRefusalCase{"PastLastColumn",
                    [](std::uint32_t b) {
                      XP_BlockClip(b, 0, 249, 0, 3, 3);
                      return XP_BlockPaste(b, 0, 255, 9);
                    },
                    -2},
        BlockRefusalCase{"PastLastRow",
                    [](std::uint32_t b) {
                      XP_BlockClip(b, 0, 0, 4, 1, 6);
                      return XP_BlockPaste(b, 0, 0, 65531);
                    },
                    -3},
        BlockRefusalCase{"TargetOffTheSheet",
                    [](std::uint32_t b) {
                      XP_RowClip(b, 0, 9);
                      return XP_BlockPaste(b, 0, 0, 65536);
                    },
                    -32},
        BlockRefusalCase{"NegativeTarget", [](std::uint32_t b) { return XP_BlockCopy(b, 0, 0, 9, 2, 2, -3, 0); }, -32},
        BlockRefusalCase{"NegativeSource", [](std::uint32_t b) { return XP_BlockCopy(b, 0, -1, 0, 2, 2, 9, 9); }, -32},
        BlockRefusalCase{"NegativeClear", [](std::uint32_t b) { return XP_BlockClear(b, 0, 0, -1, 2, 2); }, -32},
        BlockRefusalCase{"NegativeWidth", [](std::uint32_t b) { return XP_BlockClear(b, 0, 0, 0, -2, 2); }, -1},
        BlockRefusalCase{"EmptyClip", [](std::uint32_t b) { return XP_BlockCopy(b, 0, 0, 0, 0, 2, 5, 5); }, -1},
        BlockRefusalCase{"NothingClipped", [](std::uint32_t b) { return XP_BlockPaste(b, 0, 5, 5); }, -1},
        BlockRefusalCase{"RowPasteOfABlock",
                    [](std::uint32_t b) {
                      XP_BlockClip(b, 0, 0, 9, 2, 2);
                      return XP_RowPaste(b, 0, 3);
                    },
                    -1},
        BlockRefusalCase{"ColumnPasteOfRows",
                    [](std::uint32_t b) {
                      XP_RowClip(b, 0, 9);
                      return XP_ColumnPaste(b, 0, 3);
                    },
                    -1},
        BlockRefusalCase{"RowClearCount", [](std::uint32_t b) { return XP_RowClear(b, 0, 3, 0); }, -32},
        BlockRefusalCase{"RowCopyExCount", [](std::uint32_t b) { return XP_RowCopyEx(b, 0, 3, 0, 1, 5); }, -50},
        BlockRefusalCase{"NoBook", [](std::uint32_t) { return XP_BlockPaste(0, 0, 1, 1); }, -3},
        BlockRefusalCase{"NoSheet", [](std::uint32_t b) { return XP_RowCopy(b, 5, 1, 2); }, -4}),
    [](const auto& info) { return std::string(info.param.name); });

// --- formulas as xlrd reads them --------------------------------------------------

struct FormulaCase {
  const char* formula;
  int sx, sy, tx, ty;  // written at (sx, sy), copied from there to (tx, ty)
  const char* want;    // as xlrd decompiles the pasted formula
};

// Relative parts move by the paste offset, absolute ones stay; references
// pushed off the sheet become #REF!; an area keeps an end that cannot move.
TEST_F(Block, PastedFormulasReadByXlrd) {
  const FormulaCase cases[] = {
      {"=A1", 1, 1, 4, 4, "D4"},
      {"=$A$1", 1, 2, 4, 6, "$A$1"},
      {"=A$1+$A1", 1, 3, 5, 10, "E$1+$A8"},
      {"=SUM(A1:B3)*2", 2, 3, 3, 20, "SUM(B18:C20)*2.0"},
      {"=Sheet2!B2*2", 1, 4, 2, 30, "Sheet2!C28:C28*2.0"},
      {"=SUM(A1:B2)", 1, 7, 0, 42, "SUM(A36:A37)"},
  };
  // Pushed off the sheet: the first token becomes the error token of its
  // class (ptgRefErr = ptgRef + 6, ptgAreaErr = ptgArea + 6), same size.
  const FormulaCase errors[] = {{"=IV1", 2, 5, 3, 40, ""}, {"=SUM(A1:A2)", 1, 6, 0, 41, ""}};
  ASSERT_EQ(XP_SetRefSheetW(id, 0, u"Sheet2"), 0);
  for (const FormulaCase& c : cases) {
    std::u16string text(c.formula, c.formula + std::char_traits<char>::length(c.formula));
    ASSERT_EQ(XP_WriteFuncW(id, 0, c.sx, c.sy, text), 0) << c.formula;
    ASSERT_EQ(XP_BlockCopy(id, 0, c.sx, c.sy, 1, 1, c.tx, c.ty), 0) << c.formula;
  }
  for (const FormulaCase& c : errors) {
    std::u16string text(c.formula, c.formula + std::char_traits<char>::length(c.formula));
    ASSERT_EQ(XP_WriteFuncW(id, 0, c.sx, c.sy, text), 0) << c.formula;
    ASSERT_EQ(XP_BlockCopy(id, 0, c.sx, c.sy, 1, 1, c.tx, c.ty), 0) << c.formula;
    const std::uint8_t *src = nullptr, *dst = nullptr;
    ASSERT_EQ(sheet().cellList.CellDataGet(c.sx, c.sy, nullptr, &src, nullptr, nullptr), 0);
    ASSERT_EQ(sheet().cellList.CellDataGet(c.tx, c.ty, nullptr, &dst, nullptr, nullptr), 0);
    ASSERT_EQ(Rd16(src - 2), Rd16(dst - 2));  // same body length
    EXPECT_EQ(dst[22], src[22] + 6) << c.formula;
    EXPECT_EQ(Bytes(dst + 23, dst + Rd16(dst - 2)), Bytes(src + 23, src + Rd16(src - 2))) << c.formula;
  }
  ASSERT_EQ(XP_Close(id), 0);
  std::string out;
  ASSERT_EQ(qtest::RunPython("xlrd_formulas.py", {path}, out), 0) << out;
  for (const FormulaCase& c : cases) {
    EXPECT_EQ(XlrdFormula(out, 0, c.tx, c.ty), c.want) << c.formula;
  }
}

// --- the public members -----------------------------------------------------------

TEST(BlockPublic, CopyPasteClearThroughTheCursor) {
  qtest::ScratchDir dir;
  const std::string out = dir.File("p.xls");
  Qorvex xl;
  xl.Paste();
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  ASSERT_EQ(xl.CreateBook(out, 1, ver2003), 0);
  xl.Paste();
  EXPECT_EQ(xl.ErrorNo(), errPaste);  // nothing clipped yet
  xl.Pos(1, 1).Long(5);
  xl.Pos(2, 1).Str("five");
  xl.Pos(1, 2).Func("=B2*2");
  xl.Pos(1, 1, 2, 2).Copy("E10");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.Pos(7, 0).Paste();
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.Pos(7, 0, 7, 0).Clear();
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.RowCopy(1, 20);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.ColumnCopy(2, 10);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  struct Call {
    void (Qorvex::*member)(std::int32_t, std::int32_t);
    std::int32_t a, b;
    xlErrorNo want;
  };
  const Call calls[] = {
      {&Qorvex::RowCopy, -1, 3, errParam},     {&Qorvex::RowCopy, 3, 65536, errParam},
      {&Qorvex::RowClear, 70000, 1, errParam}, {&Qorvex::RowClear, 3, -4, errLocate},
      {&Qorvex::ColumnCopy, 257, 1, errParam}, {&Qorvex::ColumnCopy, 256, 1, errLocate},
      {&Qorvex::ColumnClear, 3, -1, errClear}, {&Qorvex::ColumnClear, 250, 10, errNoError},
  };
  for (const Call& c : calls) {
    (xl.*c.member)(c.a, c.b);
    EXPECT_EQ(xl.ErrorNo(), c.want) << c.a << " " << c.b;
  }
  xl.RowPaste(4);
  EXPECT_EQ(xl.ErrorNo(), errPaste);  // the clip is a column
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  const std::vector<std::string> cells = qtest::LinesStartingWith(qtest::XlrdDump(out), "cell\t0\t");
  // B2:C3 pasted at E10 and H1 (H1 cleared again), row 2 copied to row 21
  // (with the pasted H2), column C to column K.
  const std::vector<std::string> want = {
      "cell\t0\t0\t8\ttext\t\"five\"",   "cell\t0\t1\t1\tnumber\t5.0",  "cell\t0\t1\t2\ttext\t\"five\"",
      "cell\t0\t1\t7\tnumber\t0.0",     "cell\t0\t1\t10\ttext\t\"five\"", "cell\t0\t2\t1\tnumber\t0.0",
      "cell\t0\t9\t4\tnumber\t5.0",     "cell\t0\t9\t5\ttext\t\"five\"",  "cell\t0\t10\t4\tnumber\t0.0",
      "cell\t0\t20\t1\tnumber\t5.0",    "cell\t0\t20\t2\ttext\t\"five\"", "cell\t0\t20\t7\tnumber\t0.0",
      "cell\t0\t20\t10\ttext\t\"five\"",
  };
  EXPECT_EQ(cells, want);
  std::string f;
  ASSERT_EQ(qtest::RunPython("xlrd_formulas.py", {out}, f), 0) << f;
  EXPECT_EQ(XlrdFormula(f, 0, 1, 2), "B2*2.0");
  EXPECT_EQ(XlrdFormula(f, 0, 4, 10), "E10*2.0");
  EXPECT_EQ(XlrdFormula(f, 0, 7, 1), "H1*2.0");
  EXPECT_EQ(XlrdFormula(f, 0, 7, 20), "H20*2.0");
}

// --- the main use: a detail row copied in once per record --------------------------

// The LibreOffice template: its detail row (row 7, 1-based) clipped, then
// for each of 1,000 records a row inserted at the insertion place, the
// detail row pasted there and filled. The totals below sum the whole range.
TEST(BlockTemplate, DetailRowCopiedPerRecord) {
  constexpr int kRecords = 1000;
  constexpr int kDetail = 6, kInsert = 7;  // 0-based rows
  qtest::ScratchDir dir;
  const std::string out = dir.File("filled.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(out, qtest::DataPath("lo97_template.xls")), 0);
  xl.RowCopy(kDetail, -1);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  for (int k = 0; k < kRecords; ++k) {
    const int row = kInsert + k;
    xl.RowInsert(row, 1);
    xl.RowPaste(row);
    xl.Pos(0, row).Str("Item " + std::to_string(k));
    xl.Pos(1, row).Long(k % 7 + 1);
    xl.Pos(2, row).Double(0.5 * k);
    ASSERT_EQ(xl.ErrorNo(), errNoError) << k;
  }
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  std::string f;
  ASSERT_EQ(qtest::RunPython("xlrd_formulas.py", {out}, f), 0) << f;
  const int total = 9 + kRecords;  // D10 of the template
  EXPECT_EQ(XlrdFormula(f, 0, 3, 5), "B6*C6");
  EXPECT_EQ(XlrdFormula(f, 0, 3, kInsert), "B8*C8");
  EXPECT_EQ(XlrdFormula(f, 0, 3, kInsert + kRecords - 1), "B1007*C1007");
  EXPECT_EQ(XlrdFormula(f, 0, 3, total), "SUM(D6:D1008)");
  EXPECT_EQ(XlrdFormula(f, 0, 3, total + 1), "D1010*$G$1");
  EXPECT_EQ(XlrdFormula(f, 0, 3, total + 2), "D1010+D1011");
  EXPECT_EQ(XlrdFormula(f, 1, 1, 0), "Invoice!D1010:D1010");
  const std::vector<std::string> cells = qtest::LinesStartingWith(qtest::XlrdDump(out), "cell\t0\t");
  auto has = [&](const std::string& line) { return std::find(cells.begin(), cells.end(), line) != cells.end(); };
  EXPECT_TRUE(has("cell\t0\t7\t0\ttext\t\"Item 0\""));
  EXPECT_TRUE(has("cell\t0\t1006\t0\ttext\t\"Item 999\""));
  EXPECT_TRUE(has("cell\t0\t1006\t1\tnumber\t6.0"));
  EXPECT_TRUE(has("cell\t0\t1006\t2\tnumber\t499.5"));
  EXPECT_TRUE(has("cell\t0\t1007\t0\ttext\t\"Insert rows here\""));
  EXPECT_TRUE(has("cell\t0\t1009\t0\ttext\t\"Total\""));
}

}  // namespace
}  // namespace QorvexR
