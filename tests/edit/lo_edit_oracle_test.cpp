// Edits compared with LibreOffice: one source book with values, formulas of
// every reference kind, a defined name, a print area, merged ranges, widths
// and heights; each edit made by us (the source opened as a template) and by
// LibreOffice through its UNO interface; both results, recalculated by
// LibreOffice, must show the same sheets, cells, formulas, values, merged
// ranges, widths, heights, names and print areas. One LibreOffice process
// serves all cases (tests/tools/lo_edit_oracle.py).
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/session.h"
#include "support/test_support.h"
#include "template/defined_names.h"

namespace QorvexR {
namespace {

// Sheet1: a table of numbers with formulas of every reference kind, merges,
// widths, heights, and in a BIFF8 book a print area and a name; Sheet2
// refers into Sheet1 and is referred to from it; Sheet3 refers to Sheet2.
void WriteSource(const std::string& path, std::int32_t version) {
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 3, version), 0);
  xl.RefSheet("Sheet2");
  for (int r = 0; r < 10; ++r) {
    xl.Pos(0, r).Long(r + 1);
    xl.Pos(1, r).Long((r + 1) * 10);
  }
  const char* const formulas[] = {
      "=A1*2",                   // C1 relative
      "=$A$2*2",                 // C2 absolute
      "=A$3+$B3",                // C3 mixed
      "=SUM(A1:A10)",            // C4 area
      "=SUM($B$2:$B$9)",         // C5 absolute area
      "=SUM(A:A)",               // C6 whole column
      "=SUM(2:3)",               // C7 whole rows
      "=Sheet2!A1+1",            // C8 3-D reference out
      "=SUM(Sheet2!A1:A3)",      // C9 3-D area out
      "=C4/2+B10",               // C10 formula on formula
      "=SUM(A4:A6)",             // C11 area that a deletion cuts
      "=A5+A7",                  // C12 cells that a deletion takes
  };
  int row = 0;
  for (const char* f : formulas) {
    xl.Pos(2, row++).Func(f);
    EXPECT_EQ(xl.ErrorNo(), errNoError) << f;
  }
  xl.Cell("E2").Str("merged");
  xl.Cell("E2:F3").Joint(true);
  xl.Cell("E8").Str("wide");
  xl.Cell("E8:G8").Joint(true);
  xl.Cell("H1").Str("text");
  xl.Cell("A1").ColWidth(12);
  xl.Cell("C1").ColWidth(20);
  xl.Cell("E1").ColWidth(6);
  xl.Cell("A3").RowHeight(30);
  xl.Cell("A7").RowHeight(24);
  if (version != ver95) xl.PrintArea(0, 0, 7, 11);
  EXPECT_EQ(xl.ErrorNo(), errNoError);

  xl.SheetNo(1);
  xl.RefSheet("Sheet1");
  for (int r = 0; r < 3; ++r) xl.Pos(0, r).Long(r + 5);
  xl.Cell("B1").Func("=Sheet1!A5*10");
  xl.Cell("B2").Func("=SUM(Sheet1!A2:A8)");
  xl.Cell("B3").Func("=Sheet1!$B$10");
  xl.Cell("B4").Func("=SUM(Sheet1!C:C)");
  EXPECT_EQ(xl.ErrorNo(), errNoError);

  xl.SheetNo(2);
  xl.RefSheet("Sheet2");
  xl.Cell("A1").Func("=Sheet2!A2*3");
  xl.Cell("A2").Long(42);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  if (version == ver95) return;  // names are defined in BIFF8 books only

  // A user name on Sheet1, defined on the written book as a template
  // carries one.
  std::uint32_t id = 0;
  ASSERT_EQ(XP_OpenW(path, "", &id), 0);
  ASSERT_EQ(XP_SetNameW(id, 0, 1, 2, 1, 5, 0, u"Rate"), 0);
  ASSERT_EQ(XP_OpenClose(id, 1), 0);
}

struct EditCase {
  bool biff8Only;  // blocks are copied and cleared in BIFF8 books only
  const char* name;
  std::function<void(Qorvex&)> edit;  // ours, on the current sheet 0
  const char* libreoffice;            // the manifest's operation and arguments
};

const std::vector<EditCase>& Cases() {
  static const std::vector<EditCase> cases = {
      {false, "rows_inserted_in_the_middle", [](Qorvex& x) { x.RowInsert(4, 2); }, "rows_insert\t0\t4\t2"},
      {false, "rows_inserted_at_row_0", [](Qorvex& x) { x.RowInsert(0, 1); }, "rows_insert\t0\t0\t1"},
      {false, "rows_inserted_below_the_data", [](Qorvex& x) { x.RowInsert(20, 3); }, "rows_insert\t0\t20\t3"},
      {false, "rows_deleted_through_references", [](Qorvex& x) { x.RowDelete(3, 3); }, "rows_delete\t0\t3\t3"},
      {false, "rows_deleted_under_a_merge", [](Qorvex& x) { x.RowDelete(1, 2); }, "rows_delete\t0\t1\t2"},
      {false, "columns_inserted", [](Qorvex& x) { x.ColumnInsert(1, 2); }, "cols_insert\t0\t1\t2"},
      {false, "column_deleted", [](Qorvex& x) { x.ColumnDelete(0, 1); }, "cols_delete\t0\t0\t1"},
      {false, "columns_deleted_through_a_merge", [](Qorvex& x) { x.ColumnDelete(5, 2); }, "cols_delete\t0\t5\t2"},
      {false, "sheet_copied", [](Qorvex& x) { x.CopySheet(0, 1, "Copy1"); }, "sheet_copy\t0\t1\tCopy1"},
      {false, "referenced_sheet_deleted", [](Qorvex& x) { x.DelSheet(1, 1); }, "sheet_delete\t1"},
      {true, "row_copied_and_pasted", [](Qorvex& x) { x.RowCopy(6, 14); }, "rows_copy\t0\t6\t14\t1"},
      {true, "block_with_formulas_copied", [](Qorvex& x) { x.Cell("C1:D4").Copy("J10"); },
       "range_copy\t0\t2\t0\t3\t3\t9\t9"},
      {true, "block_cleared", [](Qorvex& x) { x.Cell("E1:G8").Clear(); }, "range_clear\t0\t4\t0\t6\t7"},
  };
  return cases;
}

TEST(LibreOfficeOracle, EditsMatchTheSameEditsMadeByLibreOffice) {
  qtest::ScratchDir dir;
  const std::string manifest = dir.File("cases.tsv");
  std::ofstream m(manifest);
  for (const std::int32_t version : {ver2003, ver95}) {
    const std::string prefix = version == ver95 ? "biff5_" : "";
    const std::string source = dir.File(prefix + "source.xls");
    WriteSource(source, version);
    if (HasFatalFailure()) return;
    for (const auto& c : Cases()) {
      if (c.biff8Only && version == ver95) continue;
      const std::string name = prefix + c.name;
      const std::string ours = dir.File(name + ".xls");
      Qorvex xl;
      ASSERT_EQ(xl.OpenBook(ours, source), 0) << name;
      c.edit(xl);
      EXPECT_EQ(xl.ErrorNo(), errNoError) << name;
      xl.CloseBook(true);
      ASSERT_EQ(xl.ErrorNo(), errNoError) << name;
      m << name << '\t' << source << '\t' << ours << '\t' << c.libreoffice << '\n';
    }
  }
  m.close();

  std::string out;
  const int rc = qtest::RunPython("lo_edit_oracle.py", {manifest}, out);
  if (rc == 3) GTEST_SKIP() << "LibreOffice or its Python bridge is not installed";
  EXPECT_EQ(rc, 0) << out;
}

}  // namespace
}  // namespace QorvexR
