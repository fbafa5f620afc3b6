// The XF registry of a book: attribute records merged, normalised, looked up
// or registered as XF records, and applied to cells and ranges.
//
// XF indexes 0..20 are the built-in records of the globals; entry k of the
// book's UserXfList (a CELLATTR_t under id 0x00E0) describes XF 21 + k and
// XF record 21 + k of XfList is its encoding. Results follow the engine
// convention (0 or a positive result, minus an error number on failure).
#ifndef QORVEX_FORMAT_XF_REGISTRY_H
#define QORVEX_FORMAT_XF_REGISTRY_H

#include <cstdint>
#include <memory>

#include "format/cell_attr.h"
#include "model/sheet_control.h"

namespace QorvexR {

class CFCB;
class CSCB;
class List;

constexpr int kFirstUserXf = 21;
constexpr int kDefaultCellXf = 15;
// The highest XF index a registration may hand out.
constexpr int kMaxXfIndex = 0xFFFE;

// Fast lookup over a book's UserXfList; rebuilt whenever the list changed
// behind its back (template intake appends entries directly).
class XfIndex {
 public:
  XfIndex();
  ~XfIndex();
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// 1 (centre) or 2 (bottom): the vertical alignment of the book's default
// cell format.
int DefaultVerticalAlignment(const CFCB& fcb);
// The attributes standing for XF indexes below 21 and unregistered ones.
CELLATTR_t DefXfUsr(const CFCB& fcb);
// The attributes of an XF index.
CELLATTR_t GetXfPtr(CFCB& fcb, int xfno);
// The 16-bit XF field of the cell at (x, y) inside its record in the sheet's
// cell list (MULBLANK and MULRK entries included), or null.
std::uint8_t* GetXfAddr(CSCB& scb, int x, int y);
// The default XF for a cell at (x, y) whose XF is xfno: for 15, the format of
// its row, else that of the first COLINFO covering column x; otherwise xfno.
// -2 for a null book.
int XM_GetXfno(CFCB* fcb, int sheet, int xfno, int x, int y);
// The same for a sheet at hand.
int DefaultCellXfOf(CSCB& scb, int xfno, int x, int y);
// As DefaultCellXfOf, answering at once for a sheet without row or column
// formats (most sheets being written).
inline int DefaultCellXf(CSCB& scb, int xfno, int x, int y) {
  if (xfno != kDefaultCellXf || (scb.rowList.count() == 0 && scb.colInfoList.headp() == nullptr)) return xfno;
  return DefaultCellXfOf(scb, xfno, x, y);
}
// Normalises attr in place. -3 for a null book.
int MdfCellAttr(CELLATTR_t* attr, const CFCB* fcb);
// Merges staged onto base, normalises and returns the XF index of the result,
// registering it when new. -40 / -41 when a list refuses the entry or the
// record, -41 past the 16-bit XF index.
int GetXfor(CFCB* fcb, const CELLATTR_t& base, const CELLATTR_t& staged);
// GetXfor onto the attributes of XF index baseXf, remembering the result.
int GetXforIndex(CFCB* fcb, int baseXf, const CELLATTR_t& staged);
// The XF carrying the attributes of both stored and added (cell writes that
// merge a new XF onto a cell's XF).
int CombineXf(CFCB* fcb, int stored, int added);

// Adds the merged range rows r1..r2, columns c1..c2 to the sheet. A range
// equal to one already listed is not added again; listed ranges that
// intersect the new one are removed first, so that the sheet never holds
// overlapping merges. 0, or -40.
int AddMergeRange(CSCB& scb, std::uint16_t r1, std::uint16_t r2, std::uint16_t c1, std::uint16_t c2);

// Staged attributes applied to one cell or to every cell of a rectangle;
// cells without a record get BLANK or MULBLANK records.
int SetXf(std::uint32_t dwID, int sheet, int x, int y, const CELLATTR_t& staged);
int SetXfExt(std::uint32_t dwID, int sheet, int sx, int sy, int ex, int ey, const CELLATTR_t& staged);
int XP_SetAttr2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, const CELLATTR_t* attr);
int XP_SetAttrExt2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                   std::int32_t ey, const CELLATTR_t* attr);

// Border lines over a rectangle; LStyl: style in bits 0..3, colour in 8..15.
int XP_OverLine(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                std::int32_t ey, std::int32_t LStyl);
int XP_UnderLine(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                 std::int32_t ey, std::int32_t LStyl);
int XP_LeftLine(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                std::int32_t ey, std::int32_t LStyl);
int XP_RightLine(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                 std::int32_t ey, std::int32_t LStyl);
int XP_LtcLine(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
               std::int32_t ey, std::int32_t LStyl);
int XP_BoxLine(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
               std::int32_t ey, std::int32_t LStyl);

// The XF index of the cell at (x, y) of the current sheet: 0, -6 for a book
// opened for reading, -1 when the cell has no record.
int XP_GetCellAttr(std::uint32_t dwID, std::int32_t x, std::int32_t y, std::int32_t* xfno);
// Decodes an XF record body (BIFF8 when X97flg is non-zero). Fields the body
// is too short for are left as they are.
int SetXfToAttr(int nLen, const std::uint8_t* ioRecord, CELLATTR_t* attr, int X97flg);
// Encodes attr as an XF record body and appends it to list. -40 on failure.
int XfApd95(const CFCB* fcb, List* list, const CELLATTR_t* attr);
int XfApd97(const CFCB* fcb, List* list, const CELLATTR_t* attr);

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_XF_REGISTRY_H
