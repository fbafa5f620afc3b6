// Values read back from a book being written (its cell lists), and the same
// book read again from the file its close wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "biff/sst.h"
#include "read/cell_read_support.h"

namespace QorvexR {
namespace {

using qtest::Bytes;

// The record's own length and the length of the whole entry are passed separately, so extra can
// carry records that stay with the cell, such as a formula's cached string. The last column falls
// back to sx when ex is negative; a record that spans columns must pass it, as the MULRK at 9 does
// with 10.
int Add(ListEx& l, std::uint16_t id, const Bytes& body, int sy, int sx, int ex = -1, const Bytes& extra = {}) {
  Bytes data = body;
  data.insert(data.end(), extra.begin(), extra.end());
  return l.srtapd(id, static_cast<int>(body.size()), data.data(), sy, sx, ex < 0 ? sx : ex, 0,
                  static_cast<int>(data.size()));
}

Bytes Framed(std::uint16_t id, const Bytes& body) { return qtest::Frame({{id, body}}); }

struct Got {
  std::int32_t type, lng, xf;
  double dbl;
  std::string text;
};

// The starting values -99 and -1 show up in a failed comparison if the call leaves type or xf
// untouched. buf is the capacity handed over, terminator included, and with 0 the text is not
// looked at.
Got Get(std::uint32_t id, int x, int y, std::size_t buf = 64) {
  Got g{-99, 0, -1, 0, {}};
  std::vector<char16_t> b(buf + 1, u'?');
  g.type = XP_GetCellDataW(id, 0, x, y, g.lng, g.dbl, std::span<char16_t>(b.data(), buf), g.xf);
  if (buf) g.text = platform::Utf16ToUtf8(std::u16string(b.data()));
  return g;
}

struct Want {
  int x, type;
  double dbl;
  const char* text;
};

// Looks at row 0 of sheet 0 only. The double is compared for integers, numbers and booleans or
// errors, the integer output for integers alone, and the XF only where a cell exists.
void Check(std::uint32_t id, const std::vector<Want>& want, bool xfKnown) {
  for (const Want& w : want) {
    const Got g = Get(id, w.x, 0);
    EXPECT_EQ(g.type, w.type) << w.x;
    if (w.type == kCellInteger || w.type == kCellNumber || w.type == kCellBoolErr) {
      EXPECT_EQ(g.dbl, w.dbl) << w.x;
    }
    if (w.type == kCellInteger) {
      EXPECT_EQ(g.lng, static_cast<std::int32_t>(w.dbl)) << w.x;
    }
    if (w.type == kCellText) {
      EXPECT_EQ(g.text, w.text) << w.x;
    }
    if (xfKnown && w.type >= 0) {
      // MULBLANK entries carry their own XF per column (20, 21).
      const int xf = w.x == 1 ? 40 : w.x == 11 ? 20 : w.x == 12 ? 21 : 15;
      EXPECT_EQ(g.xf, xf) << w.x;
    }
  }
}

TEST(CellReadWritten, Biff8BookReadsFromItsCellListAndFromItsFile) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("w.xls");
  std::uint32_t id = 0;
  ASSERT_EQ(XP_CreateVW(path, 1, 97, &id), 0);
  CFCB* fcb = FcbFromId(id);
  ListEx& cells = fcb->scbCtrl.GetSCB(0)->cellList;
  StrBlock& sst = *fcb->pBookFcb->pStrBlock;

  // isstLast gives the index of the string just written, so it has to be read after each WrtStr
  // and before the next one. The LABELSST bodies below refer to these indexes.
  ASSERT_EQ(sst.WrtStr(std::u16string_view(u"日本語のテキスト")), 0);
  const std::uint32_t jp = sst.isstLast();
  ASSERT_EQ(sst.WrtStr(std::u16string_view(u"plain")), 0);
  const std::uint32_t plain = sst.isstLast();
  Bytes str = qtest::StringBody("calc");
  // Bit 1 of an RK value marks an integer held in the upper 30 bits, so 42 is stored as 170.
  ASSERT_EQ(Add(cells, 0x027E, qtest::RkBody(0, 0, (42u << 2) | 2), 0, 0), 0);
  // The NUMBER body is joined from a cell header with XF 40 and the eight bytes of the double that
  // follow the 6-byte header in v. This gives column 1 an XF different from its neighbours.
  Bytes n = qtest::CellBody(0, 1, 40);
  const Bytes v = qtest::NumberBody(0, 1, -2.75);
  n.insert(n.end(), v.begin() + 6, v.end());
  ASSERT_EQ(Add(cells, 0x0203, n, 0, 1), 0);
  ASSERT_EQ(Add(cells, 0x00FD, qtest::LabelSstBody(0, 2, jp), 0, 2), 0);
  ASSERT_EQ(Add(cells, 0x00FD, qtest::LabelSstBody(0, 3, plain), 0, 3), 0);
  // TRUE is expected back as -1, not 1, and error code 0x2A in the next cell as 7.
  ASSERT_EQ(Add(cells, 0x0205, qtest::BoolErrBody(0, 4, 1, false), 0, 4), 0);
  ASSERT_EQ(Add(cells, 0x0205, qtest::BoolErrBody(0, 5, 0x2A, true), 0, 5), 0);
  // Result kind 0 means the formula's text sits in a STRING record behind it, so that record goes
  // in as extra. Kind 3 in the next cell is an empty string and needs none.
  ASSERT_EQ(Add(cells, 0x0006, qtest::FormulaSpecialBody(0, 6, 0, 0), 0, 6, -1, Framed(0x0207, str)), 0);
  ASSERT_EQ(Add(cells, 0x0006, qtest::FormulaSpecialBody(0, 7, 3, 0), 0, 7), 0);
  ASSERT_EQ(Add(cells, 0x0006, qtest::FormulaNumberBody(0, 8, 6.5), 0, 8), 0);
  // 603 has both low bits set: an integer, 603 >> 2 = 150, to be divided by 100. Column 10
  // therefore reads as the number 1.5, while column 9 stays the integer 1.
  ASSERT_EQ(Add(cells, 0x00BD, qtest::MulRkBody(0, 9, {(1u << 2) | 2, 603}), 0, 9, 10), 0);
  ASSERT_EQ(Add(cells, 0x00BE, qtest::MulBlankBody(0, 11, 2), 0, 11, 12), 0);
  ASSERT_EQ(Add(cells, 0x0201, qtest::CellBody(0, 13), 0, 13), 0);

  const std::vector<Want> want = {
      {0, kCellInteger, 42, ""},    {1, kCellNumber, -2.75, ""},      {2, kCellText, 0, "日本語のテキスト"},
      {3, kCellText, 0, "plain"},   {4, kCellBoolErr, -1.0, ""},      {5, kCellBoolErr, 7.0, ""},
      {6, kCellText, 0, "calc"},    {7, kCellText, 0, ""},            {8, kCellNumber, 6.5, ""},
      {9, kCellInteger, 1, ""},     {10, kCellNumber, 1.5, ""},       {11, kCellBlank, 0, ""},
      {12, kCellBlank, 0, ""},      {13, kCellBlank, 0, ""},          {14, -1, 0, ""},
  };
  Check(id, want, true);
  EXPECT_EQ(Get(id, 2, 0, 0).type, -1);  // a text cell without a text buffer
  // Four units hold three characters and the terminator, so the text is cut and the call does not
  // fail.
  EXPECT_EQ(Get(id, 2, 0, 4).text, "日本語");
  std::int32_t type, lng;
  double dbl;
  std::vector<char16_t> buf(8);
  EXPECT_EQ(XP_ReadW(id, 0, 0, 0, type, lng, dbl, buf), -6);  // not a book opened for reading

  // The file the close writes reads back the same by position (its errors
  // now also carry their text).
  ASSERT_EQ(XP_Close(id), 0);
  const std::uint32_t rid = qtest::OpenRead(path);
  ASSERT_NE(rid, 0u);
  std::vector<Want> stored = want;
  // A position without a cell answers -7 in a book opened for reading, but -1 in one being
  // written.
  stored[14].type = -7;
  Check(rid, stored, false);
  EXPECT_EQ(Get(rid, 5, 0).text, "#N/A");
  XP_ReadClose(rid);
}

TEST(CellReadWritten, Biff5LabelsAreCodePage932) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("w5.xls");
  std::uint32_t id = 0;
  ASSERT_EQ(XP_CreateVW(path, 1, 95, &id), 0);
  ListEx& cells = FcbFromId(id)->scbCtrl.GetSCB(0)->cellList;
  const std::string sjis = platform::Utf8ToAnsi("見積書ｱｲｳ");
  ASSERT_EQ(Add(cells, 0x0204, qtest::LabelBody(0, 0, sjis, false), 0, 0), 0);
  Bytes str;
  // The length counts bytes, not characters: three kanji of two bytes and three half-width kana of
  // one make 9.
  qtest::Put16(str, static_cast<std::uint16_t>(sjis.size()));
  str.insert(str.end(), sjis.begin(), sjis.end());
  ASSERT_EQ(Add(cells, 0x0006, qtest::FormulaSpecialBody(0, 1, 0, 0), 0, 1, -1, Framed(0x0207, str)), 0);
  EXPECT_EQ(Get(id, 0, 0).text, "見積書ｱｲｳ");
  EXPECT_EQ(Get(id, 1, 0).text, "見積書ｱｲｳ");
  ASSERT_EQ(XP_Close(id), 0);
  const std::uint32_t rid = qtest::OpenRead(path);
  ASSERT_NE(rid, 0u);
  EXPECT_EQ(Get(rid, 0, 0).text, "見積書ｱｲｳ");
  EXPECT_EQ(Get(rid, 1, 0).text, "見積書ｱｲｳ");
  XP_ReadClose(rid);
}

}  // namespace
}  // namespace QorvexR
