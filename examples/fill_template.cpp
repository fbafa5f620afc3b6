// A template filled through the class: a book designed in a spreadsheet
// program, whose cells and text boxes beginning with "**" are variables.
//
//   qorvex_fill_template TEMPLATE.xls OUT.xls
//
// tests/data/lo97_template.xls is such a template (an invoice with **Title,
// **Name, **Date and two item rows **Item1 .. **Price2). The template is
// only read; everything it holds that is not a variable (formats, merged
// cells, formulas, drawings, print settings) is written to OUT.xls as it is.
#include <qorvex/qorvex.h>

#include <cstdio>
#include <string>

using namespace QorvexR;

static int Fail(const char* what, const Qorvex& xl) {
  std::fprintf(stderr, "%s: error %d %s\n", what, xl.ErrorNo(), xl.ErrorMessage().c_str());
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TEMPLATE.xls OUT.xls\n", argv[0]);
    return 2;
  }
  Qorvex xl;
  // The output first, then the template. A template that cannot be taken
  // in whole is refused (errTempOpen) and nothing is written.
  if (xl.OpenBook(argv[2], argv[1]) < 0) return Fail("OpenBook", xl);

  // A variable is a cursor like "B3": the value goes to every cell (and
  // text box) that holds it, on every sheet of the book.
  xl.Cell("**Title").Str("Invoice");
  xl.Cell("**Name").Str("Example Trading Co.");
  xl.Cell("**Date").Value(DateTime{2026, 12, 26});  // a serial day number

  struct Line { const char* item; int qty; double price; };
  const Line lines[] = {{"Paper A4", 10, 4.5}, {"Toner", 2, 89.9}};
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i + 1);
    xl.Cell("**Item" + n).Str(lines[i].item);
    xl.Cell("**Qty" + n).Long(lines[i].qty);
    xl.Cell("**Price" + n).Double(lines[i].price);
  }
  // A variable can also be the start of an offset: one column to the right
  // of **Date is the cell after it.
  xl.Cell("**Date_[1:0]").Str("(due in 30 days)");
  if (xl.ErrorNo() != errNoError) return Fail("filling", xl);

  // Variables left unfilled come out blank. Closing with saving writes OUT.
  xl.CloseBook(true);
  if (xl.ErrorNo() != errNoError) return Fail("CloseBook", xl);
  std::printf("filled %s from %s\n", argv[2], argv[1]);
  return 0;
}
