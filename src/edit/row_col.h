// Row and column insertion and deletion on a sheet of an open book.
//
// An edit moves the sheet's cell records of every kind (a MULBLANK or MULRK
// crossing the edit line is split there), and the book's formulas and
// defined names follow their cells (formula_adjust.h). The sheet's ROW and
// COLINFO records, merged ranges, template variables and used-range keys
// follow too. Page breaks, drawings, conditional formats, validations,
// hyperlinks and other records kept from a template stay where they are.
//
// Every position, count and formula is checked before anything changes: a
// refused edit leaves the book as it was. A multi-row or multi-column edit
// is made in one step.
#ifndef QORVEX_EDIT_ROW_COL_H
#define QORVEX_EDIT_ROW_COL_H

#include <cstdint>

namespace QorvexR {

class CSCB;
class ListEx;

// Refusals of the dry run.
inline constexpr int kCellPastLastColumn = -2;  // a cell record would end beyond column 255
inline constexpr int kCellPastLastRow = -3;     // a cell record would lie beyond the last row
inline constexpr int kNegativeCount = -5;       // a negative count was given to the check

// Dry run over the cell records of list: dxcnt and dycnt columns and rows
// deleted at sx and sy (0 when none), the records after them shifted by rx
// columns and ry rows, on a sheet of rowLimit rows. Returns 0, or
// kCellPastLastColumn, kCellPastLastRow or kNegativeCount; changes nothing.
int ChangeAddressCheck(const ListEx& list, int sx, int sy, int dxcnt, int dycnt, int rx, int ry, int rowLimit);

// Engine functions on sheet nSheetNo of book dwID. With checkOnly every check
// is made and the result is what the edit would give, but nothing changes.
// Results: 0, or -3 (no such book), -4 (no such sheet), -6 (a book opened
// for reading, or a sheet carried whole from a template), -32 (a position or
// count outside the sheet, or a formula reference the edit would push past
// the last row or column), -40 (memory; nothing changed), and the refusals
// listed with each.
//
// Inserts dycnt empty rows before row y (y + dycnt below the last row);
// kCellPastLastRow, -4 for a formula the adjustment cannot handle.
int XP_RowInsert(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t y, std::int32_t dycnt,
                 bool checkOnly = false);
// Deletes rows y .. y + dycnt - 1 (y + dycnt below the last row); -50
// (errOther) when a formula refuses the deletion.
int XP_RowDelete(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t y, std::int32_t dycnt,
                 bool checkOnly = false);
// Inserts dxcnt empty columns before column sx (sx + dxcnt at most 256);
// kCellPastLastColumn, -4 for a formula the adjustment cannot handle. When a
// COLINFO record began at sx, the new columns get a COLINFO of their own
// (width 2208, the default cell XF 15).
int XP_ColumnInsert(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t dxcnt,
                    bool checkOnly = false);
// Deletes columns sx .. sx + dxcnt - 1 (sx + dxcnt at most 256); -1 when
// dxcnt < 1, -4 for a formula the adjustment cannot handle.
int XP_ColumnDelete(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t dxcnt,
                    bool checkOnly = false);

// Row clear: deletes the cell records of rows sy .. sy + count - 1 and the
// template variables in them; merged ranges holding a cleared row lose it
// from their top (a range left with one cell, or none, is deleted). Rows
// below do not move; ROW records, formulas and names do not change.
// Returns the number of cell records deleted, or -32 (nothing changed) for
// rows outside 0..65535 or a count below 1.
int RowClear(CSCB& scb, std::int32_t sy, std::int32_t count);

}  // namespace QorvexR

#endif  // QORVEX_EDIT_ROW_COL_H
