// The drawing objects of books written by other programs (LibreOffice,
// Apache POI, Spreadsheet::WriteExcel, xlwt) walked shape by shape with the
// public members and compared with what their expectation files state:
// object and shape types, cell anchors with offsets, flips, rotation,
// arrowheads, adjust values, text alignment, texts and their runs.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "drawing/shape_walk.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

struct Expected {
  std::vector<std::vector<std::string>> objects;  // the D lines
  std::map<int, int> counts;                      // sheet -> drawing_count_flat
};

Expected Load(const std::string& fixture) {
  std::string out;
  EXPECT_EQ(qtest::RunPython("expect_drawings.py", {qtest::DataPath(fixture + ".expect.json")}, out), 0) << out;
  Expected e;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::vector<std::string> f = qtest::SplitTabs(out.substr(start, end - start));
    if (!f.empty() && f[0] == "D") e.objects.push_back(f);
    if (!f.empty() && f[0] == "N") e.counts[std::stoi(f[1])] = std::stoi(f[2]);
    start = end + 1;
  }
  return e;
}

class ShapeFixture : public testing::TestWithParam<std::string> {};

TEST_P(ShapeFixture, ObjectsReadAsTheExpectationStates) {
  const Expected e = Load(GetParam());
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath(GetParam() + ".xls")), 0);
  std::map<int, std::vector<WalkedShape>> walked;
  for (std::int32_t s = 0; s < xl.SheetCount(); ++s) {
    std::int32_t count = 0;
    walked[s] = WalkSheet(xl, s, count);
    EXPECT_EQ(xl.ErrorNo(), errNoError) << "sheet " << s;
    if (e.counts.count(s) != 0) {
      EXPECT_EQ(count, e.counts.at(s)) << "sheet " << s;
      EXPECT_EQ(static_cast<int>(walked[s].size()), e.counts.at(s)) << "sheet " << s;
    }
  }
  std::map<int, std::size_t> next;
  for (const std::vector<std::string>& f : e.objects) {
    const int sheet = std::stoi(f[1]);
    const std::size_t ix = next[sheet]++;
    ASSERT_LT(ix, walked[sheet].size()) << "sheet " << sheet;
    const WalkedShape& w = walked[sheet][ix];
    SCOPED_TRACE("sheet " + f[1] + " object " + std::to_string(ix));
    auto stated = [&](int i) { return f[static_cast<std::size_t>(i)] != "-"; };
    auto num = [&](int i) { return std::stoi(f[static_cast<std::size_t>(i)]); };
    EXPECT_EQ(w.type, num(3));
    if (stated(4)) {
      EXPECT_EQ(w.data.FigureNo >> 4, num(4));
      EXPECT_EQ(w.data.FigureNo & 15, 2);
    }
    if (num(3) == 0) {
      // A group has no position of its own.
      for (std::uint16_t v : {w.pos.Sx, w.pos.Sxh, w.pos.Sy, w.pos.Syv, w.pos.Ex, w.pos.Exh, w.pos.Ey, w.pos.Eyv})
        EXPECT_EQ(v, 65535);
    } else if (stated(5) && num(3) != 25) {
      // Flipped shapes have their corners exchanged; the expectation gives
      // them as stored.
      ShapePos p = w.pos;
      if (w.data.ArrowDirect & 1) {
        std::swap(p.Sx, p.Ex);
        std::swap(p.Sxh, p.Exh);
      }
      if (w.data.ArrowDirect & 2) {
        std::swap(p.Sy, p.Ey);
        std::swap(p.Syv, p.Eyv);
      }
      const int tol = num(13);
      EXPECT_EQ(p.Sx, num(5));
      EXPECT_NEAR(p.Sxh, num(6), tol);
      EXPECT_EQ(p.Sy, num(7));
      EXPECT_NEAR(p.Syv, num(8), tol);
      EXPECT_EQ(p.Ex, num(9));
      EXPECT_NEAR(p.Exh, num(10), tol);
      EXPECT_EQ(p.Ey, num(11));
      EXPECT_NEAR(p.Eyv, num(12), tol);
      EXPECT_EQ(w.pos.nSx, w.pos.Sx | (w.pos.Sxh << 16));
      EXPECT_EQ(w.pos.nEy, w.pos.Ey | (w.pos.Eyv << 16));
    }
    if (stated(14)) { EXPECT_EQ((w.data.ArrowDirect & 1) != 0, num(14) == 1); }
    if (stated(15)) { EXPECT_EQ((w.data.ArrowDirect & 2) != 0, num(15) == 1); }
    EXPECT_EQ(w.data.Angle, stated(16) ? num(16) : 0);
    if (stated(17)) { EXPECT_EQ(w.data.SArrowStyl, num(17)); }
    if (stated(18)) { EXPECT_EQ(w.data.EArrowStyl, num(18)); }
    if (stated(19)) { EXPECT_EQ(w.data.EArrowSize, num(19) * 3 + num(20)); }
    if (stated(18) && !stated(19) && num(18) > 0) { EXPECT_EQ(w.data.EArrowSize, 1 * 3 + 1); }
    if (stated(18) && num(18) == 0) { EXPECT_EQ(w.data.EArrowSize, 0); }
    if (stated(21)) { EXPECT_EQ(w.data.YelowPoint, num(21)); }
    if (stated(22)) { EXPECT_EQ(w.box.alcH, num(22)); }
    if (stated(23)) { EXPECT_EQ(w.box.alcV, num(23)); }
    if (stated(25)) {
      const std::string text = f[25] == "''" ? "" : FromHex(f[25]);
      EXPECT_EQ(w.hasText, !text.empty());
      EXPECT_EQ(w.text.strText, text);
    }
    if (stated(24)) {
      std::vector<int> want;
      for (std::size_t a = 0, b; a <= f[24].size(); a = b + 1) {
        b = f[24].find(',', a);
        if (b == std::string::npos) b = f[24].size();
        want.push_back(std::stoi(f[24].substr(a, b - a)));
      }
      // The stored runs end with one more at the end of the text.
      ASSERT_EQ(w.box.cbRuns, want.size() + 1);
      for (std::size_t r = 0; r < want.size(); ++r) EXPECT_EQ(w.text.StrFirst[r], want[r]) << "run " << r;
      EXPECT_EQ(w.text.StrFirst[want.size()] * 2, w.box.cchTxt);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Books, ShapeFixture,
                         testing::Values("lo97_drawings", "poi_drawings", "swe_objects", "xlwt_layout"),
                         [](const auto& info) { return qtest::TestNameOf(info.param); });

// POI's group holds a rectangle, an ellipse and a text box anchored in the
// group's coordinates (0, 0)-(400, 200) over B14:F18, whose columns and rows
// all have the same size: the members' cells follow by proportion.
TEST(ShapeGroup, MembersOfAPoiGroupArePlacedInTheGroupsCells) {
  const std::vector<WalkedShape> shapes = WalkBookSheet(qtest::DataPath("poi_drawings.xls"), 0);
  ASSERT_GE(shapes.size(), 13u);
  ASSERT_EQ(shapes[9].type, 0);
  struct Cell {
    std::uint16_t Sx, Sxh, Sy, Syv, Ex, Exh, Ey, Eyv;
  };
  const Cell want[] = {
      {1, 0, 13, 0, 2, 819, 17, 0},    // 0..180 of 400: 1.8 of 4 columns
      {3, 204, 13, 0, 5, 0, 17, 0},    // 220..400
      {1, 512, 14, 0, 4, 512, 16, 0},  // 50..350, 50..150 of 200
  };
  for (int i = 0; i < 3; ++i) {
    const ShapePos& p = shapes[static_cast<std::size_t>(10 + i)].pos;
    SCOPED_TRACE(i);
    EXPECT_EQ(p.Sx, want[i].Sx);
    EXPECT_EQ(p.Sxh, want[i].Sxh);
    EXPECT_EQ(p.Sy, want[i].Sy);
    EXPECT_EQ(p.Syv, want[i].Syv);
    EXPECT_EQ(p.Ex, want[i].Ex);
    EXPECT_EQ(p.Exh, want[i].Exh);
    EXPECT_EQ(p.Ey, want[i].Ey);
    EXPECT_EQ(p.Eyv, want[i].Eyv);
  }
  // The shape after the group is placed by its own anchor again.
  EXPECT_EQ(shapes[13].pos.Sx, 6);
  EXPECT_EQ(shapes[13].pos.Sy, 13);
}

// Shapes that carry no attribute of their own report the defaults; a picture
// without line properties reports no line.
TEST(ShapeDefaults, PropertiesAShapeDoesNotCarryKeepTheirDefaults) {
  const std::vector<WalkedShape> shapes = WalkBookSheet(qtest::DataPath("swe_objects.xls"), 0);
  ASSERT_EQ(shapes.size(), 7u);
  const ShapeData& pic = shapes[0].data;
  EXPECT_EQ(shapes[0].type, 8);
  EXPECT_EQ(pic.LineColor, -1);
  EXPECT_EQ(pic.LineWidth, 9525);
  EXPECT_EQ(pic.LineFcolor, 0x01000040);
  EXPECT_EQ(pic.LineBcolor, 0x01000041);
  EXPECT_EQ(pic.PatFcolor, 0x01000040);
  EXPECT_EQ(pic.GradFcolor, 0x01000041);
  EXPECT_EQ(pic.GradBcolor, 0x01000040);
  EXPECT_EQ(pic.TxtBoxMrg.x, 5);
  EXPECT_EQ(pic.TxtBoxMrg.width, 0);
  EXPECT_EQ(pic.SArrowSize, 0);
  EXPECT_EQ(pic.EArrowSize, 0);
  EXPECT_FALSE(pic.OleFlg);
  // The comments carry their fill colour (palette entry 80, the comment
  // yellow) and a text with two runs.
  EXPECT_EQ(shapes[5].data.FillColor, 0x01000050);
  EXPECT_EQ(shapes[6].text.strText, "A visible comment\n二行目");
}

}  // namespace
}  // namespace QorvexR
