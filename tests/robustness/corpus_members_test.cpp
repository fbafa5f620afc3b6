// Every book of the corpus's broken and refused folders through the public
// reading members, and opened as a template and saved: nothing crashes or
// hangs, a refused book leaves nothing behind, a saved book reads back.
// (The values of the well-formed books are checked elsewhere.)
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/shape_walk.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

std::vector<std::string> Books(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(qtest::DataPath("corpus/" + folder)))
    if (e.is_regular_file() && e.path().extension() != ".md") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Asks every reading member of each sheet once.
void ReadAll(Qorvex& xl) {
  std::int32_t xfs = 0, formats = 0, fonts = 0;
  xl.GetAttrCnt(xfs, formats, fonts);
  for (std::int32_t s = 0; s < xl.SheetCount() && s < 300; ++s) {
    xl.SheetNo(s);
    xl.MaxData(ptEndPoint);
    std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0, next = 0, offset = 0;
    std::string text;
    double number = 0;
    for (int cells = 0; cells < 200000; ++cells) {
      xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
      if (next <= 0) break;
      offset = next;
    }
    CellAttr a;
    xl.GetAttr(xf, a);
    std::string name;
    double point = 0;
    std::int32_t color = 0, style = 0, uline = 0;
    xl.GetFont(a.FntNo, name, point, color, style, uline);
    xl.GetFormat(a.FmtNo);
    std::vector<Rect> merges(static_cast<std::size_t>(std::min(xl.GetfMCellCnt(), 100000)));
    xl.GetfMCellScope(merges, static_cast<std::int32_t>(merges.size()));
    Rect margin;
    std::int32_t header = 0, footer = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
    xl.GetMargin(margin, header, footer);
    xl.GetPageMode2(a1, a2, a3, a4);
    xl.GetSheetMode(a1, a2);
    std::int32_t v = 0, h = 0;
    xl.GetBreakCnt(v, h);
    std::vector<std::int32_t> breaks(1100);
    if (v > 0) xl.GetVBreak(breaks, std::min(v, 1100));
    if (h > 0) xl.GetHBreak(breaks, std::min(h, 1100));
    std::string hf, ff;
    xl.GetHeaderFooter2(hf, ff);
    std::string paper;
    xl.GetPaperSize(a1, a2, paper);
    std::int32_t shapes = 0;
    WalkSheet(xl, s, shapes);
  }
}

void SweepFolder(const std::string& folder) {
  for (const std::string& path : Books(folder)) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    {
      Qorvex xl;
      if (xl.ReadBook(path) == 0) {
        ReadAll(xl);
        xl.CloseBook(false);
      }
    }
    qtest::ScratchDir dir;
    const std::string out = dir.File("out.xls");
    Qorvex xl;
    if (xl.OpenBook(out, path) == 0) {
      xl.Cell("A1").Str("x");
      xl.CloseBook(true);
      if (xl.ErrorNo() == errNoError) {
        Qorvex back;
        EXPECT_EQ(back.ReadBook(out), 0);
        back.CloseBook(false);
      } else {
        EXPECT_FALSE(qtest::Exists(out));
      }
    } else {
      EXPECT_TRUE(dir.Entries().empty());
    }
    // A hang guard, not a measure of speed: every book here takes well under
    // a second in an optimised build.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
}

TEST(CorpusMembers, BrokenBooks) { SweepFolder("survive"); }
TEST(CorpusMembers, RefusedBooks) { SweepFolder("refuse"); }

}  // namespace
}  // namespace QorvexR
