// Creates a small book with values and formats, lists the sheets of an
// existing workbook, and (given a template and an output name) fills the
// template's variables into a new book.
//
//   qorvex_demo NEW.xls EXISTING.xls [TEMPLATE.xls FILLED.xls]
#include <qorvex/qorvex.h>

#include <cstdio>

using namespace QorvexR;

static int Fail(const char* what, const Qorvex& xl) {
  std::fprintf(stderr, "%s: error %d %s\n", what, xl.ErrorNo(), xl.ErrorMessage().c_str());
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s NEW.xls EXISTING.xls\n", argv[0]);
    return 2;
  }
  Qorvex xl;

  if (xl.CreateBook(argv[1], 2, ver2003) < 0) return Fail("CreateBook", xl);
  xl.SheetName("売上");
  xl.Cell("A1").Str("Item");
  xl.Cell("B1").Str("Amount");
  xl.Cell("A1:B1").BackColor(xcYellow);
  xl.Cell("A1:B1").LineBottom(lsThick + xcBlue);
  const char* items[] = {"りんご", "みかん", "ぶどう"};
  for (int i = 0; i < 3; ++i) {
    xl.Pos(0, i + 1).Str(items[i]);
    xl.Pos(1, i + 1).Long(120 * (i + 1));
  }
  xl.Cell("A5:B5").Joint(true);
  xl.Cell("A5").Str("merged footer");
  xl.Cell("A5").PosHorz(phCenter);
  if (xl.ErrorNo() != errNoError) return Fail("writing cells", xl);
  xl.CloseBook(true);
  if (xl.ErrorNo() != errNoError) return Fail("CloseBook", xl);
  std::printf("created %s\n", argv[1]);

  if (xl.ReadBook(argv[2]) < 0) return Fail("ReadBook", xl);
  std::int32_t version = -1;
  xl.GetVersion(version);
  std::printf("%s: %s, %d sheet(s)\n", argv[2], version == 1 ? "BIFF8" : "BIFF5", xl.SheetCount());
  for (std::int32_t i = 0; i < xl.SheetCount(); ++i) std::printf("  %d: %s\n", i, xl.SheetName2(i).c_str());
  xl.CloseBook(false);

  if (argc < 5) return 0;
  // Cells and text boxes whose text begins with "**" are the template's
  // variables; what is not filled stays blank.
  if (xl.OpenBook(argv[4], argv[3]) < 0) return Fail("OpenBook", xl);
  xl.Cell("**Title").Str("御見積書");
  xl.Cell("**Name").Str("株式会社サンプル");  // every cell holding the variable
  xl.Cell("**Date").Value(DateTime{2026, 12, 26});
  xl.Cell("**Item1").Str("りんご");
  xl.Cell("**Qty1").Long(12);
  xl.Cell("**Price1").Double(98.5);
  xl.Cell("**Memo").Str("お支払いは月末までにお願いします。");  // a text box
  if (xl.ErrorNo() != errNoError) return Fail("filling the template", xl);
  xl.CloseBook(true);
  if (xl.ErrorNo() != errNoError) return Fail("CloseBook", xl);
  std::printf("filled %s from %s\n", argv[4], argv[3]);
  return 0;
}
