// Defined names: the NAME records a definition stores, their replacement,
// the names a template carries, the renumbering after sheet insertions and
// deletions, and cursor texts that name them.
#include "template/defined_names.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "biff/record_ids.h"
#include "engine/cell_write.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "model/cell_records.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Body(const ListNode* n) { return Bytes(n->body(), n->body() + n->len()); }

std::vector<Bytes> Records(const List& list, std::uint16_t id) {
  std::vector<Bytes> out;
  for (const ListNode* n = list.headp(); n; n = n->nextp)
    if (n->id() == id) out.push_back(Body(n));
  return out;
}

// The XTI entries as (supporting book, first, last).
std::vector<std::array<int, 3>> Xti(const CFCB& fcb) {
  std::vector<std::array<int, 3>> out;
  for (const ListNode* n = fcb.XtiList.headp(); n; n = n->nextp)
    out.push_back({static_cast<int>(Rd16(n->body())), static_cast<int>(Rd16(n->body() + 2)),
                   static_cast<int>(Rd16(n->body() + 4))});
  return out;
}

// The "name" lines of xlrd's reading: scope, builtin flag, name, reference.
std::vector<std::string> XlrdNames(const std::string& path) {
  std::string out;
  EXPECT_EQ(qtest::RunPython("xlrd_dump.py", {"--names", path}, out), 0) << out;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    if (line.rfind("name\t", 0) == 0) lines.push_back(line.substr(5));
    EXPECT_NE(line.rfind("warning", 0), 0u) << line;
    start = end + 1;
  }
  return lines;
}

// XP_GetCellNameW's result and rectangle: {result, left, top, right, bottom}.
std::array<int, 5> NameRectOf(std::uint32_t id, std::int32_t sheet, std::u16string_view name) {
  CellRect r;
  const int rc = XP_GetCellNameW(id, sheet, name, &r);
  return {rc, r.left, r.top, r.right, r.bottom};
}

class DefinedNames : public ::testing::Test {
 protected:
  void Open(std::int32_t version, std::int32_t sheets = 3) {
    ASSERT_EQ(XP_CreateVW(dir.File("n.xls"), sheets, version, &id), 0);
  }
  void TearDown() override {
    if (FcbFromId(id)) XP_Cancel(id);
  }
  CFCB& Fcb() { return *FcbFromId(id); }
  std::vector<Bytes> Names() { return Records(Fcb().NameList, kRecName); }
  qtest::ScratchDir dir;
  std::uint32_t id = 0;
};

TEST_F(DefinedNames, RecordBytesOfBuiltInAndUserNames) {
  struct Case {
    const char* what;
    std::int32_t sheet, sx, sy, ex, ey, special;
    std::u16string name;
    Bytes record;
  } cases[] = {
      {"print area of an area", 0, 0, 0, 4, 9, 6, u"",
       {0x20, 0x00,  // option flags: built-in
        0x00,        // keyboard shortcut
        0x01,        // name length
        0x0B, 0x00,  // formula size 11
        0x00, 0x00,  // reserved
        0x01, 0x00,  // sheet 0 + 1
        0, 0, 0, 0,  // menu, description, help, status text lengths
        0x00,        // option byte
        0x06,        // Print_Area
        0x3B, 0x00, 0x00,  // ptgArea3d, XTI index 0
        0x00, 0x00, 0x09, 0x00,  // rows 0-9
        0x00, 0x00, 0x04, 0x00}},  // columns 0-4
      {"corners given in reverse", 0, 4, 9, 0, 0, 6, u"",
       {0x20, 0x00, 0x00, 0x01, 0x0B, 0x00, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0x00, 0x06,
        0x3B, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x04, 0x00}},
      {"print area of one cell", 1, 3, 5, -1, -1, 6, u"",
       {0x20, 0x00, 0x00, 0x01,
        0x07, 0x00,  // formula size 7
        0x00, 0x00,
        0x02, 0x00,  // sheet 1 + 1
        0, 0, 0, 0, 0x00, 0x06,
        0x3A, 0x00, 0x00,  // ptgRef3d, XTI index 0 (the first entry: sheet 1's)
        0x05, 0x00,        // row 5
        0x03, 0x00}},      // column 3
      {"user name of 8-bit characters", 0, 1, 2, -1, -1, 0, u"Total",
       {0x00, 0x00, 0x00,
        0x05,  // five characters
        0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0,
        0x00,  // 8-bit characters
        'T', 'o', 't', 'a', 'l', 0x3A, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00}},
      {"user name of 16-bit characters", 2, 0, 0, 1, 1, 0, u"合計",
       {0x00, 0x00, 0x00,
        0x02,  // two characters
        0x0B, 0x00, 0x00, 0x00, 0x03, 0x00, 0, 0, 0, 0,
        0x01,                    // 16-bit characters
        0x08, 0x54, 0x08, 0x8A,  // U+5408 U+8A08
        0x3B, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(2003);
    ASSERT_EQ(XP_SetNameW(id, c.sheet, c.sx, c.sy, c.ex, c.ey, c.special, c.name), 0);
    EXPECT_EQ(Names(), std::vector<Bytes>{c.record});
    // The own book's SUPBOOK (3 sheets, 0x0401) and one XTI entry of the sheet.
    EXPECT_EQ(Records(Fcb().SupBookList, kRecSupBook), (std::vector<Bytes>{{0x03, 0x00, 0x01, 0x04}}));
    EXPECT_EQ(Xti(Fcb()), (std::vector<std::array<int, 3>>{{0, c.sheet, c.sheet}}));
    XP_Cancel(id);
  }
}

TEST_F(DefinedNames, RedefiningReplacesTheNameOfTheSameSheet) {
  Open(2003);
  ASSERT_EQ(XP_SetNameW(id, 0, 0, 0, 4, 9, 6, u""), 0);
  ASSERT_EQ(XP_SetNameW(id, 1, 0, 0, 1, 1, 6, u""), 0);
  ASSERT_EQ(XP_SetNameW(id, 0, 0, 0, 5, 0, 0, u"Total"), 0);
  ASSERT_EQ(XP_SetNameW(id, 0, 2, 3, -1, -1, 6, u""), 0);  // sheet 0's print area again, one cell
  ASSERT_EQ(XP_SetNameW(id, 0, 7, 7, -1, -1, 0, u"TOTAL"), 0);  // letter case ignored
  const std::vector<Bytes> names = Names();
  ASSERT_EQ(names.size(), 3u);
  // In place: sheet 0's print area is still first, now 23 bytes for C4.
  EXPECT_EQ(names[0], (Bytes{0x20, 0, 0, 1, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 6, 0x3A, 0, 0, 3, 0, 2, 0}));
  EXPECT_EQ(names[1][8], 2);  // sheet 1's print area stays
  EXPECT_EQ(names[2], (Bytes{0, 0, 0, 5, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 'T', 'O', 'T', 'A', 'L',
                             0x3A, 0, 0, 7, 0, 7, 0}));
  // The same text on another sheet is another name.
  ASSERT_EQ(XP_SetNameW(id, 2, 0, 0, -1, -1, 0, u"total"), 0);
  EXPECT_EQ(Names().size(), 4u);
  // Removing: sheet 0's print area goes, nothing else; removing again is no error.
  ASSERT_EQ(XP_SetNameW(id, 0, -1, -1, -1, -1, 6, u""), 0);
  EXPECT_EQ(Names().size(), 3u);
  for (const Bytes& n : Names()) EXPECT_FALSE(n[0] == 0x20 && n[8] == 1);
  EXPECT_EQ(XP_SetNameW(id, 0, -1, -1, -1, -1, 6, u""), 0);
  EXPECT_EQ(Names().size(), 3u);
}

TEST_F(DefinedNames, RefusalsChangeNoName) {
  Open(2003);
  ASSERT_EQ(XP_SetNameW(id, 0, 0, 0, 1, 1, 6, u""), 0);
  const std::vector<Bytes> before = Names();
  struct Case {
    std::int32_t sheet, sx, sy, ex, ey, special;
    std::u16string name;
    int rc;
  } cases[] = {
      {0, 0, 0, 256, 0, 6, u"", -32},     {0, 0, 0, 0, 65536, 6, u"", -32},
      {0, -2, 0, 0, 0, 6, u"", -32},      {3, 0, 0, 0, 0, 6, u"", -4},
      {-1, 0, 0, 0, 0, 6, u"", -4},       {0, 0, 0, 0, 0, 0, u"", -34},
      {0, 0, 0, 0, 0, 0, std::u16string(256, u'n'), -34},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XP_SetNameW(id, c.sheet, c.sx, c.sy, c.ex, c.ey, c.special, c.name), c.rc) << c.sx << "," << c.ey;
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(XP_SetNameW(id, 0, 0, 0, 0, 0, 0, std::u16string(255, u'n')), 0);
  EXPECT_EQ(XP_SetNameW(0x7FFFFFF, 0, 0, 0, 0, 0, 6, u""), -3);
}

TEST_F(DefinedNames, FullXtiListRefusesANewEntry) {
  Open(2003);
  std::uint8_t e[6] = {0, 0, 1, 0, 1, 0};  // (0, 1, 1): not sheet 0's
  for (int i = 0; i < 65535; ++i) ASSERT_EQ(Fcb().XtiList.apd(kRecExternSheet, 6, e), 0);
  EXPECT_EQ(XP_SetNameW(id, 0, 0, 0, 1, 1, 6, u""), -100);
  EXPECT_EQ(XP_SetNameW(id, 1, 0, 0, 1, 1, 6, u""), 0);  // sheet 1 has its entry
  EXPECT_EQ(Names().size(), 1u);
}

TEST(DefinedNamesPublic, PrintAreaErrorsAndBiff5) {
  qtest::ScratchDir dir;
  Qorvex xl;
  xl.PrintArea(0, 0, 1, 1);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  ASSERT_EQ(xl.CreateBook(dir.File("b5.xls"), 2, 95), 0);
  xl.PrintArea(0, 0, 4, 9);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.CloseBook(false);
  ASSERT_EQ(xl.CreateBook(dir.File("b8.xls"), 2, 2003), 0);
  xl.PrintArea(0, 0, 256, 0);
  EXPECT_EQ(xl.ErrorNo(), errLocate);
  xl.PrintArea(0, 0, 4, 9);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(false);
}

// A book with print areas and user names, read back by xlrd; the cursor finds
// each print area by its name.
TEST(DefinedNamesPublic, PrintAreasAndUserNamesReadByXlrd) {
  qtest::ScratchDir dir;
  const std::string out = dir.File("areas.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(out, 3, 2003), 0);
  xl.Cell("A1").Str("x");
  xl.PrintArea(0, 0, 4, 9);
  xl.SheetNo(2);
  xl.PrintArea(3, 5, -1, -1);
  std::int32_t px = -1, py = -1;
  xl.Cell("print_area").GetCurrentPos(px, py);
  EXPECT_EQ(px, 3);
  EXPECT_EQ(py, 5);
  xl.SheetNo(1);
  px = py = 99;
  xl.Cell("Print_Area").GetCurrentPos(px, py);  // none on this sheet: outputs unchanged
  EXPECT_EQ(px, 99);
  xl.SheetNo(0);
  xl.Cell("Print_Area", 1, 2).GetCurrentPos(px, py);
  EXPECT_EQ(px, 1);
  EXPECT_EQ(py, 2);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  const std::vector<std::string> want = {"0\t1\tPrint_Area\tSheet1!$A$1:$E$10", "2\t1\tPrint_Area\tSheet3!$D$6"};
  EXPECT_EQ(XlrdNames(out), want);
}

TEST_F(DefinedNames, UserNamesReadByXlrd) {
  Open(2003);
  ASSERT_EQ(XP_WriteStrW(id, 0, 0, 0, u"x"), 0);
  ASSERT_EQ(XP_SetNameW(id, 1, 0, 0, 1, 1, 0, u"合計"), 0);
  ASSERT_EQ(XP_SetNameW(id, 0, 6, 0, -1, -1, 0, u"Rate"), 0);
  ASSERT_EQ(XP_SetNameW(id, 0, 0, 0, 2, 2, 7, u""), 0);  // Print_Titles
  ASSERT_EQ(XP_Close(id), 0);
  const std::vector<std::string> want = {"1\t0\t合計\tSheet2!$A$1:$B$2", "0\t0\tRate\tSheet1!$G$1",
                                         "0\t1\tPrint_Titles\tSheet1!$A$1:$C$3"};
  EXPECT_EQ(XlrdNames(dir.File("n.xls")), want);
}

// The LibreOffice template's names stay where they are (its formula
// =TaxRate*100 names TaxRate by position); a print area on another sheet is
// added after them and its own print area is replaced in place.
TEST(DefinedNamesPublic, TemplateNamesKept) {
  qtest::ScratchDir dir;
  const std::string out = dir.File("filled.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(out, qtest::DataPath("lo97_template.xls")), 0) << xl.ErrorNo();
  std::int32_t px = -1, py = -1;
  xl.Cell("items").GetCurrentPos(px, py);  // a book-level name of the template
  EXPECT_EQ(px, 0);
  EXPECT_EQ(py, 5);
  xl.SheetNo(1);
  xl.PrintArea(0, 0, 3, 4);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.SheetNo(0);
  xl.PrintArea(0, 0, 7, 29);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  // Removing it would move the names after it.
  xl.PrintArea(-1, -1, -1, -1);
  EXPECT_EQ(xl.ErrorNo(), errAction);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  const std::vector<std::string> want = {
      "0\t1\tPrint_Area\tInvoice!$A$1:$H$30", "0\t1\tPrint_Titles\tInvoice!$A$5:$IV$5",
      "-1\t0\tItems\tInvoice!$A$6:$D$8",      "-1\t0\tTaxRate\tInvoice!$G$1",
      "1\t1\tPrint_Area\tSummary!$A$1:$D$5"};
  EXPECT_EQ(XlrdNames(out), want);
}

TEST_F(DefinedNames, SheetRangesFollowInsertedAndDeletedSheets) {
  struct Case {
    bool insert;
    int at, count;
    int first, last;
    int wantFirst, wantLast;
  } cases[] = {
      {true, 1, 1, 1, 1, 2, 2},        {true, 1, 1, 0, 0, 0, 0},
      {true, 1, 2, 0, 2, 0, 4},        // spanning the insertion point: the last sheet moves
      {true, 0, 1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
      {false, 1, 1, 1, 1, 0xFFFF, 0xFFFF}, {false, 1, 1, 2, 2, 1, 1},
      {false, 1, 1, 0, 0, 0, 0},       {false, 2, 2, 2, 4, 2, 2},  // first end inside the block
      {false, 1, 2, 0, 2, 0, 0},       // last end inside the block
      {false, 0, 2, 0, 1, 0xFFFF, 0xFFFF},
      {false, 1, 1, 0, 4, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.insert ? "insert " : "delete ") << c.at << "+" << c.count << " ("
                                    << c.first << "," << c.last << ")");
    Open(2003, 5);
    ASSERT_EQ(XP_SetNameW(id, 0, 0, 0, 0, 0, 6, u""), 0);  // the own SUPBOOK (index 0), XTI (0,0,0)
    std::uint8_t e[6];
    Wr16(e, 0);
    Wr16(e + 2, static_cast<std::uint32_t>(c.first));
    Wr16(e + 4, static_cast<std::uint32_t>(c.last));
    ASSERT_EQ(Fcb().XtiList.apd(kRecExternSheet, 6, e), 0);
    Wr16(e, 1);  // an entry of another supporting book is not ours to renumber
    ASSERT_EQ(Fcb().XtiList.apd(kRecExternSheet, 6, e), 0);
    ASSERT_EQ(Set_NameLst(id, c.insert ? 1 : 0, c.at, c.count), 0);
    const auto xti = Xti(Fcb());
    ASSERT_EQ(xti.size(), 3u);
    EXPECT_EQ(xti[1], (std::array<int, 3>{0, c.wantFirst, c.wantLast}));
    EXPECT_EQ(xti[2], (std::array<int, 3>{1, c.first, c.last}));
    XP_Cancel(id);
  }
}

TEST_F(DefinedNames, NamesFollowInsertedAndDeletedSheets) {
  Open(2003, 3);
  ASSERT_EQ(XP_SetNameW(id, 0, 0, 0, 1, 1, 6, u""), 0);  // XTI 0 = (0,0,0)
  ASSERT_EQ(XP_SetNameW(id, 1, 0, 0, 1, 1, 6, u""), 0);  // XTI 1 = (0,1,1)
  ASSERT_EQ(XP_SetNameW(id, 2, 0, 0, 1, 1, 6, u""), 0);  // XTI 2 = (0,2,2)
  // A hidden user name of sheet 2 and a book-level name, as a template holds them.
  const Bytes hidden = {0x01, 0, 0, 1, 7, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 'h', 0x3A, 2, 0, 0, 0, 0, 0};
  const Bytes book = {0, 0, 0, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'b', 0x3A, 1, 0, 0, 0, 0, 0};
  ASSERT_EQ(Fcb().NameList.apd(kRecName, static_cast<int>(hidden.size()), hidden.data()), 0);
  ASSERT_EQ(Fcb().NameList.apd(kRecName, static_cast<int>(book.size()), book.data()), 0);
  auto sheets = [&] {
    std::vector<int> out;
    for (const Bytes& n : Names()) out.push_back(Rd16(n.data() + 8));
    return out;
  };

  ASSERT_EQ(Set_NameLst(id, 1, 1, 2), 0);  // two sheets inserted at 1
  EXPECT_EQ(sheets(), (std::vector<int>{1, 4, 5, 5, 0}));
  EXPECT_EQ(Xti(Fcb()), (std::vector<std::array<int, 3>>{{0, 0, 0}, {0, 3, 3}, {0, 4, 4}}));

  ASSERT_EQ(Set_NameLst(id, 0, 3, 1), 0);  // the former sheet 1 deleted again
  EXPECT_EQ(sheets(), (std::vector<int>{1, 4, 4, 0}));
  EXPECT_EQ(Xti(Fcb()), (std::vector<std::array<int, 3>>{{0, 0, 0}, {0, 0xFFFF, 0xFFFF}, {0, 3, 3}}));
  // The formulas of BIFF8 names refer through the XTI entries: unchanged.
  EXPECT_EQ(Names()[2], (Bytes{0x01, 0, 0, 1, 7, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 'h', 0x3A, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Set_NameLst(id, 0, -1, 1), -34);
  EXPECT_EQ(Set_NameLst(id, 1, 0, 0), -34);
}

TEST_F(DefinedNames, Biff5NamesKeepTheirSheetsInStep) {
  Open(95, 4);
  // Print_Area of sheet 1: ptgArea3d of this book (ixals -1), sheets 1-1, B2:C3.
  Bytes name = {0x20, 0, 0, 1, 21, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x06, 0x3B, 0xFF, 0xFF};
  name.insert(name.end(), 8, 0);
  for (std::uint8_t b : {1, 0, 1, 0, 1, 0, 2, 0, 1, 2}) name.push_back(b);
  ASSERT_EQ(Fcb().NameList.apd(kRecName, static_cast<int>(name.size()), name.data()), 0);
  ASSERT_EQ(Set_NameLst(id, 1, 0, 1), 0);
  const Bytes got = Names().at(0);
  EXPECT_EQ(Rd16(got.data() + 8), 3u);   // sheet 2 + 1
  EXPECT_EQ(Rd16(got.data() + 26), 2u);  // first sheet of the reference
  EXPECT_EQ(Rd16(got.data() + 28), 2u);  // last sheet
  EXPECT_EQ(Rd16(got.data() + 30), 1u);  // the area is unchanged
  EXPECT_EQ(NameRectOf(id, 2, u"Print_Area"), (std::array<int, 5>{0, 1, 1, 2, 2}));
  EXPECT_EQ(XP_SetNameW(id, 0, 0, 0, 1, 1, 6, u""), -34);
}

// Names carried from a template are read within their record and formula:
// texts after the formula do not move it, a record cut short or a formula
// larger than the record is passed over.
TEST_F(DefinedNames, CursorReadsNamesWithinTheirBounds) {
  Open(2003);
  // "Local" of sheet 0 hides the book-level "Local".
  const Bytes bookLevel = {0, 0, 0, 5, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'L', 'o', 'c', 'a', 'l',
                           0x3A, 0, 0, 9, 0, 9, 0};
  // A description of 3 characters follows the formula (ptgArea3d B3:D7 with
  // relative bits in the column words).
  const Bytes described = {0, 0, 0, 5, 11, 0, 0, 0, 1, 0, 0, 3, 0, 0, 0, 'L', 'o', 'c', 'a', 'l',
                           0x3B, 0, 0, 2, 0, 6, 0, 1, 0xC0, 3, 0xC0, 0, 'a', 'b', 'c'};
  const Bytes cutShort = {0, 0, 0, 3, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'C', 'u', 't', 0x3B, 0, 0};
  const Bytes nameTooLong = {0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'L', 'o', 'n', 'g'};
  for (const Bytes* b : {&bookLevel, &described, &cutShort, &nameTooLong})
    ASSERT_EQ(Fcb().NameList.apd(kRecName, static_cast<int>(b->size()), b->data()), 0);
  EXPECT_EQ(NameRectOf(id, 0, u"local"), (std::array<int, 5>{0, 1, 2, 3, 6}));
  EXPECT_EQ(NameRectOf(id, 1, u"Local"), (std::array<int, 5>{0, 9, 9, -1, -1}));  // the book-level one
  EXPECT_EQ(NameRectOf(id, 0, u"Cut"), (std::array<int, 5>{-32, 0, 0, 0, 0}));
  EXPECT_EQ(NameRectOf(id, 0, u"Long"), (std::array<int, 5>{-32, 0, 0, 0, 0}));
  // A definition beside such records replaces only its own name.
  ASSERT_EQ(XP_SetNameW(id, 0, 0, 0, -1, -1, 0, u"Cut"), 0);
  EXPECT_EQ(Names().size(), 5u);
}

}  // namespace
}  // namespace QorvexR
