// Number formats and colours: colour-word translation, FORMAT bodies and
// numbering, the built-in strings, GCD, the colour keywords and drawing
// colour references.
#include "format/number_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/fcb.h"
#include "engine/session.h"
#include "format/palette.h"
#include "model/list.h"
#include "platform/codepage.h"
#include "support/test_support.h"
#include "format/new_book.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string A(const char* utf8) { return platform::Utf8ToAnsi(utf8); }

Bytes LastBody(const List& list) {
  const ListNode* n = list.tailp();
  return n ? Bytes(n->body(), n->body() + n->len()) : Bytes{};
}

TEST(FormatString, ColourWordsOutsideQuotesBecomeKeywords) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"[赤]0.00", "[Red]0.00"},
      {"\"[赤]\"0.00", "\"[赤]\"0.00"},                    // quoted: unchanged
      {"[青]#,##0;[赤]-#,##0", "[Blue]#,##0;[Red]-#,##0"},
      {"[色10]0", "[Color10]0"},
      {"[赤色]0", "[RedColor]0"},                          // each word tried once, in table order
      {"[色赤]0", "[Color赤]0"},                           // 赤 comes before 色 in the table
      {"[緑][黄][白][黒][水][紫]", "[Green][Yellow][White][Black][Cyan][Magenta]"},
      {"赤[0]", "赤[0]"},                                  // a word not after "[" stays
      {"[$-411]ggge\"年\"", "[$-411]ggge\"年\""},
      // The trail byte of ー is '[': double-byte characters are passed over whole.
      {"ー赤", "ー赤"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(SetFmtString(A(c.in), out, 255), static_cast<int>(A(c.out).size())) << c.in;
    EXPECT_EQ(out, A(c.out)) << c.in;
  }
  std::string out;
  EXPECT_EQ(SetFmtString(std::string(254, '0'), out, 255), 254);
  EXPECT_EQ(SetFmtString(std::string(255, '0'), out, 255), -1);
  EXPECT_EQ(SetFmtString(A("[赤]") + std::string(250, '0'), out, 255), -1);  // 255 after translation
}

using FormatBook = NewBook;

TEST_F(FormatBook, UserIndexesAndRecordBytes) {
  Open(2003);
  const std::int32_t total = fcb->FormatList.totalSize();
  EXPECT_EQ(XP_FmtNo(id, "0.00"), 176);  // built-in index 2 is not consulted
  EXPECT_EQ(LastBody(fcb->FormatList), (Bytes{0xB0, 0x00,  // index 176
                                               0x04, 0x00,  // 4 characters
                                               0x00,        // 8-bit
                                               '0', '.', '0', '0'}));
  EXPECT_EQ(XP_FmtNo(id, "0.00"), 176);
  EXPECT_EQ(XP_FmtNo(id, "0.0"), 177);
  EXPECT_EQ(fcb->FormatList.totalSize(), total + 13 + 12);
  EXPECT_EQ(XP_FmtNo(id, A("[赤]0.00")), 178);
  EXPECT_EQ(XP_FmtNo(id, "[Red]0.00"), 178);  // the stored, translated string is compared
  // A seeded format is found among the book's records.
  EXPECT_EQ(XP_FmtNo(id, "\\$#,##0_);\\(\\$#,##0\\)"), 23);

  // A Japanese string is stored as UTF-16.
  EXPECT_EQ(XP_FmtNo(id, A("ggge\"年\"m\"月\"d\"日\"")), 179);
  const Bytes era = LastBody(fcb->FormatList);
  ASSERT_EQ(era.size(), 5u + 2 * 15);
  EXPECT_EQ(era[2] | era[3] << 8, 15);
  EXPECT_EQ(era[4], 1);
  EXPECT_EQ(era[5], 'g');
  EXPECT_EQ(era[6], 0);
  EXPECT_EQ(era[15] | era[16] << 8, 0x5E74);  // 年

  // Length limits: at most 255 bytes after translation in BIFF8.
  EXPECT_EQ(XP_FmtNo(id, std::string(255, '#')), 180);
  EXPECT_EQ(XP_FmtNo(id, std::string(256, '#')), -31);
  EXPECT_EQ(XP_FmtNo(id, std::string(257, '#')), -31);
  EXPECT_EQ(XP_FmtNo(id, ""), -31);
  EXPECT_EQ(XP_FmtNo(0, "0"), -3);
  EXPECT_EQ(fcb->nNextFmt, 181);

  // A template whose highest index is 200 continues at 201.
  fcb->nNextFmt = 201;
  EXPECT_EQ(XP_FmtNo(id, "0.000"), 201);
  // The 16-bit index runs out.
  fcb->nNextFmt = 0x10000;
  EXPECT_EQ(XP_FmtNo(id, "0.0000"), -41);
}

TEST_F(FormatBook, Biff5RecordsHoldCodePageBytes) {
  Open(95);
  const std::string fmt = A("yyyy\"年\"");
  EXPECT_EQ(XP_FmtNo(id, fmt), 176);
  Bytes want(fmt.begin(), fmt.end());
  const std::uint8_t head[3] = {0xB0, 0x00, static_cast<std::uint8_t>(fmt.size())};  // index 176, byte count
  want.insert(want.begin(), head, head + 3);
  EXPECT_EQ(LastBody(fcb->FormatList), want);
  EXPECT_EQ(XP_FmtNo(id, std::string(254, '0')), 177);
  EXPECT_EQ(XP_FmtNo(id, std::string(255, '0')), -31);
  EXPECT_EQ(XP_FmtNo(id, std::string(256, '0')), -31);
}

TEST(BuiltInFormats, TableHoldsTheBuiltInStrings) {
  const auto table = XFmtTbl();
  ASSERT_EQ(table.size(), 48u);  // 47 formats and General
  EXPECT_EQ(table.back().index, 0);
  EXPECT_TRUE(table.back().text.empty());
  struct Case {
    int index;
    const char* text;
  } cases[] = {
      {1, "0"},
      {14, "yyyy/m/d"},
      {5, "\"\\\"#,##0;\"\\\"\\-#,##0"},
      {13, "# ?\?/??"},
      {31, "yyyy\"年\"m\"月\"d\"日\""},
      {33, "h\"時\"mm\"分\"ss\"秒\""},
      {41, "_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ "},
      {58, "ggge\"年\"m\"月\"d\"日\""},
      {0, ""},
  };
  for (const auto& c : cases) {
    std::string text;
    ASSERT_TRUE(FindBuiltInFormat(c.index, text)) << c.index;
    EXPECT_EQ(text, A(c.text)) << c.index;
  }
  std::string text;
  for (int missing : {27, 34, 50, 164, 176}) EXPECT_FALSE(FindBuiltInFormat(missing, text)) << missing;
  // The yen sign of the currency formats is the single byte 0x5C.
  ASSERT_TRUE(FindBuiltInFormat(42, text));
  EXPECT_EQ(text.substr(2, 3), "\"\\\"");
}

TEST(Gcd, AnswersForAnyOperands) {
  struct Case {
    std::int64_t a, b, gcd;
  } cases[] = {{12, 18, 6}, {18, 12, 6},          {7, 7, 7},  {1, 1000000000, 1}, {1000000000, 999999999, 1},
               {625, 1000, 125}, {0, 5, 5},       {0, 0, 1},  {-4, 6, 2},         {INT64_MIN, 2, 2}};
  for (const auto& c : cases) EXPECT_EQ(GetGCD(c.a, c.b), c.gcd) << c.a << " " << c.b;
}

TEST(Colours, FormatKeywordsAndDrawingColours) {
  struct Keyword {
    const char* text;
    int index;
    std::size_t len;
  } keywords[] = {{"[Red]", 10, 5},    {"[red]0.0", 10, 5}, {"[MAGENTA]", 14, 9}, {"[Cyan]", 15, 6},
                  {"[White]", 9, 7},   {"[Black]", 8, 7},   {"[Yellow]", 13, 8},  {"[Green]", 11, 7},
                  {"[Blue]", 12, 6},   {"[Orange]", -1, 0}, {"[Re", -1, 0}};
  for (const auto& k : keywords) {
    std::size_t len = 0;
    EXPECT_EQ(FindFormatColor(k.text, len), k.index) << k.text;
    if (k.index >= 0) {
      EXPECT_EQ(len, k.len) << k.text;
    }
  }
  EXPECT_EQ(ColorTable().size(), 8u);

  struct Drawing {
    std::uint32_t value, ref;
  } colours[] = {
      {0x08000040, 0x01000040},  // palette entry 64
      {0x08000041, 0x01000041},
      {0x00123456, 0x00123456},
      {0x07ABCDEF, 0x00ABCDEF},
      {0x10FF0000, 500},         // shading: 255 / 510 x 1000
      {0x10800200, 749},         // bits 8-15 are 2: 510 - 128 = 382
      {0x10000000, 0},
      {0x18330000, 100},         // bit 28 wins over bit 27
  };
  for (const auto& c : colours) EXPECT_EQ(GetPaletteRGB(c.value), c.ref) << std::hex << c.value;
}

}  // namespace
}  // namespace QorvexR
