// Page layout read back: margins, paper and scale, print options and manual
// page breaks of a sheet.
//
// For a book opened for reading the answers come from the sheet's records
// in the stored workbook stream; for a book being written (new, or from a
// template) they come from the sheet's fields as the sheet writer will write
// them, so that a value set is read back as set.
//
// Records read (the sheet's head, from its BOF to the first record of the
// cell table, wherever a writer put them in it):
//   LEFTMARGIN .. BOTTOMMARGIN (0x0026-0x0029)  0 inches (8-byte double)
//   SETUP (0x00A1)                page_layout.h
//   WSBOOL (0x0081)               0 options (2): bit 8 fit to pages
//   PRINTHEADERS (0x002A), PRINTGRIDLINES (0x002B), HCENTER (0x0083),
//   VCENTER (0x0084)              0 value (2)
//   HORIZONTALPAGEBREAKS (0x001B), VERTICALPAGEBREAKS (0x001A)
//                                 0 count (2), then entries of 6 (BIFF8) or
//                                 2 (BIFF5) bytes, the row or column first;
//                                 only the entries the body holds are taken
//
// Results: 0; -1 when the sheet holds no page data (no SETUP for margins and
// paper, no sheet at all for the others), the outputs then zero; -3 without a
// book; -4 for a sheet number outside the book; -34 for a count above the
// caller's array; -35 for a break count of 0 or less.
#ifndef QORVEX_PAGE_PAGE_READ_H
#define QORVEX_PAGE_PAGE_READ_H

#include <cstdint>
#include <span>

namespace QorvexR {

// Millimetres, truncated toward zero.
struct PageMargins {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  std::int32_t header = 0;
  std::int32_t footer = 0;
};

struct PageModeInfo {
  std::int32_t orientation = 0;  // 2 portrait, 0 landscape
  std::int32_t scale = 0;
  std::int32_t fitWidth = 0;
  std::int32_t fitHeight = 0;
  std::int32_t paperSize = 0;
  std::int32_t resolution = 0;  // the signed stored value
  std::int32_t pageStart = 0;   // signed
  std::int32_t fit = 0;         // 1 fit to pages
};

struct SheetModeInfo {
  std::int32_t gridLine = 0;
  std::int32_t blackWhite = 0;
  std::int32_t draft = 0;
  std::int32_t headNo = 0;
  std::int32_t comment = 0;  // 0 none, 1 at the end, 2 as displayed
  std::int32_t order = 0;    // 1 over then down
  std::int32_t center = 0;   // 1 horizontal, 2 vertical, 3 both
};

// A margin not stored is its default (20, 20, 25, 25 mm).
int XP_GetMargin(std::uint32_t dwID, std::int32_t SheetNo, PageMargins& margins);
int XP_GetPageMode2(std::uint32_t dwID, std::int32_t SheetNo, PageModeInfo& mode);
int XP_GetSheetMode(std::uint32_t dwID, std::int32_t SheetNo, SheetModeInfo& mode);
// Number of column (VCnt) and row (HCnt) breaks, 0 when there are none.
int XP_GetBreakCnt(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t& VCnt, std::int32_t& HCnt);
// The first count entries of out are zeroed, then filled with the columns
// (rows) that have a break before them, as many as there are.
int XP_GetVBreak(std::uint32_t dwID, std::int32_t SheetNo, std::span<std::int32_t> out, std::int32_t count);
int XP_GetHBreak(std::uint32_t dwID, std::int32_t SheetNo, std::span<std::int32_t> out, std::int32_t count);

}  // namespace QorvexR

#endif  // QORVEX_PAGE_PAGE_READ_H
