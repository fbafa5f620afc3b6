// Values and formats written through the public class, checked with xlrd.
#include <qorvex/qorvex.h>

#include <gtest/gtest.h>

#include <map>

#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::ScratchDir;

// xlrd's view of a book: cells by "sheet/row/col", XF records by index.
struct Seen {
  // Keyed "sheet/row/col" with 0-based numbers, so C5 on the first sheet is "0/4/2".
  std::map<std::string, std::string> cells;  // "type value"
  // Index of the XF record each cell uses, under the same key as cells; it leads into xf.
  std::map<std::string, int> xfOf;
  std::map<int, std::string> xf;
  // merged keeps the text after the "merged" tag and its tab, fields still tab-separated.
  std::vector<std::string> merged, warnings;
};

// Sorts the dump's tab-separated lines by their first field. Lines of another kind are skipped,
// and "refused" lines go in with the warnings so that one emptiness check covers both.
Seen Read(const std::string& path) {
  Seen s;
  for (const auto& l : qtest::XlrdDump(path, true)) {
    const std::vector<std::string> f = qtest::SplitTabs(l);
    if (f[0] == "cell") s.cells[f[1] + "/" + f[2] + "/" + f[3]] = f[4] + " " + f[5];
    else if (f[0] == "xf") s.xfOf[f[1] + "/" + f[2] + "/" + f[3]] = std::stoi(f[4]);
    else if (f[0] == "xfrec") s.xf[std::stoi(f[1])] = f[2];
    else if (f[0] == "merged") s.merged.push_back(l.substr(7));
    else if (f[0] == "warning" || f[0] == "refused") s.warnings.push_back(l);
  }
  return s;
}

// Goes from cell to XF index to XF text. A cell that isn't in the file gives "(no cell)", which
// matches none of the property searches; an index without an XF record throws from at().
std::string Fmt(const Seen& s, const std::string& cell) {
  auto it = s.xfOf.find(cell);
  return it == s.xfOf.end() ? "(no cell)" : s.xf.at(it->second);
}

// Plain substring search, so the callers end short values with a space or slash: "h=1 " cannot
// match a longer number that starts with 1.
bool Has(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

TEST(Values, WrittenOverEveryCursorForm) {
  for (std::int32_t version : {ver95, ver2003}) {
    SCOPED_TRACE(version);
    ScratchDir dir;
    const std::string path = dir.File("v.xls");
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(path, 2, version), 0);
    xl.Cell("A1:B2").Str("four");
    xl.Cell("A4,C5").Long(7);
    // Pos takes the column first, then the row, both 0-based: this is A7, read back as "0/6/0".
    xl.Pos(0, 6).Double(2.5);
    // Two corners make a range: columns 1 to 2 of row 6, so B7 and C7 both receive 5.
    xl.Pos(1, 6, 2, 6).Value(std::int64_t{5});
    xl.Cell("D7").Value(std::int16_t{5});
    // A bool arrives as the text "TRUE", not as a number or a boolean cell.
    xl.Cell("E7").Value(true);
    xl.Cell("F7").Value(DateTime{2024, 2, 29, 12, 0, 0, 0});
    xl.Cell("G7").Value("日本語のテキスト");
    xl.Cell("H7").Value2(Variant{}, 15);  // nothing
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.Cell("NoSuchName").Str("x");
    EXPECT_EQ(xl.ErrorNo(), errLocate);
    // A9 and B9 stay written although the call fails, while C9 after the bad element is never
    // reached; the expected map holds only the first two.
    xl.Cell("A9:B9,ZZ1,C9").Long(1);  // stops at the element without a position
    EXPECT_EQ(xl.ErrorNo(), errLocate);
    xl.SheetNo(1);
    xl.Cell("B2").Str("second");
    // The book has two sheets, numbered 0 and 1, so 2 is the first number out of range.
    xl.SheetNo(2);
    EXPECT_EQ(xl.ErrorNo(), errParam);
    xl.CloseBook(true);
    ASSERT_EQ(xl.ErrorNo(), errNoError);

    const Seen s = Read(path);
    // The message after << is evaluated only when the check fails, so warnings[0] is not touched
    // on an empty list.
    EXPECT_TRUE(s.warnings.empty()) << s.warnings[0];
    const std::map<std::string, std::string> expected = {
        {"0/0/0", "text \"four\""}, {"0/0/1", "text \"four\""}, {"0/1/0", "text \"four\""},
        {"0/1/1", "text \"four\""}, {"0/3/0", "number 7.0"},    {"0/4/2", "number 7.0"},
        {"0/6/0", "number 2.5"},    {"0/6/1", "number 5.0"},    {"0/6/2", "number 5.0"},
        {"0/6/3", "number 5.0"},    {"0/6/4", "text \"TRUE\""}, {"0/6/5", "number 45351.5"},
        {"0/6/6", "text \"日本語のテキスト\""},                 {"0/8/0", "number 1.0"},
        {"0/8/1", "number 1.0"},    {"1/1/1", "text \"second\""}};
    // Comparing whole maps also proves what was not written: an H7 or C9 entry would fail here.
    EXPECT_EQ(s.cells, expected);
  }
}

// Day 0 is 1899-12-30 and the time is a fraction of a day: 18:00 is 18/24, hence the .75. The
// value is exact in binary, so equality can be tested.
TEST(DateTimeValue, SerialNumbers) {
  EXPECT_EQ((DateTime{1899, 12, 30}).ToSerial(), 0.0);
  EXPECT_EQ((DateTime{1900, 3, 1}).ToSerial(), 61.0);
  EXPECT_EQ((DateTime{2024, 2, 29, 18, 0, 0, 0}).ToSerial(), 45351.75);
  const DateTime d = DateTime::FromSerial(45351.75);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.hour, 18);
}

TEST(Formats, PropertiesAsXlrdSeesThem) {
  ScratchDir dir;
  const std::string path = dir.File("f.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, ver2003), 0);
  xl.Cell("A1:B2").LineTop(lsThick + xcRed);
  xl.Cell("D1").LineTop(lsThick + xcRed);
  xl.Cell("D1").LineTop(lsNone);
  xl.Cell("A4").LineRightUp(lsNormal);
  // Both diagonals share one style and colour, so this later call restyles the first line too: A4
  // reads back as "diag=6/12/11", with both directions on.
  xl.Cell("A4").LineLeftUp(lsDouble + xcBlue);
  xl.Cell("B4").LineRightUp(lsNormal);
  xl.Cell("B4").LineLeftUp(lsNone);  // removes both
  xl.Cell("A5").BackColor(xcYellow);
  xl.Cell("B5").BackColor(xcYellow);
  xl.Cell("B5").BackColor(xcDefault);
  xl.Cell("C5").Pattern(pn03 + xcGreen);
  // A plain number aligns left with that indent, read back as h=1 with indent=3.
  xl.Cell("A6").PosHorz(3);
  xl.Cell("B6").PosHorz(phRight);
  xl.Cell("C6").PosVert(pvUp);
  // Clockwise turns are stored as 90 plus the angle, so -45 reads back as rot=135.
  xl.Cell("D6").PosTurn(-45);
  xl.Cell("E6").PosTurn(ptVert);
  xl.Cell("F6").PosTurn(ptVert);
  xl.Cell("F6").PosTurn(ptHorz);  // undoes the vertical text in BIFF8
  xl.Cell("G6").OverReturn(true);
  xl.Cell("H6").Fit(true);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  // A single cell cannot be merged; the range two lines below can.
  xl.Cell("A8").Joint(true);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.Cell("A8:C8").Joint(true);
  xl.Cell("A8:C8").Joint(false);  // does not unmerge
  xl.Cell("B10:D12").Box(lsMidChains + xcBlue, btBox);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.Cell("B10").Box(lsNormal, 6);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.Cell("A1");
  const std::int32_t a1 = xl.AttrNo();
  EXPECT_GE(a1, 21);
  // B2 was formatted by the same call as A1, so both must share one XF number.
  xl.Cell("B2");
  EXPECT_EQ(xl.AttrNo(), a1);
  // A cell that was never written or formatted reports 0, and after the book is closed the result
  // is -1.
  xl.Cell("Z99");
  EXPECT_EQ(xl.AttrNo(), 0);
  xl.CloseBook(true);
  EXPECT_EQ(xl.AttrNo(), -1);

  const Seen s = Read(path);
  EXPECT_TRUE(s.warnings.empty()) << s.warnings[0];
  for (const char* c : {"0/0/0", "0/0/1", "0/1/0", "0/1/1"}) EXPECT_TRUE(Has(Fmt(s, c), "top=2/10")) << c;
  EXPECT_TRUE(Has(Fmt(s, "0/0/3"), "top=0/0")) << Fmt(s, "0/0/3");
  EXPECT_TRUE(Has(Fmt(s, "0/3/0"), "diag=6/12/11")) << Fmt(s, "0/3/0");
  EXPECT_TRUE(Has(Fmt(s, "0/3/1"), "diag=0/0/00")) << Fmt(s, "0/3/1");
  EXPECT_TRUE(Has(Fmt(s, "0/4/0"), "fill=1/13/")) << Fmt(s, "0/4/0");
  EXPECT_TRUE(Has(Fmt(s, "0/4/1"), "fill=0/")) << Fmt(s, "0/4/1");
  EXPECT_TRUE(Has(Fmt(s, "0/4/2"), "fill=3/11/")) << Fmt(s, "0/4/2");
  EXPECT_TRUE(Has(Fmt(s, "0/5/0"), "h=1 ") && Has(Fmt(s, "0/5/0"), "indent=3")) << Fmt(s, "0/5/0");
  EXPECT_TRUE(Has(Fmt(s, "0/5/1"), "h=3 ")) << Fmt(s, "0/5/1");
  EXPECT_TRUE(Has(Fmt(s, "0/5/2"), "v=0 ")) << Fmt(s, "0/5/2");
  EXPECT_TRUE(Has(Fmt(s, "0/5/3"), "rot=135")) << Fmt(s, "0/5/3");
  EXPECT_TRUE(Has(Fmt(s, "0/5/4"), "rot=255")) << Fmt(s, "0/5/4");
  EXPECT_TRUE(Has(Fmt(s, "0/5/5"), "rot=0")) << Fmt(s, "0/5/5");
  EXPECT_TRUE(Has(Fmt(s, "0/5/6"), "wrap=1")) << Fmt(s, "0/5/6");
  EXPECT_TRUE(Has(Fmt(s, "0/5/7"), "shrink=1")) << Fmt(s, "0/5/7");
  // Sheet 0, rows 7 to 8 and columns 0 to 3, the upper bounds exclusive: A8:C8, listed once.
  EXPECT_EQ(s.merged, (std::vector<std::string>{"0\t7\t8\t0\t3"}));
  EXPECT_TRUE(Has(Fmt(s, "0/9/1"), "top=13/12") && Has(Fmt(s, "0/9/1"), "left=13/12")) << Fmt(s, "0/9/1");
  EXPECT_EQ(s.xfOf.count("0/10/2"), 0u);  // the middle of the box
}

// BIFF5 has no indent, so the number given to PosHorz leaves A1 at general alignment (h=0).
TEST(Formats, Biff5AlignmentRules) {
  ScratchDir dir;
  const std::string path = dir.File("f5.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, ver95), 0);
  xl.Cell("A1").PosHorz(3);
  xl.Cell("B1").PosTurn(ptVert);
  xl.Cell("B1").PosTurn(ptHorz);  // orientation 0 is not staged over another
  xl.Cell("C1").PosTurn(ptTurn90);
  xl.CloseBook(true);
  const Seen s = Read(path);
  EXPECT_TRUE(s.warnings.empty()) << s.warnings[0];
  EXPECT_TRUE(Has(Fmt(s, "0/0/0"), "h=0 ")) << Fmt(s, "0/0/0");
  EXPECT_TRUE(Has(Fmt(s, "0/0/1"), "rot=255")) << Fmt(s, "0/0/1");
  EXPECT_TRUE(Has(Fmt(s, "0/0/2"), "rot=180")) << Fmt(s, "0/0/2");
}

TEST(Sheets, NamesCountAndActiveSheet) {
  ScratchDir dir;
  Qorvex xl;
  EXPECT_EQ(xl.SheetCount(), -1);
  ASSERT_EQ(xl.CreateBook(dir.File("s.xls"), 3, ver2003), 0);
  EXPECT_EQ(xl.SheetCount(), 3);
  EXPECT_EQ(xl.SheetName(), "Sheet1");
  xl.SheetNo(2);
  xl.SheetName("集計");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_EQ(xl.SheetName(), "集計");
  // Sheet 0 is already called "Sheet1", and names clash without regard to case.
  xl.SheetName("sheet1");
  EXPECT_EQ(xl.ErrorNo(), errParam);
  // One character more than the 31 a sheet name may have.
  xl.SheetName(std::string(32, 'x'));
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_EQ(xl.SheetNo2("SHEET2"), 1);
  EXPECT_EQ(xl.SheetNo2("none"), -1);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_EQ(xl.SheetName2(2), "集計");
  EXPECT_EQ(xl.SheetName2(3), "");
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.ActiveSheet(2);
  EXPECT_EQ(xl.ActiveSheet(), 2);
  xl.ActiveSheet(3);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.CloseBook(true);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
}

}  // namespace
}  // namespace QorvexR
