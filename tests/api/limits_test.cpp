// Books at the format's limits, written and read back by xlrd: the longest
// cell text, thousands of formats, a string table over many CONTINUE
// records, 255 sheets, a formula at the compiler's limit, a full sheet; and
// one step past each limit refused with an error, nothing written.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace QorvexR {
namespace {

// The "key value..." lines of xlrd_summary.py.
std::map<std::string, std::string> Summary(const std::string& path) {
  std::string out;
  EXPECT_EQ(qtest::RunPython("xlrd_summary.py", {path}, out), 0) << out;
  std::map<std::string, std::string> m;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto space = line.find(' ');
    if (space != std::string::npos) m[line.substr(0, space)] = line.substr(space + 1);
  }
  return m;
}

TEST(Limits, LongestTextsAndTheStringTable) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("texts.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, ver2003), 0);
  const std::string longest(32767, 'a');
  xl.Cell("A1").Str(longest);
  xl.Cell("A2").Str(std::string(32767 / 2, 'b') + std::string(32767 - 32767 / 2, 'c'));
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.Cell("A3").Str(longest + "a");  // one character past the limit
  EXPECT_EQ(xl.ErrorNo(), errLength);
  xl.Cell("A2").Str(std::string(32768, 'x'));
  EXPECT_EQ(xl.ErrorNo(), errLength);
  // 40,000 distinct texts: a string table of several hundred records.
  for (int i = 0; i < 40000; ++i) xl.Pos(1 + i / 20000, i % 20000).Str("text number " + std::to_string(i));
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  auto s = Summary(path);
  std::istringstream t(s["texts"]);
  long long texts = 0, chars = 0, distinct = 0;
  t >> texts >> chars >> distinct;
  long long expectChars = 2 * 32767;
  for (int i = 0; i < 40000; ++i) expectChars += 12 + static_cast<long long>(std::to_string(i).size());
  EXPECT_EQ(texts, 40002);
  EXPECT_EQ(chars, expectChars);  // A2 kept its first text, A3 was never written
  EXPECT_EQ(distinct, 40002);
  EXPECT_EQ(s["longest"], "32767");
  EXPECT_EQ(s["warnings"], "0");
}

TEST(Limits, ThousandsOfFormatsAndSheets) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("formats.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 255, ver2003), 0);
  for (int i = 0; i < 4000; ++i) {
    xl.Pos(0, i).Double(i);
    xl.Pos(0, i).Format("0.0\"u" + std::to_string(i) + "\"");
  }
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  for (int sheet = 1; sheet < 255; ++sheet) {
    xl.SheetNo(sheet);
    xl.Cell("A1").Long(sheet);
  }
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  auto s = Summary(path);
  EXPECT_EQ(s["sheets"], "255");
  EXPECT_EQ(s["cells"], std::to_string(4000 + 254));
  EXPECT_EQ(s["formats"], "4001");  // the 4,000 and General of the sheets' cells
  EXPECT_GE(std::stoi(s["xfs"]), 21 + 4000);
  EXPECT_EQ(s["warnings"], "0");
}

// The longest formula the compiler takes is written and read back term for
// term; one term more is refused with errFunction and the cell keeps what it
// had.
TEST(Limits, FormulaAtTheCompilersLimit) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("formula.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, ver2003), 0);
  auto formula = [](int terms) {
    std::string f = "=1";
    for (int i = 0; i < terms; ++i) f += "+1";
    return f;
  };
  int lo = 1, hi = 4000;  // lo is taken, hi refused
  xl.Cell("A1").Func(formula(hi));
  ASSERT_NE(xl.ErrorNo(), errNoError);
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    xl.Cell("A2").Func(formula(mid));
    (xl.ErrorNo() == errNoError ? lo : hi) = mid;
  }
  xl.Cell("A1").Func(formula(lo));
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.Cell("A1").Func(formula(lo + 1));
  EXPECT_EQ(xl.ErrorNo(), errFunction);
  xl.Cell("A2").Long(5);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  std::string out;
  ASSERT_EQ(qtest::RunPython("xlrd_formulas.py", {path}, out), 0) << out;
  const std::string line = out.substr(0, out.find('\n'));
  const std::string text = line.substr(line.rfind('\t') + 1);
  EXPECT_EQ(std::count(text.begin(), text.end(), '+'), lo) << lo;
  EXPECT_GT(lo, 300);
}

// Every cell of a sheet, 65,536 rows by 256 columns, written and read back
// (by our reader: the book is 238 MB; the compound file is checked by
// olefile).
TEST(Limits, AFullSheet) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("full.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, ver2003), 0);
  xl.Pos(0, 0, 255, 65535).Long(7);
  xl.Pos(0, 65535).Long(-1);
  xl.Pos(256, 0).Long(1);
  EXPECT_EQ(xl.ErrorNo(), errLocate);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  std::string ole;
  ASSERT_EQ(qtest::RunPython("ole_streams.py", {path}, ole), 0) << ole;
  ASSERT_EQ(xl.ReadBook(path), 0);
  long long cells = 0;
  double sum = 0;
  std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0, next = 0, offset = 0;
  std::string text;
  double number = 0;
  for (;;) {
    xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
    if (next <= 0) break;
    offset = next;
    ++cells;
    sum += number;
  }
  EXPECT_EQ(next, 0);
  EXPECT_EQ(cells, 65536LL * 256);
  EXPECT_EQ(sum, 7.0 * (65536.0 * 256 - 1) - 1);
  EXPECT_EQ(xl.Pos(255, 65535).Long(), 7);
  EXPECT_EQ(xl.Pos(0, 65535).Long(), -1);
  const Size used = xl.MaxData(ptMaxPoint);
  EXPECT_EQ(used.width, 255);
  EXPECT_EQ(used.height, 65535);
  xl.CloseBook(false);
}

}  // namespace
}  // namespace QorvexR
