// Appending, deleting and copying sheets: the refusals, the active sheet,
// copy names, TABID and the own book's SUPBOOK, names and 3-D formulas
// (read back by xlrd), and copies of template sheets with drawings, whose
// drawing and shape ids must be their own.
#include "edit/sheet_ops.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "biff/record_ids.h"
#include "model/cell_records.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

std::string RunTool(const std::string& script, const std::vector<std::string>& args) {
  std::string out;
  EXPECT_EQ(qtest::RunPython(script, args, out), 0) << out;
  return out;
}

// "name\t<scope>\t<builtin>\t<name>\t<formula>" lines and sheet names.
std::vector<std::string> SheetNames(const std::string& dump) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while ((p = dump.find("\nsheet\t", p)) != std::string::npos) {
    const auto f = qtest::SplitTabs(dump.substr(p + 1, dump.find('\n', p + 1) - p - 1));
    out.push_back(f.at(2));
    ++p;
  }
  return out;
}

std::string Line(const std::string& out, const std::string& key) {
  const std::string text = "\n" + out;
  const std::size_t p = text.find("\n" + key + "\t");
  if (p == std::string::npos) return "(none)";
  const std::size_t from = p + key.size() + 2;
  return text.substr(from, text.find('\n', from) - from);
}

// --- refusals and the active sheet ---------------------------------------------

TEST(SheetOpsPublic, RefusalsAndActiveSheet) {
  qtest::ScratchDir dir;
  Qorvex xl;
  xl.AddSheet(1);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  ASSERT_EQ(xl.CreateBook(dir.File("a.xls"), 3, ver2003), 0);
  struct Case {
    const char* what;
    int op;  // 0 add, 1 delete, 2 copy
    int a, b;
    const char* name;
    xlErrorNo want;
    int sheets;
  };
  const Case cases[] = {
      {"add none", 0, 0, 0, "", errParam, 3},
      {"delete all", 1, 0, 3, "", errParam, 3},
      {"delete none", 1, 0, 0, "", errParam, 3},
      {"delete outside", 1, 3, 1, "", errParam, 3},
      {"copy to 4 of 3", 2, 0, 4, "", errParam, 3},
      {"copy bad name", 2, 0, 0, "a:b", errParam, 3},
      {"copy long name", 2, 0, 0, "12345678901234567890123456789012", errParam, 3},
      {"copy taken, other case", 2, 0, 0, "sheet1", errCopy, 3},
      {"copy to the end", 2, 0, 3, "", errNoError, 4},
      {"delete past the end cut", 1, 3, 5, "", errNoError, 3},
      {"add two", 0, 2, 0, "", errNoError, 5},
  };
  for (const Case& c : cases) {
    if (c.op == 0) xl.AddSheet(c.a);
    if (c.op == 1) xl.DelSheet(c.a, c.b);
    if (c.op == 2) xl.CopySheet(c.a, c.b, c.name);
    EXPECT_EQ(xl.ErrorNo(), c.want) << c.what;
    EXPECT_EQ(xl.SheetCount(), c.sheets) << c.what;
  }
  EXPECT_EQ(xl.SheetName2(3), "Sheet4");  // the copy at 3 went; the counter moved on
  EXPECT_EQ(xl.SheetName2(4), "Sheet5");

  // Active sheet after deletions (the Part's cases).
  xl.DelSheet(3, 2);
  xl.ActiveSheet(2);
  xl.DelSheet(1, 2);
  EXPECT_EQ(xl.SheetCount(), 1);
  EXPECT_EQ(xl.ActiveSheet(), 0);
  xl.AddSheet(1);
  xl.ActiveSheet(1);
  xl.DelSheet(0, 1);
  EXPECT_EQ(xl.ActiveSheet(), 0);
  xl.CloseBook(true);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
}

// --- copy names -------------------------------------------------------------------

TEST(SheetOpsPublic, CopyNames) {
  qtest::ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(dir.File("n.xls"), 1, ver2003), 0);
  xl.SheetNo(0);
  xl.SheetName("Data");
  const std::string longName(31, 'x');
  struct Case {
    int source;
    const char* given;
    std::string want;
  };
  const std::vector<Case> cases = {
      {0, "", "Data (2)"},
      {0, "", "Data (3)"},
      {1, "", "Data (4)"},  // of "Data (2)": 3 is taken
      {0, "DATA (5)", "DATA (5)"},
  };
  for (const Case& c : cases) {
    xl.CopySheet(c.source, xl.SheetCount(), c.given);
    ASSERT_EQ(xl.ErrorNo(), errNoError) << c.want;
    EXPECT_EQ(xl.SheetName2(xl.SheetCount() - 1), c.want);
  }
  // "data (5)" exists as "DATA (5)": the default copy of Data skips it.
  xl.CopySheet(0, 0, "");
  EXPECT_EQ(xl.SheetName2(0), "Data (6)");
  // Long names: the copy name is cut to 31 characters, by characters.
  const std::string jp = "日本語の長いシート名日本語の長いシート名日本語の長いシー";  // 28
  const std::pair<std::string, std::string> cuts[] = {
      {longName, std::string(27, 'x') + " (2)"},
      {jp, "日本語の長いシート名日本語の長いシート名日本語の長いシ (2)"},
  };
  for (const auto& [name, want] : cuts) {
    xl.SheetNo(1);
    xl.SheetName(name);
    ASSERT_EQ(xl.ErrorNo(), errNoError);
    xl.CopySheet(1, 0, "");
    ASSERT_EQ(xl.ErrorNo(), errNoError);
    EXPECT_EQ(xl.SheetName2(0), want);
  }
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  const std::string dump = RunTool("xlrd_dump.py", {dir.File("n.xls")});
  EXPECT_EQ(SheetNames("\n" + dump).size(), 8u) << dump;
}

// --- names, 3-D formulas, TABID and SUPBOOK -------------------------------------------

// The TABID entries and the own SUPBOOK's sheet count of a saved book.
std::pair<std::vector<int>, int> SheetCountRecords(const std::string& path) {
  std::vector<int> tabs;
  int supbook = -1;
  for (const auto& r : qtest::ReadWorkbookRecords(path)) {
    if (r.id == kRecTabId)
      for (std::size_t i = 0; i + 1 < r.body.size(); i += 2) tabs.push_back(Rd16(r.body.data() + i));
    if (r.id == kRecSupBook && r.body.size() >= 4 && Rd16(r.body.data() + 2) == 0x0401) supbook = Rd16(r.body.data());
  }
  return {tabs, supbook};
}

TEST(SheetOpsBook, NamesAndFormulasFollowCopyAndDelete) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("f.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 3, ver2003), 0);
  // Sheet1: values and a print area; Sheet2: a formula on Sheet1 and Sheet3;
  // Sheet3: a formula on Sheet1.
  xl.SheetNo(0);
  xl.Pos(0, 0).Long(10);
  xl.Pos(1, 0).Func("=A1*2");
  xl.PrintArea(0, 0, 1, 4);
  xl.SheetNo(1);
  xl.RefSheet("Sheet1/Sheet3");
  xl.Pos(0, 0).Func("=Sheet1!A1+Sheet3!B2");
  xl.Pos(0, 1).Func("=Sheet3!B2");
  xl.PrintArea(0, 0, 2, 2);
  xl.SheetNo(2);
  xl.RefSheet("Sheet1");
  xl.Pos(1, 1).Func("=Sheet1!A1*3");
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  xl.CopySheet(0, 1, "Copy");  // Sheet1, Copy, Sheet2, Sheet3
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.DelSheet(3, 1);           // Sheet3 goes
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.AddSheet(1);              // Sheet1, Copy, Sheet2, Sheet4
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  std::string dump = "\n";
  dump += RunTool("xlrd_dump.py", {"--names", path});
  EXPECT_EQ(SheetNames(dump), (std::vector<std::string>{"Sheet1", "Copy", "Sheet2", "Sheet4"})) << dump;
  EXPECT_NE(dump.find("\nname\t0\t1\tPrint_Area\tSheet1!$A$1:$B$5"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nname\t1\t1\tPrint_Area\tCopy!$A$1:$B$5"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nname\t2\t1\tPrint_Area\tSheet2!$A$1:$C$3"), std::string::npos) << dump;

  const std::string f = RunTool("xlrd_formulas.py", {path});
  EXPECT_EQ(Line(f, "F\t1\t1\t0"), "A1*2.0") << f;  // the copy's own formula
  EXPECT_EQ(Line(f, "F\t3\t1\t1"), "(none)") << f;  // Sheet3 went with its formula
  // Sheet2's references to Sheet3 became ptgRefErr3d (0x3C); the one to
  // Sheet1 stays a ptgRef3d (0x3A).
  const auto subs = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
  ASSERT_EQ(subs.size(), 5u);
  std::vector<std::vector<std::uint8_t>> tokens;
  for (const auto& r : subs[3])
    if (r.id == kRecFormula) tokens.emplace_back(r.body.begin() + 22, r.body.end());
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].at(0) & 0x1F, 0x1A);  // Sheet1!A1, any class
  EXPECT_EQ(tokens[0].at(7) & 0x1F, 0x1C);
  EXPECT_EQ(tokens[1].at(0) & 0x1F, 0x1C);

  const auto [tabs, supbook] = SheetCountRecords(path);
  EXPECT_EQ(tabs.size(), 4u);
  EXPECT_EQ(std::set<int>(tabs.begin(), tabs.end()).size(), 4u);
  EXPECT_EQ(supbook, 4);
}

// --- template sheets with drawings ------------------------------------------------------

struct ArtIds {
  std::vector<int> drawingIds;                 // per worksheet, 0 without a drawing
  std::vector<std::set<std::uint32_t>> spids;  // per worksheet
  std::map<std::uint32_t, std::uint32_t> clusterOwner;  // cluster -> drawing id
  std::uint32_t cdg = 0, csp = 0;
};

void WalkArt(const std::vector<std::uint8_t>& s, std::size_t from, std::size_t to, ArtIds& ids, std::size_t sheet) {
  std::size_t pos = from;
  while (pos + 8 <= to) {
    const int ver = Rd16(s.data() + pos) & 0xF;
    const int type = Rd16(s.data() + pos + 2);
    const std::size_t len = Rd32(s.data() + pos + 4);
    ASSERT_LE(pos + 8 + len, to);
    if (ver == 0xF) WalkArt(s, pos + 8, pos + 8 + len, ids, sheet);
    if (type == 0xF008) ids.drawingIds[sheet] = Rd16(s.data() + pos) >> 4;
    if (type == 0xF00A) ids.spids[sheet].insert(Rd32(s.data() + pos + 8));
    pos += 8 + len;
  }
}

ArtIds ReadArtIds(const std::string& path) {
  ArtIds ids;
  const auto subs = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
  std::vector<std::uint8_t> group;
  for (const auto& r : subs.at(0))
    if (r.id == kRecMsoDrawingGroup || (r.id == kRecContinue && !group.empty()))
      group.insert(group.end(), r.body.begin(), r.body.end());
  if (group.size() >= 32) {
    const std::uint32_t cidcl = Rd32(group.data() + 20);
    ids.csp = Rd32(group.data() + 24);
    ids.cdg = Rd32(group.data() + 28);
    for (std::uint32_t i = 0; i + 1 < cidcl; ++i) ids.clusterOwner[i + 1] = Rd32(group.data() + 32 + 8 * i);
  }
  for (std::size_t k = 1; k < subs.size(); ++k) {
    ids.drawingIds.push_back(0);
    ids.spids.emplace_back();
    std::vector<std::uint8_t> art;
    int depth = 0;
    bool inArt = false;
    for (std::size_t i = 1; i < subs[k].size(); ++i) {
      const auto& r = subs[k][i];
      if (r.id == kRecBof) ++depth;
      if (r.id == kRecEof && depth > 0) --depth;
      const bool take = depth == 0 && (r.id == kRecMsoDrawing || (r.id == kRecContinue && inArt));
      inArt = take;
      if (take) art.insert(art.end(), r.body.begin(), r.body.end());
    }
    WalkArt(art, 0, art.size(), ids, k - 1);
  }
  return ids;
}

class SheetOpsDrawings : public ::testing::TestWithParam<const char*> {};

TEST_P(SheetOpsDrawings, CopiedDrawingHasItsOwnIds) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("d.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(path, qtest::DataPath(GetParam())), 0) << xl.ErrorNo();
  const int sheets = xl.SheetCount();
  const std::string first = xl.SheetName2(0);
  xl.CopySheet(0, sheets, "");
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.CopySheet(0, 1, "Second copy");
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.DelSheet(sheets, 1);  // the template's last sheet (now at sheets) goes
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  const ArtIds before = ReadArtIds(qtest::DataPath(GetParam()));
  ArtIds after = ReadArtIds(path);
  ASSERT_EQ(after.drawingIds.size(), static_cast<std::size_t>(sheets + 1));
  // Sheets 0, 1 (copy) and the last (copy) hold the same shapes.
  const std::size_t last = after.drawingIds.size() - 1;
  ASSERT_NE(before.drawingIds[0], 0);
  EXPECT_EQ(after.spids[1].size(), before.spids[0].size());
  EXPECT_EQ(after.spids[last].size(), before.spids[0].size());
  std::set<int> dgs;
  std::set<std::uint32_t> all;
  std::size_t shapes = 0;
  for (std::size_t s = 0; s < after.drawingIds.size(); ++s) {
    if (after.drawingIds[s] == 0) continue;
    EXPECT_TRUE(dgs.insert(after.drawingIds[s]).second) << "drawing id repeated on sheet " << s;
    for (std::uint32_t spid : after.spids[s]) {
      EXPECT_TRUE(all.insert(spid).second) << "shape id " << spid << " repeated";
      EXPECT_EQ(after.clusterOwner[spid >> 10], static_cast<std::uint32_t>(after.drawingIds[s])) << spid;
    }
    shapes += after.spids[s].size();
  }
  EXPECT_EQ(after.cdg, before.cdg + 2);
  EXPECT_EQ(after.csp, before.csp + 2 * before.spids[0].size());

  std::string dump = "\n";
  dump += RunTool("xlrd_dump.py", {path});
  const auto names = SheetNames(dump);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(sheets + 1)) << dump;
  EXPECT_EQ(names[0], first);
  EXPECT_EQ(names[1], "Second copy");
  EXPECT_EQ(names[last], first + " (2)");
  (void)shapes;
}

INSTANTIATE_TEST_SUITE_P(Templates, SheetOpsDrawings,
                         ::testing::Values("lo97_drawings.xls", "poi_drawings.xls", "lo97_template.xls"),
                         [](const auto& info) { return qtest::TestNameOf(info.param); });

// A book with pictures, comments, an embedded chart and a chart sheet: the
// chart sheet is carried whole, so it can be neither copied nor deleted; the
// worksheet with the objects is copied with its embedded chart and comments,
// every drawing and shape id its own, and a sheet appended after it.
TEST(SheetOpsObjects, ChartSheetStaysAndObjectSheetIsCopied) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("objects.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(path, qtest::DataPath("swe_objects.xls")), 0) << xl.ErrorNo();
  ASSERT_EQ(xl.SheetCount(), 3);
  ASSERT_EQ(xl.SheetName2(2), "ChartSheet");
  xl.CopySheet(2, 3, "");
  EXPECT_EQ(xl.ErrorNo(), errAction);
  xl.DelSheet(2, 1);
  EXPECT_NE(xl.ErrorNo(), errNoError);
  EXPECT_EQ(xl.SheetCount(), 3);
  xl.CopySheet(0, 1, "Objects copy");
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.AddSheet(1);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  // xlrd lists worksheets only.
  std::string dump = "\n";
  dump += RunTool("xlrd_dump.py", {path});
  EXPECT_EQ(SheetNames(dump), (std::vector<std::string>{"Objects", "Objects copy", "ChartData", "Sheet4"})) << dump;
  const auto subs = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
  auto count = [&](std::size_t sheet, std::uint16_t id) {
    return std::count_if(subs.at(sheet).begin(), subs.at(sheet).end(), [&](const auto& r) { return r.id == id; });
  };
  // Globals, Objects, the copy, ChartData, ChartSheet, Sheet4; the embedded
  // chart's substream lies inside its sheet's.
  ASSERT_EQ(subs.size(), 6u);
  EXPECT_GT(count(2, kRecNote), 0);
  for (std::uint16_t id : {kRecNote, kRecObj, kRecBof, kRecMsoDrawing}) EXPECT_EQ(count(2, id), count(1, id)) << id;
  EXPECT_EQ(count(2, kRecBof), 2);                             // the copy and its embedded chart
  EXPECT_EQ(Rd16(subs.at(4).at(0).body.data() + 2), 0x0020);  // the chart sheet, carried

  const ArtIds ids = ReadArtIds(path);
  std::set<int> dgs;
  std::set<std::uint32_t> spids;
  for (std::size_t s = 0; s < ids.drawingIds.size(); ++s) {
    if (ids.drawingIds[s] == 0) continue;
    EXPECT_TRUE(dgs.insert(ids.drawingIds[s]).second) << "drawing id repeated on sheet " << s;
    for (std::uint32_t spid : ids.spids[s]) EXPECT_TRUE(spids.insert(spid).second) << "shape id " << spid;
  }
  EXPECT_GE(dgs.size(), 2u);
}

}  // namespace
}  // namespace QorvexR
