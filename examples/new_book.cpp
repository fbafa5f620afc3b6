// A new book with formats and formulas: a small estimate.
//
//   qorvex_new_book OUT.xls
//
// Every member of Qorvex works on the cells the cursor names (Cell("B2"),
// Cell("A1:D1"), Pos(column, row)). A failure sets ErrorNo(), which stays
// set until the book is closed or another is opened, so one check after a
// group of calls is enough.
#include <qorvex/qorvex.h>

#include <cstdio>
#include <string>

using namespace QorvexR;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.xls\n", argv[0]);
    return 2;
  }
  Qorvex xl;
  // One sheet, written as a BIFF8 book (the format of the 97-2003 programs).
  if (xl.CreateBook(argv[1], 1, ver2003) < 0) {
    std::fprintf(stderr, "CreateBook: %d %s\n", xl.ErrorNo(), xl.ErrorMessage().c_str());
    return 1;
  }
  xl.SheetName("Estimate");

  // A header row: bold, centred, on a light background, a line below.
  const char* heads[] = {"Item", "Qty", "Price", "Amount"};
  for (int c = 0; c < 4; ++c) xl.Pos(c, 0).Str(heads[c]);
  xl.Cell("A1:D1").FontStyle(xsBold);
  xl.Cell("A1:D1").PosHorz(phCenter);
  xl.Cell("A1:D1").BackColor(xcYellow);
  xl.Cell("A1:D1").LineBottom(lsNormal + xcBlack);

  // Three items. Amount is a formula; the answer given with it is what
  // readers show until a spreadsheet recalculates the book.
  struct Item { const char* name; int qty; double price; };
  const Item items[] = {{"Paper A4", 10, 4.5}, {"Toner", 2, 89.9}, {"Stapler", 1, 12.0}};
  for (int i = 0; i < 3; ++i) {
    const int row = i + 1;  // zero-based: the second sheet row on
    xl.Pos(0, row).Str(items[i].name);
    xl.Pos(1, row).Long(items[i].qty);
    xl.Pos(2, row).Double(items[i].price);
    const std::string r = std::to_string(row + 1);  // the row as A1 references count it
    xl.Pos(3, row).Func2("=B" + r + "*C" + r, items[i].qty * items[i].price);
  }
  // Prices and amounts with two decimals and a thousands separator.
  xl.Cell("C2:D4").Format("#,##0.00");

  // The total: a function over the column, bold, with a double line above.
  xl.Cell("A5").Str("Total");
  xl.Cell("D5").Func2("=SUM(D2:D4)", 10 * 4.5 + 2 * 89.9 + 12.0);
  xl.Cell("A5:D5").FontStyle(xsBold);
  xl.Cell("A5:D5").LineTop(lsDouble + xcBlack);

  // A date, stored as its serial day number and shown through a date format.
  xl.Cell("A7").Str("Issued");
  xl.Cell("B7").Value(DateTime{2026, 12, 26});
  xl.Cell("B7").Format("yyyy-mm-dd");

  // Wider columns: widths in characters of the default font.
  xl.Cell("A1").ColWidth(14);
  if (xl.ErrorNo() != errNoError) {
    std::fprintf(stderr, "writing: %d %s\n", xl.ErrorNo(), xl.ErrorMessage().c_str());
    return 1;
  }
  // The file is written when the book is closed with saving.
  xl.CloseBook(true);
  if (xl.ErrorNo() != errNoError) {
    std::fprintf(stderr, "CloseBook: %d %s\n", xl.ErrorNo(), xl.ErrorMessage().c_str());
    return 1;
  }
  std::printf("wrote %s\n", argv[1]);
  return 0;
}
