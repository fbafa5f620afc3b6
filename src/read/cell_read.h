// Cell value reading: one cell by position, or a sheet cell after cell, from
// a book opened for reading (its workbook stream) or from a book being
// written (its sheets' cell lists).
//
// Cell record bodies read here (BIFF5 and BIFF8; ids are matched on their
// low byte within the cell record families, so 0x0006, 0x0206 and 0x0406 are
// all FORMULA):
//   OFFSET SIZE DESCRIPTION
//   0      2    row
//   2      2    column (first column of MULRK, MULBLANK)
//   4      2    XF index
//   BLANK    0x0201  -
//   NUMBER   0x0203  6: double
//   RK       0x027E  6: RK value (4)
//   LABEL    0x0204, RSTRING 0x00D6
//                    6: count (2); BIFF5: 8: code page bytes;
//                    BIFF8: 8: option byte, characters
//   LABELSST 0x00FD  6: index into the shared string table (4)
//   BOOLERR  0x0205  6: value or error code (1), 7: 0 Boolean, 1 error
//   FORMULA  0x0006  6: result (8): a double, or when the 16-bit value at 12
//                    is 0xFFFF a special result: 6: kind (0 text in the
//                    STRING record that follows, 1 Boolean, 2 error,
//                    3 empty text), 8: its value
//   MULRK    0x00BD  4: (XF 2, RK 4) per column; last 2: last column
//   MULBLANK 0x00BE  4: XF (2) per column; last 2: last column
//   STRING   0x0207  0: count (2); BIFF5: bytes; BIFF8: option byte,
//                    characters, continued in CONTINUE records that start
//                    with their own option byte
//
// Row index of a sheet (published format):
//   INDEX  0x020B  BIFF8: 4: first row (4), 8: last row + 1 (4),
//                  16: stream position of each DBCELL (4 each);
//                  BIFF5: 4: first row (2), 6: last row + 1 (2), 12: positions
//   DBCELL 0x00D7  0: distance back from this record to the block's first
//                  ROW record (4); 4: per row (2): the first from the end of
//                  the first ROW record to the first cell of the first row,
//                  each further one from the first cell of the previous row
//   ROW    0x0208  0: row (2)
//
// Many valid books have no index, or one whose positions do not land where
// they claim (rows without cells, writers that compute them wrongly). The
// positional reader uses the index only where what it points at is a cell
// record of the row asked for; any other answer comes from a table of the
// sheet's rows built by one pass over the sheet (BOF to EOF, embedded chart
// substreams skipped) and kept with the book, so that reading every cell of a
// sheet by position stays linear.
#ifndef QORVEX_READ_CELL_READ_H
#define QORVEX_READ_CELL_READ_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace QorvexR {

class TBookFcb;

// Type codes of the positional readers.
inline constexpr std::int32_t kCellBlank = 0;
inline constexpr std::int32_t kCellInteger = 1;  // RK or MULRK value that is a whole number
inline constexpr std::int32_t kCellNumber = 2;
inline constexpr std::int32_t kCellBoolErr = 3;  // TRUE -1.0, FALSE 0.0, errors 1.0 .. 8.0
inline constexpr std::int32_t kCellText = 4;

// Type codes of the iterator.
inline constexpr std::int32_t kBinBlank = 0;
inline constexpr std::int32_t kBinText = 1;  // texts, Booleans and errors as their texts
inline constexpr std::int32_t kBinNumber = 2;

// The value of cell (x, y) of sheet SheetNo. A book opened for reading is read
// through XP_ReadW (xfno is not set); a book being written through the
// sheet's cell list. Returns the type code; -1 for a position without a
// value, and for a text cell when text is empty; -34 for a bad sheet number;
// -3 for an unknown handle; in a book opened for reading the errors of
// XP_ReadW. Text is cut to text.size() - 1 units and terminated.
std::int32_t XP_GetCellDataW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                             std::int32_t& lng, double& dbl, std::span<char16_t> text,
                             std::int32_t& xfno);

// The value of cell (x, y) of a book opened for reading: 0 with the type
// code in type. -2 unknown handle, -6 book not opened for reading, -34 bad
// sheet number, -7 no cell at the position. Errors also give their text.
std::int32_t XP_ReadW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                      std::int32_t& type, std::int32_t& lng, double& dbl, std::span<char16_t> text);

// One cell given by the iterator.
struct BinCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t xf = 0;
  std::int32_t type = kBinBlank;
  double dbl = 0;                     // kBinNumber
  std::u16string_view text;           // kBinText; valid until the book is read again or closed
  const std::string* utf8 = nullptr;  // kBinText: the text up to its first NUL in UTF-8, where the reader keeps it
};
// XP_GetReadBinW without copying the text out: the same result, with the
// cell in c when the result is above 0.
std::int32_t XP_ReadBinCell(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t offset, BinCell& c);
// The next cell of sheet SheetNo of a book opened for reading, from stream
// position offset (0, or any value below the sheet's BOF position, counts
// from the BOF). Returns the offset to pass next; 0 at the sheet's EOF; -1 at
// a drawing record, at the end of the data, for an offset outside the sheet
// and for a book not opened for reading; 1 for a sheet number outside the
// book; -3 for an unknown handle. A negative offset resets the iteration and
// returns the last position without reading. lng is not set.
std::int32_t XP_GetReadBinW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t& x, std::int32_t& y,
                            std::int32_t& xfno, std::span<char16_t> text, std::int32_t& type,
                            double& dbl, std::int32_t& lng, std::int32_t offset);

// Stream position from which the cells of row `row` of sheet sheetNo can be
// read (its first cell record), or -1 when the row has none.
std::int32_t GetRowOffSet(TBookFcb& book, std::int32_t sheetNo, std::int32_t row);

// Stream position of the ROW record of `row`, found through the INDEX and
// DBCELL records of the sheet whose BOF is at sheetStart; -1 when the index
// does not lead to one.
std::int32_t GetYPos(TBookFcb& book, std::int32_t sheetStart, std::int32_t row);

// Reads the records from stream position start (up to end when end >= 0)
// for cell (x, y): 0 found (type, lng, dbl, text as for XP_ReadW), -1 not
// found (EOF, DBCELL, a cell of another row after those of row y, or end),
// -2 the data ended.
int GetCellData(TBookFcb& book, std::int32_t x, std::int32_t y, std::int32_t& type, std::int32_t& lng,
                double& dbl, std::span<char16_t> text, std::int32_t start, std::int32_t end = -1);

}  // namespace QorvexR

#endif  // QORVEX_READ_CELL_READ_H
