#include "biff/biff_string.h"

#include <gtest/gtest.h>

#include <vector>

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "日本" in code page 932 and as UTF-16.
const std::string kNihonAnsi = "\x93\xFA\x96\x7B";
const std::u16string kNihon = u"\u65E5\u672C";

TEST(BiffString, CanUnicodePackBelow256Only) {
  EXPECT_TRUE(CanUnicodePack(u""));
  EXPECT_TRUE(CanUnicodePack(u"abc\u00FF"));
  EXPECT_FALSE(CanUnicodePack(u"abc\u0100"));
  EXPECT_FALSE(CanUnicodePack(kNihon));
}

TEST(BiffString, SetUniStringWPicksWidthAndWritesExactBytes) {
  struct Case {
    std::u16string text;
    std::size_t room;
    Bytes header, chars;
  } cases[] = {
      {u"ab\u00E9", 16, {3, 0, 0}, {'a', 'b', 0xE9}},             // packed, option 0
      {u"a" + kNihon, 16, {3, 0, 1}, {'a', 0, 0xE5, 0x65, 0x2C, 0x67}},  // option 1
      {u"abcdef", 4, {4, 0, 0}, {'a', 'b', 'c', 'd'}},            // cut to the room
      {u"a\U0001F600", 4, {1, 0, 1}, {'a', 0}},                   // pair not split
      {u"", 4, {0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    UniHeader ush{};
    Bytes dst(c.room, 0xCC);
    const int n = SetUNI_STRINGW(ush, dst, c.text);
    EXPECT_EQ(Bytes(ush.begin(), ush.end()), c.header);
    ASSERT_EQ(n, static_cast<int>(c.chars.size()));
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + n), c.chars);
  }
}

TEST(BiffString, SetUniStringConvertsOnlyTextWithHighBytes) {
  UniHeader ush{};
  Bytes dst(16);
  EXPECT_EQ(SetUNI_STRING(ush, dst, "Total"), 5);
  EXPECT_EQ(Bytes(ush.begin(), ush.end()), (Bytes{5, 0, 0}));
  // A double-byte text: two characters, twice that in bytes, option byte 1.
  EXPECT_EQ(SetUNI_STRING(ush, dst, kNihonAnsi), 4);
  EXPECT_EQ(Bytes(ush.begin(), ush.end()), (Bytes{2, 0, 1}));
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 4), (Bytes{0xE5, 0x65, 0x2C, 0x67}));
}

TEST(BiffString, ShortStringHasByteCountAndAtMost255Characters) {
  Bytes dst(600);
  EXPECT_EQ(SetSHORT_UNI_STRING(dst, "Sheet1"), 6);
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 8), (Bytes{6, 0, 'S', 'h', 'e', 'e', 't', '1'}));
  EXPECT_EQ(SetSHORT_UNI_STRING(dst, std::string(300, 'x')), 255);
  EXPECT_EQ(dst[0], 255);
  EXPECT_EQ(SetSHORT_UNI_STRING(dst, kNihonAnsi), 4);
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 2), (Bytes{2, 1}));
  Bytes tiny(1);
  EXPECT_EQ(SetSHORT_UNI_STRING(tiny, "x"), -1);
}

TEST(BiffString, UnicodeToAsciiCutsAtWholeCharacters) {
  char area[4] = {'#', '#', '#', '#'};
  // Four bytes of text into a 4-byte area: one byte stays for the
  // terminator, and the second character would be cut in half.
  EXPECT_EQ(UNICODEtoASCII(area, kNihon, true), 2);
  EXPECT_EQ(std::string(area), "\x93\xFA");
  EXPECT_EQ(UNICODEtoASCII(std::span<char>(), kNihon, true), 4);  // count only
  EXPECT_EQ(UNICODEtoASCII(std::span<char>(area, 0), kNihon, true), 0);
  char big[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  EXPECT_EQ(UNICODEtoASCII(big, u"ab", false), 2);
  EXPECT_EQ(big[2], '#');  // no terminator asked for
}

TEST(BiffString, TUnicnvConvertsBothWaysAndKeepsResults) {
  TUnicnv cnv;
  EXPECT_EQ(cnv.ASCIItoUNICODE(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(std::u16string(cnv.ASCIItoUNICODE(kNihonAnsi.c_str())), kNihon);
  EXPECT_EQ(std::string(cnv.UNICODEtoASCII(kNihon.c_str())), kNihonAnsi);
  EXPECT_EQ(cnv.UNICODEtoASCII(u""), nullptr);
  EXPECT_EQ(cnv.UNICODEtoASCII(static_cast<const char16_t*>(nullptr)), nullptr);
  char16_t units[4];
  EXPECT_EQ(cnv.ASCIItoUNICODE(units, kNihonAnsi + "x"), 3);
  char bytes[3];
  EXPECT_EQ(cnv.UNICODEtoASCII(bytes, kNihon), 2);  // the second character does not fit
}

TEST(BiffString, GetUniStringDecodesBoundedBodies) {
  struct Case {
    const char* name;
    Bytes body;
    int count;
    bool biff8;
    std::u16string text;
  } cases[] = {
      {"8-bit", {0, 'a', 'b', 'c'}, 3, true, u"abc"},
      {"latin-1", {0, 0xE9}, 1, true, u"\u00E9"},
      {"16-bit", {1, 0xE5, 0x65, 0x2C, 0x67}, 2, true, kNihon},
      {"runs and ext passed over", {0x0D, 1, 0, 2, 0, 0, 0, 0x42, 0x30}, 1, true, u"\u3042"},
      {"count beyond the body", {0, 'a', 'b'}, 50, true, u"ab"},
      {"odd 16-bit bytes", {1, 'a', 0, 'b'}, 2, true, u"a"},
      {"empty body", {}, 3, true, u""},
      {"negative count", {0, 'a'}, -1, true, u""},
      {"biff5 code page 932", {0x93, 0xFA, 0x96, 0x7B, 'x'}, 5, false, kNihon + u"x"},
      {"biff5 cut lead byte", {'a', 0x93}, 2, false, u"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBiffString bs;
    EXPECT_EQ(bs.GetUniString(c.body, c.count, c.biff8), static_cast<int>(c.text.size()));
    EXPECT_EQ(bs.Unicode(), c.text);
  }
  CBiffString bs;
  char16_t dst[3] = {u'#', u'#', u'#'};
  EXPECT_EQ(bs.GetUniString(Bytes{0, 'a', 'b', 'c', 'd'}, 4, true, dst), 2);
  EXPECT_EQ(std::u16string(dst), u"ab");
  EXPECT_EQ(bs.GetUniString(Bytes{0, 'a'}, 1, true, std::span<char16_t>(dst, 0)), 0);
}

TEST(BiffString, GetSjsStringReservesAndConverts) {
  CBiffString bs;
  const Bytes wide = {1, 0xE5, 0x65, 0x2C, 0x67};
  EXPECT_EQ(bs.GetSJSString(wide, 2, true), 4);  // 2 x the count
  char dst[4];
  EXPECT_EQ(bs.GetSJSString(wide, 2, true, dst), 2);  // whole characters within 3 bytes
  EXPECT_EQ(std::string(dst), "\x93\xFA");
  // BIFF5 bytes are taken as they stand.
  const Bytes biff5 = {0x93, 0xFA, 'x'};
  EXPECT_EQ(bs.GetSJSString(biff5, 3, false), 3);
  char out[8];
  EXPECT_EQ(bs.GetSJSString(biff5, 3, false, out), 3);
  EXPECT_EQ(std::string(out), "\x93\xFAx");
  // An 8-bit BIFF8 character above 0x7F is converted, never copied as a
  // byte that code page 932 would read as a lead byte.
  EXPECT_EQ(bs.GetSJSString(Bytes{0, 0xE9, 'a'}, 2, true, out), 2);
  EXPECT_EQ(std::string(out), "?a");
}

TEST(BiffString, BstrConvertsOnce) {
  _bstr b;
  EXPECT_EQ(std::string(b.WideCharToMultiByte(kNihon)), kNihonAnsi);
  EXPECT_EQ(std::string(b.WideCharToMultiByte(u"other")), kNihonAnsi);
}

}  // namespace
}  // namespace QorvexR

namespace QorvexR {
namespace {

TEST(BiffString, FindUnitAgreesWithALinearSearch) {
  // Every length up to 20 and every position of the unit sought, including
  // units that differ from it only in one byte (0x0A00, 0x010A).
  for (std::size_t n = 0; n <= 20; ++n) {
    for (std::size_t at = 0; at <= n; ++at) {
      std::u16string s(n, u'x');
      if (n > 0) s[n / 2] = static_cast<char16_t>(0x0A00);
      if (n > 1) s[n - 1] = static_cast<char16_t>(0x010A);
      if (at < n) s[at] = u'\n';
      EXPECT_EQ(FindUnit(s, u'\n'), std::u16string_view(s).find(u'\n')) << n << " " << at;
    }
  }
  EXPECT_EQ(HashUnits(u"abc"), HashUnits(std::u16string(u"abcd").substr(0, 3)));
  EXPECT_NE(HashUnits(u"abc"), HashUnits(u"abd"));
}

}  // namespace
}  // namespace QorvexR
