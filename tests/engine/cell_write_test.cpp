// Cell record writing through the engine: the records built for texts and
// numbers, XF decisions, positions and limits, and the last used position.
#include "engine/cell_write.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "biff/record_ids.h"
#include "biff/sst.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "format/xf_registry.h"
#include "model/cell_records.h"
#include "platform/codepage.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

class CellWrite : public ::testing::Test {
 protected:
  void Open(std::int32_t version) { ASSERT_EQ(XP_CreateVW(dir.File("c.xls"), 3, version, &id), 0); }
  void TearDown() override {
    if (FcbFromId(id)) XP_Cancel(id);
  }
  // The record stored for (x, y) of sheet 0: id and body.
  std::pair<std::uint16_t, Bytes> Cell(int x, int y, int sheet = 0) {
    const CSCB* s = FcbFromId(id)->scbCtrl.Get(sheet);
    std::uint16_t rid = 0;
    const std::uint8_t* body = nullptr;
    if (s->cellList.CellDataGet(x, y, &rid, &body, nullptr, nullptr) != 0) return {0, {}};
    const std::uint8_t* img = body - 4;
    return {rid, Bytes(body, body + Rd16(img + 2))};
  }
  int Xf(int x, int y) { return Rd16(Cell(x, y).second.data() + 4); }
  CFCB& Fcb() { return *FcbFromId(id); }
  qtest::ScratchDir dir;
  std::uint32_t id = 0;
};

TEST_F(CellWrite, NumbersBecomeRkOrNumber) {
  Open(2003);
  struct Case {
    std::int32_t value;
    std::uint16_t id;
  } ints[] = {{0, kRecRk}, {536870911, kRecRk}, {-536870912, kRecRk}, {536870912, kRecNumber}, {-536870913, kRecNumber}};
  int x = 0;
  for (const auto& c : ints) {
    ASSERT_EQ(XP_WriteInt(id, 0, x, 0, c.value), 0);
    auto [rid, body] = Cell(x, 0);
    EXPECT_EQ(rid, c.id) << c.value;
    if (rid == kRecRk) {
      EXPECT_EQ(body.size(), 10u);
      EXPECT_EQ(static_cast<std::int32_t>(Rd32(body.data() + 6)), c.value * 4 + 2);
    } else {
      EXPECT_EQ(RdDouble(body.data() + 6), static_cast<double>(c.value));
    }
    ++x;
  }
  EXPECT_EQ(Rd32(Cell(1, 0).second.data() + 6), 0x7FFFFFFEu);
  ASSERT_EQ(XP_WriteDouble(id, 0, 0, 1, -0.0), 0);
  auto [rid, body] = Cell(0, 1);
  EXPECT_EQ(rid, kRecNumber);
  EXPECT_EQ(body, (Bytes{1, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // +0.0
  ASSERT_EQ(XP_WriteDouble(id, 0, 1, 1, 1.0), 0);
  EXPECT_EQ(Cell(1, 1).first, kRecNumber);
}

TEST_F(CellWrite, TextsInBothFormats) {
  Open(2003);
  ASSERT_EQ(XP_WriteStrW(id, 0, 0, 0, u"'123"), 0);
  ASSERT_EQ(XP_WriteStrW(id, 0, 1, 0, u"''abc"), 0);
  ASSERT_EQ(XP_WriteStrW(id, 0, 2, 0, u"123"), 0);  // the same text as the first
  auto [rid, body] = Cell(0, 0);
  EXPECT_EQ(rid, kRecLabelSst);
  EXPECT_EQ(body, (Bytes{0, 0, 0, 0, 15, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Rd32(Cell(1, 0).second.data() + 6), 1u);
  EXPECT_EQ(Rd32(Cell(2, 0).second.data() + 6), 0u);
  std::u16string s;
  ASSERT_GE(Fcb().pBookFcb->pStrBlock->GetString(1, s), 0);
  EXPECT_EQ(s, u"'abc");
  XP_Cancel(id);

  // A BIFF5 cell holds 255 bytes: 255 is stored whole, 256 refused and
  // nothing written (127 two-byte characters and an ASCII one fit).
  Open(95);
  ASSERT_EQ(XP_WriteStrW(id, 0, 0, 0, std::u16string(255, u'x')), 0);
  auto [rid5, body5] = Cell(0, 0);
  EXPECT_EQ(rid5, kRecLabel);
  ASSERT_EQ(body5.size(), 8u + 255u);
  EXPECT_EQ(Rd16(body5.data() + 6), 255u);
  EXPECT_EQ(XP_WriteStrW(id, 0, 0, 0, std::u16string(256, u'x')), -31);
  EXPECT_EQ(Rd16(Cell(0, 0).second.data() + 6), 255u);
  ASSERT_EQ(XP_WriteStrW(id, 0, 1, 0, std::u16string(127, u'あ') + u"x"), 0);
  EXPECT_EQ(Rd16(Cell(1, 0).second.data() + 6), 255u);
  EXPECT_EQ(XP_WriteStrW(id, 0, 3, 0, std::u16string(128, u'あ')), -31);
  EXPECT_EQ(Cell(3, 0).first, 0);
  ASSERT_EQ(XP_WriteStrW(id, 0, 2, 0, u"漢字"), 0);
  const Bytes kanji = Cell(2, 0).second;
  EXPECT_EQ(Bytes(kanji.begin() + 6, kanji.end()), (Bytes{4, 0, 0x8A, 0xBF, 0x8E, 0x9A}));
}

TEST_F(CellWrite, PositionsAndLimits) {
  for (std::int32_t version : {95, 2003}) {
    SCOPED_TRACE(version);
    Open(version);
    const std::int32_t rows = version == 95 ? 16384 : 65536;
    EXPECT_EQ(XP_WriteInt(id, 0, 255, rows - 1, 1), 0);
    EXPECT_EQ(XP_WriteInt(id, 0, 0, rows, 1), -32);
    EXPECT_EQ(XP_WriteInt(id, 0, 256, 0, 1), -32);
    EXPECT_EQ(XP_WriteDouble(id, 0, -1, 0, 1), -32);
    EXPECT_EQ(XP_WriteStrW(id, 0, 0, -1, u"x"), -32);
    EXPECT_EQ(XP_WriteInt(id, 3, 0, 0, 1), -4);
    EXPECT_EQ(XP_WriteInt(0, 0, 0, 0, 1), -3);
    XP_Cancel(id);
  }
}

TEST_F(CellWrite, NextPositionAndUsedRangeKeys) {
  Open(2003);
  ASSERT_EQ(XP_WriteInt(id, 1, 255, 4, 1), 0);
  const CSCB& s = *Fcb().scbCtrl.Get(1);
  EXPECT_EQ(s.nextX, 0);
  EXPECT_EQ(s.nextY, 5);
  ASSERT_EQ(XP_WriteInt(id, 1, 3, 2, 1), 0);
  EXPECT_EQ(s.nextX, 4);
  EXPECT_EQ(s.nextY, 2);
  EXPECT_EQ(s.lMinKey, (2 << 8) | 3);
  EXPECT_EQ(s.lMaxKey, (4 << 8) | 255);
  EXPECT_EQ(Fcb().nCurSheet, 1);
}

TEST_F(CellWrite, XfOfRewrittenCells) {
  Open(2003);
  CELLATTR_t bold = UnsetCellAttr();
  bold.FntNo = 1;
  ASSERT_EQ(XP_WriteStrW(id, 0, 0, 0, u"a"), 0);
  ASSERT_EQ(XP_SetAttr2(id, 0, 0, 0, &bold), 0);
  const int xf = Xf(0, 0);
  EXPECT_GE(xf, 21);
  // Written with the default XF: the cell keeps its format.
  ASSERT_EQ(XP_WriteStrW(id, 0, 0, 0, u"b"), 0);
  EXPECT_EQ(Xf(0, 0), xf);
  // Written with -15: exactly XF 15.
  ASSERT_EQ(XP_WriteStr2W(id, 0, 0, 0, u"c", -15), 0);
  EXPECT_EQ(Xf(0, 0), 15);
  // A line feed adds wrap text to the format the cell had.
  ASSERT_EQ(XP_SetAttr2(id, 0, 0, 0, &bold), 0);
  ASSERT_EQ(XP_WriteStrW(id, 0, 0, 0, u"two\nlines"), 0);
  const CELLATTR_t a = GetXfPtr(Fcb(), Xf(0, 0));
  EXPECT_EQ(a.alcK, 1);
  EXPECT_EQ(a.FntNo, 1);
  // With a negative XF the wrap applied first is replaced as well.
  ASSERT_EQ(XP_WriteStr2W(id, 0, 0, 0, u"two\nlines", -xf), 0);
  EXPECT_EQ(Xf(0, 0), xf);
  // Merging a different XF combines both.
  CELLATTR_t italicFont = UnsetCellAttr();
  italicFont.alcH = 3;
  ASSERT_EQ(XP_SetAttr2(id, 0, 1, 0, &italicFont), 0);
  const int right = Xf(1, 0);
  ASSERT_EQ(XP_WriteInt2(id, 0, 0, 0, 7, right), 0);
  const CELLATTR_t both = GetXfPtr(Fcb(), Xf(0, 0));
  EXPECT_EQ(both.FntNo, 1);
  EXPECT_EQ(both.alcH, 3);
}

TEST_F(CellWrite, DefaultFormatOfRowsAndColumns) {
  Open(2003);
  CSCB& s = *Fcb().scbCtrl.GetSCB(0);
  // Column 2 formatted with XF 30, row 5 with XF 40 (row-has-format bit).
  std::uint8_t col[12] = {2, 0, 2, 0, 0, 9, 30, 0, 0, 0, 0, 0};
  ASSERT_EQ(s.colInfoList.srtapd(kRecColInfo, 12, col, 0, 2, 2, 0, 12), 0);
  std::uint8_t row[16] = {5, 0, 0, 0, 0, 0, 0x2C, 1, 0, 0, 0, 0, 0x80, 0x01, 40, 0};
  ASSERT_EQ(s.rowList.srtapd(kRecRow, 16, row, 5, 0, 16), 0);
  ASSERT_EQ(XP_WriteInt(id, 0, 2, 0, 1), 0);
  EXPECT_EQ(Xf(2, 0), 30);
  ASSERT_EQ(XP_WriteInt(id, 0, 2, 5, 1), 0);
  EXPECT_EQ(Xf(2, 5), 40);  // the row wins
  ASSERT_EQ(XP_WriteInt(id, 0, 3, 0, 1), 0);
  EXPECT_EQ(Xf(3, 0), 15);
  ASSERT_EQ(XP_WriteInt2(id, 0, 2, 1, 1, -15), 0);
  EXPECT_EQ(Xf(2, 1), 30);  // -15 still follows the column format
}

TEST_F(CellWrite, KeywordCellsOfOverlayBooksStayBlank) {
  Open(2003);
  Fcb().fOverlay = 1;
  ASSERT_EQ(XP_WriteInt2(id, 0, 4, 0, 1, 0), 0);
  CELLATTR_t bold = UnsetCellAttr();
  bold.FntNo = 1;
  ASSERT_EQ(XP_SetAttr2(id, 0, 1, 3, &bold), 0);
  const int xf = Xf(1, 3);
  ASSERT_EQ(XP_WriteStrW(id, 0, 1, 3, u"**name"), 0);
  EXPECT_EQ(Cell(1, 3).first, kRecBlank);
  EXPECT_EQ(Xf(1, 3), xf);
  // A later write before the keyword cell in the same row sorts before it.
  ASSERT_EQ(XP_WriteStrW(id, 0, 5, 3, u"**other"), 0);
  ASSERT_EQ(XP_WriteInt(id, 0, 2, 3, 9), 0);
  std::vector<int> cols;
  Fcb().scbCtrl.Get(0)->cellList.ForEachRecord([&](std::span<const std::uint8_t> img) {
    if (Rd16(img.data() + 4) == 3) cols.push_back(Rd16(img.data() + 6));
  });
  EXPECT_EQ(cols, (std::vector<int>{1, 2, 5}));
  Fcb().fOverlay = 0;
  ASSERT_EQ(XP_WriteStrW(id, 0, 0, 4, u"**plain"), 0);
  EXPECT_EQ(Cell(0, 4).first, kRecLabelSst);
}

TEST_F(CellWrite, LastPosition) {
  Open(2003);
  std::int32_t x = -1, y = -1;
  EXPECT_EQ(XP_GetLastPos(id, &x, &y, 0), -1);
  ASSERT_EQ(XP_WriteInt(id, 0, 7, 1, 1), 0);
  ASSERT_EQ(XP_WriteInt(id, 0, 2, 3, 1), 0);
  CELLATTR_t a = UnsetCellAttr();
  a.alcH = 2;
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 0, 6, 9, 6, &a), 0);  // row 6: blanks only
  ASSERT_EQ(XP_GetLastPos(id, &x, &y, 0), 0);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(x, 9);
  ASSERT_EQ(XP_GetLastPos(id, &x, &y, 1), 0);
  EXPECT_EQ(y, 3);
  EXPECT_EQ(x, 2);
  ASSERT_EQ(XP_GetLastX(id, &x, 1), 0);
  EXPECT_EQ(x, 7);
}

TEST(CellWriteRead, LastPositionAndStartOfStoredSheets) {
  std::uint32_t id = 0;
  ASSERT_EQ(XP_ReadOpenW(qtest::DataPath("xlwt_cells.xls"), &id), 0);
  ASSERT_EQ(XP_StartSheet(id, 0), 0);
  std::int32_t x = -1, y = -1;
  ASSERT_EQ(XP_GetLastPos(id, &x, &y, 1), 0);
  EXPECT_EQ(y, 55);  // xlrd: 56 rows, the last of them holding a value
  EXPECT_GT(GetStartPos(id, 1), GetStartPos(id, 0));
  EXPECT_EQ(GetStartPos(id, 2), -1);
  EXPECT_EQ(XP_ReadClose(id), 0);
}

TEST_F(CellWrite, DefinedNamesAsRanges) {
  Open(2003);
  // NAME "Area" of sheet 1 (index 2): Sheet2!$B$3:$D$7 as a 3-D area token.
  Bytes name = {0, 0, 0, 4, 11, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 'A', 'r', 'e', 'a',
                0x3B, 0, 0, 2, 0, 6, 0, 1, 0xC0, 3, 0xC0};
  ASSERT_EQ(Fcb().NameList.apd(kRecName, static_cast<int>(name.size()), name.data()), 0);
  CellRect r;
  ASSERT_EQ(XP_GetCellNameW(id, 1, u"AREA", &r), 0);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.bottom, 6);
  EXPECT_EQ(r.left & 0xFF, 1);
  EXPECT_EQ(r.right & 0xFF, 3);
  EXPECT_EQ(XP_GetCellNameW(id, 0, u"Area", &r), -32);  // a name of another sheet
  EXPECT_EQ(XP_GetCellNameW(id, 1, u"Other", &r), -32);
  EXPECT_EQ(r.top, 0);
}

}  // namespace
}  // namespace QorvexR

namespace QorvexR {
namespace {

TEST(CellWriteOrder, CellsWrittenInOrderAreAppendedWithoutSearch) {
  qtest::ScratchDir dir;
  std::uint32_t id = 0;
  ASSERT_EQ(XP_CreateVW(dir.File("o.xls"), 1, 2003, &id), 0);
  for (int y = 0; y < 6000; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(XP_WriteInt(id, 0, x, y, x + y), 0);
  const ListEx& cells = FcbFromId(id)->scbCtrl.GetSCB(0)->cellList;
  EXPECT_EQ(cells.count(), 60000);
  EXPECT_EQ(cells.searchSteps(), 0u);
  ASSERT_EQ(XP_WriteInt(id, 0, 5, 100, 1), 0);  // out of order: a walk of its own row only
  EXPECT_GT(cells.searchSteps(), 0u);
  EXPECT_LE(cells.searchSteps(), 10u);
  XP_Cancel(id);
}

}  // namespace
}  // namespace QorvexR
