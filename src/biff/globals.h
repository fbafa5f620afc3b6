// The workbook globals of a new book: the head block (BOF through BOOKBOOL),
// five FONT, twelve FORMAT, twenty-one XF and six STYLE records, in the BIFF5
// (ExcelVerNo 0) and BIFF8 (ExcelVerNo 1) profiles.
#ifndef QORVEX_BIFF_GLOBALS_H
#define QORVEX_BIFF_GLOBALS_H

#include <cstdint>
#include <string_view>

namespace QorvexR {

class List;

// The writer name stored in WRITEACCESS.
inline constexpr std::string_view AuthorName = "Zelbarn Ostrique";

int InitGlobalStart95(List* list, int SheetMax);
int InitGlobalStart97(List* list, int SheetMax);
// Returns 0, or -40 when a record cannot be appended.
int InitGlobalFnt(std::int16_t ExcelVerNo, List* list);
int InitGlobalFmt(std::int16_t ExcelVerNo, List* list);
// Appends one FORMAT record; szFmt is code page 932 text.
int InitFmt(std::int16_t ExcelVerNo, List* list, std::int16_t ifmt, std::string_view szFmt);
// ExcelVerNo2 is the book's version year: it decides the vertical alignment
// of the BIFF8 records. Returns 0 or -40.
int InitGlobalXF(std::int16_t ExcelVerNo, List* list, std::int16_t ExcelVerNo2);
int InitGlobalStl(std::int16_t ExcelVerNo, List* list);

}  // namespace QorvexR

#endif  // QORVEX_BIFF_GLOBALS_H
