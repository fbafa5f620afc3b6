// Read-back of a book's formatting: XF, FORMAT and FONT records and the
// merged ranges of a sheet.
//
// A book opened for reading answers from its stored workbook stream (the
// globals up to their EOF; a sheet through ScanSheetRecords, so that an
// embedded chart's records are never counted). A new book or a template
// being written has no stored stream yet: it answers from the records the
// close will write (the font, format and XF lists of the book, the merged
// ranges of the sheet), so that a caller reads back what it set.
//
// Record numbering as the queries count it:
//   XF      0, 1, 2, ... in stream order
//   FONT    0, 1, 2, 3, 5, 6, ... in stream order (index 4 is never used)
//   FORMAT  by the format index in the first two bytes of the body
//
// FONT body:   0 height (twips, 2), 2 option word (2), 4 colour index (2),
//              6 weight (2), 8 escapement (2), 10 underline (1), 14 name
//              length in characters (1), 15 name (BIFF8: option byte first)
// FORMAT body: 0 index (2); BIFF8 2 length (2), 4 option byte, 5 characters;
//              BIFF5 2 length (1), 3 code page 932 bytes
// MERGEDCELLS: 0 count (2), then per range first row, last row, first
//              column, last column (2 each)
#ifndef QORVEX_READ_FORMAT_READ_H
#define QORVEX_READ_FORMAT_READ_H

#include <cstdint>
#include <string>
#include <vector>

#include "format/cell_attr.h"

namespace QorvexR {

// Style code bits of a font.
inline constexpr int kFontBold = 1;       // any weight other than 400
inline constexpr int kFontItalic = 2;     // option bit 0x0002
inline constexpr int kFontStrike = 4;     // option bit 0x0008
inline constexpr int kFontSuper = 8;      // escapement bit 0
inline constexpr int kFontSub = 16;       // escapement bit 1

struct BookFont {
  std::u16string name;
  double point = 0;     // height in twips / 20
  int color = 0;        // palette index; automatic (0x7FFF) is 0
  int style = 0;        // sum of the kFont* bits
  int underline = 0;    // the underline byte as stored
};

// A merged range: first and last column, first and last row (zero-based,
// both ends included).
struct MergedRange {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Counts of the book's XF, FORMAT and FONT records. 0, or -3 without a book.
int XP_GetAttrCnt(std::uint32_t dwID, std::int32_t* xfCnt, std::int32_t* FmtCnt, std::int32_t* FontCnt);
// The attributes of XF record xfno decoded into pCell (fields the book's XF
// layout does not carry are left as they are): 0, -1 when the book has no
// such XF, -3 without a book.
std::int32_t XP_GetAttr(std::uint32_t dwID, std::int32_t xfno, CELLATTR_t* pCell);
// The string of format index Fmtno: the built-in strings first, then the
// book's FORMAT records. 0, -1 when there is none, -3 without a book.
std::int32_t XP_GetFmt(std::uint32_t dwID, std::int32_t Fmtno, std::u16string& text);
// Font number FontNo: 0, -1 when there is none, -3 without a book.
std::int32_t XP_GetFont(std::uint32_t dwID, std::int32_t FontNo, BookFont& font);
// The merged ranges of sheet SheetNo in stream order (none for a sheet the
// book does not hold): 0, -3 without a book.
std::int32_t XP_GetfMCells(std::uint32_t dwID, std::int32_t SheetNo, std::vector<MergedRange>& ranges);

}  // namespace QorvexR

#endif  // QORVEX_READ_FORMAT_READ_H
