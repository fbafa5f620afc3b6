// Paper sizes: the code table, the user paper size written as PLS and SETUP
// (exact bytes, read back by us and opened by xlrd), and the paper size read
// from books of other programs.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fcb.h"
#include "engine/session.h"
#include "page/fake_printer.h"
#include "page/paper.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Set16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  Set16(b, at, static_cast<std::uint16_t>(v));
  Set16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
void SetWide(Bytes& b, std::size_t at, const std::u16string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) Set16(b, at + 2 * i, s[i]);
}
void SetBytes(Bytes& b, std::size_t at, const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) b[at + i] = static_cast<std::uint8_t>(s[i]);
}

// The first record of kind id in sheet sheet of the file at path.
Bytes SheetRecord(const std::string& path, std::size_t sheet, std::uint16_t id, bool* found = nullptr) {
  const auto subs = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
  if (found) *found = false;
  if (sheet + 1 >= subs.size()) return {};
  for (const auto& r : subs[sheet + 1])
    if (r.id == id) {
      if (found) *found = true;
      return r.body;
    }
  return {};
}

// The settings of the fake office printer: fields orientation, paper size,
// length, width, copies, print quality, colour, duplex, y resolution and
// form name.
constexpr std::uint32_t kOfficeFields = 0x1 | 0x2 | 0x4 | 0x8 | 0x100 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x10000;

// PLS of SetPaperSize(297, 210, "A4", "Office") on a portrait sheet.
Bytes OfficeA4Pls(bool biff8) {
  if (biff8) {
    Bytes b(2 + 220, 0);                 // environment 0, DEVMODE of 220 bytes, no driver bytes
    SetWide(b, 2, u"Office");            // dmDeviceName, UTF-16
    Set16(b, 66, 0x0401);                // dmSpecVersion
    Set16(b, 68, 0);                     // dmDriverVersion
    Set16(b, 70, 220);                   // dmSize: 156 + 64
    Set16(b, 72, 0);                     // dmDriverExtra
    Set32(b, 74, kOfficeFields);         // dmFields
    Set16(b, 78, 1);                     // dmOrientation: portrait
    Set16(b, 80, 9);                     // dmPaperSize: A4 as the printer lists it
    Set16(b, 82, 2970);                  // dmPaperLength
    Set16(b, 84, 2100);                  // dmPaperWidth
    Set16(b, 88, 2);                     // dmCopies
    Set16(b, 92, 600);                   // dmPrintQuality
    Set16(b, 94, 2);                     // dmColor
    Set16(b, 96, 2);                     // dmDuplex
    Set16(b, 98, 300);                   // dmYResolution
    SetWide(b, 104, u"A4");              // dmFormName, UTF-16
    return b;
  }
  Bytes b(2 + 156, 0);                   // environment 0, DEVMODE of 156 bytes
  SetBytes(b, 2, "Office");              // dmDeviceName
  Set16(b, 34, 0x0401);                  // dmSpecVersion
  Set16(b, 38, 156);                     // dmSize
  Set32(b, 42, kOfficeFields);           // dmFields
  Set16(b, 46, 1);                       // dmOrientation
  Set16(b, 48, 9);                       // dmPaperSize
  Set16(b, 50, 2970);                    // dmPaperLength
  Set16(b, 52, 2100);                    // dmPaperWidth
  Set16(b, 56, 2);                       // dmCopies
  Set16(b, 60, 600);                     // dmPrintQuality
  Set16(b, 62, 2);                       // dmColor
  Set16(b, 64, 2);                       // dmDuplex
  Set16(b, 66, 300);                     // dmYResolution
  SetBytes(b, 72, "A4");                 // dmFormName
  return b;
}

// SETUP of a new sheet with paper code paper: scale 100, first page 1, fit
// 1 x 1, options 2 (portrait), resolutions 0, header and footer 0.5 inch,
// one copy.
Bytes NewSheetSetup(std::uint16_t paper) {
  Bytes b(34, 0);
  Set16(b, 0, paper);
  Set16(b, 2, 100);
  Set16(b, 4, 1);
  Set16(b, 6, 1);
  Set16(b, 8, 1);
  Set16(b, 10, 2);
  const double half = 0.5;
  std::uint64_t bits;
  std::memcpy(&bits, &half, 8);
  for (int i = 0; i < 8; ++i) b[16 + i] = b[24 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Set16(b, 32, 1);
  return b;
}

class PaperSizeTest : public ::testing::Test {
 protected:
  PaperSizeTest() : printers_(OfficePrinters()) {}
  std::string Path(const std::string& name) const { return dir_.File(name); }

  qtest::ScratchDir dir_;
  PrinterServiceScope printers_;
};

TEST(PaperTable, SizesByCode) {
  Qorvex xl;  // needs no book
  struct Case {
    std::int32_t code, width, height;
  } cases[] = {
      {1, 2159, 2794}, {2, 2159, 2794}, {4, 4318, 2794}, {8, 2970, 4200},  {9, 2100, 2970},
      {13, 1820, 2570}, {35, 1760, 1250}, {41, 2159, 3302}, {43, 1000, 1480}, {46, 3810, 2794},
      // no entry
      {0, 0, 0}, {42, 0, 0}, {44, 0, 0}, {47, 0, 0}, {256, 0, 0}, {-9, 0, 0},
  };
  for (const Case& c : cases) {
    const Size s = xl.GetPaperSize(c.code);
    EXPECT_EQ(s.width, c.width) << c.code;
    EXPECT_EQ(s.height, c.height) << c.code;
  }
  EXPECT_EQ(PaperCodeForSize(2099, 2970), 9);  // A4 as a page description in points gives it
  EXPECT_EQ(PaperCodeForSize(1820, 2572), 13);
  EXPECT_EQ(PaperCodeForSize(1760, 2500), 34);
  EXPECT_EQ(PaperCodeForSize(2000, 3000), 0);
}

// The records the paper size makes, byte for byte, in both versions.
TEST_F(PaperSizeTest, WritesPrinterSettingsAndPaperCode) {
  for (std::int32_t version : {2003, 95}) {
    SCOPED_TRACE(version);
    const std::string path = Path("a4_" + std::to_string(version) + ".xls");
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(path, 2, version), 0);
    xl.SheetNo(1);
    xl.SetPaperSize(297, 210, "A4", "Office");
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.CloseBook(true);
    ASSERT_EQ(xl.ErrorNo(), errNoError);

    bool found = false;
    SheetRecord(path, 0, 0x004D, &found);
    EXPECT_FALSE(found) << "sheet 0 has no printer settings";
    EXPECT_EQ(SheetRecord(path, 1, 0x004D), OfficeA4Pls(version != 95));
    EXPECT_EQ(SheetRecord(path, 1, 0x00A1), NewSheetSetup(9));
    EXPECT_EQ(SheetRecord(path, 0, 0x00A1), NewSheetSetup(9));

    const auto dump = qtest::XlrdDump(path);
    ASSERT_FALSE(dump.empty());
    EXPECT_NE(dump[0].rfind("refused", 0), 0u) << dump[0];
  }
}

// Field by field: names the printer does not know, truncation, the
// orientation of the sheet, the printer taken when the named one is missing.
TEST_F(PaperSizeTest, FieldsOfTheSettingsRecord) {
  struct Case {
    const char* what;
    double height, width;
    const char* paper;
    const char* printer;
    bool landscape;
    std::uint16_t code, length, widthTenths;
    const char16_t* device;
    const char16_t* form;
  } cases[] = {
      {"unknown paper name", 100.05, 50, "Custom", "Office", false, 256, 1000, 500, u"Office", u"Custom"},
      {"empty paper name counts as given", 120, 80, "", "Office", false, 256, 1200, 800, u"Office", u""},
      {"paper without a code of its own", 148, 100, "はがき", "Office", false, 43, 1480, 1000, u"Office", u"はがき"},
      {"landscape sheet", 420, 297, "a3", "Office", true, 8, 4200, 2970, u"Office", u"a3"},
      {"missing printer: the default one", 297, 210, "A4", "Nowhere", false, 9, 2970, 2100, u"Office", u"A4"},
      {"no printer named: the default one", 297, 210, "Letter", "", false, 1, 2970, 2100, u"Office", u"Letter"},
      {"printer codes by size", 900, 600, "roll 600", "Plotter", false, 257, 9000, 6000, u"Plotter", u"roll 600"},
      {"limits", 6553.5, 0.1, "A4", "Plotter", false, 9, 65535, 1, u"Plotter", u"A4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("fields.xls");
    std::uint32_t id = 0;
    ASSERT_EQ(XP_CreateVW(path, 1, 2003, &id), 0);
    if (c.landscape) FcbFromId(id)->scbCtrl.Get(0)->setupFlags.orientation = 0;
    // The public conversion of millimetres, then the engine.
    std::uint16_t len = static_cast<std::uint16_t>(std::trunc(c.height * 10)),
                  wid = static_cast<std::uint16_t>(std::trunc(c.width * 10));
    ASSERT_EQ(XP_SetPaperSize(id, 0, len, wid, std::string_view(c.paper), c.printer), 0);
    ASSERT_EQ(XP_Close(id), 0);
    const Bytes pls = SheetRecord(path, 0, 0x004D);
    ASSERT_EQ(pls.size(), 222u);
    auto u16 = [&pls](std::size_t at) { return static_cast<std::uint16_t>(pls[at] | (pls[at + 1] << 8)); };
    auto wide = [&](std::size_t at) {
      std::u16string s;
      for (std::size_t i = 0; i < 32 && u16(at + 2 * i) != 0; ++i) s.push_back(static_cast<char16_t>(u16(at + 2 * i)));
      return s;
    };
    EXPECT_EQ(wide(2), c.device);
    EXPECT_EQ(u16(78), c.landscape ? 2 : 1);
    EXPECT_EQ(u16(80), c.code);
    EXPECT_EQ(u16(82), c.length);
    EXPECT_EQ(u16(84), c.widthTenths);
    EXPECT_EQ(wide(104), c.form);
    EXPECT_EQ(u16(74) & 0xF, 0xF);
    EXPECT_EQ(u16(76) & 0x1, 0x1) << "form name bit";
    EXPECT_EQ(SheetRecord(path, 0, 0x00A1)[0], c.code & 0xFF);
  }
}

TEST_F(PaperSizeTest, UserSizeFromPublicMillimetres) {
  const std::string path = Path("mm.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 1, 2003), 0);
  xl.SetPaperSize(100.05, 50, "", "Office");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  const Bytes pls = SheetRecord(path, 0, 0x004D);
  ASSERT_EQ(pls.size(), 222u);
  EXPECT_EQ(pls[82] | (pls[83] << 8), 1000);  // 1000.4999... truncated
  EXPECT_EQ(pls[84] | (pls[85] << 8), 500);
}

// Sizes that do not fit the record, no printer at all, a book being read:
// an error, and the sheet keeps what it had.
TEST_F(PaperSizeTest, RefusedCallsChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::pair<double, double> sizes[] = {{0.09, 100}, {100, 0}, {-297, 210}, {6553.6, 210},
                                             {297, 70000},  {nan, 210}, {297, inf}};
  for (const auto& [h, w] : sizes) {
    SCOPED_TRACE(std::to_string(h) + " x " + std::to_string(w));
    const std::string path = Path("bad.xls");
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(path, 1, 2003), 0);
    xl.SetPaperSize(h, w, "A4", "Office");
    EXPECT_EQ(xl.ErrorNo(), errParam);
    xl.CloseBook(true);
    bool found = true;
    SheetRecord(path, 0, 0x004D, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(SheetRecord(path, 0, 0x00A1), NewSheetSetup(9));
  }
  {
    PrinterServiceScope none(std::make_unique<FakePrinterService>());
    const std::string path = Path("noprinter.xls");
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(path, 1, 95), 0);
    xl.SetPaperSize(297, 210, "A4", "Office");
    EXPECT_EQ(xl.ErrorNo(), errParam);
    xl.CloseBook(true);
    bool found = true;
    SheetRecord(path, 0, 0x004D, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(SheetRecord(path, 0, 0x00A1), NewSheetSetup(9));
  }
  Qorvex xl;
  xl.SetPaperSize(297, 210, "A4", "Office");
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("lo97_pagesetup.xls")), 0);
  xl.SetPaperSize(297, 210, "A4", "Office");
  EXPECT_EQ(xl.ErrorNo(), errAction);
  xl.CloseBook(false);
}

// A template's SETUP marked "printer settings not valid": the paper size
// makes them valid, with scale 100 and one copy; the sheet's orientation
// stays its own.
TEST_F(PaperSizeTest, SettingsMarkedNotValidBecomeValid) {
  for (std::uint16_t orientation : {0, 2}) {
    const std::string path = Path("marked.xls");
    std::uint32_t id = 0;
    ASSERT_EQ(XP_CreateVW(path, 1, 2003, &id), 0);
    CSCB* scb = FcbFromId(id)->scbCtrl.Get(0);
    scb->setup[2] = 50;           // scale 50
    scb->setup[10] = 0x44;        // printer settings not valid, orientation not set
    scb->setup[32] = 3;           // 3 copies
    scb->setupFlags.orientation = orientation;
    ASSERT_EQ(XP_SetPaperSize(id, 0, 2570, 1820, std::string_view("B5"), "Office"), 0);
    ASSERT_EQ(XP_Close(id), 0);
    Bytes want = NewSheetSetup(256);  // Office lists no B5
    Set16(want, 10, orientation);
    EXPECT_EQ(SheetRecord(path, 0, 0x00A1), want);
  }
}

// LibreOffice prints each sheet on the paper its code names: A3, the
// Japanese postcard (a paper the printer lists without a code) and Letter.
TEST_F(PaperSizeTest, LibreOfficePrintsOnThePaperAskedFor) {
  for (std::int32_t version : {2003, 95}) {
    SCOPED_TRACE(version);
    const std::string path = Path("print.xls");
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(path, 3, version), 0);
    const char* names[] = {"A3", "はがき", "Letter"};
    const double mm[][2] = {{420, 297}, {148, 100}, {279.4, 215.9}};
    for (std::int32_t s = 0; s < 3; ++s) {
      xl.SheetNo(s);
      xl.Cell("A1").Str(names[s]);
      xl.SetPaperSize(mm[s][0], mm[s][1], names[s], "Office");
      ASSERT_EQ(xl.ErrorNo(), errNoError);
    }
    xl.CloseBook(true);
    std::string out;
    const int rc = qtest::RunPython("lo_pdf_pages.py", {path}, out);
    if (rc == 3) GTEST_SKIP() << "LibreOffice or pdfinfo is not installed";
    ASSERT_EQ(rc, 0) << out;
    std::vector<std::pair<double, double>> pages;
    std::istringstream in(out);
    for (double w, h; in >> w >> h;) pages.emplace_back(w, h);
    ASSERT_EQ(pages.size(), 3u) << out;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(pages[i].first, mm[i][1] * 72 / 25.4, 1.0) << names[i];
      EXPECT_NEAR(pages[i].second, mm[i][0] * 72 / 25.4, 1.0) << names[i];
    }
  }
}

// A template keeps the printer settings it had where none is set, and a
// sheet given a paper size takes the new ones; its SETUP marked "no printer
// settings" becomes valid.
TEST_F(PaperSizeTest, TemplateKeepsWhatIsNotSet) {
  const std::string tpl = qtest::DataPath("corpus/open/poi-AmpersandHeader.xls");
  const std::string path = Path("from_template.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(path, tpl), 0);
  xl.SheetNo(1);
  xl.SetPaperSize(297, 210, "A4", "Office");
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);

  EXPECT_EQ(SheetRecord(path, 0, 0x004D), SheetRecord(tpl, 0, 0x004D));
  EXPECT_EQ(SheetRecord(path, 0, 0x00A1), SheetRecord(tpl, 0, 0x00A1));
  Bytes pls = OfficeA4Pls(true);
  Set16(pls, 78, 2);  // dmOrientation: the template's sheet 1 is landscape
  EXPECT_EQ(SheetRecord(path, 1, 0x004D), pls);
  // The template's SETUP of sheet 1: paper 0, scale 290, options 0x0004.
  Bytes setup = SheetRecord(tpl, 1, 0x00A1);
  ASSERT_EQ(setup.size(), 34u);
  ASSERT_EQ(setup[10], 0x04);
  Set16(setup, 0, 9);
  Set16(setup, 2, 100);
  Set16(setup, 10, 0);  // landscape as the template has it, settings valid
  Set16(setup, 32, 1);
  EXPECT_EQ(SheetRecord(path, 1, 0x00A1), setup);
  bool found = true;
  SheetRecord(path, 2, 0x004D, &found);
  EXPECT_FALSE(found);
}

// Written by us, read back by us: the same length, width and name, also in
// code page 932 (BIFF5); a sheet without settings reads as none.
TEST_F(PaperSizeTest, ReadBackOfOwnBooks) {
  for (std::int32_t version : {2003, 95}) {
    SCOPED_TRACE(version);
    const std::string path = Path("rb.xls");
    {
      Qorvex xl;
      ASSERT_EQ(xl.CreateBook(path, 3, version), 0);
      xl.SheetNo(1);
      xl.SetPaperSize(148, 100, "はがき", "Office");
      xl.SheetNo(2);
      xl.SetPaperSize(123.4, 56.7, "自由な紙の名前ですとても長い名前", "Plotter");
      xl.CloseBook(true);
      ASSERT_EQ(xl.ErrorNo(), errNoError);
    }
    Qorvex xl;
    ASSERT_EQ(xl.ReadBook(path), 0);
    struct Want {
      std::int32_t length, width;
      std::string name;
    } want[] = {{0, 0, ""},
                {1480, 1000, "はがき"},
                // BIFF5 keeps 31 bytes of code page 932: 15 characters
                {1234, 567, version == 95 ? "自由な紙の名前ですとても長い名" : "自由な紙の名前ですとても長い名前"}};
    for (std::int32_t sheet = 0; sheet < 3; ++sheet) {
      xl.SheetNo(sheet);
      std::int32_t length = -1, width = -1;
      std::string name = "old";
      xl.GetPaperSize(length, width, name);
      EXPECT_EQ(xl.ErrorNo(), errNoError);
      EXPECT_EQ(length, want[sheet].length) << sheet;
      EXPECT_EQ(width, want[sheet].width) << sheet;
      EXPECT_EQ(name, want[sheet].name) << sheet;
    }
    xl.CloseBook(false);
  }
}

// A sheet without SETUP ends its scan at its own EOF: the next sheet's
// printer settings are not taken for its own.
TEST_F(PaperSizeTest, SheetWithoutSetupReadsNoOtherSheet) {
  const std::string path = Path("two.xls"), cut = Path("nosetup.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(path, 2, 2003), 0);
  xl.SheetNo(1);
  xl.SetPaperSize(297, 210, "A4", "Office");
  xl.CloseBook(true);
  // Sheet 0's SETUP becomes a record of no meaning (same size, so every
  // stream position stays).
  std::vector<qtest::Rec> recs;
  const auto all = qtest::ReadWorkbookRecords(path);
  bool renamed = false;
  for (const auto& r : all) {
    const bool first = r.id == 0x00A1 && !renamed;
    renamed = renamed || first;
    recs.push_back({first ? std::uint16_t{0x00FE} : r.id, r.body});
  }
  ASSERT_TRUE(renamed);
  qtest::WriteCompoundFile(cut, {{"Workbook", qtest::Frame(recs)}});
  ASSERT_EQ(xl.ReadBook(cut), 0);
  std::int32_t length = -1, width = -1;
  std::string name;
  xl.GetPaperSize(length, width, name);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(name, "");
  xl.SheetNo(1);
  xl.GetPaperSize(length, width, name);
  EXPECT_EQ(length, 2970);
  EXPECT_EQ(name, "A4");
  xl.CloseBook(false);
}

// Books of other programs: a DEVMODE of each form, sheets without one, and
// settings of another environment (a Mac's), which hold no DEVMODE.
TEST(PaperSizeStored, BooksOfOtherPrograms) {
  struct Case {
    const char* file;
    std::int32_t sheet, length, width;
    const char* name;
  } cases[] = {
      {"corpus/open/poi-AmpersandHeader.xls", 0, 2794, 2159, "Letter"},
      {"corpus/open/poi-AmpersandHeader.xls", 1, 0, 0, ""},
      {"corpus/open/poi-AmpersandHeader.xls", 2, 0, 0, ""},
      {"corpus/open/pe-AuthorK95.xls", 0, 2970, 2100, ""},
      {"corpus/open/pe-AuthorK95.xls", 1, 0, 0, ""},
      {"corpus/open/sheetjs-number_format.xls", 0, 0, 0, ""},
      {"lo97_pagesetup.xls", 1, 0, 0, ""},
      {"lo97_pagesetup.xls", 99, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " sheet " + std::to_string(c.sheet));
    Qorvex xl;
    ASSERT_EQ(xl.ReadBook(qtest::DataPath(c.file)), 0);
    xl.SheetNo(c.sheet);
    std::int32_t length = -1, width = -1;
    std::string name = "old";
    xl.GetPaperSize(length, width, name);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(name, c.name);
    xl.CloseBook(false);
  }
}

// Settings records cut short: only the fields inside the record are read,
// and a name without terminator ends with its record.
TEST(PaperSizeStored, SettingsCutShort) {
  struct Case {
    std::size_t size;
    std::int32_t length, width;
    const char* name;
  } cases[] = {{83, 0, 0, ""}, {86, 2970, 2100, ""}, {108, 2970, 2100, "A4"}, {110, 2970, 2100, "A4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    qtest::ScratchDir dir;
    const std::string path = dir.File("short.xls");
    std::uint32_t id = 0;
    ASSERT_EQ(XP_CreateVW(path, 1, 2003, &id), 0);
    Bytes pls(110, 0);
    Set32(pls, 74, 0x1000C);  // length, width, form name
    Set16(pls, 82, 2970);
    Set16(pls, 84, 2100);
    SetWide(pls, 104, u"A4");
    pls.resize(c.size);
    FcbFromId(id)->scbCtrl.Get(0)->pls.SizeCopy(pls.data(), static_cast<std::int32_t>(pls.size()));
    ASSERT_EQ(XP_Close(id), 0);
    ASSERT_EQ(XP_ReadOpenW(path, &id), 0);
    std::int32_t length = -1, width = -1;
    std::string name;
    EXPECT_EQ(XP_GetPaperSize(id, 0, &length, &width, &name), 0);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(name, c.name);
    XP_Cancel(id);
  }
  std::int32_t length = 0, width = 0;
  EXPECT_EQ(XP_GetPaperSize(0, 0, &length, &width, nullptr), -3);
}

}  // namespace
}  // namespace QorvexR
