// Formula cells: the FORMULA and STRING records written, sheet references and
// their link records, and a book of formulas recalculated by LibreOffice.
#include "formula/formula_cell.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <cmath>
#include <cstring>
#include <map>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "model/cell_records.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test opens its own book in a scratch directory and looks at the records held in memory,
// before anything is saved. Open has to succeed before Fcb or Stored is used.
class FormulaCells : public ::testing::Test {
 protected:
  // The book gets three sheets, which the tests below count on. The assertion only returns from
  // Open, so a test body goes on even when the book could not be created.
  void Open(std::int32_t version) { ASSERT_EQ(XP_CreateVW(dir.File("f.xls"), 3, version, &id), 0); }
  void TearDown() override {
    // The lookup comes first so that XP_Cancel is called only for an id that still finds its
    // control block.
    if (FcbFromId(id)) XP_Cancel(id);
  }
  // The pointer is dereferenced unchecked, so the book must be open.
  CFCB& Fcb() { return *FcbFromId(id); }
  // The stored image of the cell at (x, y) of sheet 0: FORMULA body and
  // whatever is stored with it.
  Bytes Stored(int x, int y, int sheet = 0) {
    // Stays empty when no cell matches. Callers index the result at fixed offsets, so they rely on
    // the write before it having succeeded.
    Bytes out;
    Fcb().scbCtrl.GetSCB(sheet)->cellList.ForEachRecord([&](std::span<const std::uint8_t> img) {
      // An image begins with four bytes of record type and length, then row and column. Dropping
      // those four makes offset 0 of the result the row. If several images match, the last one
      // wins.
      if (Rd16(img.data() + 4) == y && Rd16(img.data() + 6) == x) out.assign(img.begin() + 4, img.end());
    });
    return out;
  }
  qtest::ScratchDir dir;
  std::uint32_t id = 0;
};

// Offsets used below, within a FORMULA body: row, column and XF at 0 to 5, the cached result at 6,
// the flags at 14, the token length at 20 and the tokens from 22.
TEST_F(FormulaCells, RecordWithAndWithoutAnswer) {
  Open(2003);
  ASSERT_EQ(XP_WriteFuncW(id, 0, 1, 0, u"=A1*2"), 0);
  // Column words are little-endian: the bytes 0, 0xC0 of the reference are 0xC000, column 0 with
  // both relative bits. The tokens take 5 + 3 + 1 = 9 bytes, the stored length.
  EXPECT_EQ(Stored(1, 0), (Bytes{0, 0, 1, 0, 15, 0,              // row, column, XF
                                 0, 0, 0, 0, 0, 0, 0, 0,          // cached 0.0
                                 3, 0, 0, 0, 0, 0,                // recalculate
                                 9, 0,                            // 9 token bytes
                                 0x44, 0, 0, 0, 0xC0,             // A1 (value, relative)
                                 0x1E, 2, 0,                      // 2
                                 0x05}));                         // *
  FUNCANSERW_t num;
  num.dblAnswer = 2.0;
  ASSERT_EQ(XP_WriteFunc3W(id, 0, 2, 0, u"=A1*2", 15, &num), 0);
  const Bytes n = Stored(2, 0);
  double cached = 0;
  // Copied rather than read through a cast pointer, because offset 6 of a byte buffer need not be
  // aligned for a double.
  std::memcpy(&cached, n.data() + 6, 8);
  EXPECT_EQ(cached, 2.0);
  // With an answer supplied the recalculation flags are clear, where the cell without one has 3.
  EXPECT_EQ(Rd16(n.data() + 14), 0u);

  FUNCANSERW_t text;
  // Answer type 3 is text. The result field cannot hold it, so the characters follow in a STRING
  // record.
  text.nAnsType = 3;
  text.szAnswer = u"abc";
  ASSERT_EQ(XP_WriteFunc3W(id, 0, 3, 0, u"=\"abc\"", 15, &text), 0);
  const Bytes t = Stored(3, 0);
  // The 22 fixed bytes plus the tokens give the end of the FORMULA body. Here the tokens are 17 03
  // 00 61 62 63, so the STRING record starts at 28: type 0x0207, length 6, count 3, an option byte
  // and the three characters.
  const std::size_t formulaLen = 22 + Rd16(t.data() + 20);
  // 0xFFFF in the last two result bytes says that the field holds no double.
  EXPECT_EQ(Rd16(t.data() + 12), 0xFFFFu);
  EXPECT_EQ(Bytes(t.begin() + static_cast<std::ptrdiff_t>(formulaLen), t.end()),
            (Bytes{0x07, 0x02, 0x06, 0x00, 0x03, 0x00, 0x00, 0x61, 0x62, 0x63}));

  FUNCANSERW_t err;
  err.nAnsType = 2;
  err.dblAnswer = 7;  // #DIV/0!
  ASSERT_EQ(XP_WriteFunc3W(id, 0, 4, 0, u"=1/0", 15, &err), 0);
  const Bytes e = Stored(4, 0);
  // For an error the result field has type 2 in its first byte and the error code, 7, in its
  // third.
  EXPECT_EQ(Bytes(e.begin() + 6, e.begin() + 14), (Bytes{2, 0, 7, 0, 0, 0, 0xFF, 0xFF}));
  FUNCANSERW_t bad;
  bad.nAnsType = 9;
  // An unknown answer type is refused as a bad argument with -34, not as a formula failure with
  // -100.
  EXPECT_EQ(XP_WriteFunc3W(id, 0, 5, 0, u"=1", 15, &bad), -34);
  FUNCANSERW_t longText;
  longText.nAnsType = 3;
  longText.szAnswer = std::u16string(300, u'x');  // cut to 256 bytes
  EXPECT_EQ(XP_WriteFunc3W(id, 0, 5, 0, u"=1", 15, &longText), 0);
  // The tokens of =1 take 3 bytes and the STRING header 4, so its character count is at 22 + 3 + 4
  // = 29.
  EXPECT_EQ(Rd16(Stored(5, 0).data() + 22 + 3 + 4), 256u);
}

// Causes that the converter tells apart by status are all reported as -100 at this level.
TEST_F(FormulaCells, FailuresWriteNothing) {
  Open(2003);
  const char16_t* bad[] = {u"=SUM(1", u"=NOSUCH(1)", u"=ROUND(1)", u"=Sheet2!A1", u"=1+", u""};
  for (const char16_t* f : bad) EXPECT_EQ(XP_WriteFuncW(id, 0, 0, 0, f), -100) << static_cast<int>(f[1]);
  // The literal is over the converter's limit of 255 bytes, and the next text over its limit of
  // 4096 for a whole formula.
  EXPECT_EQ(XP_WriteFuncW(id, 0, 0, 0, u"=\"" + std::u16string(300, u'x') + u"\""), -100);
  EXPECT_EQ(XP_WriteFuncW(id, 0, 0, 0, u"=" + std::u16string(5000, u'1')), -100);
  // Counted before the argument checks below, so it covers every formula refused above.
  EXPECT_EQ(Fcb().scbCtrl.GetSCB(0)->cellList.count(), 0);
  // Columns run from 0 to 255. A bad column or sheet index has its own code, so callers can tell
  // it from a bad formula.
  EXPECT_EQ(XP_WriteFuncW(id, 0, 256, 0, u"=1"), -32);
  EXPECT_EQ(XP_WriteFuncW(id, 5, 0, 0, u"=1"), -4);
}

TEST_F(FormulaCells, SheetReferencesOfBiff8Books) {
  Open(2003);
  // Refused are an empty entry, a name of 32 characters (31 is the limit) and an empty list. None
  // of them may leave a partial declaration, which the write of =Sheet2!A1 below confirms.
  EXPECT_EQ(XP_SetRefSheetW(id, 0, u"Sheet2//Sheet3"), -34);
  EXPECT_EQ(XP_SetRefSheetW(id, 0, u"Sheet2/" + std::u16string(32, u'x')), -34);
  EXPECT_EQ(XP_SetRefSheetW(id, 0, u""), -34);
  EXPECT_EQ(XP_WriteFuncW(id, 0, 0, 0, u"=Sheet2!A1"), -100);  // not declared
  ASSERT_EQ(XP_SetRefSheetW(id, 0, u"Sheet2/Sheet3"), 0);
  ASSERT_EQ(XP_SetRefSheetW(id, 1, u"Sheet3"), 0);
  // Two sheets declared references, yet the book keeps a single SUPBOOK record for both.
  EXPECT_EQ(Fcb().SupBookList.count(), 1);
  EXPECT_EQ(Fcb().SupBookList.headp()->len(), 4);
  // The body is the number of sheets, 3, and the marker 0x0401 for references into the book
  // itself.
  EXPECT_EQ(Bytes(Fcb().SupBookList.headp()->body(), Fcb().SupBookList.headp()->body() + 4),
            (Bytes{3, 0, 0x01, 0x04}));
  ASSERT_EQ(XP_WriteFuncW(id, 0, 0, 0, u"=Sheet2!A1"), 0);
  // The name matches whatever its case, and the link entry made for the first formula is used
  // again, so the count stays at 1.
  ASSERT_EQ(XP_WriteFuncW(id, 0, 1, 0, u"=sheet2!B1+1"), 0);
  ASSERT_EQ(Fcb().XtiList.count(), 1);
  // Three words: supporting book 0, first sheet 1, last sheet 1.
  EXPECT_EQ(Bytes(Fcb().XtiList.headp()->body(), Fcb().XtiList.headp()->body() + 6), (Bytes{0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(XP_WriteFuncW(id, 0, 2, 0, u"=Sheet1!A1"), -100);  // exists, not declared
  // Sheet 1 already has entry 0. Sheet 2 has none yet, so the call appends entry 1 and the count
  // goes to 2.
  EXPECT_EQ(RefTableAccess(&Fcb(), 1), 0);
  EXPECT_EQ(RefTableAccess(&Fcb(), 2), 1);
  EXPECT_EQ(Fcb().XtiList.count(), 2);
}

TEST_F(FormulaCells, SheetReferencesOfBiff5Books) {
  Open(95);
  ASSERT_EQ(XP_SetRefSheetW(id, 0, u"Sheet3/Sheet2"), 0);
  CSCB& s = *Fcb().scbCtrl.GetSCB(0);
  // Record ids are kept beside the bodies because the order of the records matters as much as
  // their content: formulas refer to an EXTERNSHEET by its position.
  std::vector<std::pair<int, Bytes>> keep;
  for (const ListNode* n = s.keepList.headp(); n; n = n->nextp)
    keep.push_back({n->id(), Bytes(n->body(), n->body() + n->len())});
  // A length byte, the code 3 for a sheet of the same book, then the name.
  const Bytes sheet3 = {6, 3, 'S', 'h', 'e', 'e', 't', '3'};
  const Bytes sheet2 = {6, 3, 'S', 'h', 'e', 'e', 't', '2'};
  // EXTERNCOUNT comes first with the number of names, and the names keep the order of the
  // declaration, not that of the sheets.
  EXPECT_EQ(keep, (std::vector<std::pair<int, Bytes>>{{kRecExternCount, {2, 0}},
                                                      {kRecExternSheet, sheet3},
                                                      {kRecExternSheet, sheet2}}));
  EXPECT_EQ(Fcb().SupBookList.count(), 0);
  // Sheet2 is used first but is the second EXTERNSHEET: its tokens say 2.
  ASSERT_EQ(XP_WriteFuncW(id, 0, 0, 0, u"=Sheet2!A1"), 0);
  const Bytes f = Stored(0, 0);
  // The checks below read byte 22 and the word at 23, so at least 25 bytes are needed.
  ASSERT_GE(f.size(), 22u + 3u);
  // The mask drops the class bits: 0x3A, 0x5A and 0x7A all give 0x1A.
  EXPECT_EQ(f[22] & 0x1F, 0x1A);  // a 3-D reference of any class
  // The index is counted from 1 and stored negative, so the second record is -2, the bytes FE FF.
  EXPECT_EQ(static_cast<std::int16_t>(Rd16(f.data() + 23)), -2);
}

// A book of formulas recalculated by LibreOffice: each formula of column B
// must give the value of column C of this table.
struct Expect {
  const char* formula;
  const char* value;  // as LibreOffice writes it to csv
};
// The test puts 1 to 5 in A1:A5, 10, 20 and 30 in C1:E1, and 10 and 20 in A1 and B2 of Sheet2. So
// =SUM(1:1) is 1 + 10 + 20 + 30 = 61 and =SUM(Sheet1:Sheet2!A1) is 1 + 10 = 11.
const Expect kFormulas[] = {
    {"=1+2*3", "7"},
    {"=(1+2)*3", "9"},
    {"=2^3^2", "64"},
    {"=-2^2", "4"},
    {"=50%+1", "1.5"},
    {"=10/4-1", "1.5"},
    {"=-A1+-A2", "-3"},
    {"=\"a\"&\"b\"&1", "ab1"},
    {"=1+2&\"x\"", "3x"},
    {"=1<2", "TRUE"},
    {"=A1>=A2", "FALSE"},
    {"=A1<>A2", "TRUE"},
    {"=\"abc\"=\"ABC\"", "TRUE"},
    {"=SUM(A1:A5)", "15"},
    {"=SUM(A:A)", "15"},
    {"=SUM(1:1)", "61"},
    {"=SUM(A1:A2,A4:A5)", "12"},
    {"=AVERAGE(A1:A5)", "3"},
    {"=MAX(A1:A5,7)", "7"},
    {"=MIN(A2:A5)", "2"},
    {"=COUNT(A1:A5)", "5"},
    {"=COUNTA(C1:E1)", "3"},
    {"=ROUND(2.567,2)", "2.57"},
    {"=IF(A1>0,\"pos\",\"neg\")", "pos"},
    {"=IF(A1>5,\"big\")", "FALSE"},
    {"=ABS(-3)", "3"},
    {"=MOD(7,3)+INT(2.5)", "3"},
    {"=LEN(\"hello\")", "5"},
    {"=UPPER(LEFT(\"hello\",2))", "HE"},
    {"=CONCATENATE(\"x\",\"y\",\"z\")", "xyz"},
    {"=SUM({1,2;3,4})", "10"},
    {"=INDEX({1,2,3},2)", "2"},
    {"=TRUE", "TRUE"},
    {"=NOT(FALSE)", "TRUE"},
    {"=AND(TRUE,A1=1)", "TRUE"},
    {"=OR(A1=2,A2=2)", "TRUE"},
    {"=#N/A", "#N/A"},
    {"=1/0", "#DIV/0!"},
    {"=ISERROR(1/0)", "TRUE"},
    {"=SUM(A1:A5)/COUNT(A1:A5)*100%", "3"},
    {"=Sheet2!A1*2", "20"},
    {"=SUM(Sheet2!A1:B2)", "30"},
    {"=SUM(Sheet1:Sheet2!A1)", "11"},
    {"=SQRT(16)+POWER(2,3)", "12"},
    {"=VLOOKUP(3,A1:A5,1)", "3"},
};

TEST(FormulaBook, LibreOfficeComputesTheValuesOfASpreadsheet) {
  for (std::int32_t version : {ver95, ver2003}) {
    SCOPED_TRACE(version);
    qtest::ScratchDir dir;
    const std::string path = dir.File("formulas.xls");
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(path, 2, version), 0);
    for (int i = 1; i <= 5; ++i) xl.Pos(0, i - 1).Long(i);
    xl.Cell("C1").Long(10);
    xl.Cell("D1").Long(20);
    xl.Cell("E1").Long(30);
    // Must come before the formulas, since a reference to an undeclared sheet is refused. Sheet1
    // is listed too because one formula spans Sheet1:Sheet2.
    xl.RefSheet("Sheet1/Sheet2");
    ASSERT_EQ(xl.ErrorNo(), errNoError);
    // Zero-based, so the formulas start at B10. There neither =SUM(1:1) nor =SUM(A:A) takes in a
    // formula cell, which would make a circular reference.
    int row = 9;
    for (const auto& f : kFormulas) {
      xl.Pos(1, row).Func(f.formula);
      EXPECT_EQ(xl.ErrorNo(), errNoError) << f.formula;
      ++row;
    }
    // The second sheet can be filled after the formulas because they hold references, not values.
    xl.SheetNo(1);
    xl.Cell("A1").Long(10);
    xl.Cell("B2").Long(20);
    xl.CloseBook(true);
    ASSERT_EQ(xl.ErrorNo(), errNoError);

    const auto xlrd = qtest::XlrdDump(path);
    ASSERT_FALSE(xlrd.empty());
    // The message is built only when the expectation fails, so element 0 exists whenever it is
    // read.
    EXPECT_TRUE(qtest::LinesStartingWith(xlrd, "warning").empty()) << qtest::LinesStartingWith(xlrd, "warning")[0];

    std::string out;
    const int rc = qtest::RunPython("lo_values.py", {path}, out);
    // Exit code 3 stands for a missing LibreOffice. The skip ends the whole test, not just this
    // pass of the loop.
    if (rc == 3) GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_EQ(rc, 0) << out;
    std::map<int, std::string> got;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(start, end - start);
      start = end + 1;
      // Each line is row, tab, column, tab, value. If there is no tab, t1 + 1 wraps to 0, which is
      // still a valid start, and the next check drops the line.
      const auto t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
      if (t1 == std::string::npos || t2 == std::string::npos) continue;
      // Only column index 1, column B, is kept. The value is all that follows the second tab.
      if (std::stoi(line.substr(t1 + 1, t2 - t1 - 1)) == 1) got[std::stoi(line.substr(0, t1))] = line.substr(t2 + 1);
    }
    row = 9;
    for (const auto& f : kFormulas) {
      // LibreOffice keeps Booleans as the numbers 1 and 0.
      const std::string value = std::string(f.value) == "TRUE" ? "1" : std::string(f.value) == "FALSE" ? "0" : f.value;
      // A row missing from the output is inserted as an empty string here, so it fails as a
      // mismatch naming its formula.
      EXPECT_EQ(got[row], value) << f.formula;
      ++row;
    }
  }
}

// xlrd does not calculate formulas, so the values it reports are the cached results stored in the
// file.
TEST(FormulaBook, XlrdReadsTheCachedAnswers) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("answers.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, ver2003), 0);
  xl.Cell("A1").Func2("=1+1", 2);
  xl.Cell("A2").Func2("=\"a\"&\"b\"", "ab");
  xl.Cell("A3").Func2("=PI()", 3.14159);
  // Value takes text that begins with = as a formula. No answer is given, so 0.0 is cached,
  // whereas the Value2 call below keeps the same text as a string.
  xl.Cell("A4").Value("=A1*10");
  xl.Cell("A5").Value2("=A1*10", 15);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  const auto cells = qtest::LinesStartingWith(qtest::XlrdDump(path), "cell\t");
  // The fields after the prefix are sheet, row, column, type and value.
  EXPECT_EQ(cells, (std::vector<std::string>{"cell\t0\t0\t0\tnumber\t2.0", "cell\t0\t1\t0\ttext\t\"ab\"",
                                             "cell\t0\t2\t0\tnumber\t3.14159", "cell\t0\t3\t0\tnumber\t0.0",
                                             "cell\t0\t4\t0\ttext\t\"=A1*10\""}));
}

}  // namespace
}  // namespace QorvexR
