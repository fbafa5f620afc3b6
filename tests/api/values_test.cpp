// The value getters through the public class: the conversion table, books
// being written, and every fixture written by another program read with the
// values its expectation file states.
#include <qorvex/qorvex.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::ScratchDir;

// Turns pairs of hex digits into bytes, so "414243" gives "ABC". A lone last digit is ignored, and
// a pair that does not begin with a hex digit makes stoi throw.
std::string Unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(ValueGetters, ConversionTable) {
  ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(dir.File("g.xls"), 1, ver2003), 0);
  xl.Cell("A1").Long(42);
  xl.Cell("A2").Double(2.9);
  xl.Cell("A3").Double(-2.9);
  xl.Cell("A4").Str("12");
  xl.Cell("A5").Str("12.5");
  xl.Cell("A6").Str("abc");
  xl.Cell("A7").Double(1e300);
  // The sum is 0.30000000000000004 as a double. Str shows it as 0.3 while Double returns it
  // unrounded.
  xl.Cell("A8").Double(0.1 + 0.2);
  xl.Cell("A9").Box(lsNormal, btBox);  // a blank cell
  xl.Cell("A10").Func2("=1/0", "#DIV/0!");
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  // Each numeric getter has its expected result and the error expected straight after it. The
  // error is what separates a blank cell (0, errNoError) from text that is no number (0,
  // errDataCat).
  struct Case {
    const char* cell;
    const char* str;
    std::int32_t lng;
    xlErrorNo lngError;
    double dbl;
    xlErrorNo dblError;
  } cases[] = {
      {"A1", "42", 42, errNoError, 42.0, errNoError},
      {"A2", "2.9", 2, errNoError, 2.9, errNoError},
      {"A3", "-2.9", -2, errNoError, -2.9, errNoError},
      {"A4", "12", 12, errNoError, 12.0, errNoError},
      {"A5", "12.5", 0, errDataCat, 12.5, errNoError},
      {"A6", "abc", 0, errDataCat, 0.0, errDataCat},
      {"A7", "1e+300", 0, errDataCat, 1e300, errNoError},
      {"A8", "0.3", 0, errNoError, 0.30000000000000004, errNoError},
      {"A9", "", 0, errNoError, 0.0, errNoError},
      {"A10", "#DIV/0!", 0, errDataCat, 0.0, errDataCat},  // a string answer reads as text
      {"Z99", "", 0, errNoError, 0.0, errNoError},
  };
  for (const auto& c : cases) {
    xl.Cell(c.cell);
    EXPECT_EQ(xl.Str(), c.str) << c.cell;
    // Long cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. It refuses the text "12.5", which
    // Double accepts, and 1e300, which exceeds 32 bits.
    EXPECT_EQ(xl.Long(), c.lng) << c.cell;
    EXPECT_EQ(xl.ErrorNo(), c.lngError) << c.cell;
    EXPECT_EQ(xl.Double(), c.dbl) << c.cell;
    // For A5 this expects errNoError right after Long failed with errDataCat, so a successful
    // getter must clear the earlier error.
    EXPECT_EQ(xl.ErrorNo(), c.dblError) << c.cell;
  }
  xl.Cell("A1");
  // std::get throws if the variant holds another type, so these lines check the type returned as
  // well as the value.
  EXPECT_EQ(std::get<std::int32_t>(xl.Value()), 42);
  xl.Cell("A2");
  EXPECT_EQ(std::get<double>(xl.Value()), 2.9);
  xl.Cell("A6");
  EXPECT_EQ(std::get<std::string>(xl.Value()), "abc");
  xl.CloseBook(false);
  // With no book open, Str falls back to an empty string and records errDontOpen.
  EXPECT_EQ(xl.Str(), "");
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
}

TEST(ValueGetters, ABookBeingWrittenReadsBackRangesAndLists) {
  for (std::int32_t version : {ver95, ver2003}) {
    ScratchDir dir;
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(dir.File("w.xls"), 2, version), 0);
    xl.Cell("A1:B2").Long(5);
    // A comma lists separate cells, where the colon above fills a block. D2 lies between the two
    // and must stay empty.
    xl.Cell("D1,D3").Str("日本語");
    xl.SheetNo(1);
    xl.Cell("C3").Double(0.25);
    // Sheets count from 0. Going back to the first one before reading shows that writing on the
    // second sheet did not disturb its cells.
    xl.SheetNo(0);
    for (const char* c : {"A1", "B1", "A2", "B2"}) {
      xl.Cell(c);
      EXPECT_EQ(xl.Long(), 5) << c;
    }
    for (const char* c : {"D1", "D3"}) {
      xl.Cell(c);
      EXPECT_EQ(xl.Str(), "日本語") << c;
    }
    xl.Cell("D2");
    EXPECT_EQ(xl.Str(), "");
    xl.SheetNo(1);
    xl.Cell("C3");
    // 0.25 is exact in binary, so an exact comparison is sound.
    EXPECT_EQ(xl.Double(), 0.25);
    xl.CloseBook(false);
  }
}

TEST(ValueGetters, BooleansAndErrorsOfAStoredBook) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("lo97_values.xls")), 0);
  std::string out;
  ASSERT_EQ(qtest::RunPython("expect_cells.py", {qtest::DataPath("lo97_values.expect.json")}, out), 0);
  int booleans = 0, errors = 0;
  std::istringstream lines(out);
  std::string l;
  while (std::getline(lines, l)) {
    const std::vector<std::string> f = qtest::SplitTabs(l);
    // Fields are the line kind, sheet, column, row, type code and value. The kind is tested first,
    // so lines of other kinds are skipped without touching f[4], which they may not have.
    if (f[0] != "C" || (f[4] != "B" && f[4] != "E")) continue;
    xl.SheetNo(std::stoi(f[1]));
    xl.Pos(std::stoi(f[2]), std::stoi(f[3]));
    if (f[4] == "B") {
      EXPECT_EQ(xl.Str(), f[5] == "1" ? "TRUE" : "FALSE");
      // TRUE reads as -1 in Long, not as 1.
      EXPECT_EQ(xl.Long(), f[5] == "1" ? -1 : 0);
      ++booleans;
    } else {
      EXPECT_EQ(xl.Str(), f[5]);
      EXPECT_EQ(std::get<std::string>(xl.Value()), f[5]);
      // A stored error value has a number, 2 for this one. The same text as the string answer of a
      // formula gives errDataCat instead, as the conversion table expects.
      if (f[5] == "#DIV/0!") {
        EXPECT_EQ(xl.Long(), 2);
      }
      ++errors;
    }
  }
  // Without these two counts the test would pass even if no boolean or error line had been found.
  EXPECT_GT(booleans, 0);
  EXPECT_GT(errors, 0);
}

// A book and the file stating its values.
struct Expected {
  std::string name, book, expect;
};

class FixtureValues : public ::testing::TestWithParam<Expected> {};

TEST_P(FixtureValues, ReadThroughTheGettersAsTheExpectationSays) {
  const std::string name = GetParam().name;
  std::string out;
  // The --names option is what supplies the N lines used below to find sheets by name.
  ASSERT_EQ(qtest::RunPython("expect_cells.py", {"--names", GetParam().expect}, out), 0) << out;
  Qorvex xl;
  // A refusal is accepted only with errProtect; any other failure to open the book fails the test.
  if (xl.ReadBook(GetParam().book) != 0) {
    // Books with a protected sheet are refused as a whole.
    EXPECT_EQ(xl.ErrorNo(), errProtect) << name;
    return;
  }
  std::istringstream lines(out);
  std::string l;
  int checked = 0;
  // Expectation files number the worksheets alone; the book's sheet list
  // holds chart sheets too, so sheets are found by name.
  std::map<int, int> sheetOf;
  while (std::getline(lines, l)) {
    const std::vector<std::string> f = qtest::SplitTabs(l);
    if (f[0] == "N") {
      // Maps the sheet number of the expectation file to the book's own index, or to -1 when the
      // line carries no name.
      sheetOf[std::stoi(f[1])] = f.size() > 2 ? xl.SheetNo2(Unhex(f[2])) : -1;
      continue;
    }
    if (f[0] != "C") continue;
    // A sheet without an N line keeps the number from the file.
    const int sheet = sheetOf.count(std::stoi(f[1])) ? sheetOf[std::stoi(f[1])] : std::stoi(f[1]);
    const int col = std::stoi(f[2]), row = std::stoi(f[3]);
    ASSERT_GE(sheet, 0) << name << " sheet " << f[1];
    xl.SheetNo(sheet);
    xl.Pos(col, row);
    const std::string& code = f[4];
    const std::string value = f.size() > 5 ? f[5] : "";
    const std::string where = name + " sheet " + f[1] + " " + f[2] + "," + f[3];
    if (code == "T") {
      EXPECT_EQ(xl.Str(), Unhex(value)) << where;
    } else if (code == "I") {
      // Parsed as a double first so that forms such as "1e3" give 1000, where stoi would stop at
      // 1.
      EXPECT_EQ(xl.Long(), static_cast<std::int32_t>(std::stod(value))) << where;
      EXPECT_TRUE(std::holds_alternative<std::int32_t>(xl.Value())) << where;
    } else if (code == "N") {
      // Some expectation files state numbers to 15 significant digits.
      const double v = std::stod(value);
      // The tolerance is relative: rounding to 15 digits shifts a value by at most about 5e-15 of
      // its size, which is within 1e-14. For an expected 0 the match must be exact.
      EXPECT_LE(std::fabs(xl.Double() - v), 1e-14 * std::fabs(v)) << where;
    } else if (code == "B") {
      EXPECT_EQ(xl.Str(), value == "1" ? "TRUE" : "FALSE") << where;
    } else if (code == "E") {
      EXPECT_EQ(xl.Str(), value) << where;
    } else if (code == "0") {
      EXPECT_EQ(xl.Str(), "") << where;
      EXPECT_EQ(xl.Long(), 0) << where;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << name;
}

// The fixtures written by other programs, and the real-world books of the
// corpus that have an expectation file.
std::vector<Expected> Books() {
  // Runs while gtest registers the tests, before any test body. The iterators throw if either
  // directory is missing.
  std::vector<Expected> out;
  const std::string data = QORVEX_TEST_DATA;
  for (const auto& e : std::filesystem::directory_iterator(data)) {
    const std::string f = e.path().filename().string();
    const std::string suffix = ".expect.json";
    // The length test keeps the subtraction from wrapping below zero and demands a name before the
    // suffix: "lo97_values.expect.json" gives "lo97_values".
    if (f.size() > suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0) {
      const std::string name = f.substr(0, f.size() - suffix.size());
      out.push_back({name, data + "/" + name + ".xls", data + "/" + f});
    }
  }
  for (const auto& e : std::filesystem::directory_iterator(data + "/corpus/expect")) {
    const std::string f = e.path().filename().string();  // NAME.xls.json
    // Drops the five characters of ".json", which assumes that every entry of this directory ends
    // that way.
    const std::string book = f.substr(0, f.size() - 5);
    out.push_back({"corpus_" + book, data + "/corpus/open/" + book, e.path().string()});
  }
  // Directory order is unspecified; sorting keeps the order of the tests stable between runs.
  std::sort(out.begin(), out.end(), [](const Expected& a, const Expected& b) { return a.name < b.name; });
  return out;
}

// Names such as corpus_x.xls contain a dot, which gtest does not allow in a parameter name, so
// they pass through TestNameOf.
INSTANTIATE_TEST_SUITE_P(Books, FixtureValues, ::testing::ValuesIn(Books()),
                         [](const auto& info) { return qtest::TestNameOf(info.param.name); });

TEST(ReadBin, WalksTheCellsOfTheCurrentSheet) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("xlwt_cells.xls")), 0);
  std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0, next = 0, offset = 0;
  double number = 0;
  std::string text;
  int cells = 0;
  std::string first;
  do {
    // The walk starts at offset 0. A positive next means that a cell was delivered and is also the
    // offset for the following call; 0 ends the walk, and a negative value would end it too but
    // fail the check after the loop.
    xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
    if (next > 0) {
      if (cells == 0) first = text;
      ++cells;
    }
    offset = next;
  } while (next > 0);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(first, "xlwt text");
  EXPECT_GT(cells, 50);
}

}  // namespace
}  // namespace QorvexR
