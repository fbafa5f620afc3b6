// Template variables: the sorted table, the enumerations, writing a value at
// every cell of a variable (engine and public class), text-box replacement
// in a drawing list, and the keyword.
#include "template/variables.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "model/cell_records.h"
#include "platform/codepage.h"
#include "support/test_support.h"
#include "template/var_name.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- The table ----------------------------------------------------------------

TEST(VarTable, EmptyTableFindsNothing) {
  CVarName t;
  std::uint32_t ix = 99;
  EXPECT_EQ(t.Search(u"**A", 0, 0, &ix), 0);
  EXPECT_EQ(ix, 0u);
  EXPECT_EQ(t.Start(u"**A", &ix), 0);
  t.Delete(0);  // beyond the count: ignored
  EXPECT_EQ(t.count(), 0u);
}

TEST(VarTable, SameNameInThreeCellsInRowThenColumnOrder) {
  CVarName t;
  // Entered out of order, with names on both sides of "**Name".
  t.AppendAddress(5, 2, 20, u"**Name");
  t.AppendAddress(0, 0, 15, u"**Zeta");
  t.AppendAddress(3, 4, 21, u"**name");
  t.AppendAddress(1, 2, 22, u"**NAME");
  t.AppendAddress(9, 9, 15, u"**Alpha");
  t.AppendAddress(5, 2, 23, u"**Name");  // the same triple: replaced
  ASSERT_EQ(t.count(), 5u);
  std::uint32_t ix = 0;
  ASSERT_EQ(t.Start(u"**nAmE", &ix), 1);
  EXPECT_EQ(ix, 1u);
  struct Want {
    std::uint16_t col, row;
    std::int16_t xf;
  } want[] = {{1, 2, 22}, {5, 2, 23}, {3, 4, 21}};
  for (const Want& w : want) {
    const XLRec_VarName* r = t.at(ix++);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(SameVarName(r->name, u"**Name"));
    EXPECT_EQ(r->col, w.col);
    EXPECT_EQ(r->row, w.row);
    EXPECT_EQ(r->ixfe, w.xf);
  }
  EXPECT_EQ(t.at(ix)->name, u"**Zeta");
  EXPECT_EQ(t.at(0)->name, u"**Alpha");

  // Search: present triples, and insertion points around the name.
  struct Key {
    const char16_t* name;
    std::int32_t sx, sy;
    int found;
    std::uint32_t ix;
  } keys[] = {
      {u"**NAME", 5, 2, 1, 2}, {u"**name", 3, 4, 1, 3}, {u"**Name", 0, 2, 0, 1},  {u"**Name", 2, 2, 0, 2},
      {u"**Name", 0, 9, 0, 4}, {u"**Name", -1, -1, 0, 1}, {u"**Name", 65535, 65535, 0, 4}, {u"**", 0, 0, 0, 0},
      {u"**Zz", 0, 0, 0, 5},
  };
  for (const Key& k : keys) {
    std::uint32_t at = 99;
    EXPECT_EQ(t.Search(k.name, k.sx, k.sy, &at), k.found) << platform::Utf16ToUtf8(k.name) << k.sx << k.sy;
    EXPECT_EQ(at, k.ix) << platform::Utf16ToUtf8(k.name) << k.sx << k.sy;
  }
  EXPECT_EQ(t.Start(u"**Nam", &ix), 0);
  EXPECT_EQ(t.Start(u"**Names", &ix), 0);
  // Full-width Latin letters fold as well.
  t.AppendAddress(0, 0, 15, u"**\uFF21\uFF22");
  EXPECT_EQ(t.Start(u"**\uFF41\uFF42", &ix), 1);
}

// ---- Enumeration and writing through the engine ----------------------------

class VarBook : public ::testing::Test {
 protected:
  void Open(std::int32_t version) {
    ASSERT_EQ(XP_CreateVW(dir.File("v.xls"), 2, version, &id), 0);
    vars = &FcbFromId(id)->scbCtrl.GetSCB(0)->varName;
    // **Name at B3, F3 and D5 (entered out of order); **Qty at A10.
    vars->AppendAddress(3, 4, 21, u"**Name");
    vars->AppendAddress(5, 2, 20, u"**Name");
    vars->AppendAddress(1, 2, 22, u"**Name");
    vars->AppendAddress(0, 9, 15, u"**Qty");
    FcbFromId(id)->scbCtrl.GetSCB(1)->varName.AppendAddress(0, 0, 15, u"**Other");
  }
  void TearDown() override {
    if (FcbFromId(id)) XP_Cancel(id);
  }
  // The record stored at (x, y) of sheet 0: id and body; id 0 for none.
  std::pair<std::uint16_t, Bytes> Cell(int x, int y) {
    const CSCB* s = FcbFromId(id)->scbCtrl.Get(0);
    std::uint16_t rid = 0;
    const std::uint8_t* body = nullptr;
    if (s->cellList.CellDataGet(x, y, &rid, &body, nullptr, nullptr) != 0) return {0, {}};
    return {rid, Bytes(body, body + Rd16(body - 2))};
  }
  qtest::ScratchDir dir;
  std::uint32_t id = 0;
  CVarName* vars = nullptr;
};

TEST_F(VarBook, ForwardEnumerationVisitsRowThenColumn) {
  Open(2003);
  std::int32_t pix = -1, x = -9, y = -9, xf = -9;
  struct Want {
    std::int32_t x, y, xf, ix;
  } want[] = {{1, 2, 22, 0}, {5, 2, 20, 1}, {3, 4, 21, 2}};
  for (const Want& w : want) {
    ASSERT_EQ(XP_GetVarNameInfo(id, 0, u"**name", &x, &y, &xf, &pix), 0);
    EXPECT_EQ(x, w.x);
    EXPECT_EQ(y, w.y);
    EXPECT_EQ(xf, w.xf);
    EXPECT_EQ(pix, w.ix);
  }
  // The next record is **Qty: the end.
  EXPECT_EQ(XP_GetVarNameInfo(id, 0, u"**name", &x, &y, &xf, &pix), -37);
  pix = -1;
  EXPECT_EQ(XP_GetVarNameInfo(id, 0, u"**Missing", &x, &y, &xf, &pix), -37);
  EXPECT_EQ(XP_GetVarNameInfo(id, 0, u"**Other", &x, &y, &xf, &pix), -37);  // on sheet 1
  EXPECT_EQ(XP_GetVarNameInfo(id, 1, u"**Other", &x, &y, &xf, &pix), 0);
  EXPECT_EQ(XP_GetVarNameInfo(id, 2, u"**Other", &x, &y, &xf, &pix), -4);
  EXPECT_EQ(XP_GetVarNameInfo(0, 0, u"**Other", &x, &y, &xf, &pix), -3);

  VarPoint p;
  ASSERT_EQ(XP_GetHensuPosW(id, 0, u"**NAME", &p), 0);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(XP_GetHensuPosW(id, 0, u"**Nam", &p), -37);
}

TEST_F(VarBook, BackwardEnumerationVisitsLastToFirst) {
  Open(2003);
  VarPoint p;
  std::int32_t pos = -1, flg = 0;
  std::vector<std::pair<int, int>> seen;
  while (true) {
    ASSERT_EQ(XP_GetHensuPos2W(id, 0, u"**Name", &p, &pos, &flg), 0);
    if (pos < 0) break;
    seen.emplace_back(p.x, p.y);
    EXPECT_EQ(flg, 1);
    if (--pos < 0) break;
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 4}, {5, 2}, {1, 2}}));

  // **Qty is the last record of the table; the step below it is **Name.
  pos = -1;
  flg = 0;
  ASSERT_EQ(XP_GetHensuPos2W(id, 0, u"**Qty", &p, &pos, &flg), 0);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(p.y, 9);
  --pos;
  EXPECT_EQ(XP_GetHensuPos2W(id, 0, u"**Qty", &p, &pos, &flg), 0);
  EXPECT_EQ(pos, -1);  // the end
  EXPECT_EQ(XP_GetHensuPos2W(id, 0, u"**Qty", &p, &pos, &flg), -37);  // negative after the first step

  pos = -1;
  flg = 0;
  EXPECT_EQ(XP_GetHensuPos2W(id, 0, u"**Missing", &p, &pos, &flg), -37);
  EXPECT_EQ(flg, 0);
}

TEST_F(VarBook, WritesGoToEveryCellWithTheOffset) {
  Open(2003);
  EXPECT_EQ(FcbFromId(id)->fOverlay, 0);
  ASSERT_EQ(XP_WriteInt2hW(id, 0, u"**name", 0, 0, 7, 15), 0);
  EXPECT_EQ(FcbFromId(id)->fOverlay, 1);
  for (auto [x, y] : {std::pair{1, 2}, {5, 2}, {3, 4}}) {
    // RK: row, column, XF 15, RK of the integer 7.
    EXPECT_EQ(Cell(x, y).second, (Bytes{static_cast<std::uint8_t>(y), 0, static_cast<std::uint8_t>(x), 0, 15, 0,
                                        0x1E, 0, 0, 0}))
        << x << "," << y;
  }
  // One column to the right: the cells beside them, the variable cells kept.
  ASSERT_EQ(XP_WriteDouble2hW(id, 0, u"**Name", 1, 0, 2.5, 15), 0);
  for (auto [x, y] : {std::pair{2, 2}, {6, 2}, {4, 4}}) {
    EXPECT_EQ(Cell(x, y).first, kRecNumber);
    EXPECT_EQ(RdDouble(Cell(x, y).second.data() + 6), 2.5);
  }
  EXPECT_EQ(Cell(1, 2).first, kRecRk);
  ASSERT_EQ(XP_WriteStrhW(id, 0, u"**Qty", 0, 1, u"x"), 0);
  EXPECT_EQ(Cell(0, 10).first, kRecLabelSst);
  ASSERT_EQ(XP_WriteInth(id, 0, "**Qty", 0, 0, 3), 0);
  EXPECT_EQ(Cell(0, 9).second, (Bytes{9, 0, 0, 0, 15, 0, 0x0E, 0, 0, 0}));
  ASSERT_EQ(XP_WriteFunc3hW(id, 0, u"**Qty", 1, 0, u"=A10*2", 15, nullptr), 0);
  EXPECT_EQ(Cell(1, 9).first, kRecFormula);

  EXPECT_EQ(XP_WriteDoublehW(id, 0, u"**Missing", 0, 0, 1.0), -37);
  EXPECT_EQ(XP_WriteDoublehW(id, 0, u"**Other", 0, 0, 1.0), -37);
  EXPECT_EQ(XP_WriteDoublehW(0, 0, u"**Name", 0, 0, 1.0), -3);
  EXPECT_EQ(XP_WriteFunchW(id, 0, u"**Name", 0, 0, u"=1+"), -100);
}

TEST_F(VarBook, FailureAtOneCellKeepsTheEarlierOnes) {
  Open(2003);
  // Three columns left: B3 leaves the sheet first; nothing is written.
  EXPECT_EQ(XP_WriteInt2hW(id, 0, u"**Name", -3, 0, 1, 15), -32);
  EXPECT_EQ(Cell(2, 2).first, 0);
  EXPECT_EQ(FcbFromId(id)->fOverlay, 0);
  // Far down: B3 and F3 fit, D5 does not; the two stay written.
  EXPECT_EQ(XP_WriteInt2hW(id, 0, u"**Name", 0, 65533, 1, 15), -32);
  EXPECT_EQ(Cell(1, 65535).first, kRecRk);
  EXPECT_EQ(Cell(5, 65535).first, kRecRk);
  EXPECT_EQ(FcbFromId(id)->fOverlay, 0);
  // An offset that would overflow a 32-bit sum is refused like any other.
  EXPECT_EQ(XP_WriteInt2hW(id, 0, u"**Name", 0x7FFFFFFF, 0, 1, 15), -32);
}

// ---- Text boxes -----------------------------------------------------------

// A drawing list being built: records with their ordinals and text flags, as
// the template intake enters them.
struct Drawings {
  List list;
  CBitTable bits;
  std::uint32_t ordinal = 0;
  Drawings() { bits.SetBitSize(1024); }
  void Add(std::uint16_t id, const Bytes& body, int textFlag) {
    ASSERT_EQ(list.Imgapd(id, static_cast<int>(body.size()), body.data(), ++ordinal, textFlag, 1,
                          static_cast<int>(body.size())),
              0);
  }
  // A shape record, then a TXO and its two CONTINUE records (runs empty:
  // none at all); bit set when the text shows a variable.
  void TextBox(std::uint16_t cch, const Bytes& text, const Bytes& runs, bool variable, std::uint32_t txo) {
    Add(kRecMsoDrawing, {0x0F, 0x00, 0x02, 0xF0}, 0);
    Add(kRecTxo, Txo(cch, static_cast<std::uint16_t>(runs.size())), 1);
    Add(kRecContinue, text, 1);
    if (!runs.empty()) Add(kRecContinue, runs, 1);
    bits.SetBit(txo, variable ? 1 : 0);
  }
  static Bytes Txo(std::uint16_t cch, std::uint16_t cbRuns) {
    return {0x12, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(cch), static_cast<std::uint8_t>(cch >> 8),
            static_cast<std::uint8_t>(cbRuns), static_cast<std::uint8_t>(cbRuns >> 8), 0, 0, 0, 0};
  }
  struct Rec {
    std::uint64_t key;
    std::uint16_t id;
    Bytes body;
    bool operator==(const Rec&) const = default;
  };
  std::vector<Rec> Records() const {
    std::vector<Rec> v;
    for (const ListNode* n = list.headp(); n; n = n->nextp) v.push_back({n->key, n->id(), Bytes(n->body(), n->body() + n->len())});
    return v;
  }
};

Bytes Ascii(std::string_view s, bool optionByte) {
  Bytes b(s.size() + (optionByte ? 1 : 0), 0);
  std::copy(s.begin(), s.end(), b.end() - static_cast<std::ptrdiff_t>(s.size()));
  return b;
}
Bytes Runs(std::uint16_t font, std::uint16_t end) {
  return {0, 0, static_cast<std::uint8_t>(font), static_cast<std::uint8_t>(font >> 8), 0, 0, 0, 0,
          static_cast<std::uint8_t>(end), static_cast<std::uint8_t>(end >> 8), 0, 0, 0, 0, 0, 0};
}
std::uint64_t Key(std::uint32_t ordinal, int flag) { return (std::uint64_t{ordinal} << 8) | static_cast<unsigned>(flag); }

TEST(TextBox, ValueReplacesTextRunsAndCount) {
  struct Case {
    const char* label;
    bool biff8;
    std::u16string value;
    Bytes text;        // expected text record
    std::uint16_t cch; // expected character count
  } cases[] = {
      {"BIFF8 8-bit", true, u"Acme \u00e9", {0x00, 'A', 'c', 'm', 'e', ' ', 0xE9}, 6},
      {"BIFF8 UTF-16", true, u"株式会社", {0x01, 0x2A, 0x68, 0x0F, 0x5F, 0x1A, 0x4F, 0x3E, 0x79}, 4},
      {"BIFF5 code page 932", false, u"株式A", {0x8A, 0x94, 0x8E, 0xAE, 'A'}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Drawings d;
    d.TextBox(6, Ascii("**Memo", c.biff8), Runs(5, 6), true, 0);
    d.TextBox(11, Ascii("  **Remark\n", c.biff8), Runs(1, 11), true, 1);
    d.TextBox(4, Ascii("Note", c.biff8), Runs(2, 4), false, 2);
    d.Add(kRecMsoDrawing, {0x00, 0x00, 0x11, 0xF0}, 0);
    std::vector<Drawings::Rec> want = d.Records();

    // Each text box: TXO with the new count and 16 bytes of runs, the text,
    // two runs (the old first font from 0, font 0 from the end). The name
    // matches without regard to case, the second one once trimmed; the
    // other text boxes stay as they were.
    struct Step {
      const char16_t* name;
      std::size_t txo;
      std::uint16_t font;
    } steps[] = {{u"**memo", 1, 5}, {u"**REMARK", 5, 1}};
    for (const Step& st : steps) {
      ASSERT_EQ(HensuToStr(d.list, d.bits, c.biff8, st.name, c.value), 0);
      want[st.txo].body = Drawings::Txo(c.cch, 16);
      want[st.txo + 1].body = c.text;
      want[st.txo + 2].body = Runs(st.font, c.cch);
      EXPECT_EQ(d.Records(), want);
      EXPECT_EQ(d.bits.GetBit(static_cast<std::uint32_t>(st.txo / 4)), 0);
    }
    // Replaced text boxes no longer show the variable.
    EXPECT_EQ(HensuToStr(d.list, d.bits, c.biff8, u"**Memo", c.value), -34);
    EXPECT_EQ(HensuToStr(d.list, d.bits, c.biff8, u"Note", c.value), 0);
    EXPECT_EQ(d.list.count(), 13);
  }
}

TEST(TextBox, EveryTextBoxOfTheNameAndJapaneseNames) {
  Drawings d;
  const std::string name = platform::Utf16ToAnsi(u"**件名");
  d.TextBox(static_cast<std::uint16_t>(name.size()), Bytes(name.begin(), name.end()), Runs(0, 6), true, 0);
  d.TextBox(static_cast<std::uint16_t>(name.size()), Bytes(name.begin(), name.end()), Runs(3, 6), true, 1);
  ASSERT_EQ(HensuToStr(d.list, d.bits, false, u"**件名", u"見積"), 0);
  const auto recs = d.Records();
  EXPECT_EQ(recs[2].body, (Bytes{0x8C, 0xA9, 0x90, 0xCF}));
  EXPECT_EQ(recs[3].body, Runs(0, 4));
  EXPECT_EQ(recs[6].body, (Bytes{0x8C, 0xA9, 0x90, 0xCF}));
  EXPECT_EQ(recs[7].body, Runs(3, 4));
  EXPECT_EQ(d.bits.GetBit(0), 0);
  EXPECT_EQ(d.bits.GetBit(1), 0);

  // BIFF8 with the name in UTF-16.
  Drawings w;
  w.TextBox(4, {0x01, '*', 0, '*', 0, 0xF6, 0x4E, 0x0D, 0x54}, Runs(0, 4), true, 0);
  ASSERT_EQ(HensuToStr(w.list, w.bits, true, u"**件名", u"ok"), 0);
  EXPECT_EQ(w.Records()[2].body, (Bytes{0x00, 'o', 'k'}));
}

TEST(TextBox, EmptyValueLeavesTheTextBoxEmpty) {
  for (bool biff8 : {true, false}) {
    Drawings d;
    d.TextBox(6, Ascii("**Memo", biff8), Runs(5, 6), true, 0);
    ASSERT_EQ(HensuToStr(d.list, d.bits, biff8, u"**Memo", u""), 0);
    const auto recs = d.Records();
    EXPECT_EQ(recs[1].body, Drawings::Txo(0, 16));
    EXPECT_EQ(recs[2].body, biff8 ? Bytes{0x00} : Bytes{});
    EXPECT_EQ(recs[3].body, Runs(5, 0));
    EXPECT_EQ(d.bits.GetBit(0), 1);  // written without its text at close
  }
}

TEST(TextBox, OverLongValueIsCutToOneRecord) {
  struct Case {
    const char* label;
    bool biff8;
    std::u16string value;
    std::size_t textLen;
    std::uint16_t cch;
  } cases[] = {
      {"BIFF8 8-bit", true, std::u16string(9000, u'x'), 8224, 8223},
      {"BIFF8 UTF-16", true, std::u16string(5000, u'株'), 1 + 8222, 4111},
      // 4200 pairs: 4111 units would end inside a pair.
      {"BIFF8 surrogate pairs", true,
       [] {
         std::u16string s;
         for (int i = 0; i < 4200; ++i) s += u"\U0001F600";
         return s;
       }(),
       1 + 8220, 4110},
      // One byte, then two-byte characters: 8224 bytes would split one.
      {"BIFF5 code page 932", false, u"a" + std::u16string(5000, u'株'), 8223, 8223},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Drawings d;
    d.TextBox(6, Ascii("**Memo", c.biff8), Runs(5, 6), true, 0);
    ASSERT_EQ(HensuToStr(d.list, d.bits, c.biff8, u"**Memo", c.value), 0);
    const auto recs = d.Records();
    EXPECT_EQ(recs[1].body, Drawings::Txo(c.cch, 16));
    EXPECT_EQ(recs[2].body.size(), c.textLen);
    EXPECT_EQ(recs[3].body, Runs(5, c.cch));
  }
}

TEST(TextBox, ShortOrMissingRunsRecordsAreBuiltAnew) {
  struct Case {
    const char* label;
    Bytes runs;
    std::uint16_t font;
  } cases[] = {
      {"one run", {0, 0, 3, 0, 0, 0, 0, 0}, 3},
      {"two bytes", {0, 0}, 0},
      {"none", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Drawings d;
    d.TextBox(6, Ascii("**Memo", true), c.runs, true, 0);
    d.Add(kRecMsoDrawing, {0x00, 0x00, 0x11, 0xF0}, 0);
    ASSERT_EQ(HensuToStr(d.list, d.bits, true, u"**Memo", u"abc"), 0);
    const auto recs = d.Records();
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[1].body, Drawings::Txo(3, 16));
    EXPECT_EQ(recs[2].body, Ascii("abc", true));
    EXPECT_EQ(recs[3].id, kRecContinue);
    EXPECT_EQ(recs[3].body, Runs(c.font, 3));
    // A runs record made where the template had none follows the text.
    EXPECT_EQ(recs[3].key, c.runs.empty() ? Key(3, 2) : Key(4, 1));
    EXPECT_EQ(recs[4].id, kRecMsoDrawing);
    EXPECT_EQ(d.list.totalSize(), 8 + 22 + 8 + 20 + 8);
  }
}

TEST(TextBox, RecordsThatCannotBeATextBoxAreLeftAlone) {
  Drawings d;
  // A TXO too short for its counts.
  d.Add(kRecTxo, {0x12, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0}, 1);
  d.Add(kRecContinue, Ascii("**Memo", true), 1);
  d.Add(kRecContinue, Runs(0, 6), 1);
  // A CONTINUE of another record (no text flag) after a TXO without text.
  d.Add(kRecTxo, Drawings::Txo(0, 0), 1);
  d.Add(kRecContinue, Ascii("**Memo", true), 0);
  const auto before = d.Records();
  EXPECT_EQ(HensuToStr(d.list, d.bits, true, u"**Memo", u"x"), -34);
  EXPECT_EQ(d.Records(), before);
  List empty;
  EXPECT_EQ(HensuToStr(empty, d.bits, true, u"**Memo", u"x"), -34);
}

TEST(TextBox, EngineFunctionUsesTheSheetOfTheBook) {
  qtest::ScratchDir dir;
  std::uint32_t id = 0;
  ASSERT_EQ(XP_CreateVW(dir.File("t.xls"), 2, 95, &id), 0);
  CSCB* s = FcbFromId(id)->scbCtrl.GetSCB(1);
  s->txoVarBits.SetBitSize(1024);
  s->drawList.Imgapd(kRecTxo, 18, Drawings::Txo(6, 16).data(), 1, 1, 1, 18);
  s->drawList.Imgapd(kRecContinue, 6, "**Memo", 2, 1, 1, 6);
  s->drawList.Imgapd(kRecContinue, 16, Runs(0, 6).data(), 3, 1, 1, 16);
  EXPECT_EQ(XP_HensuToStrW(id, 0, u"**Memo", u"x"), -34);
  EXPECT_EQ(XP_HensuToStrW(id, 1, u"**Memo", u"株"), 0);
  EXPECT_EQ(Bytes(s->drawList.headp()->nextp->body(), s->drawList.headp()->nextp->body() + 2), (Bytes{0x8A, 0x94}));
  EXPECT_EQ(XP_HensuToStrW(id, 2, u"**Memo", u"x"), -4);
  XP_Cancel(id);
  EXPECT_EQ(XP_HensuToStrW(id, 1, u"**Memo", u"x"), -3);
}

// ---- The public class -----------------------------------------------------

// Creates the work book of xl and returns its engine handle: a slot the
// handle table gives back is handed out again with the next generation.
std::uint32_t CreateWithHandle(Qorvex& xl, const qtest::ScratchDir& dir, const std::string& name,
                               std::int32_t version) {
  std::uint32_t probe = 0;
  if (XP_CreateVW(dir.File("probe.xls"), 1, version, &probe) != 0) return 0;
  XP_Cancel(probe);
  if (xl.CreateBook(dir.File(name), 2, version) != 0) return 0;
  const std::uint32_t id = ((((probe >> 16) + 1) & 0xFFFF) << 16) | (probe & 0xFFFF);
  const CFCB* fcb = FcbFromId(id);
  return fcb != nullptr && fcb->pszFileName == dir.File(name) ? id : 0;
}

// The cells xlrd reads from every sheet: "sheet/row/col" -> "type value".
std::map<std::string, std::string> XlrdAllCells(const std::string& path) {
  std::map<std::string, std::string> cells;
  for (const auto& l : qtest::XlrdDump(path)) {
    const auto f = qtest::SplitTabs(l);
    if (f[0] == "refused" || f[0] == "warning") ADD_FAILURE() << l;
    if (f[0] == "cell") cells[f[1] + "/" + f[2] + "/" + f[3]] = f[4] + " " + f[5];
  }
  return cells;
}

// Every cell of want is in cells with its value.
void ExpectCells(const std::map<std::string, std::string>& cells, const std::map<std::string, std::string>& want) {
  for (const auto& [at, value] : want) {
    const auto it = cells.find(at);
    if (it == cells.end()) {
      ADD_FAILURE() << "no cell " << at;
    } else {
      EXPECT_EQ(it->second, value) << at;
    }
  }
}

TEST(PublicVariables, ValuesGoToEveryCellOfTheVariable) {
  for (std::int32_t version : {2003, 95}) {
    SCOPED_TRACE(version);
    qtest::ScratchDir dir;
    Qorvex xl;
    const std::uint32_t id = CreateWithHandle(xl, dir, "v.xls", version);
    ASSERT_NE(id, 0u);
    CVarName& v = FcbFromId(id)->scbCtrl.GetSCB(0)->varName;
    v.AppendAddress(3, 4, 15, u"**氏名");  // D5
    v.AppendAddress(1, 2, 15, u"**氏名");  // B3
    v.AppendAddress(5, 2, 15, u"**氏名");  // F3
    v.AppendAddress(0, 9, 15, u"**Qty");  // A10
    v.AppendAddress(0, 10, 15, u"**Price");
    v.AppendAddress(0, 11, 15, u"**Calc");
    FcbFromId(id)->scbCtrl.GetSCB(1)->varName.AppendAddress(0, 0, 15, u"**Other");

    xl.Cell("**氏名").Str("山田 Acme");
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.Cell("**氏名", 0, 1).Str2("below", 15);
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.Cell("**qty").Long(42);
    xl.Cell("**Qty", 1, 0).Long2(-5, 15);
    xl.Cell("**PRICE").Double(2.5);
    xl.Cell("**Price", 1, 0).Double2(0.25, 15);
    xl.Cell("**Calc").Func2("=A10*A11", 105.0);
    xl.Cell("**Calc", 1, 0).Func("=B10+1");
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.Cell("**Calc", 2, 0).Value(std::string("=A10"));
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    // A list of a cell and a variable; the offset applies to both.
    xl.Cell("H1,**Qty_[2:0]").Long(9);
    EXPECT_EQ(xl.ErrorNo(), errNoError);

    // Not on this sheet, or not at all.
    xl.Cell("**Other").Str("x");
    EXPECT_EQ(xl.ErrorNo(), errVarPoint);
    xl.Cell("**Missing").Long(1);
    EXPECT_EQ(xl.ErrorNo(), errVarPoint);
    xl.Cell("**Missing").FontStyle(xsBold);
    EXPECT_EQ(xl.ErrorNo(), errVarPoint);

    // Reading through a variable: its first cell.
    EXPECT_EQ(xl.Cell("**氏名").Str(), "山田 Acme");
    EXPECT_EQ(xl.Cell("**氏名", 0, 1).Str(), "below");
    EXPECT_EQ(xl.Cell("**Qty").Long(), 42);
    EXPECT_EQ(xl.Cell("**Missing").Str(), "");
    std::int32_t x = -9, y = -9;
    xl.Cell("**氏名", 2, 1).GetCurrentPos(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 3);
    xl.Cell("**Missing").GetCurrentPos(x, y);
    EXPECT_EQ(xl.ErrorNo(), errVarPoint);
    EXPECT_EQ(x, 3);

    // Checks on the current sheet, letter case ignored.
    EXPECT_TRUE(xl.VarCheck("**qTY"));
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    EXPECT_FALSE(xl.VarCheck("**Other"));
    EXPECT_EQ(xl.ErrorNo(), errVarPoint);
    EXPECT_FALSE(xl.VarCheck(""));
    EXPECT_EQ(xl.ErrorNo(), errParam);
    xl.SheetNo(1);
    EXPECT_TRUE(xl.VarCheck("**Other"));
    xl.SheetNo(0);

    // The template flag is set: a keyword text in a plain cell is a blank.
    xl.Cell("H2").Str("**Later");
    EXPECT_EQ(xl.ErrorNo(), errNoError);

    xl.CloseBook(true);
    ASSERT_EQ(xl.ErrorNo(), errNoError);
    const std::map<std::string, std::string> want = {
        {"0/2/1", "text \"山田 Acme\""}, {"0/2/5", "text \"山田 Acme\""}, {"0/4/3", "text \"山田 Acme\""},
        {"0/3/1", "text \"below\""},     {"0/3/5", "text \"below\""},     {"0/5/3", "text \"below\""},
        {"0/9/0", "number 42.0"},       {"0/9/1", "number -5.0"},       {"0/9/2", "number 9.0"},
        {"0/10/0", "number 2.5"},       {"0/10/1", "number 0.25"},      {"0/11/0", "number 105.0"},
        {"0/11/1", "number 0.0"},       {"0/11/2", "number 0.0"},       {"0/0/9", "number 9.0"},
    };
    EXPECT_EQ(XlrdAllCells(dir.File("v.xls")), want);
  }
}

TEST(PublicVariables, AttributesAndLayoutThroughAVariable) {
  qtest::ScratchDir dir;
  Qorvex xl;
  const std::uint32_t id = CreateWithHandle(xl, dir, "a.xls", 2003);
  ASSERT_NE(id, 0u);
  CVarName& v = FcbFromId(id)->scbCtrl.GetSCB(0)->varName;
  v.AppendAddress(3, 4, 15, u"**Name");  // D5
  v.AppendAddress(1, 2, 15, u"**Name");  // B3
  v.AppendAddress(5, 2, 15, u"**Name");  // F3
  xl.Cell("**Name").Str("x");
  xl.Cell("**Name").FontStyle(xsBold);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  const std::int32_t bold = xl.Pos(1, 2).AttrNo();
  EXPECT_NE(bold, 15);
  EXPECT_EQ(xl.Pos(5, 2).AttrNo(), bold);
  EXPECT_EQ(xl.Pos(3, 4).AttrNo(), bold);
  xl.Cell("**Name").Joint(true);
  EXPECT_EQ(xl.ErrorNo(), errParam);

  // Last to first: with three columns to the left, D5 and F3 are formatted
  // before B3 leaves the sheet.
  xl.Cell("**Name", -3, 0).LineTop(lsThick);
  EXPECT_EQ(xl.ErrorNo(), errLocate);
  EXPECT_NE(xl.Pos(0, 4).AttrNo(), 0);
  EXPECT_NE(xl.Pos(2, 2).AttrNo(), 0);
  xl.Cell("**Name", 0, 2).Box(lsNormal, btBox);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_NE(xl.Pos(3, 6).AttrNo(), 0);

  // Widths and heights at the first cell plus the offset.
  xl.Cell("**Name", 0, 1).RowHeight(30.0);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.Cell("A20").RowHeight(30.0);
  EXPECT_EQ(xl.GetRowHeight(3), xl.GetRowHeight(19));
  EXPECT_NE(xl.GetRowHeight(5), xl.GetRowHeight(19));
  xl.Cell("**Name", 1, 0).ColWidthEx(20.0);
  xl.Cell("J1").ColWidthEx(20.0);
  EXPECT_EQ(xl.GetColWidth(2), xl.GetColWidth(9));
  EXPECT_NE(xl.GetColWidth(4), xl.GetColWidth(9));
  xl.Cell("**Missing").RowHeight(30.0);
  EXPECT_EQ(xl.ErrorNo(), errVarPoint);
  xl.CloseBook(false);
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The keyword and the insert mode are the process's: restored after a test.
struct ProcessSettingsGuard {
  ~ProcessSettingsGuard() {
    XM_SetKeyWordW(u"**");
    XM_SetVarInsertMode(vmAll);
  }
};

TEST(PublicVariables, KeyWordRules) {
  ProcessSettingsGuard guard;
  qtest::ScratchDir dir;
  Qorvex xl;
  Qorvex other;
  const std::uint32_t id = CreateWithHandle(xl, dir, "k.xls", 2003);
  ASSERT_NE(id, 0u);
  FcbFromId(id)->scbCtrl.GetSCB(0)->varName.AppendAddress(0, 0, 15, u"##Name");
  // With the initial keyword "##Name" is a defined name, unknown here.
  xl.Cell("##Name").Long(1);
  EXPECT_EQ(xl.ErrorNo(), errLocate);

  xl.KeyWord("");
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_EQ(CVarName::GetKeyWord(), u"**");
  xl.KeyWord(std::string(65, '#'));  // too long: ignored
  EXPECT_EQ(CVarName::GetKeyWord(), u"**");
  xl.KeyWord(Repeat("件", 33));  // 66 bytes in code page 932: ignored
  EXPECT_EQ(CVarName::GetKeyWord(), u"**");

  xl.KeyWord("##");
  EXPECT_EQ(CVarName::GetKeyWord(), u"##");
  xl.Cell("##Name").Long(1);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_EQ(xl.Cell("##name").Long(), 1);
  // Another component keeps its own keyword for cursor texts.
  EXPECT_EQ(other.GetCellPos("**A1").width, -1);
  EXPECT_EQ(xl.GetCellPos("##A1").width, -1);
  EXPECT_EQ(xl.GetCellPos("**A1").width, 0);

  const std::string longest = Repeat("件", 32);  // 64 bytes
  xl.KeyWord(longest);
  EXPECT_EQ(CVarName::GetKeyWord(), platform::Utf8ToUtf16(longest));
  xl.KeyWord("**");
  EXPECT_EQ(CVarName::GetKeyWord(), u"**");

  EXPECT_EQ(XM_SetVarInsertMode(vmInvalidTextBox), vmInvalidTextBox);
  xl.VarInsertMode(vmAll);
  EXPECT_EQ(XM_GetVarInsertMode(), vmAll);
  xl.CloseBook(false);
}


// ---- Templates written by other programs ----------------------------------

// The text of each text box of sheet substream sheet of a written book, in
// stream order: the TXO's character count and its text ("<none>" when the
// TXO is not followed by a text record).
std::vector<std::pair<int, std::u16string>> TextBoxTexts(const std::string& path, std::size_t sheet, bool biff8) {
  std::vector<std::pair<int, std::u16string>> out;
  const auto subs = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
  if (subs.size() <= sheet + 1) return out;
  const auto& recs = subs[sheet + 1];
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].id != kRecTxo || recs[i].body.size() < 14) continue;
    const int cch = recs[i].body[10] | recs[i].body[11] << 8;
    if (i + 1 >= recs.size() || recs[i + 1].id != kRecContinue) {
      out.emplace_back(cch, u"<none>");
      continue;
    }
    const Bytes& t = recs[i + 1].body;
    std::u16string text;
    if (!biff8) {
      text = platform::AnsiToUtf16(std::string(t.begin(), t.end()));
    } else if (!t.empty() && t[0] == 1) {
      for (std::size_t k = 1; k + 1 < t.size(); k += 2) text += static_cast<char16_t>(t[k] | t[k + 1] << 8);
    } else {
      for (std::size_t k = 1; k < t.size(); ++k) text += static_cast<char16_t>(t[k]);
    }
    out.emplace_back(cch, text);
  }
  return out;
}

TEST(TemplateVariables, LibreOfficeTemplateFilledWithEveryKind) {
  qtest::ScratchDir dir;
  const std::string out = dir.File("invoice.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(out, qtest::DataPath("lo97_template.xls")), 0) << xl.ErrorNo();
  for (const char* name : {"**Title", "**name", "**Date", "**Item1", "**Qty2", "**", "**1", "**Calc"})
    EXPECT_TRUE(xl.VarCheck(name)) << name;
  for (const char* name : {"Total**", "*Single", "**Summary"}) EXPECT_FALSE(xl.VarCheck(name)) << name;

  xl.Cell("**Title").Str("請求書 Invoice");
  xl.Cell("**Name").Str("山田商事");  // B3 and B14
  xl.Cell("**Date").Double(45366.0);
  xl.Cell("**Item1").Str("Widget");
  xl.Cell("**Qty1").Long(3);
  xl.Cell("**Price1").Double(2.5);
  xl.Cell("**Item2").Str("ネジ");
  xl.Cell("**Qty2").Long(4);
  xl.Cell("**Price2").Func2("=C6*2", 5.0);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  // Text boxes only: numbers find no cell, texts replace the text.
  xl.Cell("**Memo").Long(1);
  EXPECT_EQ(xl.ErrorNo(), errVarPoint);
  xl.Cell("**memo").Str("メモ: 日本語");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.Cell("**Remark").Str("");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.SheetNo(1);
  xl.Cell("**Summary").Str("Summary of 山田");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  const auto cells = XlrdAllCells(out);
  const std::map<std::string, std::string> want = {
      {"0/0/0", "text \"請求書 Invoice\""}, {"0/2/1", "text \"山田商事\""}, {"0/13/1", "text \"山田商事\""},
      {"0/2/4", "date 45366.0"},           {"0/5/0", "text \"Widget\""},  {"0/5/1", "number 3.0"},
      {"0/5/2", "number 2.5"},             {"0/6/0", "text \"ネジ\""},    {"0/6/1", "number 4.0"},
      {"0/6/2", "number 5.0"},             {"1/2/0", "text \"Summary of 山田\""},
  };
  ExpectCells(cells, want);
  // Variables left unfilled stay blank (no value for xlrd).
  for (const char* at : {"0/16/0", "0/17/0"}) EXPECT_EQ(cells.count(at), 0u) << at;
  EXPECT_EQ(cells.at("0/2/0"), "text \"Customer:\"");

  const std::vector<std::pair<int, std::u16string>> boxes = {
      {7, u"メモ: 日本語"}, {0, u"<none>"}, {20, u"Note: not a variable"}};
  EXPECT_EQ(TextBoxTexts(out, 0, true), boxes);
}

TEST(TemplateVariables, UnfilledTextBoxesAreWrittenEmpty) {
  qtest::ScratchDir dir;
  const std::string out = dir.File("plain.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(out, qtest::DataPath("lo97_template.xls")), 0) << xl.ErrorNo();
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  const std::vector<std::pair<int, std::u16string>> boxes = {
      {0, u"<none>"}, {0, u"<none>"}, {20, u"Note: not a variable"}};
  EXPECT_EQ(TextBoxTexts(out, 0, true), boxes);
}

TEST(TemplateVariables, GnumericBiff5TemplateWithJapaneseNames) {
  qtest::ScratchDir dir;
  const std::string out = dir.File("estimate.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(out, qtest::DataPath("gn95_cp932.xls")), 0) << xl.ErrorNo();
  EXPECT_TRUE(xl.VarCheck("**件名"));
  EXPECT_FALSE(xl.VarCheck("様**"));
  xl.Cell("**件名").Str("見積書 ﾊﾝｶｸ");
  xl.Cell("**氏名").Long(7);             // B1 and B2
  xl.Cell("**氏名", 1, 0).Double(1.5);   // C1 and C2
  xl.Cell("**氏名", 2, 0).Func("=B1*2");  // D1 and D2
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.Cell("**件名").Long(1);
  xl.Cell("**件名").Str("見積書 ﾊﾝｶｸ");  // written again: the later value stays
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  const auto cells = XlrdAllCells(out);
  const std::map<std::string, std::string> want = {
      {"0/0/0", "text \"見積書 ﾊﾝｶｸ\""}, {"0/0/1", "number 7.0"}, {"0/1/1", "number 7.0"},
      {"0/0/2", "number 1.5"},           {"0/1/2", "number 1.5"}, {"0/1/0", "text \"日本語テキスト\""},
      {"1/0/0", "number 7.0"},  // the other sheet as the template has it
  };
  ExpectCells(cells, want);
  EXPECT_EQ(cells.count("0/0/3"), 1u);
  EXPECT_EQ(cells.count("0/1/3"), 1u);
}

}  // namespace
}  // namespace QorvexR
