// Inspection of a stored book: its code page, the defined names of its
// globals, a summary of each sheet's records, and a walk of every record
// that lists what does not hold together.
//
// Records read here (published format):
//   CODEPAGE 0x0042  0: code page (2)
//   XF       0x00E0  one per cell format; cells name them by index
//   OBJ      0x005D  4: object type (2), in BIFF8 after the ftCmo header
//                    (ft 2, cb 2), in BIFF5 after the object count (4);
//                    type 8 is a picture
//   WSBOOL   0x0081  0: flags (2); 0x0010 marks a dialog sheet
//   BOOLERR  0x0205  6: value (1), 7: 0 Boolean (0 or 1), 1 error (0x00,
//                    0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A)
//   FORMULA  0x0006  6: result (8); 0xFFFF at 12 and kind 0 at 6: a text
//                    result in the STRING record that follows
#ifndef QORVEX_READ_BOOK_INSPECT_H
#define QORVEX_READ_BOOK_INSPECT_H

#include <cstdint>
#include <string>
#include <vector>

namespace QorvexR {

class TBookFcb;

// The code page of the book's CODEPAGE record; 0 when the globals hold none.
std::int32_t ReadCodePage(TBookFcb& book);

// One NAME record of the globals.
struct StoredName {
  std::u16string text;     // the name; a built-in name's own text
  std::int32_t sheet = -1;  // the sheet it is local to, -1 for the book
  bool builtIn = false;
  bool hidden = false;
};
// The NAME records of the globals, in stream order; records that cannot
// hold what they declare are left out.
std::vector<StoredName> ReadStoredNames(TBookFcb& book);

// What the records of one sheet hold.
struct StoredSheet {
  std::int32_t kind = 0;        // BOUNDSHEET sheet type; 0x10 for a dialog sheet
  std::int32_t visibility = 0;  // 0 visible, 1 hidden, 2 very hidden
  std::int32_t cells = 0;       // cell records' cells, blanks included
  std::int32_t formulas = 0;
  std::int32_t drawings = 0;    // OBJ records
  std::int32_t pictures = 0;    // OBJ records of pictures
  std::int32_t firstRow = -1, lastRow = -1, firstCol = -1, lastCol = -1;
};
// The summary of sheet sheetNo; false for a sheet the book does not have.
bool SummariseSheet(TBookFcb& book, std::int32_t sheetNo, StoredSheet& out);

// One fault found by CheckStoredBook.
struct StoredProblem {
  std::int32_t sheet = -1;   // -1 for the globals
  std::int32_t offset = -1;  // stream position of the record, -1 for none
  std::string what;          // English text
};
// Walks the globals and every sheet record by record and lists what does
// not hold together: records cut short or running past the stream, sheets
// whose position holds no BOF or whose records end before their EOF, cell
// records too short for their fields, cells outside the sheet or given
// twice, XF and shared-string indexes past their tables, Boolean and error
// values outside their codes, text results without their STRING record.
std::vector<StoredProblem> CheckStoredBook(TBookFcb& book);

}  // namespace QorvexR

#endif  // QORVEX_READ_BOOK_INSPECT_H
