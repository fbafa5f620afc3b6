// Engine functions for sheet names and the active sheet.
//
// Results follow the engine convention: 0 on success, minus an error number
// on failure (see each function).
#ifndef QORVEX_ENGINE_SHEETS_H
#define QORVEX_ENGINE_SHEETS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace QorvexR {

class CFCB;

// Renames sheet SheetNo. -2 without a book, -6 for a book opened for reading,
// -31 for an empty name or one of more than 31 characters, -4 for a sheet
// outside the book, -34 for an invalid name or one another sheet carries
// (compared without regard to case). In a BIFF5 book the EXTERNSHEET records
// that name the sheet are rewritten with the new name. Nothing changes on
// failure.
int XP_SheetName(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szSheetName);
// Names a sheet during template intake: the checks of XP_SheetName up to the
// sheet number (-3 without a book), no validity or duplicate check.
int Set_SheetName(CFCB* pfcb, std::int32_t SheetNo, std::u16string_view szSheetName);
// The sheet's name in the system code page (XP_GetSheetName) or as UTF-16
// (XP_GetSheetNameW). 0, -3 without a book, 1 for a sheet outside the book
// (name left unchanged).
int XP_GetSheetName(std::uint32_t dwID, std::int32_t nSheetNo, std::string& szSheetName);
int XP_GetSheetNameW(std::uint32_t dwID, std::int32_t nSheetNo, std::u16string& szSheetName);
// The active (selected) sheet of the book. -34 for a number outside the
// book, -3 without a book.
int XP_SetActiveSheet(std::uint32_t dwID, std::int32_t nSheetNo);
int XP_GetActiveSheet(std::uint32_t dwID);

}  // namespace QorvexR

#endif  // QORVEX_ENGINE_SHEETS_H
