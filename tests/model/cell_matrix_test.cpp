/*
 * Checks CMXTbl, which keeps one entry per row for rows 0 to 65535 in blocks of 256. The tests
 * store entries, then search, insert and delete rows. They look at where each entry ends up and
 * which blocks remain.
 */
#include "model/cell_matrix.h"

#include <gtest/gtest.h>

namespace QorvexR {
namespace {

std::uint8_t tag[8];
// Entries are recognised by their address within tag, so a moved row can be followed.
RowRun Entry(int i) { return RowRun{tag + (i % 8), 1, 1}; }

TEST(CellMatrix, IgnoresRowsOutsideTheSheetAndFindsRowsAbove) {
  CMXTbl m;
  EXPECT_FALSE(m.SetRow(70000, Entry(1)));
  EXPECT_FALSE(m.SetRow(-1, Entry(1)));
  EXPECT_EQ(m.GetRow(70000), nullptr);
  EXPECT_TRUE(m.IsEmpty());
  for (int y : {0, 10, 300, 65535}) m.SetRow(y, Entry(y));
  struct Case { int below, prev; };
  for (Case c : {Case{0, -1}, Case{1, 0}, Case{300, 10}, Case{301, 300}, Case{65535, 300}, Case{65536, 65535}})
    EXPECT_EQ(m.PrevRow(c.below), c.prev) << c.below;
  m.SetRow(300, RowRun{});  // emptied: the search passes over it, its block goes
  EXPECT_EQ(m.PrevRow(65535), 10);
  EXPECT_FALSE(m.IsValid(1));
  EXPECT_EQ(m.NextRow(11), 65535);
  EXPECT_EQ(m.nFirst, 0);
  // Row 65535 still holds block 65535 / 256 = 255.
  EXPECT_EQ(m.nLast, 255);
}

TEST(CellMatrix, RowInsertAndDeleteMoveRowsAcrossBlocks) {
  CMXTbl m;
  m.SetRow(255, Entry(3));
  m.RowInsert(255);
  EXPECT_EQ(m.GetRow(255), nullptr);
  ASSERT_NE(m.GetRow(256), nullptr);
  EXPECT_EQ(m.GetRow(256)->data, tag + 3);
  EXPECT_TRUE(m.IsValid(1));
  EXPECT_FALSE(m.IsValid(0));  // block 0 became empty
  m.RowDelete(0, true);
  ASSERT_NE(m.GetRow(255), nullptr);
  EXPECT_EQ(m.GetRow(256), nullptr);

  CMXTbl e;
  e.SetRow(65280, Entry(1));
  e.SetRow(65534, Entry(2));
  e.SetRow(65535, Entry(5));
  // Rows from 65280 on move down by one. Row 65535 has nowhere to go, so its entry is handed back
  // to the caller.
  RowRun dropped = e.RowInsert(65280);
  EXPECT_EQ(dropped.data, tag + 5);
  EXPECT_EQ(e.GetRow(65280), nullptr);
  EXPECT_EQ(e.GetRow(65281)->data, tag + 1);
  EXPECT_EQ(e.GetRow(65535)->data, tag + 2);
  RowRun removed = e.RowDelete(65281, false);
  EXPECT_EQ(removed.data, tag + 1);
  EXPECT_EQ(e.GetRow(65281), nullptr);
}

}  // namespace
}  // namespace QorvexR
