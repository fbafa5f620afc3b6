/*
 * Tells whether a sheet can hold cells, first from its list entry's option field and then from a
 * record scan that stops at the first cell record or readable WSBOOL.
 */
#include "read/sheet_scan.h"

#include "model/cell_records.h"

namespace QorvexR {
namespace {

constexpr std::uint16_t kWsBoolDialog = 0x0010;

}  // namespace

bool SheetHoldsCells(TBookFcb& book, std::int32_t sheetNo) {
  if (sheetNo < 0 || static_cast<std::size_t>(sheetNo) >= book.pSheetList.size()) return false;
  if ((book.pSheetList[static_cast<std::size_t>(sheetNo)].option >> 8) != 0) return false;
  bool dialog = false;
  ScanSheetRecords(book, sheetNo, [&](const RecordReader& rd) {
    // A WSBOOL after the first cell is never looked at.
    if (IsSingleCellRecord(rd.id()) || IsMulRecord(rd.id())) return false;
    std::uint16_t flags = 0;
    if (rd.id() == kRecWsBool && rd.body().U16(0, flags)) {
      dialog = (flags & kWsBoolDialog) != 0;
      return false;
    }
    return true;
  });
  return !dialog;
}

}  // namespace QorvexR
