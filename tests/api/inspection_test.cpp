// Book inspection through the public class: code pages, sheet summaries and
// defined names of books written by other programs (with the values their
// expectation files state), the record check on sound and damaged books, and
// the cells of template variables.
#include <qorvex/qorvex.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::DataPath;
using qtest::ScratchDir;

// Binary mode keeps the bytes as they are on every platform, which the patched positions rely on.
// The extra parentheses keep the line from being read as a function declaration.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // caller opens it. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each case opens its book with a fresh object. The two swe_objects.xls rows show that the counts
// belong to a sheet and not to the book: 4 + 1 + 2 = 7 drawings on the first, none on the third.
TEST(BookInspection, CodePageAndSheetsOfOtherWriters) {
  struct Case {
    const char* file;
    std::int32_t codePage;
    std::int32_t sheet;
    std::int32_t type, drawings, pictures;
  } cases[] = {
      {"lo97_template.xls", 1200, 2, 0, 0, 0},
      {"gn95_cp932.xls", 932, 0, 0, 0, 0},
      {"lo95_biff5.xls", 1252, 0, 0, 0, 0},
      {"swe_objects.xls", 1252, 0, 0, 7, 4},  // four pictures, a chart, two comments
      {"swe_objects.xls", 1252, 2, 2, 0, 0},  // the chart sheet
      {"poi_drawings.xls", 1200, 0, 0, 19, 3},  // a group's members count one by one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " sheet " + std::to_string(c.sheet));
    Qorvex xl;
    ASSERT_EQ(xl.ReadBook(DataPath(c.file)), 0);
    EXPECT_EQ(xl.CodePage(), c.codePage);
    Qorvex::SheetSummary s;
    ASSERT_EQ(xl.GetSheetSummary(c.sheet, s), 0);
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.drawings, c.drawings);
    EXPECT_EQ(s.pictures, c.pictures);
    xl.CloseBook(false);
  }
}

TEST(BookInspection, SheetSummaryOfTheTemplateFixture) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(DataPath("lo97_template.xls")), 0);
  Qorvex::SheetSummary s;
  ASSERT_EQ(xl.GetSheetSummary(0, s), 0);
  EXPECT_EQ(s.type, 0);
  EXPECT_EQ(s.visibility, 0);
  EXPECT_EQ(s.drawings, 3);  // three text boxes
  EXPECT_EQ(s.pictures, 0);
  EXPECT_GT(s.formulas, 0);
  EXPECT_EQ(s.firstRow, 0);
  EXPECT_EQ(s.firstCol, 0);
  // The same summary is used again, so the call must overwrite what sheet 0 left in it. An empty
  // sheet has -1 for its bounds, since 0 would mean row 1 or column A.
  ASSERT_EQ(xl.GetSheetSummary(2, s), 0);  // the empty sheet
  EXPECT_EQ(s.cells, 0);
  EXPECT_EQ(s.firstRow, -1);
  EXPECT_EQ(s.lastCol, -1);

  // The book has three sheets counted from 0, so 3 is the first number past the end. Both wrong
  // numbers give -1 and errSheetNo.
  EXPECT_EQ(xl.GetSheetSummary(3, s), -1);
  EXPECT_EQ(xl.ErrorNo(), errSheetNo);
  EXPECT_EQ(xl.GetSheetSummary(-1, s), -1);
  EXPECT_EQ(xl.ErrorNo(), errSheetNo);
  xl.CloseBook(false);
}

TEST(BookInspection, DefinedNamesOfTheTemplateFixture) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(DataPath("lo97_template.xls")), 0);
  std::vector<Qorvex::DefinedName> names;
  ASSERT_EQ(xl.GetDefinedNames(names), 4);
  std::map<std::string, Qorvex::DefinedName> byName;
  for (const auto& n : names) byName[n.name] = n;
  // The map would fold equal names into one, so this size also shows that the four names differ.
  ASSERT_EQ(byName.size(), 4u);
  EXPECT_TRUE(byName["Print_Area"].builtIn);
  EXPECT_EQ(byName["Print_Area"].sheet, 0);
  EXPECT_TRUE(byName["Print_Titles"].builtIn);
  EXPECT_FALSE(byName["TaxRate"].builtIn);
  // A sheet of -1 means that the name holds for the whole book, whereas Print_Area belongs to
  // sheet 0.
  EXPECT_EQ(byName["TaxRate"].sheet, -1);
  EXPECT_EQ(byName["Items"].sheet, -1);
  xl.CloseBook(false);
}

// Tells two refusals apart: without a book the error is errDontOpen, and with a book made by
// CreateBook it is errAction. The result is -1 in both, so 0 stays free for a valid empty answer.
TEST(BookInspection, NeedsABookOpenedForReading) {
  ScratchDir dir;
  Qorvex xl;
  Qorvex::SheetSummary s;
  std::vector<Qorvex::DefinedName> names;
  std::vector<Qorvex::BookProblem> problems;
  EXPECT_EQ(xl.CodePage(), -1);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  ASSERT_EQ(xl.CreateBook(dir.File("new.xls"), 1, ver2003), 0);
  EXPECT_EQ(xl.CodePage(), -1);
  EXPECT_EQ(xl.ErrorNo(), errAction);
  EXPECT_EQ(xl.GetSheetSummary(0, s), -1);
  EXPECT_EQ(xl.ErrorNo(), errAction);
  EXPECT_EQ(xl.GetDefinedNames(names), -1);
  EXPECT_EQ(xl.ErrorNo(), errAction);
  EXPECT_EQ(xl.CheckBook(problems), -1);
  EXPECT_EQ(xl.ErrorNo(), errAction);
  xl.CloseBook(false);
}

TEST(BookInspection, CheckFindsNothingInBooksOfOtherWriters) {
  // The iterator doesn't go into subfolders, so the damaged books under fuzz stay out of this
  // test.
  for (const auto& entry : std::filesystem::directory_iterator(DataPath(""))) {
    if (entry.path().extension() != ".xls" || entry.path().filename() == "pe-encrypted.xls") continue;
    SCOPED_TRACE(entry.path().filename().string());
    Qorvex xl;
    ASSERT_EQ(xl.ReadBook(entry.path().string()), 0);
    std::vector<Qorvex::BookProblem> problems;
    EXPECT_EQ(xl.CheckBook(problems), 0);
    // Reports each problem as its own failure, so one run shows them all with their sheet and
    // offset.
    for (const auto& p : problems) ADD_FAILURE() << p.sheet << " @" << p.offset << ": " << p.what;
    xl.CloseBook(false);
  }
}

// A book of our own with two NUMBER records, patched in the file: the
// record check names each fault with its sheet and record position.
TEST(BookInspection, CheckNamesDamagedCellRecords) {
  // Writes a book, finds its two NUMBER records in the raw bytes, then patches one field per case.
  // Every patch is as long as what it replaces, so no later position or stored size shifts.
  ScratchDir dir;
  const std::string sound = dir.File("sound.xls");
  {
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(sound, 1, ver2003), 0);
    xl.Cell("C2").Double(1.5);
    xl.Cell("D2").Double(2.5);
    xl.CloseBook(true);
    ASSERT_EQ(xl.ErrorNo(), errNoError);
  }
  const std::string bytes = ReadBytes(sound);
  // NUMBER (0x0203), 14 bytes, row 1, column 2 or 3.
  const std::string c2("\x03\x02\x0E\x00\x01\x00\x02\x00", 8);
  // The length must be given, because the bytes contain zeros and a plain literal would end at the
  // first one.
  const std::string d2("\x03\x02\x0E\x00\x01\x00\x03\x00", 8);
  const std::size_t atC2 = bytes.find(c2), atD2 = bytes.find(d2);
  // Without this check a record that wasn't found would give npos, and the patch positions
  // computed from it would be meaningless.
  ASSERT_NE(atC2, std::string::npos);
  ASSERT_NE(atD2, std::string::npos);

  // Counted from the record's start, the header takes 4 bytes and the row 2, so the column is at 6
  // and the XF number at 8. The bytes 40 01 are column 320, past 255. Writing column 2 into the D2
  // record makes a second C2.
  struct Case {
    const char* name;
    std::size_t at;
    std::string patch;
    const char* what;
  } cases[] = {
      {"column past IV", atC2 + 6, std::string("\x40\x01", 2), "lies outside the sheet"},
      {"unknown XF", atC2 + 8, std::string("\xF0\x7F", 2), "names format XF"},
      {"stored twice", atD2 + 6, std::string("\x02\x00", 2), "is stored twice"},
  };
  {
    Qorvex xl;
    ASSERT_EQ(xl.ReadBook(sound), 0);
    std::vector<Qorvex::BookProblem> problems;
    // Shows that the unpatched book has no problems, so the single one found in each case below
    // comes from its patch.
    EXPECT_EQ(xl.CheckBook(problems), 0);
    xl.CloseBook(false);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts again from the sound bytes, so faults don't pile up and exactly one problem is
    // expected.
    std::string damaged = bytes;
    damaged.replace(c.at, c.patch.size(), c.patch);
    const std::string path = dir.File("damaged.xls");
    WriteBytes(path, damaged);
    Qorvex xl;
    // The damaged book must still open: the fault is reported by CheckBook, not by ReadBook.
    ASSERT_EQ(xl.ReadBook(path), 0);
    std::vector<Qorvex::BookProblem> problems;
    ASSERT_EQ(xl.CheckBook(problems), 1);
    EXPECT_EQ(problems[0].sheet, 0);
    EXPECT_GT(problems[0].offset, 0);
    EXPECT_NE(problems[0].what.find(c.what), std::string::npos) << problems[0].what;
    xl.CloseBook(false);
  }
}

// A fuzz finding: a cell record whose column lies past IV made the used
// range run outside the sheet. The summary leaves such cells out; the record
// check names them.
TEST(BookInspection, CellsOutsideTheSheetStayOutOfTheSummary) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(DataPath("fuzz/inspect/cell-outside-sheet-in-summary.xls")), 0);
  for (std::int32_t i = 0; i < xl.SheetCount(); ++i) {
    Qorvex::SheetSummary s;
    ASSERT_EQ(xl.GetSheetSummary(i, s), 0);
    EXPECT_LE(s.lastCol, 255);
    // The bounds are negative exactly when no cell was counted, so a sheet whose cells all lie
    // outside reads as empty.
    EXPECT_EQ(s.cells == 0, s.firstRow < 0);
  }
  std::vector<Qorvex::BookProblem> problems;
  ASSERT_GT(xl.CheckBook(problems), 0);
  bool named = false;
  // Other problems may be reported too; it is enough that one of them names this column.
  for (const auto& p : problems) named = named || p.what.find("column 2820 lies outside the sheet") != std::string::npos;
  EXPECT_TRUE(named);
  xl.CloseBook(false);
}

// Checks the order and position of a variable's cells in a book opened from a template, then three
// refusals: an index past the last cell, a variable that isn't there, and text that isn't a
// variable.
TEST(BookInspection, VariableCellsInReadingOrder) {
  ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(dir.File("out.xls"), DataPath("lo97_template.xls")), 0);
  xl.SheetNo(0);
  // **Name is at B3 and B14 of the first sheet.
  ASSERT_EQ(xl.VarCount("**Name"), 2);
  std::int32_t x = -1, y = -1;
  ASSERT_EQ(xl.GetVarPos("**Name", 0, x, y), 0);
  // Positions are column and row counted from 0, so B3 is 1 and 2, and B14 is 1 and 13.
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  ASSERT_EQ(xl.GetVarPos("**Name", 1, x, y), 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 13);
  EXPECT_EQ(xl.GetVarPos("**Name", 2, x, y), -1);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  // A variable that isn't found gives -1 with errVarPoint and not a count of 0, so callers must
  // test for a negative result.
  EXPECT_EQ(xl.VarCount("**Nothing"), -1);
  EXPECT_EQ(xl.ErrorNo(), errVarPoint);
  EXPECT_EQ(xl.VarCount("B3"), -1);  // a cell, not a variable
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.CloseBook(false);
}

}  // namespace
}  // namespace QorvexR
