// The cell cursor: cursor texts built and parsed by the control
// object, and the cursor members of the public class.
#include "api/book_info.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include "support/test_support.h"

namespace QorvexR {
namespace {

TEST(Cursor, PositionTexts) {
  struct Case {
    std::int32_t sx, sy, ex, ey;
    const char* text;
  } cases[] = {{0, 0, -1, -1, "A1"},         {25, 9, -1, -1, "Z10"},  {26, 0, -1, -1, "AA1"},
               {255, 65535, -1, -1, "IV65536"}, {1, 2, 3, 4, "B3:D5"}, {51, 0, 52, 1, "AZ1:BA2"}};
  CExcelCtrl c;
  for (const auto& k : cases) EXPECT_EQ(c.SetPos(k.sx, k.sy, k.ex, k.ey), k.text);
  EXPECT_EQ(c.SetCell("B3", 2, 1), "B3_[2:1]");
  EXPECT_EQ(c.SetCell("B3", 0, 0), "B3");
  EXPECT_EQ(c.SetCell("B3", 0, -4), "B3_[0:-4]");
}

TEST(Cursor, ParsingElements) {
  struct Case {
    const char* text;
    CellRect pos;
    const char* next;  // text of the next element, or null
  } cases[] = {
      {"B3", {1, 2, -1, -1}, nullptr},
      {"b3", {1, 2, -1, -1}, nullptr},
      {"$B$3", {1, 2, -1, -1}, nullptr},
      {"1A2", {0, 11, -1, -1}, nullptr},
      {"B3:D5", {1, 2, 3, 4}, nullptr},
      {"B3_[2:1]", {3, 3, -1, -1}, nullptr},
      {"B3_[2:1", {3, 2, -1, -1}, nullptr},    // no closing bracket: y reads 0
      {"B3_[2]", {1, 2, -1, -1}, nullptr},     // no colon: no offset
      {"IV65536", {255, 65535, -1, -1}, nullptr},
      {"A1,C1_[0:1]", {0, 1, -1, -1}, "C1_[0:1]"},  // the offset applies to every element
      {"AB", {-1, -1, -1, -1}, nullptr},       // two letters: a name
      {"IW1", {-1, -1, -1, -1}, nullptr},      // column 257: a name
      {"A65537", {-1, -1, -1, -1}, nullptr},
      {"Total", {-1, -1, -1, -1}, nullptr},
      {"売上", {-1, -1, -1, -1}, nullptr},
      {"A_1", {-1, -1, -1, -1}, nullptr},
      {"Sales,B2", {-1, -1, -1, -1}, "B2"},
      {"**var", {-1, -1, -1, -1}, nullptr},  // variables have no position here
  };
  for (const auto& c : cases) {
    const CursorElement e = CExcelCtrl::StrToPos(0, -1, c.text, false);
    EXPECT_EQ(e.pos.left, c.pos.left) << c.text;
    EXPECT_EQ(e.pos.top, c.pos.top) << c.text;
    EXPECT_EQ(e.pos.right, c.pos.right) << c.text;
    EXPECT_EQ(e.pos.bottom, c.pos.bottom) << c.text;
    EXPECT_EQ(e.hasNext, c.next != nullptr) << c.text;
    if (c.next) {
      EXPECT_EQ(e.next, c.next) << c.text;
    }
  }
  const CursorElement v = CExcelCtrl::StrToPos(0, -1, "**Total_[1:2],B1", true);
  EXPECT_TRUE(v.isVariable);
  EXPECT_EQ(v.variable, "**Total_[1:2]");
  EXPECT_EQ(v.pos.left, 1);
  EXPECT_EQ(v.pos.top, 2);
  EXPECT_EQ(v.next, "B1");
  // A very long cursor text is parsed whole, without any cut.
  std::string longText(5000, '$');
  longText += "C7";
  EXPECT_EQ(CExcelCtrl::StrToPos(0, -1, longText, false).pos.left, 2);
}

TEST(Cursor, PublicMembers) {
  qtest::ScratchDir dir;
  Qorvex xl;
  EXPECT_EQ(xl.GetCellPos("C5").width, 2);
  EXPECT_EQ(xl.GetCellPos("C5").height, 4);
  EXPECT_EQ(xl.GetCellPos("Total").width, -1);
  EXPECT_EQ(xl.MaxData(ptEndPoint).width, -1);
  xl.Cell("A1");
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);

  ASSERT_EQ(xl.CreateBook(dir.File("c.xls"), 2, ver2003), 0);
  EXPECT_EQ(xl.MaxData(ptMaxPoint).width, 0);
  xl.Cell("A1:C1").Long(1);
  xl.Cell("A2").Long(2);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_EQ(xl.MaxData(ptEndPoint).width, 0);
  EXPECT_EQ(xl.MaxData(ptEndPoint).height, 1);
  EXPECT_EQ(xl.MaxData(ptMaxPoint).width, 2);
  EXPECT_EQ(xl.MaxData(ptMaxPoint).height, 1);
  xl.Cell("G4").Box(lsNormal, btBox);  // a blank cell
  EXPECT_EQ(xl.MaxArea(ptEndPoint).height, 3);
  EXPECT_EQ(xl.MaxArea(ptEndPoint).width, 6);

  std::int32_t x = -9, y = -9;
  xl.Cell("D7", 1, 1).GetCurrentPos(x, y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 7);
  xl.Cell("");
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.GetCurrentPos(x, y);  // the cursor is unchanged
  EXPECT_EQ(x, 4);
  xl.CloseBook(false);
}

}  // namespace
}  // namespace QorvexR
