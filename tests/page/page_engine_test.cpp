// The page-layout engine functions on a new book: the values each argument
// stores, -2 for "unchanged", and the refusals.
#include "page/page_layout.h"

#include <gtest/gtest.h>

#include "format/new_book.h"
#include "model/cell_records.h"
#include "page/page_read.h"

namespace QorvexR {
namespace {

using PageEngine = NewBook;

// Reads a 16-bit field of the sheet's setup data by byte offset: 0 is the paper, 2 the scale, 4
// the first page, 6 and 8 the fit to width and height, 12 the resolution.
std::uint16_t SetupField(const CSCB& scb, std::size_t at) { return Rd16(scb.setup.data() + at); }

TEST_F(PageEngine, PageMode2KeepsWhatIsMinusTwo) {
  Open(2003);
  ASSERT_EQ(XP_SetPageMode2(id, 0, 0, 150, 2, 3, 11, 1, 5), 0);
  EXPECT_EQ(SetupField(*scb, 0), 11);
  EXPECT_EQ(SetupField(*scb, 2), 150);
  EXPECT_EQ(SetupField(*scb, 4), 5);
  EXPECT_EQ(SetupField(*scb, 6), 2);
  EXPECT_EQ(SetupField(*scb, 8), 3);
  // The quality is stored as a negative number in an unsigned field, so it must be read back as
  // signed: -3 is held as 0xFFFD.
  EXPECT_EQ(static_cast<std::int16_t>(SetupField(*scb, 12)), -3);  // quality index 1: medium
  EXPECT_EQ(scb->setupFlags.orientation, 0);
  EXPECT_EQ(scb->setupFlags.usePageNumber, 1);
  ASSERT_EQ(XP_SetPageMode2(id, 0, -2, -2, -2, -2, -2, -2, -2), 0);
  EXPECT_EQ(SetupField(*scb, 2), 150);
  EXPECT_EQ(scb->setupFlags.orientation, 0);
  // Out of range: scale 100, fit 1, orientation portrait, first page 1
  // (which needs no first-page flag), resolution 0.
  ASSERT_EQ(XP_SetPageMode2(id, 0, 1, 9, 0, 40000, -2, 4, -5), 0);
  EXPECT_EQ(SetupField(*scb, 2), 100);
  EXPECT_EQ(SetupField(*scb, 4), 1);
  EXPECT_EQ(SetupField(*scb, 6), 1);
  EXPECT_EQ(SetupField(*scb, 8), 1);
  EXPECT_EQ(SetupField(*scb, 12), 0);
  EXPECT_EQ(scb->setupFlags.orientation, 2);
  EXPECT_EQ(scb->setupFlags.usePageNumber, 0);
  PageModeInfo mode;
  ASSERT_EQ(XP_GetPageMode2(id, 0, mode), 0);
  // Paper 11 comes from the first call; both later calls passed -2 for it.
  EXPECT_EQ(mode.paperSize, 11);
  EXPECT_EQ(mode.fitWidth, 1);
  EXPECT_EQ(mode.pageStart, 1);
}

TEST_F(PageEngine, SheetModeValues) {
  Open(2003);
  ASSERT_EQ(XP_SetSheetMode(id, 0, 1, 1, 1, 1, 1, 1), 0);
  SheetModeInfo m;
  ASSERT_EQ(XP_GetSheetMode(id, 0, m), 0);
  EXPECT_EQ(m.gridLine + m.blackWhite + m.draft + m.headNo + m.order, 5);
  EXPECT_EQ(m.comment, 1);
  // -1 switches a setting off just as 0 does; -2 alone leaves it as it was.
  ASSERT_EQ(XP_SetSheetMode(id, 0, -2, -1, -2, 0, -2, -2), 0);  // monochrome and headings off
  ASSERT_EQ(XP_GetSheetMode(id, 0, m), 0);
  EXPECT_EQ(m.gridLine, 1);
  EXPECT_EQ(m.blackWhite, 0);
  EXPECT_EQ(m.draft, 1);
  EXPECT_EQ(m.headNo, 0);
  EXPECT_EQ(m.comment, 1);
  ASSERT_EQ(XP_SetSheetMode(id, 0, -2, -2, -2, -2, 3, 2), 0);  // out of range: no comments, down then over
  ASSERT_EQ(XP_GetSheetMode(id, 0, m), 0);
  EXPECT_EQ(m.comment, 0);
  EXPECT_EQ(m.order, 0);
}

TEST_F(PageEngine, BreakModesAndRefusals) {
  Open(2003);
  // Mode 0 sets a column break from x, mode 1 a row break from y, and mode 2 both. Only the
  // coordinate the mode uses must be valid, so {0, 3, 0} passes and {0, 0, 5} is refused. A break
  // at 0 is refused, as are column 256 and row 65536. With set at 0 the break is removed, and
  // removing one that is not there also returns 0.
  const struct {
    std::int32_t mode, x, y, set, rc;
  } cases[] = {
      {0, 3, 0, 1, 0},     {1, 0, 7, 1, 0},      {2, 5, 9, 1, 0},    {0, 0, 5, 1, -34},  {1, 5, 0, 1, -34},
      {0, -1, 5, 1, -34},  {1, 5, -1, 1, -34},   {0, 256, 1, 1, -34}, {1, 1, 65536, 1, -34}, {3, 1, 1, 1, -34},
      {-1, 1, 1, 1, -34},  {2, 0, 0, 1, -34},    {0, 3, 0, 0, 0},    {0, 4, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XP_Break(id, 0, c.mode, c.x, c.y, c.set), c.rc) << c.mode << " " << c.x << " " << c.y;
  // Column 3 was set by the first case and removed near the end, so only the 5 from mode 2 is
  // left.
  EXPECT_EQ(scb->colBreaks.items(), (std::vector<std::uint16_t>{5}));
  EXPECT_EQ(scb->rowBreaks.items(), (std::vector<std::uint16_t>{7, 9}));
  EXPECT_EQ(XP_Break(id, 1, 0, 3, 0, 1), -4);
  EXPECT_EQ(XP_Break(0, 0, 0, 3, 0, 1), -3);
}

TEST_F(PageEngine, ZoomAndGridChecks) {
  Open(2003);
  EXPECT_EQ(XP_SetZoom(id, 0, 9), -34);
  EXPECT_EQ(XP_SetZoom(id, 1, 50), -4);
  EXPECT_EQ(XP_SetZoom(0, 0, 50), -3);
  EXPECT_EQ(XP_SetZoom(id, 0, 64), 0);
  // The zoom is kept as a reduced fraction: 64/100 becomes 16/25.
  EXPECT_EQ(scb->scl, (std::array<std::uint16_t, 2>{16, 25}));
  // A value other than 0 is stored as 1.
  EXPECT_EQ(XP_SetGridMode(id, 0, 7), 0);
  EXPECT_EQ(scb->showGrid, 1);
  EXPECT_EQ(XP_SetGridMode(id, 0, 0), 0);
  EXPECT_EQ(scb->showGrid, 0);
  EXPECT_EQ(XP_SetGridMode(id, -1, 0), -4);
}

}  // namespace
}  // namespace QorvexR
