// The per-sheet record scan: it stops at the sheet's own EOF, steps over an
// embedded chart's substream (which has HEADER and SETUP records of its own)
// and refuses sheets it cannot find.
#include "read/sheet_scan.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/fcb.h"
#include "engine/session.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

TEST(SheetScan, StaysOnTheSheetsOwnLevel) {
  std::uint32_t id = 0;
  ASSERT_EQ(XP_ReadOpenW(qtest::DataPath("swe_objects.xls"), &id), 0);
  TBookFcb& book = *FcbFromId(id)->pBookFcb;
  std::map<std::uint16_t, int> seen;
  EXPECT_EQ(ScanSheetRecords(book, 0, [&](const RecordReader& rd) {
              ++seen[rd.id()];
              return true;
            }),
            0);
  EXPECT_EQ(seen[kRecHeader], 1);  // the chart's own HEADER is not the sheet's
  EXPECT_EQ(seen[kRecSetup], 1);
  EXPECT_EQ(seen[0x1002], 0);      // CHART
  EXPECT_EQ(seen[kRecEof], 0);
  EXPECT_EQ(seen[kRecObj], 7);    // the chart object's OBJ included

  int visited = 0;
  EXPECT_EQ(ScanSheetRecords(book, 1, [&](const RecordReader&) { return ++visited < 3; }), 0);
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(ScanSheetRecords(book, 3, [](const RecordReader&) { return true; }), -1);
  EXPECT_EQ(ScanSheetRecords(book, -1, [](const RecordReader&) { return true; }), -1);
  XP_ReadClose(id);
}

// A sheet whose EOF is missing ends at the next sheet's BOF with -1.
TEST(SheetScan, MissingEofEndsAtTheNextSheet) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("noeof.xls");
  // The ChartData sheet's EOF, the last record before the ChartSheet BOF at
  // 0x1CC3, becomes a record the scan does not know.
  constexpr std::uint32_t kChartSheetBof = 0x1CC3;
  std::vector<qtest::Rec> recs;
  for (const auto& r : qtest::ReadWorkbookRecords(qtest::DataPath("swe_objects.xls"))) {
    const bool sheetEof = r.id == kRecEof && r.pos + 4 == kChartSheetBof;
    recs.push_back({sheetEof ? std::uint16_t{0x0099} : r.id, r.body});
  }
  qtest::WriteCompoundFile(path, {{"Workbook", qtest::Frame(recs)}});
  std::uint32_t id = 0;
  ASSERT_EQ(XP_ReadOpenW(path, &id), 0);
  int visited = 0;
  EXPECT_EQ(ScanSheetRecords(*FcbFromId(id)->pBookFcb, 1, [&](const RecordReader&) { return ++visited > 0; }), -1);
  EXPECT_GT(visited, 0);
  XP_ReadClose(id);
}

}  // namespace
}  // namespace QorvexR
