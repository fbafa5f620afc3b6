// The records of one sheet of a stored book, at the sheet's own level.
//
// A scan starts at the sheet's BOF (the position its BOUNDSHEET record gives)
// and ends at the sheet's own EOF. Substreams embedded in the sheet (the
// chart of a chart object: BOF ... EOF after its OBJ) are stepped over whole,
// so a scan never reports a record of an embedded chart or of the next
// sheet, and never reads past the data: a record cut short by the end of
// the stream, or the position of the next sheet's BOF, ends it.
#ifndef QORVEX_READ_SHEET_SCAN_H
#define QORVEX_READ_SHEET_SCAN_H

#include <cstdint>

#include "read/record_reader.h"
#include "storage/book_fcb.h"

namespace QorvexR {

// Records that belong to the cell table or follow it: the column records,
// the sheet defaults and the page settings all come before the first of
// them.
inline bool EndsSheetHead(std::uint16_t id) {
  switch (id) {
    case kRecRow:
    case kRecDbCell:
    case kRecBlank:
    case kRecNumber:
    case kRecLabel:
    case kRecBoolErr:
    case kRecFormula:
    case kRecRk:
    case kRecMulRk:
    case kRecMulBlank:
    case kRecLabelSst:
    case kRecRString:
    case kRecWindow2:
      return true;
    default:
      return false;
  }
}

// Calls visit(rd) for each record of sheet sheetNo after its BOF, up to and
// not including its EOF, with rd holding the record; visit returns true to go
// on and false to stop. Returns 0 when visit stopped the scan or the sheet's
// EOF was met; -1 when the book has no such sheet, its position holds no
// BOF, or the records end (or reach another sheet's BOF) before its EOF.
template <class Visit>
int ScanSheetRecords(TBookFcb& book, std::int32_t sheetNo, Visit&& visit) {
  if (sheetNo < 0 || static_cast<std::size_t>(sheetNo) >= book.pSheetList.size()) return -1;
  RecordReader rd(book);
  const std::int32_t bof = book.pSheetList[static_cast<std::size_t>(sheetNo)].pos;
  if (!rd.Inside(bof) || rd.ReadAt(bof) != RecordReader::kRead || !IsBof(rd.id())) return -1;
  std::int32_t end = rd.StreamSize();  // the next sheet's BOF, when one follows
  for (const XLBOUNDSHEET_t& other : book.pSheetList)
    if (other.pos > bof && other.pos < end) end = other.pos;
  int depth = 0;  // embedded substreams open
  while (rd.Next() == RecordReader::kRead && rd.pos() < end) {
    const std::uint16_t id = rd.id();
    if (IsBof(id)) {
      ++depth;
    } else if (id == kRecEof) {
      if (depth == 0) return 0;
      --depth;
    } else if (depth == 0 && !visit(rd)) {
      return 0;
    }
  }
  return -1;
}

// True when sheet sheetNo of a stored book can hold cells: a worksheet
// (BOUNDSHEET type 0) that is not a dialog sheet (WSBOOL bit 0x0010 before
// its first cell). Chart, macro and module sheets, and sheets the book does
// not have, hold none: what a chart sheet stores in cell-like records are
// its series' cached values, not cells.
bool SheetHoldsCells(TBookFcb& book, std::int32_t sheetNo);

}  // namespace QorvexR

#endif  // QORVEX_READ_SHEET_SCAN_H
