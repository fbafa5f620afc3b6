// Sheet operations: appending, deleting and copying sheets, with the
// records that count or number the sheets kept in step (TABID, the own
// book's SUPBOOK, XTI entries, names, 3-D references, the active sheet) and,
// for a copy, its own drawing and shape ids.
//
// Results follow the engine convention: 0 on success, minus an error number
// on failure; a failed operation changes nothing.
#ifndef QORVEX_EDIT_SHEET_OPS_H
#define QORVEX_EDIT_SHEET_OPS_H

#include <cstdint>
#include <string_view>

namespace QorvexR {

class CFCB;

// Appends nSheetCnt empty sheets with default names. -3 without a book, -6
// for a book opened for reading, -34 for a count below 1 or one the book
// cannot hold, -40 (memory).
int XP_SetAddSheet(std::uint32_t dwID, std::int32_t nSheetCnt);

// Deletes sheets nSheetNo .. nSheetNo + nSheetCnt - 1 (the count is cut at
// the last sheet). Names local to them go; 3-D references and names that
// referred only to them become reference errors. -3, -6, -34 (first sheet
// outside the book, count below 1 or not below the sheet count, no visible
// sheet would remain), -4 (a chart or module sheet in the range), -6 (a
// BIFF5 formula names a name that goes with the sheets).
int XP_SetDelSheet(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t nSheetCnt);

// Inserts at nInsertPos a copy of sheet nSheetNo named szSheetName (empty:
// the copy name of the source). The names of the source sheet are copied as
// names of the copy; its drawing gets a new drawing id and new shape ids.
// -3, -6 (read mode, or a sheet carried whole from a template), -34 (source
// or position outside the book, a book that links other books, an invalid
// name), -21 (the name is taken, or the drawing cannot be renumbered), -40,
// -100 (XTI list full).
int XP_CopySheetW(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t nInsertPos, std::u16string_view szSheetName);
// The same with a name in the system code page.
int XP_CopySheet(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t nInsertPos, std::string_view szSheetName);

}  // namespace QorvexR

#endif  // QORVEX_EDIT_SHEET_OPS_H
