// The XF registry: merge and normalisation rules, registration, the XF
// record bodies of both formats, cells and ranges, borders, merged ranges,
// and what xlrd reads from the formats we write.
#include "format/xf_registry.h"

#include <gtest/gtest.h>

#include <map>

#include "biff/record_ids.h"
#include "engine/cell_write.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "model/cell_records.h"
#include "read/format_read.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives the engine through its public calls and then looks at the book's internal lists to see
// which XF each cell got and what the XF records hold. With builds a set of staged attributes, the
// XP calls merge it into cells, and XfOf, AttrOf, Records and XfRecord read the outcome back.
// Tests of the fixture share one scratch directory and book id, and Open must come before any
// helper that goes through Fcb. The last test uses no fixture: it closes a book to disk and
// compares what xlrd decodes.
class Xf : public ::testing::Test {
 protected:
  void Open(std::int32_t version = 2003) { ASSERT_EQ(XP_CreateVW(dir.File("x.xls"), 2, version, &id), 0); }
  void TearDown() override {
    // The lookup guards against cancelling when no book is open under the id, as after a failed
    // Open.
    if (FcbFromId(id)) XP_Cancel(id);
  }
  CFCB& Fcb() { return *FcbFromId(id); }
  int XfOf(int x, int y, int sheet = 0) {
    // GetXfAddr points at the two-byte XF index inside the cell's own record, which may be one
    // entry of a MULBLANK. A null pointer means no cell, reported as -1.
    std::uint8_t* p = GetXfAddr(*Fcb().scbCtrl.GetSCB(sheet), x, y);
    return p ? Rd16(p) : -1;
  }
  // Looks at sheet 0 only; for another sheet, pass the result of XfOf with its sheet argument to
  // GetXfPtr.
  CELLATTR_t AttrOf(int x, int y) { return GetXfPtr(Fcb(), XfOf(x, y)); }
  // Cells of a row as (record id, first column, last column).
  std::vector<std::tuple<int, int, int>> Records(int y) {
    std::vector<std::tuple<int, int, int>> out;
    Fcb().scbCtrl.GetSCB(0)->cellList.ForEachRecord([&](std::span<const std::uint8_t> img) {
      // The image starts with a record id and a body length of two bytes each, so the body is at
      // offset 4: row first, then column.
      const std::uint8_t* b = img.data() + 4;
      if (Rd16(b) != y) return;
      const int id = Rd16(img.data());
      const int len = Rd16(img.data() + 2);
      // A MULBLANK ends with its last column. For columns 1 to 6 the body is 2 + 2 + 6 x 2 + 2 =
      // 18 bytes, so that column is read at offset 16. Other records cover a single column.
      out.emplace_back(id, Rd16(b + 2), id == kRecMulBlank ? Rd16(b + len - 2) : Rd16(b + 2));
    });
    return out;
  }
  Bytes XfRecord(int xf) {
    const ListNode* n = Fcb().XfList.headp();
    // The position in the list is the XF index, so the walk takes xf steps from the head. An index
    // past the end gives an empty body.
    for (int i = 0; i < xf && n; ++i) n = n->nextp;
    return n ? Bytes(n->body(), n->body() + n->len()) : Bytes{};
  }
  qtest::ScratchDir dir;
  std::uint32_t id = 0;
};

// Starts from the unset state, so fields not named here count as not staged and the merge leaves
// the cell's own values. A staged 0 is therefore different from a field left out.
CELLATTR_t With(std::initializer_list<std::pair<std::int16_t CELLATTR_t::*, std::int16_t>> fields) {
  CELLATTR_t a = UnsetCellAttr();
  for (auto [f, v] : fields) a.*f = v;
  return a;
}

TEST_F(Xf, MergeKeepsWhatIsNotStagedAndReusesEqualSets) {
  Open();
  const auto left = With({{&CELLATTR_t::sLft, 1}});
  const auto bottom = With({{&CELLATTR_t::sBtm, 2}});
  ASSERT_EQ(XP_SetAttr2(id, 0, 0, 0, &left), 0);
  const int leftXf = XfOf(0, 0);
  ASSERT_EQ(XP_SetAttr2(id, 0, 0, 0, &bottom), 0);
  const int bothXf = XfOf(0, 0);
  // The merged result is registered as a new XF; the left-only one is not altered, since other
  // cells could refer to it.
  EXPECT_NE(bothXf, leftXf);
  EXPECT_EQ(AttrOf(0, 0).sLft, 1);
  EXPECT_EQ(AttrOf(0, 0).sBtm, 2);
  EXPECT_EQ(AttrOf(0, 0).pLft, 64);  // a line without colour gets automatic

  // Staging what the cell already has must neither move it to another XF nor add a record.
  const auto records = Fcb().XfList.count();
  ASSERT_EQ(XP_SetAttr2(id, 0, 0, 0, &bottom), 0);
  EXPECT_EQ(XfOf(0, 0), bothXf);
  EXPECT_EQ(Fcb().XfList.count(), records);
  // Another route to the same attributes: bottom first, then left.
  ASSERT_EQ(XP_SetAttr2(id, 0, 5, 5, &bottom), 0);
  ASSERT_EQ(XP_SetAttr2(id, 0, 5, 5, &left), 0);
  EXPECT_EQ(XfOf(5, 5), bothXf);
  EXPECT_EQ(Fcb().XfList.count(), records + 1);  // only the bottom-only set is new
  // The user list leaves out the 21 XFs a new book starts with, indexes 0 to 20, while XfList
  // holds both kinds.
  EXPECT_EQ(Fcb().UserXfList.count() + 21, Fcb().XfList.count());
}

TEST_F(Xf, FieldRules) {
  Open();
  // The steps are staged one after another on the same cell, so a second step tests the merge with
  // the first. Only the one field named by the member pointer is compared. In the rotation case
  // -30 is stored as 90 + 30 = 120.
  struct Case {
    const char* what;
    std::vector<CELLATTR_t> steps;
    std::int16_t CELLATTR_t::*field;
    std::int16_t expected;
  } cases[] = {
      {"back colour alone gives a solid fill", {With({{&CELLATTR_t::fPatBG, 13}})}, &CELLATTR_t::fPat, 1},
      {"back colour 0 removes the fill",
       {With({{&CELLATTR_t::fPatBG, 13}}), With({{&CELLATTR_t::fPatBG, 0}})}, &CELLATTR_t::fPat, 0},
      {"staging locked 1 does not lock again",
       {With({{&CELLATTR_t::Locked, 0}}), With({{&CELLATTR_t::Locked, 1}})}, &CELLATTR_t::Locked, 0},
      {"staging locked 0 unlocks", {With({{&CELLATTR_t::Locked, 0}})}, &CELLATTR_t::Locked, 0},
      {"indent needs left alignment", {With({{&CELLATTR_t::alcH, 2}, {&CELLATTR_t::sIdnt, 3}})}, &CELLATTR_t::sIdnt, 0},
      {"indent with left alignment", {With({{&CELLATTR_t::alcH, 1}, {&CELLATTR_t::sIdnt, 3}})}, &CELLATTR_t::sIdnt, 3},
      {"rotation -30 is 120 clockwise", {With({{&CELLATTR_t::alcO97, -30}})}, &CELLATTR_t::alcO97, 120},
      {"no rotation with centre across selection",
       {With({{&CELLATTR_t::alcH, 6}, {&CELLATTR_t::alcO97, 45}})}, &CELLATTR_t::alcO97, 0},
      {"no rotation with fill", {With({{&CELLATTR_t::alcH, 4}, {&CELLATTR_t::alcO97, 45}})}, &CELLATTR_t::alcO97, 0},
      {"second diagonal gives both",
       {With({{&CELLATTR_t::sgDiag, 1}, {&CELLATTR_t::sDiag, 1}}), With({{&CELLATTR_t::sgDiag, 2}})},
       &CELLATTR_t::sgDiag, 3},
      {"no diagonal removes both",
       {With({{&CELLATTR_t::sgDiag, 3}, {&CELLATTR_t::sDiag, 1}}), With({{&CELLATTR_t::sgDiag, 0}})},
       &CELLATTR_t::sgDiag, 0},
      {"font 0 cannot be staged over a font", {With({{&CELLATTR_t::FntNo, 2}}), With({{&CELLATTR_t::FntNo, 0}})},
       &CELLATTR_t::FntNo, 2},
      {"vertical alignment of a 2003 book is centre", {With({{&CELLATTR_t::alcV, 9}})}, &CELLATTR_t::alcV, 1},
  };
  // Each case gets its own column of row 0, so nothing staged by one case is merged into the next.
  int x = 0;
  for (const auto& c : cases) {
    for (const auto& s : c.steps) ASSERT_EQ(XP_SetAttr2(id, 0, x, 0, &s), 0) << c.what;
    EXPECT_EQ(AttrOf(x, 0).*c.field, c.expected) << c.what;
    ++x;
  }
}

// Where a 2003 book keeps an indent staged with left alignment, a version 95 book drops both, and
// the alignment reads 0 again.
TEST_F(Xf, Biff5IndentResetsTheAlignment) {
  Open(95);
  const auto a = With({{&CELLATTR_t::alcH, 1}, {&CELLATTR_t::sIdnt, 2}});
  ASSERT_EQ(XP_SetAttr2(id, 0, 0, 0, &a), 0);
  EXPECT_EQ(AttrOf(0, 0).alcH, 0);
  EXPECT_EQ(AttrOf(0, 0).sIdnt, 0);
  EXPECT_EQ(AttrOf(0, 0).alcV, 2);  // bottom before version 2002
}

TEST_F(Xf, RecordBodiesOfBothFormats) {
  // Font 6, format 176, centred, top centre, wrap, thin red top line, double
  // blue bottom line, solid yellow fill, unlocked.
  const auto a = With({{&CELLATTR_t::FntNo, 6}, {&CELLATTR_t::FmtNo, 176}, {&CELLATTR_t::alcH, 2},
                       {&CELLATTR_t::alcV, 0}, {&CELLATTR_t::alcK, 1}, {&CELLATTR_t::sTop, 1},
                       {&CELLATTR_t::pTop, 10}, {&CELLATTR_t::sBtm, 6}, {&CELLATTR_t::pBtm, 12},
                       {&CELLATTR_t::fPatBG, 13}, {&CELLATTR_t::Locked, 0}});
  // The same staged set goes through both formats, so the two byte lists can be compared field by
  // field.
  Open(2003);
  ASSERT_EQ(XP_SetAttr2(id, 0, 0, 0, &a), 0);
  // Indexes 0 to 20 are taken in a new book, which makes 21 the first one registered.
  EXPECT_EQ(XfOf(0, 0), 21);
  // The multi-byte fields are little-endian with packed bits. The border colours and pattern make
  // 0x0400060A: top 10, bottom 12 << 7 = 0x600, solid 1 << 26. The fill colours make 0x200D: 13
  // plus 64 << 7. A body is 20 bytes.
  EXPECT_EQ(XfRecord(21), (Bytes{6, 0, 176, 0,
                                 0x00, 0x00,       // unlocked, cell XF
                                 0x0A, 0x00,       // centre, wrap, top, no rotation
                                 0x00, 0x7C,       // used: format, font, alignment, border, fill
                                 0x00, 0x61,       // left/right none; top thin, bottom double
                                 0x00, 0x00,       // left/right colours 0
                                 0x0A, 0x06, 0x00, 0x04,  // top 10, bottom 12, solid
                                 0x0D, 0x20}));    // yellow shown, automatic behind
  CELLATTR_t back = UnsetCellAttr();
  // Decoding the record must give back what was staged, plus the automatic colour 64 that the
  // solid fill received. The length 20 goes with a last argument of 1, and the 16 bytes of the
  // older format with 0.
  ASSERT_EQ(SetXfToAttr(20, XfRecord(21).data(), &back, 1), 0);
  EXPECT_EQ(back.fPatBG, 13);
  EXPECT_EQ(back.fPatFG, 64);
  EXPECT_EQ(back.sBtm, 6);
  EXPECT_EQ(back.pBtm, 12);
  // The book is cancelled before the second Open, which reuses both the file name and the id
  // variable.
  XP_Cancel(id);

  Open(95);
  ASSERT_EQ(XP_SetAttr2(id, 0, 0, 0, &a), 0);
  // Here each border packs its style and colour in one word. The bottom word 0x1981 is solid 1,
  // double 6 << 6 = 0x180 and colour 12 << 9 = 0x1800; the top word 0x1401 is thin 1 and colour 10
  // << 9. A body is 16 bytes.
  EXPECT_EQ(XfRecord(21), (Bytes{6, 0, 176, 0, 0x00, 0x00,
                                 0x0A, 0x7C,       // centre, wrap, top; used flags
                                 0x0D, 0x20,       // yellow shown, automatic behind
                                 0x81, 0x19,       // solid, bottom double, colour 12
                                 0x01, 0x14,       // top thin, colour 10
                                 0x00, 0x00}));
  // Reset first, or values left from the 2003 decoding, such as the fill colour 13, would satisfy
  // the checks below.
  back = UnsetCellAttr();
  ASSERT_EQ(SetXfToAttr(16, XfRecord(21).data(), &back, 0), 0);
  EXPECT_EQ(back.sTop, 1);
  EXPECT_EQ(back.pTop, 10);
  EXPECT_EQ(back.fPatBG, 13);
  EXPECT_EQ(back.alcK, 1);
}

TEST_F(Xf, BuiltInIndexesReadAsTheDefaults) {
  Open(2000);
  const CELLATTR_t d = GetXfPtr(Fcb(), 17);
  EXPECT_EQ(d.FmtNo, 0);  // XF 17 is the comma style, but reads as the default
  EXPECT_EQ(d.alcV, 2);
  EXPECT_EQ(d.Locked, 1);
  // An index far beyond the records of a new book still yields attributes, with font 0.
  EXPECT_EQ(GetXfPtr(Fcb(), 500).FntNo, 0);
}

TEST_F(Xf, RangesFillGapsWithBlankRecords) {
  Open();
  ASSERT_EQ(XP_WriteInt(id, 0, 2, 1, 1), 0);
  ASSERT_EQ(XP_WriteInt(id, 0, 5, 1, 2), 0);
  const auto a = With({{&CELLATTR_t::alcH, 3}});
  // The corners span columns 1 to 6 of rows 0 and 1. Row 0 has no cells yet, while row 1 holds
  // numbers in columns 2 and 5.
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 6, 1, 1, 0, &a), 0);  // corners in any order
  using R = std::tuple<int, int, int>;
  EXPECT_EQ(Records(0), (std::vector<R>{{kRecMulBlank, 1, 6}}));
  // Existing cells keep their records and split the blanks: a gap of one column becomes a BLANK,
  // the two columns 3 and 4 a MULBLANK.
  EXPECT_EQ(Records(1), (std::vector<R>{{kRecBlank, 1, 1}, {kRecRk, 2, 2}, {kRecMulBlank, 3, 4},
                                        {kRecRk, 5, 5}, {kRecBlank, 6, 6}}));
  for (int x = 1; x <= 6; ++x) EXPECT_EQ(AttrOf(x, 1).alcH, 3);
  // The values stay.
  std::int32_t lng = 0;
  double dbl = 0;
  EXPECT_EQ(Fcb().scbCtrl.Get(0)->cellList.CellDataGetEx(5, 1, &lng, &dbl, nullptr, nullptr), 1);
  EXPECT_EQ(lng, 2);
  // Column 256 is one past the last column, 255, and Open made only sheets 0 and 1.
  EXPECT_EQ(XP_SetAttrExt2(id, 0, 0, 0, 256, 0, &a), -32);
  EXPECT_EQ(XP_SetAttrExt2(id, 2, 0, 0, 1, 0, &a), -4);
}

// The XF lookup resumes from the cell it found last; every order of lookups
// must find what the cell list itself holds.
TEST_F(Xf, LookupsFindEachCellInAnyOrder) {
  Open();
  CSCB& s = *Fcb().scbCtrl.GetSCB(0);
  ASSERT_EQ(XP_WriteInt(id, 0, 1, 0, 1), 0);
  ASSERT_EQ(XP_WriteInt(id, 0, 8, 0, 2), 0);
  const auto a = With({{&CELLATTR_t::alcH, 3}});
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 3, 0, 6, 0, &a), 0);  // a MULBLANK of columns 3..6
  // Column 4 lies inside the MULBLANK, so it must get an XF of its own there without changing its
  // neighbours 3, 5 and 6. Columns 1 and 8 hold numbers.
  for (int x : {1, 4, 8}) {
    const auto b = With({{&CELLATTR_t::alcV, static_cast<std::int16_t>(x % 4)}, {&CELLATTR_t::alcH, 1}});
    ASSERT_EQ(XP_SetAttr2(id, 0, x, 0, &b), 0);
  }
  auto expected = [&](int x) {
    int xf = -1;
    // Reads the cell list directly and not through GetXfAddr, whose resumed search is what is
    // being checked. Columns without a cell give -1, as XfOf does.
    return s.cellList.CellDataGet(x, 0, nullptr, nullptr, &xf, nullptr) == 0 ? xf : -1;
  };
  // Forward, backward and mixed, with 4 looked up twice in a row. Columns 0, 2, 7 and 9 have no
  // cell, so a miss must not spoil the lookup that follows it.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 3, 6, 5, 1, 8, 4, 4, 0, 6, 2}};
  for (const auto& order : orders)
    for (int x : order) EXPECT_EQ(XfOf(x, 0), expected(x)) << x;
  EXPECT_NE(XfOf(4, 0), XfOf(5, 0));
  // A cell appended after the last lookup is found from there.
  EXPECT_EQ(XfOf(8, 0), expected(8));
  ASSERT_EQ(XP_WriteInt(id, 0, 9, 0, 3), 0);
  // A value written without attributes gets the default cell XF; column 10, past the last cell, is
  // still a miss.
  EXPECT_EQ(XfOf(9, 0), kDefaultCellXf);
  EXPECT_EQ(XfOf(10, 0), -1);
  // A range is staged from the cell found last, here inside the MULBLANK.
  const int before3 = XfOf(3, 0);
  // This lookup matters for its effect: it leaves column 4 as the cell found last, just before the
  // range staged next.
  ASSERT_NE(XfOf(4, 0), -1);
  const auto c = With({{&CELLATTR_t::alcH, 6}});
  // The range crosses the end of the MULBLANK (5 and 6), the empty column 7 and the numbers in 8
  // and 9.
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 5, 0, 9, 0, &c), 0);
  for (int x = 5; x <= 9; ++x) EXPECT_EQ(AttrOf(x, 0).alcH, 6) << x;
  // Cells in front of the range keep their formats, including columns 3 and 4 of the MULBLANK it
  // cuts into.
  EXPECT_EQ(XfOf(3, 0), before3);
  EXPECT_EQ(AttrOf(4, 0).alcH, 1);
  EXPECT_EQ(AttrOf(1, 0).alcH, 1);
}

TEST_F(Xf, BoolErrAndRichTextCellsKeepTheirValues) {
  Open();
  CSCB& s = *Fcb().scbCtrl.GetSCB(0);
  // The body is row 0, column 1, XF 15, then the value 1 and a 0 that marks it as a boolean and
  // not an error code.
  std::uint8_t boolerr[8] = {0, 0, 1, 0, 15, 0, 1, 0};
  ASSERT_EQ(s.cellList.srtapd(kRecBoolErr, 8, boolerr, 0, 1, 1, 0, 8), 0);
  const auto a = With({{&CELLATTR_t::alcH, 2}});
  ASSERT_EQ(XP_SetAttr2(id, 0, 1, 0, &a), 0);
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 0, 0, 2, 0, &a), 0);
  using R = std::tuple<int, int, int>;
  // The BOOLERR record stays in place with a new XF, so the blanks on its two sides cannot join
  // into one MULBLANK.
  EXPECT_EQ(Records(0), (std::vector<R>{{kRecBlank, 0, 0}, {kRecBoolErr, 1, 1}, {kRecBlank, 2, 2}}));
  EXPECT_EQ(AttrOf(1, 0).alcH, 2);
}

TEST_F(Xf, BordersOfBoxesAndLattices) {
  Open();
  // The low byte is the line style and the next one the colour: thin 1 and red 10 give 0x0A01.
  const std::int32_t thinRed = 1 | (10 << 8);
  ASSERT_EQ(XP_BoxLine(id, 0, 1, 1, 3, 3, thinRed), 0);
  EXPECT_EQ(XfOf(2, 2), -1);  // the middle cell is untouched
  const CELLATTR_t corner = AttrOf(1, 1);
  EXPECT_EQ(corner.sTop, 1);
  EXPECT_EQ(corner.sLft, 1);
  // Only the outer edge of the box is drawn: the corner has no bottom line, and the middle cell of
  // the top row has no left one.
  EXPECT_EQ(corner.sBtm, 0);
  EXPECT_EQ(corner.pTop, 10);
  EXPECT_EQ(AttrOf(3, 3).sRit, 1);
  EXPECT_EQ(AttrOf(3, 3).sBtm, 1);
  EXPECT_EQ(AttrOf(2, 1).sLft, 0);

  // A lattice, unlike a box, puts the line on all four sides of each cell in the range, the middle
  // one included.
  ASSERT_EQ(XP_LtcLine(id, 1, 1, 1, 3, 3, 2), 0);
  XP_StartSheet(id, 1);
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x) {
      const CELLATTR_t c = GetXfPtr(Fcb(), XfOf(x, y, 1));
      EXPECT_TRUE(c.sTop == 2 && c.sBtm == 2 && c.sLft == 2 && c.sRit == 2) << x << "," << y;
    }
  EXPECT_EQ(XP_BoxLine(id, 0, 0, 0, 300, 1, 1), -32);
}

TEST_F(Xf, MergedRangesNeverOverlap) {
  Open();
  const auto merge = With({{&CELLATTR_t::fMCell, 1}});
  // Each range is listed as first row, last row, first column, last column, while the calls take
  // column before row.
  auto ranges = [&] {
    std::vector<std::array<int, 4>> out;
    for (const ListNode* n = Fcb().scbCtrl.Get(0)->mergeList.headp(); n; n = n->nextp)
      out.push_back({Rd16(n->body()), Rd16(n->body() + 2), Rd16(n->body() + 4), Rd16(n->body() + 6)});
    return out;
  };
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 0, 0, 2, 1, &merge), 0);
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 0, 0, 2, 1, &merge), 0);  // the same again
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 5, 5, 5, 5, &merge), 0);  // one cell: no range
  EXPECT_EQ(ranges(), (std::vector<std::array<int, 4>>{{0, 1, 0, 2}}));
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 4, 4, 6, 4, &merge), 0);
  // The first range is repeated when it is no longer the latest one, so the check for duplicates
  // has to look through the whole list.
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 0, 0, 2, 1, &merge), 0);  // a repeat further back
  EXPECT_EQ(ranges().size(), 2u);
  // Columns 1 to 4 of rows 1 to 4 touch the first range in row 1 and the second at column 4 of row
  // 4. Both are removed, not trimmed.
  ASSERT_EQ(XP_SetAttrExt2(id, 0, 1, 1, 4, 4, &merge), 0);  // overlaps both: it wins
  EXPECT_EQ(ranges(), (std::vector<std::array<int, 4>>{{1, 4, 1, 4}}));
}

TEST_F(Xf, RowFormatWinsOverColumnFormat) {
  Open();
  CSCB& s = *Fcb().scbCtrl.GetSCB(0);
  const auto italic = With({{&CELLATTR_t::FntNo, 2}});
  const auto right = With({{&CELLATTR_t::alcH, 3}});
  // The cells in column 9 serve only to register the two formats, whose XF indexes then go into
  // the hand-made column and row records.
  ASSERT_EQ(XP_SetAttr2(id, 0, 9, 9, &italic), 0);
  const int rowXf = XfOf(9, 9);
  ASSERT_EQ(XP_SetAttr2(id, 0, 9, 8, &right), 0);
  const int colXf = XfOf(9, 8);
  // A COLINFO body for column 3 alone: first and last column, width 0x0900, then the XF. The index
  // is put in one byte, which is enough for the few XFs registered here.
  std::uint8_t col[12] = {3, 0, 3, 0, 0, 9, static_cast<std::uint8_t>(colXf), 0, 0, 0, 0, 0};
  ASSERT_EQ(s.colInfoList.srtapd(kRecColInfo, 12, col, 0, 3, 3, 0, 12), 0);
  // A ROW body for row 2, with the height 0x012C = 300 twips, or 15 points. Bit 0x80 in the
  // options says that the row has a format of its own; the XF index follows in the last two bytes.
  std::uint8_t row[16] = {2, 0, 0, 0, 0, 0, 0x2C, 1, 0, 0, 0, 0, 0x80, 0x01, static_cast<std::uint8_t>(rowXf), 0};
  ASSERT_EQ(s.rowList.srtapd(kRecRow, 16, row, 2, 0, 16), 0);
  const auto centre = With({{&CELLATTR_t::alcV, 0}});
  // No cell exists yet where row 2 and column 3 meet. The new one starts from the row's format, so
  // it has font 2 and none of the column's right alignment.
  ASSERT_EQ(XP_SetAttr2(id, 0, 3, 2, &centre), 0);
  EXPECT_EQ(AttrOf(3, 2).FntNo, 2);
  EXPECT_EQ(AttrOf(3, 2).alcH, 0);
  // Row 0 has no ROW record, so here the column's format is the starting point.
  ASSERT_EQ(XP_SetAttr2(id, 0, 3, 0, &centre), 0);
  EXPECT_EQ(AttrOf(3, 0).alcH, 3);
}

TEST_F(Xf, QueriesOfTheCurrentSheet) {
  Open();
  // The query below takes no sheet number. Writing to sheet 1 makes that the sheet it answers for.
  ASSERT_EQ(XP_WriteInt(id, 1, 4, 4, 1), 0);
  std::int32_t xf = -9;
  EXPECT_EQ(XP_GetCellAttr(id, 4, 4, &xf), 0);
  EXPECT_EQ(xf, 15);
  EXPECT_EQ(XP_GetCellAttr(id, 5, 4, &xf), -1);
  std::uint32_t rd = 0;
  ASSERT_EQ(XP_ReadOpenW(qtest::DataPath("swe_formats.xls"), &rd), 0);
  // A book opened for reading is refused with -6 by the cell query, while the counts below do work
  // on it.
  EXPECT_EQ(XP_GetCellAttr(rd, 0, 0, &xf), -6);
  std::int32_t xfs = 0, fmts = 0, fonts = 0;
  EXPECT_EQ(XP_GetAttrCnt(rd, &xfs, &fmts, &fonts), 0);
  const auto lines = qtest::XlrdDump(qtest::DataPath("swe_formats.xls"), true);
  EXPECT_EQ(xfs, static_cast<std::int32_t>(qtest::LinesStartingWith(lines, "xfrec\t").size()));
  EXPECT_GT(fonts, 5);
  EXPECT_GT(fmts, 0);
  // TearDown cancels only the fixture's own book, so the one opened for reading is closed here.
  XP_ReadClose(rd);
}

// The formats of a written book as xlrd decodes them.
TEST(XfFile, XlrdReadsTheFormatsWeWrite) {
  for (std::int32_t version : {95, 2003}) {
    SCOPED_TRACE(version);
    qtest::ScratchDir dir;
    const std::string path = dir.File("f.xls");
    std::uint32_t id = 0;
    ASSERT_EQ(XP_CreateVW(path, 1, version, &id), 0);
    const auto fill = With({{&CELLATTR_t::fPatBG, 13}, {&CELLATTR_t::alcH, 3}, {&CELLATTR_t::alcK, 1}});
    const auto border = With({{&CELLATTR_t::sBtm, 5}, {&CELLATTR_t::pBtm, 12}, {&CELLATTR_t::Locked, 0}});
    ASSERT_EQ(XP_WriteStrW(id, 0, 0, 0, u"filled"), 0);
    ASSERT_EQ(XP_SetAttr2(id, 0, 0, 0, &fill), 0);
    ASSERT_EQ(XP_WriteInt(id, 0, 1, 0, 5), 0);
    ASSERT_EQ(XP_SetAttr2(id, 0, 1, 0, &border), 0);
    const auto merge = With({{&CELLATTR_t::fMCell, 1}, {&CELLATTR_t::alcH, 2}});
    ASSERT_EQ(XP_SetAttrExt2(id, 0, 0, 2, 3, 3, &merge), 0);
    // Close writes the file and ends the book, so it has to come before xlrd reads the path.
    ASSERT_EQ(XP_Close(id), 0);

    const auto lines = qtest::XlrdDump(path, true);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(qtest::LinesStartingWith(lines, "warning").empty());
    std::map<std::string, int> xfOf;
    for (const auto& l : qtest::LinesStartingWith(lines, "xf\t0\t")) {
      const auto tab = l.rfind('\t');
      // The prefix is 5 characters long and the last tab precedes the XF index. A line with the
      // fields xf, 0, 0, 1, 22 gives the key of row 0, column 1 and the value 22.
      xfOf[l.substr(5, tab - 5)] = std::stoi(l.substr(tab + 1));
    }
    auto rec = [&](int xf) {
      // The tab at the end of the prefix keeps XF 2 from matching the lines of XF 21.
      const std::string prefix = "xfrec\t" + std::to_string(xf) + "\t";
      const auto r = qtest::LinesStartingWith(lines, prefix);
      return r.empty() ? std::string() : r[0].substr(prefix.size());
    };
    // Nothing staged a vertical alignment, so the version's default shows: bottom, 2, for 95 and
    // centre, 1, for 2003.
    const std::string v = version == 95 ? "v=2" : "v=1";
    const std::string a0 = rec(xfOf["0\t0"]);
    EXPECT_NE(a0.find("h=3 " + v + " wrap=1"), std::string::npos) << a0;
    EXPECT_NE(a0.find("fill=1/13/"), std::string::npos) << a0;
    // Keys are row then column, so this is the number written at column 1 of row 0.
    const std::string b0 = rec(xfOf["0\t1"]);
    EXPECT_NE(b0.find("bottom=5/12"), std::string::npos) << b0;
    EXPECT_NE(b0.find("locked=0"), std::string::npos) << b0;
    // Row 2, column 3 is not the top left cell of the merged range, yet it carries the alignment
    // too.
    EXPECT_NE(rec(xfOf["2\t3"]).find("h=2"), std::string::npos);
    if (version != 95) {
      // xlrd gives end rows and columns as one past the last: rows 2 to 3 and columns 0 to 3 read
      // as 2, 4, 0, 4 after the sheet number.
      EXPECT_EQ(qtest::LinesStartingWith(lines, "merged\t"), (std::vector<std::string>{"merged\t0\t2\t4\t0\t4"}));
    }
  }
}

}  // namespace
}  // namespace QorvexR
