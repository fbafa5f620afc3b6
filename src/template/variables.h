// Template variables: enumerating the records of a variable, writing a value
// at every cell that holds it, and replacing the text of the text boxes that
// show it.
//
// A variable is addressed by its name (keyword included) on one sheet. The
// write family visits the records of the name in row order, then column
// order, and writes at (record column + x, record row + y) with the plain
// cell writer; the first failure is returned at once and the cells already
// written stay written. A write that reaches every record sets the book's
// template flag (fOverlay).
//
// Results: 0, or -3 (no book), -4 (sheet number), -37 (no record of the name
// on the sheet), -34 (no text box shows the name, XP_HensuToStrW), -40
// (memory), or the error of the plain writer.
#ifndef QORVEX_TEMPLATE_VARIABLES_H
#define QORVEX_TEMPLATE_VARIABLES_H

#include <cstdint>
#include <string_view>

#include "formula/formula_cell.h"

namespace QorvexR {

class List;
class CBitTable;

// A cell position: column x, row y, both 0-based.
struct VarPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// a + b kept inside 32 bits, for a variable's position shifted by an offset:
// a sum that leaves the sheet stays outside it.
inline std::int32_t ShiftedPos(std::int32_t a, std::int32_t b) {
  const std::int64_t s = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(s < -0x7FFFFFFF ? -0x7FFFFFFF : s > 0x7FFFFFFF ? 0x7FFFFFFF : s);
}

// The text with the characters up to U+0020 cut from both ends.
std::u16string_view StrLFSpcCutW(std::u16string_view text);

// Enumeration step. With *pix negative it takes the first record of the name,
// else the record after *pix; it gives the record's column, row and XF index
// and stores the record's index in *pix. -37 when there is no such record
// (also the end of the enumeration).
int XP_GetVarNameInfo(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t* wx,
                      std::int32_t* wy, std::int32_t* wxfno, std::int32_t* pix);
// Position of the first record of the name (lowest row, then lowest column).
int XP_GetHensuPosW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, VarPoint* pPoint);
// Backward enumeration step. First step (*nFlg 0): *nPos becomes the index
// of the last record of the name, *pPoint its position, *nFlg 1; -37 when
// the name has no record. Later steps (*nFlg 1): the record at *nPos, which
// the caller decrements between steps; when that record has another name,
// *nPos becomes -1 and the result is 0 (the end); a negative *nPos gives -37.
int XP_GetHensuPos2W(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, VarPoint* pPoint,
                     std::int32_t* nPos, std::int32_t* nFlg);

// Replaces the text of every text box of the sheet whose trimmed text equals
// the name (without regard to case) by szCnvString; 0 when at least one text
// box matched, -34 when none did. Nothing changes on -40.
int XP_HensuToStrW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName,
                   std::u16string_view szCnvString);
// The same on a drawing list and its text-box bits, for a book of the given
// format (bBiff8: option byte and BIFF8 characters; else code page 932).
int HensuToStr(List& drawList, CBitTable& txoVarBits, bool bBiff8, std::u16string_view szVarName,
               std::u16string_view szCnvString);

// ---- The write family ----
int XP_WriteStrhW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                  std::int32_t y, std::u16string_view str);
int XP_WriteStr2hW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                   std::int32_t y, std::u16string_view str, std::int32_t xfno);
// The name in code page 932.
int XP_WriteInth(std::uint32_t dwID, std::int32_t SheetNo, std::string_view szVarName, std::int32_t x,
                 std::int32_t y, std::int32_t dt);
int XP_WriteInt2hW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                   std::int32_t y, std::int32_t dt, std::int32_t xfno);
int XP_WriteDoublehW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                     std::int32_t y, double dt);
int XP_WriteDouble2hW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                      std::int32_t y, double dt, std::int32_t xfno);
int XP_WriteFunchW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                   std::int32_t y, std::u16string_view text);
int XP_WriteFunc3hW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                    std::int32_t y, std::u16string_view text, std::int32_t xfno, const FUNCANSERW_t* answer);

// ---- Process-wide settings ----
// Sets the keyword that marks variables in templates opened afterwards
// (ignored when empty or longer than 64 units); 0.
int XM_SetKeyWordW(std::u16string_view pszKeyWord);
// The same with the keyword in code page 932.
int XM_SetKeyWord(std::string_view pszKeyWord);
// Stores the insert mode (xlVarInsertMode) and returns it.
std::int32_t XM_SetVarInsertMode(std::int32_t nInsertMode);
std::int32_t XM_GetVarInsertMode();

}  // namespace QorvexR

#endif  // QORVEX_TEMPLATE_VARIABLES_H
