// Column widths and row heights of a sheet being written: snapping to the
// steps a spreadsheet displays, conversion to record units, and the sheet's
// COLINFO and ROW lists.
//
// COLINFO body (12 bytes):
//   OFFSET SIZE DESCRIPTION
//   0      2    first column
//   2      2    last column
//   4      2    width in 1/256 of a character (kept while a column is hidden)
//   6      2    XF index: default format of the columns
//   8      2    options: bit 0 hidden; outline bits of a template kept
//   10     2    reserved: 0
//
// ROW body (16 bytes):
//   OFFSET SIZE DESCRIPTION
//   0      2    row
//   2      2    first column: 0 (set when the book is written)
//   4      2    last column + 1: 0 (set when the book is written)
//   6      2    height in twips: trunc(points x 20)
//   8      4    reserved: 0
//   12     2    options: 0x0040 custom height, 0x0020 hidden, 0x0100 always
//   14     2    XF word: 0, or that of the row's earlier record
//
// The sheet's COLINFO records never overlap: a new range cuts the records
// that reach into it, and each part inside the range keeps its own XF and
// options.
#ifndef QORVEX_FORMAT_COL_ROW_H
#define QORVEX_FORMAT_COL_ROW_H

#include <cstdint>

namespace QorvexR {

class CFCB;
class CSCB;

// Widest column, in hundredths of a character.
inline constexpr int kMaxColWidth = 25500;
// Highest row, in points.
inline constexpr double kMaxRowHeight = 409.0;

// Width in hundredths of a character snapped to the displayable steps.
// Negative widths are returned unchanged.
int ColReVal(int wid);
// Width in hundredths of a character as 1/256 of a character for a book whose
// default font has defPoint points (sizes below 6 points count as 6); 0 for
// wid 0.
int GetColVal(double defPoint, int wid);
// Height in points snapped to the displayable steps. Values that are not
// finite or lie outside 0..100000 are returned unchanged.
double RowReVal(double points);

// Fills the width and options of a COLINFO body for the snapped width wid
// (hundredths) of columns sx..ex: wid 0 sets the hidden bit and leaves the
// width; otherwise the width is converted and the hidden bit cleared. The
// sheet's GCW bits of the columns (when the sheet has a GCW) are cleared for
// hidden columns and set otherwise.
void SetColWidthBody(const CFCB& fcb, CSCB& scb, int sx, int ex, int wid, std::uint8_t* body);

// Sets the width of columns sx..ex (either order), wid in hundredths of a
// character. -3 without a book, -4 for a sheet outside the book, -6 for a
// book opened for reading, -32 for a column outside 0..255, -34 for a
// snapped width outside 0..25500, -40 when memory runs out (nothing changes
// on failure).
int XP_SetColWidthEx(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t ex, std::int32_t wid);

// Sets the height of row y in points (0 hides the row). -3, -4, -6 as above,
// -32 for a row outside the format's rows, -34 for a snapped height outside
// 0..409 or a value that is not a number, -40 when memory runs out.
int XP_SetRowHeight(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t y, double points);

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_COL_ROW_H
