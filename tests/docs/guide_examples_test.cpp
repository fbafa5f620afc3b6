// The examples of docs/guide.md, run as they stand there: each function
// below holds one example word for word (SnippetsMatchTheGuide checks
// that), and the tests check with xlrd what the books written hold.
#include <qorvex/qorvex.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::ScratchDir;

// ---- The examples, as the guide shows them ----------------------------------

bool FirstBook(Qorvex& xl, const std::string& path) {
  if (xl.CreateBook(path, 1, QorvexR::ver97) < 0) return false;
  xl.SheetName("Invoice");
  xl.Cell("A1").Str("Total");
  xl.Cell("B1").Double(1234.5);
  xl.CloseBook(true);
  return true;
}

void CursorForms(Qorvex& xl) {
  xl.Cell("B2").Str("Qty");          // one cell
  xl.Cell("B3:D3").Long(0);          // every cell of a range
  xl.Cell("B2", 1, 0).Str("Price");  // C2: B2 shifted by one column
  xl.Pos(3, 1).Str("Amount");        // D2: column 3, row 1, both zero-based
  xl.Cell("B5,D5").Double(9.5);      // a list of elements
}

void ValuesByType(Qorvex& xl) {
  xl.Cell("A7").Value(QorvexR::DateTime{2024, 4, 1});  // serial day 45383
  xl.Cell("B7").Value(42);
  xl.Cell("C7").Value("=B7*2");
}

void StagedFormats(Qorvex& xl) {
  xl.Cell("B2:D2").FontStyle(QorvexR::xsBold);
  xl.Cell("B2:D2").LineBottom(QorvexR::lsThick + QorvexR::xcBlue);
  xl.Cell("D3").Format("#,##0.00");
  xl.Cell("D3").Double(1234.5);  // keeps "#,##0.00"
}

bool FillTemplate(Qorvex& xl, const std::string& out, const std::string& templatePath) {
  if (xl.OpenBook(out, templatePath) < 0) return false;
  xl.Cell("**Customer").Str("Acme Ltd.");
  xl.Cell("**Customer", 1, 0).Str("(key account)");  // the cell to its right
  if (!xl.VarCheck("**Total")) return false;          // errVarPoint when absent
  xl.Cell("**Total").Double(980.0);
  xl.CloseBook(true);  // writes out; the template is not changed
  return true;
}

// What ReadBook and GetReadBin found.
struct ReadBack {
  std::string total;
  double amount = 0;
  std::vector<std::string> texts;
};

bool ReadIt(Qorvex& xl, const std::string& path, ReadBack& seen) {
  if (xl.ReadBook(path) < 0) return false;
  std::string total = xl.Cell("A1").Str();  // "Total"
  double amount = xl.Cell("B1").Double();   // 1234.5
  std::vector<std::string> texts;
  std::int32_t col = 0, row = 0, xf = 0, type = 0, unused = 0, next = 0;
  std::string text;
  double number = 0;
  for (std::int32_t at = 0;; at = next) {
    xl.GetReadBin(col, row, xf, text, type, number, unused, at, next);
    if (next <= 0) break;
    if (type == 1) texts.push_back(text);  // 1 text, 2 number, 0 blank
  }
  xl.CloseBook(false);
  seen = {total, amount, texts};
  return true;
}

std::pair<xlErrorNo, std::string> ErrorOfEmptyFormat(Qorvex& xl) {
  xl.Cell("B3").Format("");  // an empty format string
  const QorvexR::xlErrorNo error = xl.ErrorNo();  // errParam (34)
  const std::string message = xl.ErrorMessage();  // "パラメータエラー。"
  return {error, message};
}

void FillOnThreads(const std::string& dir, const std::string& templatePath) {
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&, i] {
      QorvexR::Qorvex own;  // one component per thread
      const std::string out = dir + "/book" + std::to_string(i) + ".xls";
      if (own.OpenBook(out, templatePath) == 0) {
        own.Cell("**Customer").Str("Customer " + std::to_string(i));
        own.CloseBook(true);
      }
    });
  }
  for (auto& w : workers) w.join();
}

// ---- Helpers ------------------------------------------------------------------

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text with every run of white space made one space, so that the
// examples compare without their indentation.
std::string Squeezed(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = !out.empty();
    } else {
      if (space) out.push_back(' ');
      space = false;
      out.push_back(c);
    }
  }
  return out;
}

// The ```cpp blocks of a Markdown text.
std::vector<std::string> CodeBlocks(const std::string& markdown) {
  std::vector<std::string> blocks;
  const std::string open = "```cpp\n", close = "```";
  for (std::size_t at = markdown.find(open); at != std::string::npos; at = markdown.find(open, at)) {
    const std::size_t begin = at + open.size();
    const std::size_t end = markdown.find(close, begin);
    if (end == std::string::npos) break;
    blocks.push_back(markdown.substr(begin, end - begin));
    at = end + close.size();
  }
  return blocks;
}

// xlrd's cells of sheet 0 by "row/col": "type value".
std::map<std::string, std::string> XlrdCells(const std::string& path) {
  std::map<std::string, std::string> cells;
  for (const auto& l : qtest::XlrdDump(path)) {
    const std::vector<std::string> f = qtest::SplitTabs(l);
    if (f[0] == "cell" && f[1] == "0") cells[f[2] + "/" + f[3]] = f[4] + " " + f[5];
    if (f[0] == "refused") cells["refused"] = l;
  }
  return cells;
}

// A new book of one sheet written by an example; the example must report
// no error.
std::string BookOfExample(const ScratchDir& dir, const std::string& name, void (*example)(Qorvex&)) {
  const std::string path = dir.File(name);
  Qorvex xl;
  EXPECT_EQ(xl.CreateBook(path, 1, ver97), 0);
  example(xl);
  EXPECT_EQ(xl.ErrorNo(), errNoError) << name;
  xl.CloseBook(true);
  return path;
}

// A template of one sheet: the variables **Customer (B2) and **Total (C9,
// and again in E9), a label, and a fixed number.
std::string MakeTemplate(const ScratchDir& dir) {
  const std::string path = dir.File("invoice-template.xls");
  QorvexR::Qorvex xl;
  EXPECT_EQ(xl.CreateBook(path, 1, ver97), 0);
  xl.Cell("A2").Str("Customer:");
  xl.Cell("B2").Str("**Customer");
  xl.Cell("C9").Str("**Total");
  xl.Cell("E9").Str("**Total");
  xl.Cell("A9").Long(7);
  xl.CloseBook(true);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  return path;
}

// ---- Tests ----------------------------------------------------------------------

TEST(GuideExamples, SnippetsMatchTheGuide) {
  const std::filesystem::path guide = std::filesystem::path(QORVEX_TEST_DATA) / ".." / ".." / "docs" / "guide.md";
  const std::string markdown = ReadText(guide);
  ASSERT_FALSE(markdown.empty()) << guide;
  const std::string source = Squeezed(ReadText(__FILE__));
  ASSERT_FALSE(source.empty()) << __FILE__;
  const std::vector<std::string> blocks = CodeBlocks(markdown);
  EXPECT_GE(blocks.size(), 8u);
  for (const std::string& block : blocks) {
    EXPECT_NE(source.find(Squeezed(block)), std::string::npos) << "an example of the guide that no test runs:\n"
                                                                << block;
  }
}

TEST(GuideExamples, FirstBookIsReadByXlrdAndByTheReadingExample) {
  ScratchDir dir;
  const std::string path = dir.File("first.xls");
  Qorvex xl;
  ASSERT_TRUE(FirstBook(xl, path));
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  const auto cells = XlrdCells(path);
  EXPECT_EQ(cells.count("refused"), 0u);
  EXPECT_EQ(cells.at("0/0"), "text \"Total\"");
  EXPECT_EQ(cells.at("0/1"), "number 1234.5");
  bool named = false;
  for (const auto& l : qtest::XlrdDump(path)) named = named || l.rfind("sheet\t0\tInvoice\t", 0) == 0;
  EXPECT_TRUE(named);

  ReadBack seen;
  ASSERT_TRUE(ReadIt(xl, path, seen));
  EXPECT_EQ(seen.total, "Total");
  EXPECT_EQ(seen.amount, 1234.5);
  EXPECT_EQ(seen.texts, std::vector<std::string>{"Total"});
}

TEST(GuideExamples, CursorFormsAndValueTypesWriteTheCellsTheGuideNames) {
  ScratchDir dir;
  const auto cells = XlrdCells(BookOfExample(dir, "cursor.xls", [](Qorvex& xl) {
    CursorForms(xl);
    ValuesByType(xl);
  }));
  const std::map<std::string, std::string> want = {
      {"1/1", "text \"Qty\""},   {"1/2", "text \"Price\""}, {"1/3", "text \"Amount\""},
      {"2/1", "number 0.0"},     {"2/2", "number 0.0"},     {"2/3", "number 0.0"},
      {"4/1", "number 9.5"},     {"4/3", "number 9.5"},     {"6/0", "number 45383.0"},
      {"6/1", "number 42.0"},    {"6/2", "number 0.0"},  // a formula without a stored result
  };
  EXPECT_EQ(cells, want);
}

TEST(GuideExamples, StagedFormatsAddUpAndTheValueKeepsThem) {
  ScratchDir dir;
  const std::string path = BookOfExample(dir, "staged.xls", StagedFormats);
  std::map<std::string, int> xfOf;
  std::map<int, std::string> xf;
  for (const auto& l : qtest::XlrdDump(path, true)) {
    const std::vector<std::string> f = qtest::SplitTabs(l);
    if (f[0] == "xf" && f[1] == "0") xfOf[f[2] + "/" + f[3]] = std::stoi(f[4]);
    if (f[0] == "xfrec") xf[std::stoi(f[1])] = f[2];
  }
  ASSERT_EQ(xfOf.count("1/1"), 1u);
  ASSERT_EQ(xfOf.count("2/3"), 1u);
  // B2: the bold font and the medium blue bottom line, both (style 2, colour 12).
  const std::string header = xf.at(xfOf.at("1/1"));
  EXPECT_NE(header.find("bottom=2/12"), std::string::npos) << header;
  EXPECT_EQ(header.find("font=0 "), std::string::npos) << "the bold font is not the default one: " << header;
  // D3: the number format survives the value written after it.
  const std::string amount = xf.at(xfOf.at("2/3"));
  const std::size_t fmt = amount.find("fmt=");
  ASSERT_NE(fmt, std::string::npos) << amount;
  const int formatNo = std::stoi(amount.substr(fmt + 4));
  EXPECT_NE(formatNo, 0) << amount;
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(path), 0);
  EXPECT_EQ(xl.GetFormat(formatNo), "#,##0.00");
  xl.CloseBook(false);
}

TEST(GuideExamples, TemplateFillReachesEveryCellOfAVariable) {
  ScratchDir dir;
  const std::string tpl = MakeTemplate(dir);
  const std::vector<std::uint8_t> before = qtest::ReadBytes(tpl);
  const std::string out = dir.File("invoice-001.xls");
  Qorvex xl;
  ASSERT_TRUE(FillTemplate(xl, out, tpl));
  ASSERT_EQ(xl.ErrorNo(), errNoError) << xl.ErrorMessage();
  EXPECT_EQ(qtest::ReadBytes(tpl), before);
  const auto cells = XlrdCells(out);
  EXPECT_EQ(cells.count("refused"), 0u);
  EXPECT_EQ(cells.at("1/0"), "text \"Customer:\"");
  EXPECT_EQ(cells.at("1/1"), "text \"Acme Ltd.\"");
  EXPECT_EQ(cells.at("1/2"), "text \"(key account)\"");
  EXPECT_EQ(cells.at("8/0"), "number 7.0");
  EXPECT_EQ(cells.at("8/2"), "number 980.0");
  EXPECT_EQ(cells.at("8/4"), "number 980.0");

  // A variable the sheet does not hold: VarCheck says so, and a value
  // written there goes nowhere.
  ASSERT_EQ(xl.OpenBook(dir.File("invoice-002.xls"), tpl), 0);
  EXPECT_FALSE(xl.VarCheck("**Discount"));
  EXPECT_EQ(xl.ErrorNo(), errVarPoint);
  xl.Cell("**Discount").Double(5);
  EXPECT_EQ(xl.ErrorNo(), errVarPoint);
  xl.CloseBook(false);
}

TEST(GuideExamples, ErrorExampleGivesTheJapaneseMessage) {
  ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(dir.File("errors.xls"), 1, ver97), 0);
  EXPECT_EQ(ErrorOfEmptyFormat(xl), std::make_pair(errParam, std::string("パラメータエラー。")));
  xl.CloseBook(false);
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(GuideExamples, OneComponentPerThreadFillsTheSameTemplate) {
  ScratchDir dir;
  const std::string tpl = MakeTemplate(dir);
  FillOnThreads(dir.path(), tpl);
  for (int i = 0; i < 4; ++i) {
    const auto cells = XlrdCells(dir.File("book" + std::to_string(i) + ".xls"));
    EXPECT_EQ(cells.at("1/1"), "text \"Customer " + std::to_string(i) + "\"") << i;
  }
}

}  // namespace
}  // namespace QorvexR
