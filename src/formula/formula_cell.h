// Formula cells: formula text compiled into FORMULA records (with a cached
// answer and its STRING record when given), and the declarations of the
// sheets a sheet's formulas may refer to.
#ifndef QORVEX_FORMULA_FORMULA_CELL_H
#define QORVEX_FORMULA_FORMULA_CELL_H

#include <cstdint>
#include <string>
#include <string_view>

namespace QorvexR {

class CFCB;

// A cached answer: nAnsType 0 number, 1 Boolean, 2 error (dblAnswer holds
// the value or code), 3 string (szAnswer).
struct FUNCANSER_t {
  double dblAnswer = 0.0;
  std::int16_t nAnsType = 0;
  std::int16_t nAnsLen = 0;
  std::string szAnswer;  // code page 932, at most 256 bytes
};
struct FUNCANSERW_t {
  double dblAnswer = 0.0;
  std::int16_t nAnsType = 0;
  std::int16_t nAnsLen = 0;
  std::u16string szAnswer;
};

// Compiles text (code page 932) into a FORMULA record at (x, y) of sheet
// SheetNo. A negative xfno gives exactly XF -xfno. 0, or -3, -32, -4 (the
// position), -100 (the formula does not compile), -101 (the compiler ran
// out of room), -31 (answer text or record too long), -34 (answer kind), or
// the cell writer's error.
int XP_WriteFunc3(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::string_view text,
                  std::int32_t xfno, const FUNCANSER_t* answer);
int XP_WriteFunc3W(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                   std::u16string_view text, std::int32_t xfno, const FUNCANSERW_t* answer);
int XP_WriteFunc2W(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                   std::u16string_view text, std::int32_t xfno);
int XP_WriteFuncW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::u16string_view text);

// Declares the sheets ("Sheet2/Sheet3") the formulas of sheet SheetNo may
// refer to. 0, -3, -4, -34 (an empty entry, one over 31 characters, none at
// all), -40 (memory).
int XP_SetRefSheetW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view text);
// The XTI entry (own book, sheet, sheet), appended when missing; its index,
// or -3 without a book, -40 (memory), -100 when the list is full.
int RefTableAccess(CFCB* fcb, std::int32_t sheet);
// Index of the book's own SUPBOOK (bytes 2-3 of its body 0x0401) among its
// SUPBOOK records; -1 when there is none.
int FindOwnSupBook(const CFCB& fcb);

}  // namespace QorvexR

#endif  // QORVEX_FORMULA_FORMULA_CELL_H
