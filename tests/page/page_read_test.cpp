// Page settings read back from books written by other programs, with the
// values their expectation files state, and from streams whose page
// records are damaged or missing.
#include "page/page_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fcb.h"
#include "engine/session.h"
#include "support/read_book.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

std::vector<std::int32_t> Breaks(std::uint32_t id, int sheet, bool rows) {
  std::int32_t v = 0, h = 0;
  if (XP_GetBreakCnt(id, sheet, v, h) != 0) return {};
  const std::int32_t n = rows ? h : v;
  if (n == 0) return {};
  std::vector<std::int32_t> out(static_cast<std::size_t>(n), -1);
  const int rc = rows ? XP_GetHBreak(id, sheet, out, n) : XP_GetVBreak(id, sheet, out, n);
  return rc == 0 ? out : std::vector<std::int32_t>{};
}

std::string Joined(const std::vector<std::int32_t>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) s += ',';
    s += std::to_string(v[i]);
  }
  return s;
}

// What the readers say about one setting of the expectation file.
std::string Answer(std::uint32_t id, int sheet, const std::string& key) {
  PageMargins m;
  PageModeInfo p;
  SheetModeInfo s;
  EXPECT_EQ(XP_GetMargin(id, sheet, m), 0) << sheet;
  EXPECT_EQ(XP_GetPageMode2(id, sheet, p), 0) << sheet;
  EXPECT_EQ(XP_GetSheetMode(id, sheet, s), 0) << sheet;
  const std::pair<const char*, std::int32_t> values[] = {
      {"paper", p.paperSize},          {"landscape", p.orientation == 0},  {"scale", p.scale},
      {"fit_to_page", p.fit},          {"fit_width", p.fitWidth},          {"fit_height", p.fitHeight},
      {"first_page_number", p.pageStart}, {"left", m.left},                {"right", m.right},
      {"top", m.top},                  {"bottom", m.bottom},               {"header", m.header},
      {"footer", m.footer},            {"h_center", (s.center & 1) != 0},  {"v_center", (s.center & 2) != 0},
      {"print_gridlines", s.gridLine}, {"print_headings", s.headNo},       {"black_white", s.blackWhite},
      {"draft", s.draft},              {"order", s.order},
  };
  for (const auto& [name, value] : values)
    if (key == name) return std::to_string(value);
  if (key == "h_breaks") return Joined(Breaks(id, sheet, true));
  if (key == "v_breaks") return Joined(Breaks(id, sheet, false));
  ADD_FAILURE() << "unknown setting " << key;
  return {};
}

class FixturePage : public ::testing::TestWithParam<const char*> {};

// Every page setting the fixture's expectation states, read back through
// the readers (xlwt puts its page records after COLINFO and DIMENSIONS).
TEST_P(FixturePage, ReadsTheSettingsItsWriterWasAskedFor) {
  const std::string name = GetParam();
  std::string out;
  ASSERT_EQ(qtest::RunPython("page_expect.py", {qtest::DataPath(name + ".expect.json")}, out), 0);
  const std::uint32_t id = qtest::OpenForReading(qtest::DataPath(name + ".xls"));
  ASSERT_NE(id, 0u);
  std::istringstream in(out);
  int checked = 0;
  for (std::string line; std::getline(in, line);) {
    const auto f = qtest::SplitTabs(line);
    ASSERT_EQ(f.size(), 3u) << line;
    EXPECT_EQ(Answer(id, std::stoi(f[0]), f[1]), f[2]) << name << " sheet " << f[0] << " " << f[1];
    ++checked;
  }
  EXPECT_GT(checked, 10);
  XP_Cancel(id);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixturePage,
                         ::testing::Values("lo97_pagesetup", "poi_cells", "xlwt_layout", "swe_pagesetup"));

// A copy of swe_pagesetup.xls with some of its records changed in place
// (same lengths, so every stream position stays valid).
class DamagedPage : public ::testing::Test {
 protected:
  using Edit = void (*)(qtest::StreamRec& r, int sheet);
  std::uint32_t Open(Edit edit) {
    std::vector<qtest::Rec> recs;
    int sheet = -1;
    for (auto r : qtest::ReadWorkbookRecords(qtest::DataPath("swe_pagesetup.xls"))) {
      if (r.id == 0x0809 && r.body.size() >= 4 && r.body[2] == 0x10) ++sheet;
      if (sheet >= 0) edit(r, sheet);
      recs.push_back({r.id, r.body});
    }
    qtest::WriteCompoundFile(dir.File("page.xls"), {{"Workbook", qtest::Frame(recs)}});
    std::uint32_t id = 0;
    EXPECT_EQ(XP_ReadOpenW(dir.File("page.xls"), &id), 0);
    return id;
  }
  qtest::ScratchDir dir;
};

// Sheet 0 loses its SETUP: its readers find none and do not take the
// following sheet's.
TEST_F(DamagedPage, ASheetWithoutSetupDoesNotReadTheNextSheets) {
  const std::uint32_t id = Open([](qtest::StreamRec& r, int sheet) {
    if (sheet == 0 && r.id == kRecSetup) r.id = 0x00FE;
  });
  PageMargins m;
  EXPECT_EQ(XP_GetMargin(id, 0, m), -1);
  EXPECT_EQ(m.left + m.right + m.top + m.bottom + m.header + m.footer, 0);
  PageModeInfo p;
  EXPECT_EQ(XP_GetPageMode2(id, 0, p), -1);
  EXPECT_EQ(p.paperSize, 0);
  EXPECT_EQ(XP_GetPageMode2(id, 1, p), 0);
  EXPECT_EQ(p.paperSize, 8);
  std::int32_t v = -1, h = -1;
  EXPECT_EQ(XP_GetBreakCnt(id, 0, v, h), 0);  // sheet 1 has breaks, sheet 0 none
  EXPECT_EQ(v, 0);
  EXPECT_EQ(h, 0);
  XP_ReadClose(id);
}

// A break count beyond what the record holds gives the entries it holds;
// margins that are no length read as their defaults.
TEST_F(DamagedPage, FieldsAreBoundedByTheRecord) {
  const std::uint32_t id = Open([](qtest::StreamRec& r, int sheet) {
    if (sheet != 1) return;
    if (r.id == kRecHorizontalPageBreaks) r.body[0] = 0xF4, r.body[1] = 0x01;  // 500, 2 held
    auto put = [&r](double d) { std::memcpy(r.body.data(), &d, 8); };
    if (r.id == kRecLeftMargin) put(std::numeric_limits<double>::quiet_NaN());
    if (r.id == kRecRightMargin) put(1e300);
    if (r.id == kRecTopMargin) put(-std::numeric_limits<double>::infinity());
  });
  EXPECT_EQ(Joined(Breaks(id, 1, true)), "10,25");
  std::vector<std::int32_t> five(5, -1);
  EXPECT_EQ(XP_GetHBreak(id, 1, five, 5), 0);
  EXPECT_EQ(five, (std::vector<std::int32_t>{10, 25, 0, 0, 0}));
  EXPECT_EQ(XP_GetHBreak(id, 1, five, 6), -34);  // more than the array holds
  EXPECT_EQ(XP_GetHBreak(id, 1, five, 0), -35);
  PageMargins m;
  EXPECT_EQ(XP_GetMargin(id, 1, m), 0);
  EXPECT_EQ(m.left, 20);
  EXPECT_EQ(m.right, 20);
  EXPECT_EQ(m.top, 25);
  EXPECT_EQ(m.bottom, 15);  // 0.6 in
  EXPECT_EQ(XP_GetMargin(id, 5, m), -4);
  XP_ReadClose(id);
}

}  // namespace
}  // namespace QorvexR
