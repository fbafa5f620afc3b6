// Block clear, clip, copy and paste on a sheet of an open book; the whole
// row and whole column forms; rows copied to another sheet of the book.
//
// Each sheet keeps one clip in its cell list (ListEx::clipList and
// clipMergeList, the clip fields): clipping copies the cell records of an
// area (a MULBLANK or MULRK is cut at the area's edges), the merged ranges
// that intersect it and, for rows, their ROW records. Pasting clears the
// target area and writes the copy there: a pasted formula's relative
// references move by the paste offset (absolute ones stay), a reference
// pushed off the sheet becomes the reference-error token of its class and
// size, and an array formula's range moves with its cell. Merged ranges are
// cut to the target area; one that keeps a single cell is dropped, and a
// pasted range replaces the merges it overlaps. A clip stays until the next
// clip of its sheet and can be pasted any number of times.
//
// Every position, count, cell and formula is checked before anything
// changes: a refused operation leaves the book as it was.
#ifndef QORVEX_EDIT_BLOCK_H
#define QORVEX_EDIT_BLOCK_H

#include <cstdint>

namespace QorvexR {

// Engine functions on sheet nSheetNo of book dwID. Results: 0, or -1 (the
// operation's own refusal: a size below 1, nothing clipped, a clip of the
// wrong kind), -2 (a pasted cell would end beyond column 255), -3 (beyond
// the last row), -4 (a pasted formula holds a token that cannot be moved),
// -3 errNotOpen without a book, -4 errSheetNo for a sheet outside the
// book, -6 errAction for a book opened for reading, a BIFF5 book (except
// XP_ColumnClear) or a sheet carried whole from a template, -32 errLocate
// for a negative position or size, -40 for memory.
//
// Clears columns sx .. sx + dxcnt - 1 of rows sy .. sy + dycnt - 1 (the
// area is cut to the sheet): cells inside are deleted, MULBLANK and MULRK
// records reaching out of it keep their parts outside; merged ranges and
// template variables lying wholly inside are deleted. With dxcnt 0 only the
// multiple-cell records crossing columns sx - 1 and sx are cut there. -1
// when dxcnt < 0.
int XP_BlockClear(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t sy,
                  std::int32_t dxcnt, std::int32_t dycnt);
// Clips the area, then pastes it with its top-left cell at (tx, ty) unless
// tx or ty is -1.
int XP_BlockCopy(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t sy,
                 std::int32_t dxcnt, std::int32_t dycnt, std::int32_t tx, std::int32_t ty);
int XP_BlockClip(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t sy,
                 std::int32_t dxcnt, std::int32_t dycnt);
// Pastes the sheet's clip (of any kind) with its top-left cell at (dx, dy).
int XP_BlockPaste(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t dx, std::int32_t dy);

// Clears rows y .. y + dycnt - 1 (y + dycnt at most 65535): their cells and
// template variables; merged ranges holding a cleared row lose it. -32 for
// a count below 1 or rows past the end.
int XP_RowClear(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t y, std::int32_t dycnt);
// Clips row sy with its ROW record, then pastes it at row dy unless dy is
// -1 or sy.
int XP_RowCopy(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sy, std::int32_t dy);
int XP_RowClip(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sy);
// Pastes the sheet's row clip at row dy: the target rows are cleared, the
// cells written and the clipped ROW records (height, format) replace the
// target rows' own. -1 unless the clip holds rows.
int XP_RowPaste(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t dy);
// Copies dycnt rows from row sy into sheet DstSheetNo at row dy (clip only
// when dy is negative); the clip is the source sheet's. -4 for a
// destination outside the book, -50 (errOther) for any refusal of the copy
// other than a negative position (-32).
int XP_RowCopyEx(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sy, std::int32_t dycnt,
                 std::int32_t DstSheetNo, std::int32_t dy);

// Clears columns sx .. sx + dxcnt - 1 over every row (BIFF5 books too).
int XP_ColumnClear(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t dxcnt);
// Clips column sx (its cells; column widths are not clipped), then pastes
// it at column dx unless dx is -1 or sx.
int XP_ColumnCopy(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t dx);
int XP_ColumnClip(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx);
// Pastes the sheet's column clip at column dx; -1 unless the clip is a column.
int XP_ColumnPaste(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t dx);

}  // namespace QorvexR

#endif  // QORVEX_EDIT_BLOCK_H
