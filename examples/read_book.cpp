// A book read back: every cell of every sheet with its value, its number
// format and the text a spreadsheet shows for it under that format.
//
//   qorvex_read_book BOOK.xls
//
// Prints one line per cell: sheet, cell, kind, value, format, shown text,
// separated by tabs (a tab or line break inside a text as \t, \n, \r).
#include <qorvex/qorvex.h>

#include <cstdio>
#include <string>

using namespace QorvexR;

// "A1" from a zero-based column and row.
static std::string CellName(int column, int row) {
  std::string name;
  if (column >= 26) name += static_cast<char>('A' + column / 26 - 1);
  name += static_cast<char>('A' + column % 26);
  return name + std::to_string(row + 1);
}

// The text with its tabs and line breaks escaped, for one line of output.
static std::string OneLine(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\t') out += "\\t";
    else if (ch == '\n') out += "\\n";
    else if (ch == '\r') out += "\\r";
    else out += ch;
  }
  return out;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BOOK.xls\n", argv[0]);
    return 2;
  }
  Qorvex xl;
  // ReadBook opens a book for reading only; BIFF5 and BIFF8 books alike.
  if (xl.ReadBook(argv[1]) < 0) {
    std::fprintf(stderr, "ReadBook: error %d %s\n", xl.ErrorNo(), xl.ErrorMessage().c_str());
    return 1;
  }
  for (std::int32_t sheet = 0; sheet < xl.SheetCount(); ++sheet) {
    xl.SheetNo(sheet);
    const std::string sheetName = xl.SheetName();
    // The cells in the order the sheet stores them: start at offset 0 and
    // pass back nextoffset until it is 0 (end of sheet) or -1.
    std::int32_t offset = 0;
    do {
      std::int32_t column = 0, row = 0, xf = 0, type = 0, integer = 0, next = 0;
      std::string text;
      double number = 0.0;
      xl.GetReadBin(column, row, xf, text, type, number, integer, offset, next);
      if (xl.ErrorNo() != errNoError) break;
      if (type != 0) {  // 0 is a blank cell (formatted, no value)
        // The cell's format: its XF record names a number format.
        CellAttr attr;
        xl.GetAttr(xf, attr);
        const std::string format = xl.GetFormat(attr.FmtNo);
        // The text shown under that format (format 0, General, has no
        // string of its own: an empty format shows it the same way).
        const std::string shown = xl.FormatCellData(type, text, number, format, false);
        // type 1 is a text (Booleans and errors as text), 2 a number.
        char value[32];
        std::snprintf(value, sizeof value, "%.17g", number);
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", sheetName.c_str(), CellName(column, row).c_str(),
                    type == 2 ? "number" : "text", type == 2 ? value : OneLine(text).c_str(),
                    format.empty() ? "General" : OneLine(format).c_str(), OneLine(shown).c_str());
      }
      offset = next;
    } while (offset > 0);
  }
  xl.CloseBook(false);
  return 0;
}
