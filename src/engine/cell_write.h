// Cell record writing: values become BIFF cell records in the sheet's cell
// list, all through RecWrt, which checks the position, keeps the sheet's
// used-range keys and next position, and decides the cell's XF.
//
// Results: 0, or -3 (no book), -32 (position outside the sheet), -4 (sheet
// number), -40 (memory), or the error of the XF registry.
#ifndef QORVEX_ENGINE_CELL_WRITE_H
#define QORVEX_ENGINE_CELL_WRITE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace QorvexR {


// Inserts the record id (body length len, dlen stored bytes at rec) at
// (x, y). fOR 1 merges the body's XF with the cell's existing XF, 0 replaces.
int RecWrt(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::uint16_t id, int len,
           void* rec, int fOR, int dlen);

// Text, integers and doubles; the forms without 2 use XF 15. A negative
// xfno gives the cell exactly XF -xfno.
int XP_WriteStrW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::u16string_view str);
int XP_WriteStr2W(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                  std::u16string_view wstr, std::int32_t xfno);
int XP_WriteInt(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::int32_t dt);
int XP_WriteInt2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::int32_t dt,
                 std::int32_t xfno);
int XP_WriteDouble(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, double dt);
int XP_WriteDouble2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, double dt,
                    std::int32_t xfno);

// Last used row of the current sheet and the last column of that row
// (XP_GetLastPos) or the largest used column (XP_GetLastX); blanks count
// only when bDataOnly is 0. 0, or -1 when the sheet holds no such cell.
int XP_GetLastPos(std::uint32_t dwID, std::int32_t* x, std::int32_t* y, int bDataOnly);
int XP_GetLastX(std::uint32_t dwID, std::int32_t* x, int bDataOnly);
// Stream position of sheet SheetNo's BOF in a stored book; -1 when unknown,
// -3 without a book.
std::int32_t GetStartPos(std::uint32_t dwID, std::int32_t SheetNo);

struct CellRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The cell or range a defined name of the book designates (book-level names
// and names of sheet SheetNo). 0, -32 when no name matches or its formula is
// no reference, -3 without a book.
int XP_GetCellNameW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view Name, CellRect* pRect);
int XP_GetCellName(std::uint32_t dwID, std::int32_t SheetNo, std::string_view Name, CellRect* pRect);

}  // namespace QorvexR

#endif  // QORVEX_ENGINE_CELL_WRITE_H
