// Font properties of a cell: one item of the cell's font replaced, and the
// steps remembered for cells of the same XF.
#include "format/font_item.h"

#include <gtest/gtest.h>

#include "engine/cell_write.h"
#include "format/font.h"
#include "format/new_book.h"
#include "format/xf_registry.h"

namespace QorvexR {
namespace {

using FontItem = NewBook;

struct ReadBack {
  std::string name;
  double point = 0;
  int color = 0, style = 0, uline = 0;
};

ReadBack FontOf(std::uint32_t id, int x, int y) {
  ReadBack r;
  EXPECT_EQ(XP_GetFontItem(id, 0, x, y, r.name, 65, &r.point, &r.color, &r.style, &r.uline), 0);
  return r;
}

int XfOf(std::uint32_t id, int x, int y) {
  std::int32_t xf = -1;
  EXPECT_EQ(XP_GetCellAttr(id, x, y, &xf), 0);
  return xf;
}

TEST_F(FontItem, ARepeatedStepGivesTheXfOfTheFirst) {
  for (std::int32_t version : {95, 2003}) {
    Open(version);
    const FontItemChange bold{FontItemChange::kStyle, {}, kFontBold};
    const FontItemChange arial{FontItemChange::kName, "Arial"};
    const FontItemChange big{FontItemChange::kPoint, {}, 14.0};
    for (int x = 0; x < 3; ++x) {
      ASSERT_EQ(XP_WriteDouble(id, 0, x, 0, x), 0);
      for (const FontItemChange* c : {&arial, &bold, &big}) ASSERT_EQ(XP_SetFontItem(id, 0, x, 0, *c), 0);
    }
    const int xf = XfOf(id, 0, 0);
    EXPECT_GE(xf, kFirstUserXf) << version;
    EXPECT_EQ(XfOf(id, 1, 0), xf);
    EXPECT_EQ(XfOf(id, 2, 0), xf);
    const ReadBack f = FontOf(id, 2, 0);
    EXPECT_EQ(f.name, "Arial");
    EXPECT_DOUBLE_EQ(f.point, 14.0);
    EXPECT_EQ(f.style, kFontBold);
    // A request the book cannot make leaves the font as it is.
    const FontItemChange tooLong{FontItemChange::kName, std::string_view("0123456789012345678901234567890123")};
    EXPECT_EQ(XP_SetFontItem(id, 0, 2, 0, tooLong), 0);
    EXPECT_EQ(FontOf(id, 2, 0).name, "Arial");
    XP_Cancel(id);
  }
}

// A cell of the default XF takes the book's default font; a step made before
// the default font changed must not be repeated after.
TEST_F(FontItem, StepsFollowTheDefaultFont) {
  Open(2003);
  const FontItemChange bold{FontItemChange::kStyle, {}, kFontBold};
  ASSERT_EQ(XP_WriteDouble(id, 0, 0, 0, 1.0), 0);
  ASSERT_EQ(XP_SetFontItem(id, 0, 0, 0, bold), 0);
  ASSERT_EQ(XP_SetDefFont(id, "Arial", 10.0), 0);
  ASSERT_EQ(XP_WriteDouble(id, 0, 1, 0, 2.0), 0);
  ASSERT_EQ(XP_SetFontItem(id, 0, 1, 0, bold), 0);
  const ReadBack f = FontOf(id, 1, 0);
  EXPECT_EQ(f.name, "Arial");
  EXPECT_DOUBLE_EQ(f.point, 10.0);
  EXPECT_EQ(f.style, kFontBold);
  EXPECT_NE(XfOf(id, 1, 0), XfOf(id, 0, 0));
}

TEST_F(FontItem, ErrorsOfTheCellAndTheBook) {
  Open(2003);
  const FontItemChange bold{FontItemChange::kStyle, {}, kFontBold};
  EXPECT_EQ(XP_SetFontItem(0, 0, 0, 0, bold), -34);       // no book: nothing to read back
  EXPECT_EQ(XP_SetFontItem(id, 0, 256, 0, bold), -32);    // outside the sheet
  EXPECT_EQ(XP_SetFontItem(id, 5, 0, 0, bold), -4);       // no such sheet
  // A cell without a record gets a BLANK record with the font.
  ASSERT_EQ(XP_SetFontItem(id, 0, 3, 4, bold), 0);
  EXPECT_EQ(FontOf(id, 3, 4).style, kFontBold);
}

}  // namespace
}  // namespace QorvexR
