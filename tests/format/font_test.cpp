// Fonts: the FONT bodies built for requests, numbering without font 4, reuse
// of equal records, the default font rewritten in place, and read-back.
#include "format/font.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/fcb.h"
#include "engine/session.h"
#include "model/list.h"
#include "platform/codepage.h"
#include "support/test_support.h"
#include "format/new_book.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string A(const char* utf8) { return platform::Utf8ToAnsi(utf8); }

Bytes BodyOf(const List& list, int pos) {
  const ListNode* n = list.headp();
  for (int i = 0; n && i < pos; ++i) n = n->nextp;
  if (!n) return {};
  return Bytes(n->body(), n->body() + n->len());
}

using Book = NewBook;

TEST(FontRecord, Biff8BodiesFieldByField) {
  // Arial 11, bold italic, superscript and subscript both asked, single underline, red.
  const Bytes arial = SetFontRec97("Arial", 11.0, 10, kFontBold | kFontItalic | kFontSuper | kFontSub, 1);
  const Bytes want = {
      0xDC, 0x00,  // height 220 twips
      0x02, 0x00,  // italic only: bold goes into the weight
      0x0A, 0x00,  // colour 10
      0xBC, 0x02,  // weight 700
      0x02, 0x00,  // subscript wins over superscript
      0x01,        // single underline
      0x00,        // family
      0x80,        // character set 128
      0xA2,        // reserved byte as the request writes it
      0x05,        // 5 characters
      0x00,        // 8-bit characters
      'A', 'r', 'i', 'a', 'l'};
  EXPECT_EQ(arial, want);

  // A Japanese name goes in as UTF-16; strikeout sets grbit 0x0008.
  const Bytes gothic = SetFontRec97(A("ＭＳ ゴシック"), 9.0, 0, kFontStrike, 2);
  ASSERT_EQ(gothic.size(), 16u + 2 * 7);
  EXPECT_EQ(gothic[0] | gothic[1] << 8, 180);
  EXPECT_EQ(gothic[2] | gothic[3] << 8, 0x0008);
  EXPECT_EQ(gothic[4] | gothic[5] << 8, 0x7FFF);  // colour 0: automatic
  EXPECT_EQ(gothic[6] | gothic[7] << 8, 400);
  EXPECT_EQ(gothic[10], 2);
  EXPECT_EQ(gothic[14], 7);
  EXPECT_EQ(gothic[15], 1);
  EXPECT_EQ(gothic[16] | gothic[17] << 8, 0xFF2D);  // Ｍ
  EXPECT_EQ(gothic[28] | gothic[29] << 8, 0x30AF);  // ク
}

TEST(FontRecord, Biff5BodyHoldsCodePageBytes) {
  const Bytes b = SetFontRec95("", 12.5, 12, kFontBold, 0);  // empty name: the Mincho face
  const std::string mincho = A("明朝");
  Bytes want = {0xFA, 0x00, 0x00, 0x00, 0x0C, 0x00, 0xBC, 0x02, 0x00, 0x00, 0x00, 0x00, 0x80, 0xA2, 0x04};
  want.insert(want.end(), mincho.begin(), mincho.end());
  EXPECT_EQ(b, want);
}

TEST(FontRecord, SizesColoursAndStylesAreLimited) {
  struct Case {
    double point;
    int twips;
  } sizes[] = {{10.99, 219}, {0.0, 220}, {-3.0, 220}, {0.5, 20}, {500.0, 8180}, {409.0, 8180}, {1.0, 20}};
  for (const auto& c : sizes) {
    const Bytes b = SetFontRec97("A", c.point, 0, 0, 0);
    EXPECT_EQ(b[0] | b[1] << 8, c.twips) << c.point;
  }
  const Bytes neg = SetFontRec97("A", 11.0, -5, -1, -1);
  EXPECT_EQ(neg[4] | neg[5] << 8, 0x7FFF);
  EXPECT_EQ(neg[2] | neg[3] << 8, 0);
  EXPECT_EQ(neg[6] | neg[7] << 8, 400);
  EXPECT_EQ(neg[10], 0);
  EXPECT_TRUE(SetFontRec97(std::string(33, 'x'), 11.0, 0, 0, 0).empty());
  EXPECT_FALSE(SetFontRec97(std::string(32, 'x'), 11.0, 0, 0, 0).empty());
}

TEST_F(Book, NumbersSkipFourAndEqualRequestsShareOneRecord) {
  for (std::int32_t version : {95, 2003}) {
    Open(version);
    const std::int32_t total = fcb->FontList.totalSize();
    ASSERT_EQ(fcb->FontList.count(), 5);
    // The seeds never match a request (family and reserved byte differ).
    EXPECT_EQ(XP_FontNo(id, "", -1.0, 0, 0, 0), 6) << version;
    EXPECT_EQ(XP_FontNo(id, "", -1.0, 0, 0, 0), 6);
    EXPECT_EQ(XP_FontNo(id, fcb->pszDefFont, 11.0, -1, -1, -1), 6);  // the same request spelled out
    EXPECT_EQ(XP_FontNo(id, "Arial", 11.0, 0, kFontBold, 0), 7);
    EXPECT_EQ(XP_FontNo(id, "Arial", 11.0, 0, kFontItalic, 0), 8);
    EXPECT_EQ(XP_FontNo(id, "Arial", 11.0, 0, kFontBold, 0), 7);
    EXPECT_EQ(fcb->FontList.count(), 8);
    const Bytes f6 = BodyOf(fcb->FontList, 5), f7 = BodyOf(fcb->FontList, 6), f8 = BodyOf(fcb->FontList, 7);
    EXPECT_EQ(fcb->FontList.totalSize(), total + static_cast<std::int32_t>(12 + f6.size() + f7.size() + f8.size()));
    EXPECT_EQ(XP_FontNo(id, std::string(33, 'x'), 11.0, 0, 0, 0), -31);
    EXPECT_EQ(fcb->FontList.count(), 8);
    XP_Cancel(id);
  }
  EXPECT_EQ(XP_FontNo(0, "Arial", 11.0, 0, 0, 0), -3);
}

TEST_F(Book, ReadBackDecodesEveryField) {
  Open(2003);
  const int no = XP_FontNo(id, "Courier New", 10.5, 12, kFontBold | kFontItalic | kFontStrike | kFontSuper, 2);
  std::string name;
  double point = 0;
  int color = 0, style = 0, uline = 0;
  ASSERT_EQ(XM_GetCellFont97(fcb->FontList, no, name, 65, point, color, style, uline), 0);
  EXPECT_EQ(name, "Courier New");
  EXPECT_DOUBLE_EQ(point, 10.5);
  EXPECT_EQ(color, 12);
  EXPECT_EQ(style, kFontBold | kFontItalic | kFontStrike | kFontSuper);
  EXPECT_EQ(uline, 2);

  // Font 4 does not exist; font 5 is the fifth record (6 points in a BIFF8 book).
  EXPECT_EQ(XM_GetCellFont97(fcb->FontList, 4, name, 65, point, color, style, uline), -1);
  EXPECT_EQ(XM_GetCellFont97(fcb->FontList, -1, name, 65, point, color, style, uline), -1);
  EXPECT_EQ(XM_GetCellFont97(fcb->FontList, 99, name, 65, point, color, style, uline), -1);
  ASSERT_EQ(XM_GetCellFont97(fcb->FontList, 5, name, 65, point, color, style, uline), 0);
  EXPECT_DOUBLE_EQ(point, 6.0);
  EXPECT_EQ(name, A("ＭＳ Ｐゴシック"));
  EXPECT_EQ(color, 0);  // 0x7FFF is reported as automatic
  EXPECT_EQ(style, 0);

  // The name must fit with its terminator: 15 bytes need 16.
  EXPECT_EQ(XM_GetCellFont97(fcb->FontList, 0, name, 15, point, color, style, uline), -1);
  EXPECT_EQ(XM_GetCellFont97(fcb->FontList, 0, name, 16, point, color, style, uline), 0);

  // Any weight other than 400 counts as bold; sss bit 1 is subscript.
  List list;
  Bytes light = SetFontRec97("X", 8.0, 0, kFontSub, 0);
  light[6] = 0x2C;  // weight 300
  light[7] = 0x01;
  list.apd(0x0031, static_cast<int>(light.size()), light.data());
  ASSERT_EQ(XM_GetCellFont97(list, 0, name, 65, point, color, style, uline), 0);
  EXPECT_EQ(style, kFontBold | kFontSub);

  // A body shorter than its name length announces is not read.
  Bytes cut = SetFontRec97("Arial", 8.0, 0, 0, 0);
  cut.resize(18);
  list.apd(0x0031, static_cast<int>(cut.size()), cut.data());
  EXPECT_EQ(XM_GetCellFont97(list, 1, name, 65, point, color, style, uline), -1);
}

TEST_F(Book, Biff5ReadBackKeepsCodePageName) {
  Open(95);
  std::string name;
  double point = 0;
  int color = 0, style = 0, uline = 0;
  ASSERT_EQ(XM_GetCellFont95(fcb->FontList, 1, name, 65, point, color, style, uline), 0);
  EXPECT_EQ(name, A("明朝"));
  EXPECT_EQ(style, kFontBold);  // seed 2: weight 700
  ASSERT_EQ(XM_GetCellFont95(fcb->FontList, 5, name, 65, point, color, style, uline), 0);
  EXPECT_DOUBLE_EQ(point, 11.0);
}

TEST_F(Book, DefaultFontIsRewrittenInPlace) {
  Open(2003);
  const std::int32_t total = fcb->FontList.totalSize();
  const Bytes f0 = BodyOf(fcb->FontList, 0);
  ASSERT_EQ(f0.size(), 32u);  // ＭＳ Ｐゴシック: 8 characters
  ASSERT_EQ(XP_SetDefFont(id, A("ＭＳ 明朝"), 12.0), 0);
  EXPECT_EQ(fcb->FontList.count(), 5);

  const Bytes n0 = BodyOf(fcb->FontList, 0);
  ASSERT_EQ(n0.size(), 16u + 2 * 5);
  EXPECT_EQ(n0[0] | n0[1] << 8, 240);
  EXPECT_EQ(n0[11], 1);                          // family of a Mincho face
  EXPECT_TRUE(std::equal(n0.begin() + 2, n0.begin() + 11, f0.begin() + 2));  // other fields kept
  EXPECT_EQ(n0[14], 5);
  EXPECT_EQ(n0[15], 1);
  EXPECT_EQ(n0[24] | n0[25] << 8, 0x671D);      // 朝

  const Bytes n5 = BodyOf(fcb->FontList, 4);
  EXPECT_EQ(n5[0] | n5[1] << 8, 140);            // 7 points
  EXPECT_EQ(n5[11], 1);
  EXPECT_EQ(n5[14], 6);                          // ＭＳ Ｐ明朝
  EXPECT_EQ(fcb->FontList.totalSize(), total - 6 - 4);  // 8 -> 5 and 8 -> 6 characters

  EXPECT_EQ(fcb->pszDefFont, A("ＭＳ 明朝"));
  EXPECT_DOUBLE_EQ(fcb->dDefPoint, 12.0);
  // Later requests take the new defaults.
  const int no = XP_FontNo(id, "", -1.0, 0, 0, 0);
  std::string name;
  double point = 0;
  int color, style, uline;
  ASSERT_EQ(XM_GetCellFont97(fcb->FontList, no, name, 65, point, color, style, uline), 0);
  EXPECT_EQ(name, A("ＭＳ 明朝"));
  EXPECT_DOUBLE_EQ(point, 12.0);

  // Back to a Gothic face: font 5 becomes the proportional Gothic of 6 points.
  ASSERT_EQ(XP_SetDefFont(id, "Arial", -1.0), 0);
  const Bytes a0 = BodyOf(fcb->FontList, 0);
  EXPECT_EQ(a0.size(), 16u + 5);
  EXPECT_EQ(a0[0] | a0[1] << 8, 240);  // size kept
  EXPECT_EQ(a0[15], 0);
  const Bytes g5 = BodyOf(fcb->FontList, 4);
  EXPECT_EQ(g5[0] | g5[1] << 8, 120);
  EXPECT_EQ(g5[14], 8);
  EXPECT_EQ(XP_SetDefFont(id, "", 0.0), 0);  // size 0 becomes 11
  EXPECT_DOUBLE_EQ(fcb->dDefPoint, 11.0);
  EXPECT_EQ(fcb->pszDefFont, "Arial");
}

TEST_F(Book, DefaultFontThatDoesNotFitChangesNothing) {
  Open(2003);
  const Bytes before = BodyOf(fcb->FontList, 0);
  const std::int32_t total = fcb->FontList.totalSize();
  // 32 UTF-16 characters need 16 + 64 bytes: more than the 79-byte room.
  EXPECT_EQ(XP_SetDefFont(id, A("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ"), 11.0), -31);
  EXPECT_EQ(XP_SetDefFont(id, std::string(64, 'x'), 11.0), -31);  // no room for the terminator
  EXPECT_EQ(BodyOf(fcb->FontList, 0), before);
  EXPECT_EQ(fcb->FontList.totalSize(), total);
  EXPECT_EQ(fcb->pszDefFont, A("ＭＳ Ｐゴシック"));
  // 63 single-byte characters fit both the store and the room (16 + 63).
  EXPECT_EQ(XP_SetDefFont(id, std::string(63, 'x'), 11.0), 0);
  EXPECT_EQ(BodyOf(fcb->FontList, 0).size(), 79u);
  EXPECT_EQ(XP_SetDefFont(0, "x", 11.0), -3);
}

TEST_F(Book, Biff5DefaultFontChangesOnlyFontZero) {
  Open(95);
  const Bytes f5 = BodyOf(fcb->FontList, 4);
  ASSERT_EQ(XP_SetDefFont(id, A("ＭＳ Ｐ明朝"), 10.0), 0);
  const Bytes n0 = BodyOf(fcb->FontList, 0);
  EXPECT_EQ(n0[0] | n0[1] << 8, 200);
  EXPECT_EQ(n0[11], 0);  // family is a BIFF8 rule
  EXPECT_EQ(n0[14], 11);
  EXPECT_EQ(std::string(n0.begin() + 15, n0.end()), A("ＭＳ Ｐ明朝"));
  EXPECT_EQ(BodyOf(fcb->FontList, 4), f5);
  // 64 bytes fit the BIFF5 room (15 + 64 = 79) but not the store with its terminator.
  EXPECT_EQ(XP_SetDefFont(id, std::string(64, 'y'), 10.0), -31);
}

TEST(FontName, MinchoFaces) {
  struct Case {
    std::string name;
    int mincho;
  } cases[] = {
      {A("明朝"), 1},
      {A("ＭＳ Ｐ明朝"), 1},
      {A("ＭＳ ゴシック"), 0},
      {"Arial", 0},
      {"", 0},
      {A("朝"), 0},
      // The last four bytes spell 明朝 but start inside a double-byte character.
      {std::string("\x81\x96\xBE\x92\xA9", 5), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetMinchoFlg(c.name), c.mincho) << platform::AnsiToUtf8(c.name);
}

}  // namespace
}  // namespace QorvexR
