// Page layout set through the public members: the bytes of the page
// records written at close, and the answers of the readers before and after.
#include <qorvex/qorvex.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes F64(double d) {
  Bytes b(8);
  std::memcpy(b.data(), &d, 8);
  return b;
}

// SETUP body: paper, scale, first page, fit width, fit height, options,
// resolution, vertical resolution, header and footer distance in inches,
// copies.
Bytes SetupBody(std::uint16_t paper, std::uint16_t scale, std::uint16_t start, std::uint16_t fitW, std::uint16_t fitH,
            std::uint16_t options, std::uint16_t res, double hdrMm, double ftrMm) {
  Bytes b;
  for (std::uint16_t v : {paper, scale, start, fitW, fitH, options, res, std::uint16_t{0}}) qtest::Put16(b, v);
  for (double mm : {hdrMm, ftrMm}) {
    const Bytes d = F64(mm / 25.4);
    b.insert(b.end(), d.begin(), d.end());
  }
  qtest::Put16(b, 1);
  return b;
}

class PageBook : public ::testing::Test {
 protected:
  // Writes a one-sheet book after set(xl) and returns sheet 0's records by id.
  std::multimap<std::uint16_t, Bytes> Write(std::int32_t version, const std::function<void(Qorvex&)>& set) {
    const std::string path = dir.File("page" + std::to_string(++n) + ".xls");
    Qorvex xl;
    EXPECT_EQ(xl.CreateBook(path, 1, version), 0);
    set(xl);
    xl.CloseBook(true);
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    std::multimap<std::uint16_t, Bytes> out;
    const auto parts = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
    EXPECT_GE(parts.size(), 2u);
    if (parts.size() >= 2)
      for (const auto& r : parts[1]) out.emplace(r.id, r.body);
    return out;
  }
  static Bytes Only(const std::multimap<std::uint16_t, Bytes>& recs, std::uint16_t id) {
    EXPECT_EQ(recs.count(id), 1u) << "record " << id;
    auto it = recs.find(id);
    return it == recs.end() ? Bytes{} : it->second;
  }
  qtest::ScratchDir dir;
  int n = 0;
};

TEST_F(PageBook, MarginsAreWrittenOnlyWhereTheyDifferFromTheDefault) {
  auto recs = Write(ver2003, [](Qorvex& xl) { xl.SetMargin(20, 20, 25, 25); });
  for (std::uint16_t id = 0x0026; id <= 0x0029; ++id) EXPECT_EQ(recs.count(id), 0u) << id;
  recs = Write(ver2003, [](Qorvex& xl) { xl.SetMargin(19, 20, 25, 25); });
  EXPECT_EQ(Only(recs, 0x0026), F64(19 / 25.4));  // LEFTMARGIN
  for (std::uint16_t id = 0x0027; id <= 0x0029; ++id) EXPECT_EQ(recs.count(id), 0u) << id;
  recs = Write(ver2003, [](Qorvex& xl) {
    xl.SetMargin(-1, 15, 25, 25);
    xl.SetMargin2(-1, -5, 30, -1, -1, 0);  // right stays 15
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.SetMargin(1001, 0, 0, 0);
    EXPECT_EQ(xl.ErrorNo(), errParam);  // nothing changed
    Rect m;
    std::int32_t header = -1, footer = -1;
    xl.GetMargin(m, header, footer);
    EXPECT_EQ(m.x, 20);
    EXPECT_EQ(m.width, 15);
    EXPECT_EQ(m.y, 30);
    EXPECT_EQ(m.height, 25);
    EXPECT_EQ(header, 13);
    EXPECT_EQ(footer, 0);
  });
  EXPECT_EQ(recs.count(0x0026), 0u);
  EXPECT_EQ(Only(recs, 0x0027), F64(15 / 25.4));
  EXPECT_EQ(Only(recs, 0x0028), F64(30 / 25.4));
  EXPECT_EQ(Only(recs, 0x00A1), SetupBody(9, 100, 1, 1, 1, 0x0002, 0, 13, 0));
}

// Whole millimetres set are read back as set, although mm / 25.4 * 25.4
// falls short of the whole number for 82 of the values 0..1000.
TEST_F(PageBook, EveryWholeMillimetreReadsBackAsSet) {
  Write(ver2003, [](Qorvex& xl) {
    for (std::int32_t mm = 0; mm <= 1000; ++mm) {
      xl.SetMargin2(mm, mm, mm, mm, mm, mm);
      Rect m;
      std::int32_t header = 0, footer = 0;
      xl.GetMargin(m, header, footer);
      ASSERT_EQ(m.x, mm);
      ASSERT_EQ(m.height, mm);
      ASSERT_EQ(footer, mm);
    }
  });
}

TEST_F(PageBook, PageModeCorrectsOutOfRangeValues) {
  auto recs = Write(ver2003, [](Qorvex& xl) {
    xl.SetPageMode2(orLandscape, 50, psA3, 4);
    xl.PageMode(4, 500, 1, -1, -1);  // paper 4 is no paper, 1 no orientation
    std::int32_t paper = 0, scale = 0, orientation = 0, res = -9;
    xl.GetPageMode2(paper, scale, orientation, res);
    EXPECT_EQ(paper, 9);
    EXPECT_EQ(scale, 100);
    EXPECT_EQ(orientation, 2);
    EXPECT_EQ(res, 0);
  });
  // fit 1 x 1, portrait; the first page number set before stays
  EXPECT_EQ(Only(recs, 0x00A1), SetupBody(9, 100, 4, 1, 1, 0x0082, 0, 13, 13));
}

// Landscape can be switched back to portrait and back again.
TEST_F(PageBook, OrientationSwitchesBothWays) {
  for (std::int32_t version : {ver2003, ver95}) {
    auto recs = Write(version, [](Qorvex& xl) {
      xl.PageMode(psA3, 80, orLandscape, 10, 10);
      xl.SetPageMode2(orPortrait, -2, -2, -2);
    });
    EXPECT_EQ(Only(recs, 0x00A1), SetupBody(8, 80, 1, 1, 1, 0x0002, 0, 10, 10));
    recs = Write(version, [](Qorvex& xl) {
      xl.PageMode(psA3, 80, orPortrait, 10, 10);
      xl.SetPageMode2(orLandscape, 120, psB5, 1);
    });
    EXPECT_EQ(Only(recs, 0x00A1), SetupBody(13, 120, 1, 1, 1, 0x0000, 0, 10, 10));
  }
}

// Print options switch on and off; a comment setting of 2 writes the notes
// bit without the end-notes bit and reads back as 2.
TEST_F(PageBook, SheetModeSwitchesOptionsOnAndOff) {
  auto recs = Write(ver2003, [](Qorvex& xl) {
    xl.SetSheetMode(true, true, true, true, 2, 1);
    std::int32_t order = 0, center = 0;
    xl.GetSheetMode(order, center);
    EXPECT_EQ(order, 1);
  });
  EXPECT_EQ(Only(recs, 0x002B), (Bytes{1, 0}));  // PRINTGRIDLINES
  EXPECT_EQ(Only(recs, 0x002A), (Bytes{1, 0}));  // PRINTHEADERS
  // over then down, portrait, black and white, draft, notes
  EXPECT_EQ(Only(recs, 0x00A1), SetupBody(9, 100, 1, 1, 1, 0x003B, 0, 12.7, 12.7));
  recs = Write(ver2003, [](Qorvex& xl) {
    xl.SetSheetMode(true, true, true, true, 1, 1);
    xl.SetSheetMode(false, false, false, false, 0, 0);
  });
  EXPECT_EQ(Only(recs, 0x002B), (Bytes{0, 0}));
  EXPECT_EQ(Only(recs, 0x002A), (Bytes{0, 0}));
  EXPECT_EQ(Only(recs, 0x00A1), SetupBody(9, 100, 1, 1, 1, 0x0002, 0, 12.7, 12.7));
  recs = Write(ver2003, [](Qorvex& xl) { xl.SetSheetMode(false, false, false, false, 1, 7); });
  EXPECT_EQ(Only(recs, 0x00A1), SetupBody(9, 100, 1, 1, 1, 0x0222, 0, 12.7, 12.7));  // notes at the end
}

TEST_F(PageBook, CentringIsNeverCleared) {
  auto recs = Write(ver2003, [](Qorvex& xl) {
    xl.SetPrintCenter(3);
    xl.SetPrintCenter(0);
    std::int32_t order = -1, center = 0;
    xl.GetSheetMode(order, center);
    EXPECT_EQ(center, 3);
  });
  EXPECT_EQ(Only(recs, 0x0083), (Bytes{1, 0}));
  EXPECT_EQ(Only(recs, 0x0084), (Bytes{1, 0}));
}

TEST_F(PageBook, ZoomIsAReducedFraction) {
  const struct {
    std::int32_t zoom;
    std::uint16_t num, den;
  } cases[] = {{75, 3, 4}, {150, 3, 2}, {33, 33, 100}, {400, 4, 1}, {10, 1, 10}, {100, 1, 1}};
  for (const auto& c : cases) {
    auto recs = Write(ver2003, [&c](Qorvex& xl) { xl.Zoom(c.zoom); });
    Bytes want;
    qtest::Put16(want, c.num);
    qtest::Put16(want, c.den);
    EXPECT_EQ(Only(recs, 0x00A0), want) << c.zoom;
  }
  auto recs = Write(ver2003, [](Qorvex& xl) {
    for (std::int32_t bad : {5, 9, 401, -1}) {
      xl.Zoom(bad);
      EXPECT_EQ(xl.ErrorNo(), errParam) << bad;
    }
    xl.ModeGrid(false);
  });
  EXPECT_EQ(recs.count(0x00A0), 0u);
  const Bytes w2 = Only(recs, 0x023E);
  ASSERT_GE(w2.size(), 2u);
  EXPECT_EQ(w2[0] & 0x02, 0);  // grid lines not shown
}

// Break records: BIFF8 entries carry the column or row range, BIFF5 only
// the position; the count written is the number of entries.
TEST_F(PageBook, BreakRecordBytes) {
  auto set = [](Qorvex& xl) {
    xl.Cell("C11").Break(true);   // above row 11, left of column C
    xl.Cell("A21").Break(true);   // column A: a row break only
    xl.Cell("E1").Break(true);    // row 1: a column break only
    xl.Cell("C11").Break(true);   // present already
    xl.Cell("F30").Break(false);  // absent
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.Cell("A1").Break(true);
    EXPECT_EQ(xl.ErrorNo(), errBreakCount);
  };
  auto recs = Write(ver2003, set);
  EXPECT_EQ(Only(recs, 0x001B), (Bytes{2, 0, 10, 0, 0, 0, 255, 0, 20, 0, 0, 0, 255, 0}));
  EXPECT_EQ(Only(recs, 0x001A), (Bytes{2, 0, 2, 0, 0, 0, 255, 255, 4, 0, 0, 0, 255, 255}));
  recs = Write(ver95, set);
  EXPECT_EQ(Only(recs, 0x001B), (Bytes{2, 0, 10, 0, 20, 0}));
  EXPECT_EQ(Only(recs, 0x001A), (Bytes{2, 0, 2, 0, 4, 0}));
  recs = Write(ver2003, [](Qorvex& xl) {
    xl.Cell("C11").Break(true);
    xl.Cell("C11").Break(false);
  });
  EXPECT_EQ(recs.count(0x001B) + recs.count(0x001A), 0u);
}

// The 1027th row break is refused and leaves the 1026 set; positions a
// break cannot have are refused.
TEST_F(PageBook, BreakLimits) {
  auto recs = Write(ver2003, [](Qorvex& xl) {
    for (std::int32_t row = 1; row <= 1026; ++row) {
      xl.Pos(0, row).Break(true);
      ASSERT_EQ(xl.ErrorNo(), errNoError) << row;
    }
    xl.Pos(0, 2000).Break(true);
    EXPECT_EQ(xl.ErrorNo(), errBreakCount);
    xl.Pos(0, 5).Break(true);  // present: nothing to add
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.Pos(3, 2000).Break(true);  // the row list is full: the column break is not made either
    EXPECT_EQ(xl.ErrorNo(), errBreakCount);
    std::int32_t v = -1, h = -1;
    xl.GetBreakCnt(v, h);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(h, 1026);
    std::vector<std::int32_t> rows(1027, -1);
    xl.GetHBreak(rows, 1027);
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[1025], 1026);
    EXPECT_EQ(rows[1026], 0);
    xl.GetHBreak(std::span<std::int32_t>(rows).first(10), 11);
    EXPECT_EQ(xl.ErrorNo(), errParam);
    xl.GetHBreak(rows, -1);
    EXPECT_EQ(xl.ErrorNo(), errParam);
    xl.GetVBreak(rows, 0);
    EXPECT_EQ(xl.ErrorNo(), errNoData);
  });
  const Bytes hpb = Only(recs, 0x001B);
  ASSERT_EQ(hpb.size(), 2u + 6 * 1026);
  EXPECT_EQ(hpb[0] | (hpb[1] << 8), 1026);
}

TEST_F(PageBook, BreakPositionsOutsideTheSheetAreRefused) {
  for (std::int32_t version : {ver2003, ver95}) {
    Write(version, [version](Qorvex& xl) {
      const std::int32_t rows = version == ver95 ? 16384 : 65536;
      const struct {
        std::int32_t x, y;
        bool ok;
      } cases[] = {{255, 1, true}, {1, rows - 1, true}, {0, 0, false}, {1, rows, false}};
      for (const auto& c : cases) {
        xl.Pos(c.x, c.y).Break(true);
        EXPECT_EQ(xl.ErrorNo(), c.ok ? errNoError : errBreakCount) << c.x << "," << c.y;
      }
      // Columns past 255 or rows past the last one cannot even be a cursor.
      xl.Cell("IW2").Break(true);
      EXPECT_EQ(xl.ErrorNo(), errBreakCount);
    });
  }
}

// A variable names the cell of its first occurrence.
TEST_F(PageBook, BreakAtAVariable) {
  qtest::ScratchDir tdir;
  const std::string tpl = tdir.File("tpl.xls");
  {
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(tpl, 1, ver2003), 0);
    xl.Cell("D7").Str("**Total");
    xl.CloseBook(true);
  }
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(dir.File("out.xls"), tpl), 0);
  xl.Cell("**Total").Break(true);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  std::int32_t v = 0, h = 0;
  xl.GetBreakCnt(v, h);
  std::int32_t col = 0, row = 0;
  xl.GetVBreak(std::span<std::int32_t>(&col, 1), 1);
  xl.GetHBreak(std::span<std::int32_t>(&row, 1), 1);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 6);
  xl.Cell("**Missing").Break(true);
  EXPECT_EQ(xl.ErrorNo(), errBreakCount);
  xl.CloseBook(false);
}

// Members that need a book, and setters on a book opened for reading.
TEST_F(PageBook, WithoutABookOrOnABookBeingRead) {
  Qorvex xl;
  xl.SetMargin(1, 1, 1, 1);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  Rect m{7, 7, 7, 7};
  std::int32_t header = 7, footer = 7;
  xl.GetMargin(m, header, footer);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("swe_pagesetup.xls")), 0);
  xl.PageMode(psA3, 100, orPortrait, 10, 10);
  EXPECT_EQ(xl.ErrorNo(), errAction);
  xl.Zoom(100);
  EXPECT_EQ(xl.ErrorNo(), errAction);
  xl.Cell("B2").Break(true);
  EXPECT_EQ(xl.ErrorNo(), errBreakCount);
  xl.SheetNo(1);
  xl.GetMargin(m, header, footer);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_EQ(m.x, 7);        // 0.3 in
  EXPECT_EQ(m.height, 15);  // 0.6 in
  EXPECT_EQ(header, 6);     // 0.25 in
  xl.CloseBook(false);
}

}  // namespace
}  // namespace QorvexR

namespace QorvexR {
namespace {

// The page records of each sheet of a file, by id in stream order.
std::vector<std::multimap<std::uint16_t, Bytes>> PageRecords(const std::string& path) {
  static const std::uint16_t kPage[] = {0x002A, 0x002B, 0x0081, 0x001B, 0x001A, 0x0014, 0x0015, 0x0083,
                                        0x0084, 0x0026, 0x0027, 0x0028, 0x0029, 0x004D, 0x00A1, 0x00A0};
  std::vector<std::multimap<std::uint16_t, Bytes>> sheets;
  const auto parts = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
  for (std::size_t i = 1; i < parts.size(); ++i) {
    sheets.emplace_back();
    int depth = 0;
    for (const auto& r : parts[i]) {
      if (r.id == 0x0809) ++depth;
      if (depth == 1 && std::find(std::begin(kPage), std::end(kPage), r.id) != std::end(kPage))
        sheets.back().emplace(r.id, r.body);
      if (r.id == 0x000A) --depth;
    }
  }
  return sheets;
}

class TemplatePage : public ::testing::TestWithParam<const char*> {};

// One setting changed on sheet 1 of a template; every other page record of
// every sheet is written back as the template held it.
TEST_P(TemplatePage, OneChangeKeepsTheOtherPageRecords) {
  qtest::ScratchDir dir;
  const std::string tpl = qtest::DataPath(GetParam());
  const std::string out = dir.File("out.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(out, tpl), 0) << xl.ErrorNo();
  xl.SheetNo(1);
  xl.SetMargin(33, -1, -1, -1);  // left 33 mm; the others become their defaults
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.SetMargin2(-2, -2, -2, -2, -2, -2);  // nothing but the left margin differs from before
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  auto before = PageRecords(tpl);
  auto after = PageRecords(out);
  ASSERT_EQ(before.size(), after.size());
  // The other margins of sheet 1 were set to their defaults: their records
  // (if the template had them) stay with the default value.
  for (std::uint16_t id : {0x0026, 0x0027, 0x0028, 0x0029}) before[1].erase(id), after[1].erase(id);
  for (std::size_t s = 0; s < before.size(); ++s) {
    for (const auto& [id, body] : before[s]) {
      auto range = after[s].equal_range(id);
      bool found = false;
      for (auto it = range.first; it != range.second && !found; ++it) found = it->second == body;
      EXPECT_TRUE(found) << GetParam() << " sheet " << s << " record " << std::hex << id;
    }
    // Nothing is added but the empty HEADER and FOOTER every sheet gets.
    for (const auto& [id, body] : after[s]) {
      if ((id == 0x0014 || id == 0x0015) && body.empty()) continue;
      EXPECT_EQ(before[s].count(id), after[s].count(id)) << GetParam() << " sheet " << s << " " << std::hex << id;
    }
  }
  const auto written = PageRecords(out);
  ASSERT_EQ(written[1].count(0x0026), 1u);
  EXPECT_EQ(written[1].find(0x0026)->second, F64(33 / 25.4));
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplatePage,
                         ::testing::Values("lo97_pagesetup.xls", "swe_pagesetup.xls", "lo95_biff5.xls",
                                           "gn95_cp932.xls"));

}  // namespace
}  // namespace QorvexR

namespace QorvexR {
namespace {

// Sheet 2 of this template says its printer settings are not valid (SETUP
// option bit 2, with paper 0, scale 270, copies 4) and carries the unused
// option bit 8. Readers take such a sheet as A4, 100 %, portrait; once a
// value is set the printer fields become those of a new sheet, the record
// says they are valid, and what was set is what readers find.
TEST(TemplatePrinterFields, SettingAValueMakesThemValid) {
  qtest::ScratchDir dir;
  const std::string tpl = qtest::DataPath("corpus/open/pe-Test97J.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(dir.File("keep.xls"), tpl), 0);
  xl.SheetNo(1);
  std::int32_t paper = 0, scale = 0, orientation = 0, res = 0;
  xl.GetPageMode2(paper, scale, orientation, res);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(scale, 100);
  EXPECT_EQ(orientation, 2);
  xl.CloseBook(true);
  // Saved unchanged: the SETUP body comes back as the template held it.
  auto setupOf = [](const std::string& path) {
    const auto parts = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
    for (const auto& r : parts.at(2))
      if (r.id == 0x00A1) return r.body;
    return Bytes{};
  };
  EXPECT_EQ(setupOf(dir.File("keep.xls")), setupOf(tpl));

  ASSERT_EQ(xl.OpenBook(dir.File("set.xls"), tpl), 0);
  xl.SheetNo(1);
  xl.SetPageMode2(orLandscape, 80, psA3, -2);
  xl.GetPageMode2(paper, scale, orientation, res);
  EXPECT_EQ(paper, 8);
  EXPECT_EQ(scale, 80);
  EXPECT_EQ(orientation, 0);
  EXPECT_EQ(res, 0);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  // paper A3, 80 %, first page 1, fit 1 x 1, options: bit 8 kept, landscape;
  // resolutions 0, the template's distances, copies 1
  Bytes want = SetupBody(8, 80, 1, 1, 1, 0x0100, 0, 0, 0);
  const Bytes old = setupOf(tpl);
  ASSERT_EQ(old.size(), 34u);
  std::copy(old.begin() + 16, old.begin() + 32, want.begin() + 16);
  EXPECT_EQ(setupOf(dir.File("set.xls")), want);
}

}  // namespace
}  // namespace QorvexR
