// Column widths, column formats and row heights read back.
//
// For a book opened for reading the answers come from the stored workbook
// stream; for a book being written (whose stream is only written at close)
// they come from the sheet's lists, as the stream will hold them.
//
// Records read from a sheet substream:
//   COLINFO (0x007D)          0 first column, 2 last column, 4 width (1/256
//                             character), 6 XF index, 8 options (bit 0 hidden)
//   STANDARDWIDTH (0x0099)    0 width (1/256 character)
//   DEFAULTROWHEIGHT (0x0225) 0 options, 2 height (twips)
//   INDEX (0x020B)            BIFF8: 0 reserved (4), 4 first row (4), 8 last
//                             row + 1 (4), 12 reserved (4), 16 DBCELL positions
//                             (4 each); BIFF5: rows are 2 bytes each, the
//                             positions start at 12
//   DBCELL (0x00D7)           0 offset from the DBCELL back to the block's
//                             first ROW record (4), then 2-byte cell offsets
//   ROW (0x0208)              0 row, 6 height (bits 0-14, twips), 12 options
//                             (0x0020 hidden)
//
// Every offset taken from the file is checked before it is followed: jumps
// go only forward from the INDEX record and stay inside the stream, and each
// record read is bounded by the stream reader.
#ifndef QORVEX_FORMAT_LAYOUT_READ_H
#define QORVEX_FORMAT_LAYOUT_READ_H

#include <cstdint>

namespace QorvexR {

// Standard width used for columns without a COLINFO record, in 1/256 of a
// character (8.625 characters).
inline constexpr int kDefaultStandWidth = 2208;
// Row height of a sheet without DEFAULTROWHEIGHT, in points.
inline constexpr double kDefaultRowPoints = 13.5;

// The sheet's STANDARDWIDTH value, or 2208. -3 without a book.
int GetStandWidth(std::uint32_t dwID, std::int32_t sheet);
// Width of a column in 1/256 of a character: the first COLINFO covering it
// (0 when it is hidden), else the standard width. 0 for a negative sheet
// (which also forgets the cached standard width), 1 for a sheet beyond the
// book, -3 without a book, -32 for a column outside 0..255.
int XP_GetColWidth(std::uint32_t dwID, std::int32_t sheet, std::int32_t column);
// XF index of the first COLINFO covering a column, -1 when none does. 1 for
// a sheet beyond the book, -4 for a negative one, -3 without a book, -32 for a
// column outside 0..255.
int XP_GetColXfNo(std::uint32_t dwID, std::int32_t sheet, std::int32_t column);
// Height of a row in points: its ROW record's height (0.0 when hidden), else
// the sheet's default height. 0.0 for a negative sheet, 1.0 for a sheet
// beyond the book, -3.0 without a book, -32.0 for a negative row; 13.5 when
// the stream does not continue as its INDEX and DBCELL records say.
double XP_GetRowHeight(std::uint32_t dwID, std::int32_t sheet, std::int32_t row);

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_LAYOUT_READ_H
