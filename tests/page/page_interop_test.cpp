// A book with every page setting changed, in both formats: read back by our
// readers from the file, by xlrd (breaks, zoom, grid lines shown) and by
// LibreOffice (its PDF export has the paper size and orientation asked for).
#include <qorvex/qorvex.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace QorvexR {
namespace {

void WriteEveryPageSetting(const std::string& path, std::int32_t version) {
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 2, version), 0);
  // Forty filled rows put content on both sides of the row breaks at 10 and 20.
  for (int row = 0; row < 40; ++row) xl.Pos(0, row).Long(row);
  xl.PageMode(psA3, 80, orLandscape, 10, 12);
  // Sets only the first page number, 3; the -2 values keep the scale, orientation and paper that
  // PageMode has just stored.
  xl.SetPageMode2(-2, -2, -2, 3);
  xl.SetMargin(15, 16, 17, 18);
  xl.SetPrintCenter(3);
  xl.SetSheetMode(true, true, true, true, 2, 1);
  xl.Zoom(75);
  xl.ModeGrid(false);
  // A break at a cell falls before its row and its column: C11 gives column break 2 and row break
  // 10. A21 is in column 0 and gives only row break 20; E1 is in row 0 and gives only column break
  // 4.
  xl.Cell("C11").Break(true);
  xl.Cell("A21").Break(true);
  xl.Cell("E1").Break(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.SheetNo(1);
  xl.Cell("A1").Str("second");
  xl.SetPageMode2(orPortrait, 120, psB5, -2);
  xl.SetMargin2(30, 30, 40, 40, 20, 20);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
}

// Each test runs once per file format, and SetUp writes a new book into that test's own scratch
// directory.
class EveryPageSetting : public ::testing::TestWithParam<std::int32_t> {
 protected:
  void SetUp() override {
    path = dir.File("page.xls");
    WriteEveryPageSetting(path, GetParam());
  }
  qtest::ScratchDir dir;
  std::string path;
};

TEST_P(EveryPageSetting, OurReadersFindItInTheFile) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(path), 0);
  Rect m;
  // The start values differ from the expected ones, so a value that the calls fail to fill in
  // shows up; res, for one, starts at -1 and must become 0.
  std::int32_t header = 0, footer = 0, paper = 0, scale = 0, orientation = -1, res = -1, order = 0, center = 0;
  xl.GetMargin(m, header, footer);
  // The Rect is used as four margins, not as a rectangle: x is left, width right, y top and height
  // bottom.
  EXPECT_EQ(m.x, 15);
  EXPECT_EQ(m.width, 16);
  EXPECT_EQ(m.y, 17);
  EXPECT_EQ(m.height, 18);
  EXPECT_EQ(header, 10);
  EXPECT_EQ(footer, 12);
  xl.GetPageMode2(paper, scale, orientation, res);
  EXPECT_EQ(paper, psA3);
  EXPECT_EQ(scale, 80);
  EXPECT_EQ(orientation, orLandscape);
  EXPECT_EQ(res, 0);
  xl.GetSheetMode(order, center);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(center, 3);
  std::int32_t v = 0, h = 0;
  xl.GetBreakCnt(v, h);
  std::vector<std::int32_t> cols(2), rows(2);
  xl.GetVBreak(cols, 2);
  xl.GetHBreak(rows, 2);
  EXPECT_EQ(cols, (std::vector<std::int32_t>{2, 4}));
  EXPECT_EQ(rows, (std::vector<std::int32_t>{10, 20}));
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.SheetNo(1);
  xl.GetPageMode2(paper, scale, orientation, res);
  EXPECT_EQ(paper, psB5);
  EXPECT_EQ(scale, 120);
  EXPECT_EQ(orientation, orPortrait);
  xl.GetMargin(m, header, footer);
  EXPECT_EQ(m.x + m.width + m.y + m.height + header + footer, 30 + 30 + 40 + 40 + 20 + 20);
  xl.CloseBook(false);
}

TEST_P(EveryPageSetting, XlrdReadsBreaksZoomAndGrid) {
  std::string out;
  const int rc = qtest::RunPython("xlrd_layout.py", {path}, out);
  if (rc == 3) GTEST_SKIP() << "xlrd is not installed";
  ASSERT_EQ(rc, 0) << out;
  std::istringstream in(out);
  // Warning lines are kept along with the page lines, so a complaint from xlrd makes the
  // comparison fail. A page line gives the sheet, row breaks, column breaks, zoom and whether the
  // grid is shown; sheet 1 has no breaks and no zoom of its own.
  std::string pages;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("page\t", 0) == 0 || line.rfind("warning\t", 0) == 0) pages += line + "\n";
  // xlrd gives BIFF5 breaks (which have no range) the whole sheet's range.
  EXPECT_EQ(pages, "page\t0\t10:0:255,20:0:255\t2:0:65535,4:0:65535\t75\t0\npage\t1\t\t\t-\t1\n");
}

// pdfinfo's size line of each page: "Page    1 size: 1190.55 x 841.89 pts (A3)".
std::vector<std::pair<double, double>> PdfPageSizes(const std::string& pdf) {
  std::vector<std::pair<double, double>> sizes;
  const std::string cmd = "pdfinfo -f 1 -l 99 '" + pdf + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  // An empty result also stands for a failure to run pdfinfo; the caller's check on the number of
  // pages catches it.
  if (p == nullptr) return sizes;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    double w = 0, h = 0;
    // The page number is read only so that a size line gives three matches; other lines of
    // pdfinfo's output give fewer and are passed over.
    int page = 0;
    if (std::sscanf(line, "Page %d size: %lf x %lf", &page, &w, &h) == 3) sizes.emplace_back(w, h);
  }
  pclose(p);
  return sizes;
}

bool Have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_P(EveryPageSetting, LibreOfficePrintsOnThePaperAskedFor) {
  if (!Have("soffice") || !Have("pdfinfo")) GTEST_SKIP() << "soffice or pdfinfo (poppler-utils) is missing";
  // A profile inside the scratch directory keeps the run apart from the user's settings and from a
  // LibreOffice that is already open.
  const std::string cmd = "cd '" + dir.path() + "' && soffice -env:UserInstallation=file://" + dir.path() +
                          "/profile --headless --norestore --convert-to pdf --outdir '" + dir.path() + "' '" +
                          path + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto sizes = PdfPageSizes(dir.File("page.pdf"));
  ASSERT_GE(sizes.size(), 2u);
  // A3 landscape (420 x 297 mm) for the pages of sheet 0, B5 (JIS, 182 x 257
  // mm) portrait for the last one.
  constexpr double kPt = 72 / 25.4;
  // How many pages sheet 0 fills is left open, so every page but the last is taken as its own. 420
  // mm is 420 x 72 / 25.4 = 1190.55 points, compared with a tolerance of 2.
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
    EXPECT_NEAR(sizes[i].first, 420 * kPt, 2) << "page " << i + 1;
    EXPECT_NEAR(sizes[i].second, 297 * kPt, 2) << "page " << i + 1;
  }
  EXPECT_NEAR(sizes.back().first, 182 * kPt, 2);
  EXPECT_NEAR(sizes.back().second, 257 * kPt, 2);
}

// LibreOffice's page styles (lengths in 1/100 mm): paper, orientation,
// margins, centring, printed grid and headings, order, first page, scale.
TEST_P(EveryPageSetting, LibreOfficeReadsThePageStyles) {
  std::string out;
  const int rc = qtest::RunPython("lo_page.py", {path}, out);
  if (rc == 3) GTEST_SKIP() << "LibreOffice or its Python bridge is missing";
  ASSERT_EQ(rc, 0) << out;
  std::map<std::string, double> got;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const auto f = qtest::SplitTabs(line);
    // Keys join the sheet number and the property name, as in "0 Width", to match the table below.
    if (f.size() == 3) got[f[0] + " " + f[1]] = std::stod(f[2]);
  }
  // PrintDownFirst is the reverse of the order setting: sheet 0 was written with order 1, across
  // first, so 0 is expected.
  const std::pair<const char*, double> want[] = {
      {"0 Width", 42000},        {"0 Height", 29700},       {"0 IsLandscape", 1},      {"0 LeftMargin", 1500},
      {"0 RightMargin", 1600},   {"0 TopMargin", 1700},     {"0 BottomMargin", 1800},  {"0 CenterHorizontally", 1},
      {"0 CenterVertically", 1}, {"0 PrintGrid", 1},        {"0 PrintHeaders", 1},     {"0 PrintDownFirst", 0},
      {"0 FirstPageNumber", 3},  {"0 PageScale", 80},       {"1 Width", 18200},        {"1 Height", 25700},
      {"1 IsLandscape", 0},      {"1 LeftMargin", 3000},    {"1 TopMargin", 4000},     {"1 CenterHorizontally", 0},
      {"1 PrintGrid", 0},        {"1 PrintDownFirst", 1},   {"1 PageScale", 120},
  };
  for (const auto& [key, value] : want) {
    // The key must be checked first, since got[key] would create a missing entry as 0 and the
    // properties expected to be 0 would then pass.
    ASSERT_EQ(got.count(key), 1u) << key;
    EXPECT_NEAR(got[key], value, 2) << key;
  }
}

// The last argument names the runs Biff5 and Biff8 in place of GoogleTest's plain index numbers.
INSTANTIATE_TEST_SUITE_P(Formats, EveryPageSetting, ::testing::Values(ver2003, ver95),
                         [](const auto& info) { return info.param == ver95 ? "Biff5" : "Biff8"; });

}  // namespace
}  // namespace QorvexR
