// A book opened as a template and saved without a change keeps what the
// template held: sheets, cell values, drawing records, carried chart, macro
// and module substreams and every other part of the compound file
// (tests/tools/template_compare.py says what is compared). A book encrypted
// with the format's default password is saved unencrypted. Books with a
// protected sheet and books of other passwords are refused and leave no
// output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "qorvex/qorvex.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

enum class Outcome {
  kSame,       // opens, and the saved book holds what the template held
  kProtected,  // a sheet is protected: refused with errProtect
  kPassword,   // FILEPASS of a password other than the default one: refused with errPassword
  kDefaultPassword,  // encrypted with the format's default password: opens, and is saved
                     // unencrypted holding what the decrypted template held
  kTwoStreams, // both a "Book" and a "Workbook" stream: refused with errComboFile
};

struct Book {
  const char* file;  // under tests/data
  Outcome outcome;
};

void PrintTo(const Book& b, std::ostream* os) { *os << b.file; }

constexpr Book kBooks[] = {
    // Fixtures written by other programs.
    {"gn95_cp932.xls", Outcome::kSame},
    {"lo95_biff5.xls", Outcome::kSame},
    {"lo97_drawings.xls", Outcome::kSame},
    {"lo97_pagesetup.xls", Outcome::kSame},
    {"lo97_template.xls", Outcome::kSame},
    {"lo97_values.xls", Outcome::kSame},
    {"poi_cells.xls", Outcome::kProtected},
    {"poi_drawings.xls", Outcome::kSame},
    {"poi_tall.xls", Outcome::kSame},
    {"swe_formats.xls", Outcome::kSame},
    {"swe_objects.xls", Outcome::kSame},
    {"swe_pagesetup.xls", Outcome::kSame},
    {"swe_strings.xls", Outcome::kSame},
    {"xlwt_cells.xls", Outcome::kSame},
    {"xlwt_layout.xls", Outcome::kProtected},
    // Real-world books.
    {"corpus/open/freexl-oocalc_simple95.xls", Outcome::kSame},
    {"corpus/open/gnumeric-objs.xls", Outcome::kSame},
    {"corpus/open/jxls-IssueB184Test.xls", Outcome::kSame},
    {"corpus/open/jxls-department_template.xls", Outcome::kSame},
    {"corpus/open/libxls-65536-rows-xls.xls", Outcome::kSame},
    {"corpus/open/pe-AuthorK.xls", Outcome::kSame},
    {"corpus/open/pe-AuthorK95.xls", Outcome::kSame},
    {"corpus/open/pe-Dates.xls", Outcome::kSame},
    {"corpus/open/pe-Dates1904.xls", Outcome::kSame},
    {"corpus/open/pe-FmtTest.xls", Outcome::kSame},
    {"corpus/open/pe-Rich.xls", Outcome::kSame},
    {"corpus/open/pe-Test1904.xls", Outcome::kSame},
    {"corpus/open/pe-Test1904_95.xls", Outcome::kSame},
    {"corpus/open/pe-Test2000J.xls", Outcome::kSame},
    {"corpus/open/pe-Test95.xls", Outcome::kSame},
    {"corpus/open/pe-Test95J.xls", Outcome::kSame},
    {"corpus/open/pe-Test97J.xls", Outcome::kSame},
    {"corpus/open/pe-TestActiveSheet.xls", Outcome::kSame},
    {"corpus/open/pe-TestEncoding.xls", Outcome::kSame},
    {"corpus/open/pe-chart1.xls", Outcome::kSame},
    {"corpus/open/pe-chart4.xls", Outcome::kSame},
    {"corpus/open/pe-long_string1.xls", Outcome::kSame},
    {"corpus/open/pe-long_string8.xls", Outcome::kSame},
    {"corpus/open/pe-worksheet_01.xls", Outcome::kSame},
    {"corpus/open/phpss-30template.xls", Outcome::kSame},
    {"corpus/open/phpss-30templatebiff5.xls", Outcome::kSame},
    {"corpus/open/phpss-PageSetup.xls", Outcome::kSame},
    {"corpus/open/poi-12561-1.xls", Outcome::kSame},
    {"corpus/open/poi-19599-1.xls", Outcome::kProtected},
    {"corpus/open/poi-26100.xls", Outcome::kSame},
    {"corpus/open/poi-3dFormulas.xls", Outcome::kSame},
    {"corpus/open/poi-41139.xls", Outcome::kSame},
    {"corpus/open/poi-44010-TwoCharts.xls", Outcome::kSame},
    {"corpus/open/poi-45129.xls", Outcome::kSame},
    {"corpus/open/poi-45538_form_Header.xls", Outcome::kSame},
    {"corpus/open/poi-45761.xls", Outcome::kSame},
    {"corpus/open/poi-50779_1.xls", Outcome::kSame},
    {"corpus/open/poi-56563a.xls", Outcome::kSame},
    {"corpus/open/poi-57456.xls", Outcome::kSame},
    {"corpus/open/poi-60405.xls", Outcome::kSame},
    {"corpus/open/poi-64261.xls", Outcome::kSame},
    {"corpus/open/poi-AmpersandHeader.xls", Outcome::kSame},
    {"corpus/open/poi-BOOK_in_capitals.xls", Outcome::kSame},
    {"corpus/open/poi-DBCSSheetName.xls", Outcome::kSame},
    {"corpus/open/poi-ReadOnlyRecommended.xls", Outcome::kSame},
    {"corpus/open/poi-SUBSTITUTE.xls", Outcome::kSame},
    {"corpus/open/poi-SharedFormulaTest.xls", Outcome::kSame},
    {"corpus/open/poi-SimpleChart.xls", Outcome::kSame},
    {"corpus/open/poi-SimpleWithImages.xls", Outcome::kSame},
    {"corpus/open/poi-SimpleWithPageBreaks.xls", Outcome::kTwoStreams},
    {"corpus/open/poi-SimpleWithPrintArea.xls", Outcome::kTwoStreams},
    {"corpus/open/poi-WORKBOOK_in_capitals.xls", Outcome::kSame},
    {"corpus/open/poi-WithCheckBoxes.xls", Outcome::kSame},
    {"corpus/open/poi-WithEmbeddedObjects.xls", Outcome::kSame},
    {"corpus/open/poi-WrongFormulaRecordType.xls", Outcome::kSame},
    {"corpus/open/poi-XRefCalc.xls", Outcome::kSame},
    {"corpus/open/poi-dg-text.xls", Outcome::kSame},
    {"corpus/open/poi-drawings.xls", Outcome::kSame},
    {"corpus/open/poi-externalFunctionExample.xls", Outcome::kSame},
    {"corpus/open/poi-external_name.xls", Outcome::kSame},
    {"corpus/open/poi-multibookFormulaA.xls", Outcome::kSame},
    {"corpus/open/poi-ole2-embedding.xls", Outcome::kSame},
    {"corpus/open/poi-overlapSharedFormula.xls", Outcome::kSame},
    {"corpus/open/poi-testArraysAndTables.xls", Outcome::kSame},
    {"corpus/open/poi-testNames.xls", Outcome::kSame},
    {"corpus/open/poi-unicodeNameRecord.xls", Outcome::kSame},
    {"corpus/open/sheetjs-AutoFilter.xls", Outcome::kSame},
    {"corpus/open/sheetjs-BlankSheetTypes.xls", Outcome::kProtected},
    {"corpus/open/sheetjs-ErrorTypes.xls", Outcome::kSame},
    {"corpus/open/sheetjs-biff5-ErrorTypes.xls", Outcome::kSame},
    {"corpus/open/sheetjs-biff5-comments_stress_test.xls", Outcome::kSame},
    {"corpus/open/sheetjs-biff5-defined_names_simple.xls", Outcome::kSame},
    {"corpus/open/sheetjs-biff5-merge_cells.xls", Outcome::kSame},
    {"corpus/open/sheetjs-biff5-page_margins_2016.xls", Outcome::kSame},
    {"corpus/open/sheetjs-biff5-pivot_table_test.xls", Outcome::kSame},
    {"corpus/open/sheetjs-biff5-rich_text_stress.xls", Outcome::kSame},
    {"corpus/open/sheetjs-defined_names_unicode.xls", Outcome::kSame},
    {"corpus/open/sheetjs-formula_stress_test.xls", Outcome::kSame},
    {"corpus/open/sheetjs-hyperlink_stress_test_2011.xls", Outcome::kSame},
    {"corpus/open/sheetjs-merge_cells.xls", Outcome::kSame},
    {"corpus/open/sheetjs-number_format.xls", Outcome::kSame},
    {"corpus/open/sheetjs-page_margins_2016.xls", Outcome::kSame},
    {"corpus/open/sheetjs-phonetic_text.xls", Outcome::kSame},
    {"corpus/open/sheetjs-pivot_table_test.xls", Outcome::kSame},
    {"corpus/open/sheetjs-rich_text_stress.xls", Outcome::kSame},
    {"corpus/open/sheetjs-sheet_visibility.xls", Outcome::kSame},
    {"corpus/open/sheetjs-sheet_visibility5.xls", Outcome::kSame},
    {"corpus/open/sheetjs-wps-write.xls", Outcome::kSame},
    {"corpus/open/xlrd-namesdemo.xls", Outcome::kSame},
    // Encrypted books (XOR, RC4, CryptoAPI; BIFF8 and BIFF5).
    {"corpus/refuse/pe-encrypted.xls", Outcome::kPassword},
    {"corpus/refuse/pe-pers-encrypted-RC4-pass-11.xls", Outcome::kPassword},
    {"corpus/refuse/pe-pers-protected.xls", Outcome::kProtected},  // default password; a protected sheet
    {"corpus/refuse/phpss-pwtest3.xls", Outcome::kDefaultPassword},
    {"corpus/refuse/poi-35897-type4.xls", Outcome::kPassword},
    {"corpus/refuse/poi-50833.xls", Outcome::kDefaultPassword},
    {"corpus/refuse/poi-60284.xls", Outcome::kProtected},  // default password; a protected sheet
    {"corpus/refuse/poi-xor-encryption-abc.xls", Outcome::kPassword},
    {"corpus/refuse/sheetjs-biff5-password_2002_40_xor.xls", Outcome::kPassword},
    {"corpus/refuse/sheetjs-password_2002_128_strong.xls", Outcome::kPassword},
    {"corpus/refuse/sheetjs-password_2002_40_972000.xls", Outcome::kPassword},
    {"corpus/refuse/sheetjs-password_2002_40_xor.xls", Outcome::kPassword},
};

// The file name without ".xls"; a corpus book is named with its folder
// ("open_", "refuse_").
std::string NameOf(const Book& b) {
  std::string name = std::filesystem::path(b.file).replace_extension().string();
  if (name.rfind("corpus/", 0) == 0) name.erase(0, 7);
  return qtest::TestNameOf(name);
}

class TemplateRoundTrip : public ::testing::TestWithParam<Book> {};

TEST_P(TemplateRoundTrip, SavedUnchangedKeepsTheTemplate) {
  const Book& book = GetParam();
  const std::string tpl = qtest::DataPath(book.file);
  ASSERT_TRUE(qtest::Exists(tpl)) << tpl;
  const std::vector<std::uint8_t> before = qtest::ReadBytes(tpl);
  qtest::ScratchDir dir;
  const std::string out = dir.File("out.xls");
  Qorvex xl;
  const std::int32_t rc = xl.OpenBook(out, tpl);
  switch (book.outcome) {
    case Outcome::kSame: {
      ASSERT_EQ(rc, 0) << book.file << ": " << xl.ErrorNo() << " " << xl.ErrorMessage();
      xl.CloseBook(true);
      ASSERT_EQ(xl.ErrorNo(), errNoError) << book.file << ": " << xl.ErrorMessage();
      std::string report;
      EXPECT_EQ(qtest::RunPython("template_compare.py", {tpl, out}, report), 0) << book.file << ":\n" << report;
      break;
    }
    case Outcome::kProtected:
      EXPECT_LT(rc, 0);
      EXPECT_EQ(xl.ErrorNo(), errProtect);
      break;
    case Outcome::kPassword:
      EXPECT_LT(rc, 0);
      EXPECT_EQ(xl.ErrorNo(), errPassword);
      EXPECT_EQ(xl.ErrorMessage(), "パスワードで保護されたファイルです。");
      break;
    case Outcome::kDefaultPassword: {
      ASSERT_EQ(rc, 0) << book.file << ": " << xl.ErrorNo() << " " << xl.ErrorMessage();
      xl.CloseBook(true);
      ASSERT_EQ(xl.ErrorNo(), errNoError) << book.file << ": " << xl.ErrorMessage();
      const auto recs = qtest::ReadWorkbookRecords(out);
      ASSERT_FALSE(recs.empty());
      EXPECT_TRUE(std::none_of(recs.begin(), recs.end(), [](const auto& r) { return r.id == 0x002F; }));
      std::string report;
      const std::string plain = dir.File("plain.xls");
      const int decrypted = qtest::RunPython("decrypt_book.py", {tpl, plain, qtest::DefaultOpenPassword()}, report);
      if (decrypted == 0) {
        EXPECT_EQ(qtest::RunPython("template_compare.py", {plain, out}, report), 0) << book.file << ":\n" << report;
      } else {
        // A BIFF5 book, which the tool does not take: LibreOffice reads the
        // same cells from the template and from the saved book.
        ASSERT_EQ(decrypted, 4) << report;
        std::string fromTemplate, fromSaved;
        ASSERT_EQ(qtest::RunPython("lo_values.py", {tpl}, fromTemplate), 0);
        ASSERT_EQ(qtest::RunPython("lo_values.py", {out}, fromSaved), 0);
        EXPECT_FALSE(fromTemplate.empty());
        EXPECT_EQ(fromSaved, fromTemplate);
      }
      break;
    }
    case Outcome::kTwoStreams:
      EXPECT_LT(rc, 0);
      EXPECT_EQ(xl.ErrorNo(), errComboFile);
      break;
  }
  if (book.outcome != Outcome::kSame && book.outcome != Outcome::kDefaultPassword) {
    xl.CloseBook(false);
    EXPECT_FALSE(qtest::Exists(out));
  }
  EXPECT_EQ(qtest::ReadBytes(tpl), before) << "the template changed";
}

INSTANTIATE_TEST_SUITE_P(Books, TemplateRoundTrip, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return NameOf(info.param); });

// Every real-world book of the open folder is in the table above.
TEST(TemplateRoundTripTable, CoversEveryOpenCorpusBook) {
  std::set<std::string> listed;
  for (const Book& b : kBooks) listed.insert(std::filesystem::path(b.file).filename().string());
  for (const auto& e : std::filesystem::directory_iterator(qtest::DataPath("corpus/open")))
    EXPECT_EQ(listed.count(e.path().filename().string()), 1u) << e.path();
}

}  // namespace
}  // namespace QorvexR
