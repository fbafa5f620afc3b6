// Engine sessions: opening books written by other programs, the refusals of
// the read and template opens, the block's defaults and checks, and bad input.
#include "engine/session.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <filesystem>

#include "engine/fcb.h"
#include "platform/codepage.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::Put16;
using qtest::Put32;
using qtest::Rec;
using qtest::ScratchDir;

std::vector<std::string> SheetNames(std::uint32_t id) {
  std::vector<std::string> names;
  CFCB* fcb = FcbFromId(id);
  for (std::int32_t no = 0; no < XP_GetSheetCount(id); ++no) {
    std::u16string n;
    EXPECT_EQ(fcb->GetSheetName(no, n), 0);
    names.push_back(platform::Utf16ToUtf8(n));
  }
  std::u16string n;
  EXPECT_EQ(fcb->GetSheetName(XP_GetSheetCount(id), n), -1);
  return names;
}

struct FixtureSheets {
  const char* file;
  std::int32_t biff8;
  std::vector<std::string> names;
};

class ReadFixture : public ::testing::TestWithParam<FixtureSheets> {};

TEST_P(ReadFixture, FindsTheSheetsItsWriterMade) {
  std::uint32_t id = 0;
  ASSERT_EQ(XP_ReadOpenW(qtest::DataPath(GetParam().file), &id), 0);
  EXPECT_EQ(XP_GetVersion(id), GetParam().biff8);
  EXPECT_EQ(XP_GetVersionEx(id), GetParam().biff8 ? -1 : 95);
  EXPECT_EQ(SheetNames(id), GetParam().names);
  for (std::int32_t no = 0; no < XP_GetSheetCount(id); ++no) EXPECT_EQ(XP_StartSheet(id, no), 0);
  EXPECT_EQ(XP_StartSheet(id, XP_GetSheetCount(id)), -35);
  EXPECT_EQ(XP_ReadClose(id), 0);
  EXPECT_EQ(FcbFromId(id), nullptr);
  EXPECT_EQ(XP_ReadClose(id), -2);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadFixture,
    ::testing::Values(
        FixtureSheets{"gn95_cp932.xls", 0, {"Estimate", "Data"}},
        FixtureSheets{"lo95_biff5.xls", 0, {"Sheet1", "Data"}},
        FixtureSheets{"lo97_values.xls", 1, {"Values", "Data", "売上 2024", "Long"}},
        FixtureSheets{"lo97_drawings.xls", 1, {"Shapes", "ChartData"}},
        FixtureSheets{"lo97_pagesetup.xls", 1,
                      {"A4Portrait", "A3Landscape", "B5Fit", "LetterWide", "LegalBreaks", "RichHeader"}},
        FixtureSheets{"lo97_template.xls", 1, {"Invoice", "Summary", "Empty"}},
        FixtureSheets{"poi_drawings.xls", 1, {"Shapes", "NoShapes"}},
        FixtureSheets{"poi_tall.xls", 1, {"Tall", "Wide"}},
        FixtureSheets{"swe_formats.xls", 1,
                      {"Fonts", "Borders", "Fills", "Align", "NumFormats", "Protection"}},
        FixtureSheets{"swe_objects.xls", 1, {"Objects", "ChartData", "ChartSheet"}},
        FixtureSheets{"swe_pagesetup.xls", 1, {"A4Default", "A3Landscape", "B5Fit", "LetterWide", "Legal"}},
        FixtureSheets{"swe_strings.xls", 1, {"Strings"}},
        FixtureSheets{"xlwt_cells.xls", 1, {"Cells", "Other"}}),
    [](const auto& info) { return qtest::TestNameOf(info.param.file); });

// Protection guards editing: such a book is read, but refused as a template.
TEST(ReadOpen, BooksWithAProtectedSheetAreReadButNotEdited) {
  for (const char* f : {"poi_cells.xls", "xlwt_layout.xls"}) {
    std::uint32_t id = 0;
    EXPECT_EQ(XP_ReadOpenW(qtest::DataPath(f), &id), 0) << f;
    EXPECT_EQ(XP_ReadClose(id), 0);
    id = 0;
    ScratchDir dir;
    EXPECT_EQ(XP_OpenW(qtest::DataPath(f), dir.File("out.xls"), &id), -304) << f;
    EXPECT_TRUE(dir.Entries().empty()) << f;
  }
}

TEST(ReadOpen, EncryptedBookIsRefused) {
  std::uint32_t id = 0;
  EXPECT_EQ(XP_ReadOpenW(qtest::DataPath("pe-encrypted.xls"), &id), -306);
}

// ---- Synthetic books ---------------------------------------------------------

using qtest::Bof8;

std::vector<std::uint8_t> BoundSheet8(std::uint32_t pos, std::uint16_t option, const std::string& name) {
  std::vector<std::uint8_t> b;
  Put32(b, pos);
  Put16(b, option);
  b.push_back(static_cast<std::uint8_t>(name.size()));
  b.push_back(0);
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

// A BIFF8 workbook stream: globals with one BOUNDSHEET per sheet body, then
// the sheet substreams (each given without its BOF and EOF), plus extra
// globals records inserted after the BOF.
std::vector<std::uint8_t> Workbook(const std::vector<Rec>& extraGlobals,
                                   const std::vector<std::vector<Rec>>& sheets,
                                   const std::vector<std::uint16_t>& options = {}) {
  std::vector<std::vector<std::uint8_t>> bodies;
  for (const auto& s : sheets) {
    std::vector<Rec> recs{{0x0809, Bof8(0x0010)}};
    recs.insert(recs.end(), s.begin(), s.end());
    recs.push_back({0x000A, {}});
    bodies.push_back(qtest::Frame(recs));
  }
  auto globals = [&](std::uint32_t base) {
    std::vector<Rec> g{{0x0809, Bof8(0x0005)}};
    g.insert(g.end(), extraGlobals.begin(), extraGlobals.end());
    std::uint32_t pos = base;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      std::string name = "S";
      name += std::to_string(i + 1);
      g.push_back({0x0085, BoundSheet8(pos, i < options.size() ? options[i] : 0, name)});
      pos += static_cast<std::uint32_t>(bodies[i].size());
    }
    g.push_back({0x000A, {}});
    return qtest::Frame(g);
  };
  std::vector<std::uint8_t> out = globals(static_cast<std::uint32_t>(globals(0).size()));
  for (auto& b : bodies) out.insert(out.end(), b.begin(), b.end());
  return out;
}

std::vector<std::uint8_t> Protect(std::uint16_t v) {
  std::vector<std::uint8_t> b;
  Put16(b, v);
  return b;
}

struct RefusalCase {
  const char* what;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> streams;
  std::int32_t read;      // result of the read open
  std::int32_t tmpl;      // result of the template open
};

TEST(Refusals, ReadAndTemplateOpens) {
  const std::vector<Rec> none;
  const std::vector<std::vector<Rec>> oneSheet{{}};
  // An embedded chart substream (BOF ... PROTECT ... EOF) inside a sheet.
  const std::vector<std::vector<Rec>> sheetWithChart{
      {{0x0809, Bof8(0x0020)}, {0x0012, Protect(1)}, {0x000A, {}}, {0x0012, Protect(0)}}};
  const std::vector<RefusalCase> cases = {
      {"plain book", {{"Workbook", Workbook(none, oneSheet)}}, 0, 0},
      {"encrypted", {{"Workbook", Workbook({{0x002F, {0, 0, 1, 0, 1, 0}}}, oneSheet)}}, -306, -306},
      {"workbook with a locked structure", {{"Workbook", Workbook({{0x0012, Protect(1)}}, oneSheet)}}, 0, 0},
      {"unprotected workbook", {{"Workbook", Workbook({{0x0012, Protect(0)}}, oneSheet)}}, 0, 0},
      {"protected sheet", {{"Workbook", Workbook(none, {{{0x0012, Protect(1)}}})}}, 0, -304},
      {"protection only in an embedded chart", {{"Workbook", Workbook(none, sheetWithChart)}}, 0, 0},
      {"protected chart sheet", {{"Workbook", Workbook(none, {{{0x0012, Protect(1)}}}, {0x0200})}}, 0, 0},
      {"protection of a later sheet stays there",
       {{"Workbook", Workbook(none, {{}, {{0x0012, Protect(1)}}}, {0, 0x0200})}}, 0, 0},
      {"both streams", {{"Book", Workbook(none, oneSheet)}, {"Workbook", Workbook(none, oneSheet)}}, -9, -9},
      {"no workbook stream", {{"Other", Workbook(none, oneSheet)}}, -1, -302},
      {"no sheet", {{"Workbook", Workbook(none, {})}}, -1, -302},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string f = dir.File("in.xls");
    qtest::WriteCompoundFile(f, c.streams);
    std::uint32_t id = 0;
    EXPECT_EQ(XP_ReadOpenW(f, &id), c.read) << c.what;
    if (c.read == 0) {
      EXPECT_EQ(XP_ReadClose(id), 0);
    }
    id = 0;
    EXPECT_EQ(XP_OpenW(f, dir.File("out.xls"), &id), c.tmpl) << c.what;
    if (c.tmpl == 0) {
      EXPECT_EQ(XP_OpenClose(id, 0), 0);
    } else {
      EXPECT_EQ(id, 0u) << c.what;
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.xls"}) << c.what;
  }
}

// A chart, macro or dialog sheet holds no cells: what such a sheet stores
// in cell-like records (a chart's cached series values) is not read as its
// cells, and its used range is empty. Worksheets around it read as before.
TEST(ReadOpen, SheetsWithoutCells) {
  std::vector<std::uint8_t> number;
  for (std::uint16_t v : {2, 1, 15}) Put16(number, v);  // B3
  for (int i = 0; i < 7; ++i) number.push_back(0);
  number.push_back(0x40);  // 2.0
  std::vector<std::uint8_t> dialog;
  Put16(dialog, 0x0411);
  const std::vector<Rec> cells{{0x0203, number}};
  std::vector<Rec> dialogSheet{{0x0081, dialog}};
  dialogSheet.push_back({0x0203, number});
  ScratchDir dir;
  const std::string path = dir.File("kinds.xls");
  qtest::WriteCompoundFile(path, {{"Workbook", Workbook({}, {cells, cells, cells, dialogSheet, cells},
                                                        {0x0000, 0x0200, 0x0100, 0x0000, 0x0000})}});
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(path), 0);
  for (int sheet = 0; sheet < 5; ++sheet) {
    const bool holdsCells = sheet == 0 || sheet == 4;
    xl.SheetNo(sheet);
    EXPECT_EQ(xl.Cell("B3").Double(), holdsCells ? 2.0 : 0.0) << sheet;
    const Size used = xl.MaxData(ptEndPoint);
    EXPECT_EQ(used.width, holdsCells ? 1 : 0) << sheet;
    EXPECT_EQ(used.height, holdsCells ? 2 : 0) << sheet;
    std::int32_t col = -1, row = -1, xf = 0, type = 0, integer = 0, next = 0;
    std::string text;
    double value = 0;
    xl.GetReadBin(col, row, xf, text, type, value, integer, 0, next);
    EXPECT_EQ(next > 0, holdsCells) << sheet;
  }
  xl.CloseBook(false);
}

TEST(Refusals, NotACompoundFile) {
  ScratchDir dir;
  qtest::WriteBytes(dir.File("x.xls"), std::vector<std::uint8_t>(1024, 'x'));
  std::uint32_t id = 0;
  EXPECT_EQ(XP_ReadOpenW(dir.File("x.xls"), &id), -1);
  EXPECT_EQ(XP_OpenW(dir.File("x.xls"), dir.File("o.xls"), &id), -302);
  EXPECT_EQ(XP_ReadOpenW("", &id), -9);
}

// ---- Bad input -----------------------------------------------------------------

TEST(BadInput, DamagedWorkbookStreamsNeverCrash) {
  const std::vector<std::uint8_t> good = Workbook({}, {{}, {}});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    std::int32_t sheets;  // sheets found, or -1 when the read open fails
  };
  std::vector<Case> cases;
  // Cut the stream at every length: whatever sheets were listed before the
  // cut are found.
  for (std::size_t n = 0; n < good.size(); n += 3) {
    cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + long(n)), -2});
  }
  {
    // A record whose length field is above 8224 ends the globals.
    auto s = qtest::Frame({{0x0809, Bof8(5)}});
    Put16(s, 0x0085);
    Put16(s, 8225);
    s.resize(s.size() + 8225, 0);
    cases.push_back({"oversized record", s, -1});
  }
  {
    // BOUNDSHEET bodies shorter than their layout, names longer than the body,
    // positions outside the stream.
    std::vector<Rec> g{{0x0809, Bof8(5)},
                       {0x0085, {1, 2, 3}},
                       {0x0085, {0, 0, 0, 0, 0, 0, 200, 0, 'A', 'B'}},
                       {0x0085, {0, 0, 0, 0, 0, 0, 200, 1, 'A', 0, 'B'}},
                       {0x0085, {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 1, 0, 'C'}},
                       {0x0085, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 'D'}},
                       {0x000A, {}}};
    cases.push_back({"short bodies and wild positions", qtest::Frame(g), 4});
  }
  {
    // SST and EXTSST bodies shorter than their counts claim.
    std::vector<Rec> g{{0x0809, Bof8(5)},
                       {0x00FC, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 200, 0, 1}},
                       {0x003C, {0x01, 'x'}},
                       {0x00FF, {8, 0, 1, 2}},
                       {0x01C1, {1, 2, 3}},
                       {0x00E0, {1}},
                       {0x0085, BoundSheet8(0, 0, "S")},
                       {0x000A, {}}};
    cases.push_back({"short string table", qtest::Frame(g), 1});
  }
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string f = dir.File("bad.xls");
    qtest::WriteCompoundFile(f, {{"Workbook", c.stream}});
    std::uint32_t id = 0;
    std::int32_t rc = XP_ReadOpenW(f, &id);
    if (c.sheets == -1) {
      EXPECT_EQ(rc, -1) << c.what;
    } else if (c.sheets >= 0) {
      ASSERT_EQ(rc, 0) << c.what;
      EXPECT_EQ(XP_GetSheetCount(id), c.sheets) << c.what;
      for (std::int32_t no = 0; no < c.sheets; ++no) XP_StartSheet(id, no);
    }
    if (rc == 0) {
      EXPECT_EQ(XP_ReadClose(id), 0);
    }
  }
}

TEST(BadInput, DamagedContainerFailsTheOpen) {
  ScratchDir dir;
  auto bytes = qtest::ReadBytes(qtest::DataPath("lo97_values.xls"));
  for (std::size_t n : {std::size_t(0), std::size_t(100), std::size_t(511), std::size_t(512),
                        bytes.size() / 2}) {
    qtest::WriteBytes(dir.File("cut.xls"), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + long(n)));
    std::uint32_t id = 0;
    std::int32_t rc = XP_ReadOpenW(dir.File("cut.xls"), &id);
    if (rc == 0) XP_ReadClose(id);
    EXPECT_NE(rc, 0) << n;
  }
}

// ---- Blocks of new books ---------------------------------------------------------

TEST(NewBook, DefaultsOfTheBlockAndCellChecks) {
  ScratchDir dir;
  struct Case {
    std::int32_t version, sheets, expectSheets;
    const char* font;
  };
  for (const Case& c : {Case{95, 0, 16, "明朝"}, Case{97, 0, 3, "ＭＳ Ｐゴシック"},
                        Case{2000, 5, 5, "ＭＳ Ｐゴシック"}}) {
    std::uint32_t id = 0;
    ASSERT_EQ(XP_CreateVW(dir.File("n.xls"), c.sheets, c.version, &id), 0);
    CFCB* fcb = FcbFromId(id);
    EXPECT_EQ(XP_GetSheetCount(id), c.expectSheets);
    EXPECT_EQ(platform::AnsiToUtf8(fcb->pszDefFont), c.font);
    EXPECT_EQ(fcb->dDefPoint, 11.0);
    EXPECT_EQ(fcb->nNextFmt, 176);
    EXPECT_EQ(XP_GetVersionEx(id), c.version);
    const std::int32_t rows = c.version == 95 ? 16384 : 65536;
    EXPECT_EQ(CheckFSM(id, 0, 255, rows - 1), 0);
    EXPECT_EQ(CheckFSM(id, 0, 0, rows), -32);
    EXPECT_EQ(CheckFSM(id, 0, 256, 0), -32);
    EXPECT_EQ(CheckFSM(id, 0, -1, 0), -32);
    EXPECT_EQ(CheckFS(id, c.expectSheets), -4);
    EXPECT_EQ(CheckFS(id, 1), 0);
    EXPECT_EQ(fcb->nCurSheet, 1);
    EXPECT_EQ(XP_SelSheetNo(id, -1), -4);
    EXPECT_EQ(XP_StartSheet(id, 0), -6);
    EXPECT_EQ(XP_Cancel(id), 0);
  }
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(NewBook, UnknownHandles) {
  EXPECT_EQ(XP_GetVersion(0), -3);
  EXPECT_EQ(XP_GetVersionEx(12345), -3);
  EXPECT_EQ(XP_GetSheetCount(0), -3);
  EXPECT_EQ(XP_Close(0), -3);
  EXPECT_EQ(XP_Cancel(99), -3);
  EXPECT_EQ(XP_SelSheetNo(0, 0), -2);
  EXPECT_EQ(XP_OpenClose(0, 1), -2);
  EXPECT_EQ(XP_ReadClose(0), -2);
  EXPECT_EQ(CheckFS(std::uint32_t{0}, 0), -3);
  EXPECT_EQ(XP_Create9597W("", 3, 97, nullptr), -9);
}

TEST(NewBook, HiddenActiveSheetNeverLosesTheBook) {
  ScratchDir dir;
  for (std::uint16_t state : {std::uint16_t(1), std::uint16_t(2)}) {
    std::uint32_t id = 0;
    ASSERT_EQ(XP_CreateVW(dir.File("h.xls"), 3, 2003, &id), 0);
    CFCB* fcb = FcbFromId(id);
    for (std::int32_t no = 0; no < 3; ++no) fcb->scbCtrl.Get(no)->sheetState = state;
    fcb->nActiveSheet = 2;
    EXPECT_EQ(XP_Close(id), 0);
    EXPECT_TRUE(qtest::Exists(dir.File("h.xls")));
    std::filesystem::remove(dir.File("h.xls"));
  }
}

TEST(CopyFile2, RefusesAMissingSourceWithoutTouchingTheDestination) {
  ScratchDir dir;
  qtest::WriteBytes(dir.File("dst"), {9, 9});
  platform::File dst;
  ASSERT_TRUE(dst.Open(dir.File("dst"), platform::OpenHow::kOpenReadWrite));
  EXPECT_EQ(CopyFile2(dir.File("missing"), dst), 0);
  dst.Close();
  EXPECT_EQ(qtest::ReadBytes(dir.File("dst")), (std::vector<std::uint8_t>{9, 9}));

  std::vector<std::uint8_t> big(200000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 7);
  qtest::WriteBytes(dir.File("src"), big);
  ASSERT_TRUE(dst.Open(dir.File("dst"), platform::OpenHow::kOpenReadWrite));
  EXPECT_EQ(CopyFile2(dir.File("src"), dst), 1);
  dst.Close();
  EXPECT_EQ(qtest::ReadBytes(dir.File("dst")), big);
}

}  // namespace
}  // namespace QorvexR
