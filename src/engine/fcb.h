// CFCB: the file control block of an open book, and the conventions of the
// engine functions (XP_...).
//
// Engine functions take the block as a 32-bit handle dwID and return 0 (or a
// non-negative count) on success and minus an error number on failure. A
// handle that names no open block gives -3 (errNotOpen), or -2 where a
// function says so.
#ifndef QORVEX_ENGINE_FCB_H
#define QORVEX_ENGINE_FCB_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/shape_reader.h"
#include "engine/handle_table.h"
#include "format/xf_registry.h"
#include "model/list.h"
#include "model/sheet_control.h"
#include "storage/book_fcb.h"

namespace QorvexR {

struct FontMemo;
struct FormatMemo;

// The record of a book opened from a template.
struct OVERFILE {
  std::string szTemplate;   // the template; also the file replaced when editing in place
  std::string szWork;       // the file the session writes
  std::int32_t fTempCopy = 0;  // 1: szWork is a temporary copy that replaces szTemplate at close
  std::uint32_t hReadBook = 0; // read session of the template (fTempCopy 0)
};

class CFCB {
 public:
  CFCB(std::unique_ptr<TBookFcb> book, std::string fileName, std::int32_t sheetMax);
  ~CFCB();
  CFCB(const CFCB&) = delete;
  CFCB& operator=(const CFCB&) = delete;

  // Copies the name of sheet nSheetNo (UTF-16); 0, or -1 for a number
  // outside the book.
  int GetSheetName(std::int32_t nSheetNo, std::u16string& name) const;
  bool IsBiff8() const { return pBookFcb && pBookFcb->fBiff8 != 0; }

  std::unique_ptr<TBookFcb> pBookFcb;
  CSCBCtrl scbCtrl;
  std::vector<std::uint8_t> pRecBuf;  // 10240-byte record work buffer
  List GlobalList;        // head records of the globals, BOF through BOOKBOOL
  List FontList;
  List FormatList;
  List XfList;
  List UserXfList;        // cell attributes of a template's user XF records
  List StyleList;
  List PaletteList;       // PALETTE and colour records kept from a template
  List BoundSheetList;    // built at close
  List NameList;          // NAME records; in a BIFF5 book also the link table
  List DrawingGroupList;
  List EofList;
  List ExtSstList;        // built at close
  List UseSelfsList;      // built at close (BIFF8)
  List CountryList;       // built at close (BIFF8)
  List SupBookList;       // BIFF8 link table: SUPBOOK, EXTERNNAME, XCT, CRN, EXTERNCOUNT
  List XtiList;           // 6-byte XTI entries of the BIFF8 EXTERNSHEET
  List ExternSheetList;   // built at close (BIFF8)

  std::int32_t fWritten = 0;
  std::int32_t fReadMode = 0;
  std::string pszFileName;   // the book's name as the caller gave it
  // The file this session writes when it is not pszFileName itself: a new or
  // template book goes into a temporary file in the target's directory that
  // replaces pszFileName only once the close has written it completely.
  std::string workFile;
  bool replaceOnClose = false;

  std::int32_t nSheetMax = 0;
  std::int32_t nNextFmt = 176;
  std::int32_t nCurSheet = 0;
  std::vector<std::uint8_t> pExtSheet5;  // 1538-byte BIFF5 EXTERNSHEET body
  std::int32_t nExtSheet = 0;
  std::string pszDefFont;    // default font name, code page 932
  double dDefPoint = 11.0;
  std::int32_t colWidthCache = 0;
  std::int32_t colXfCache = 0;
  std::int32_t rowHeightCache = 0;
  std::uint16_t nActiveSheet = 0;
  std::int32_t fObProj = 0;
  std::int16_t colWidthCacheSheet = -1;
  std::int16_t colXfCacheSheet = -1;
  std::int16_t rowHeightCacheSheet = -1;
  std::int32_t fProtected = 0;
  std::unique_ptr<OVERFILE> pOverFile;
  std::int32_t fShapeContinue = 0;
  ShapeReadStatePtr pShapeRead;  // the drawing walk of a book opened for reading
  std::int32_t fOverlay = 0;
  std::int32_t fCarriedSheets = 0;  // some sheet is carried whole from the template
  std::unique_ptr<XfIndex> xfIndex;  // lookup over UserXfList
  std::unique_ptr<FontMemo> fontMemo;  // lookups over FontList
  std::unique_ptr<FormatMemo> formatMemo;  // lookups over FormatList
};

// ---- Handles ---------------------------------------------------------------

// Registers a block and returns its handle (0 when no handle is free).
std::uint32_t RegisterFcb(std::unique_ptr<CFCB> fcb);
// The table of open blocks; it lives for the process.
inline HandleTable<CFCB>& FcbTable() {
  static HandleTable<CFCB>* table = new HandleTable<CFCB>;
  return *table;
}
// The block of a handle, or nullptr.
inline CFCB* FcbFromId(std::uint32_t dwID) { return dwID == 0 ? nullptr : FcbTable().Get(dwID); }
// Removes a block from the handle table and hands it back for destruction.
std::unique_ptr<CFCB> ReleaseFcb(std::uint32_t dwID);

// True when sheet sheetNo is carried whole from a template.
bool IsCarriedSheet(CFCB& fcb, std::int32_t sheetNo);
// Sheet check: -3 for an unknown handle, -4 for a sheet number outside the
// book, -6 for a sheet carried whole from a template; otherwise stores the
// number in nCurSheet and returns 0.
int CheckFS(std::uint32_t dwID, std::int32_t sheetNo);
// Cell check before a cell write: column 0..255, row below the format's
// limit (-32), then the sheet check.
int CheckFSM(std::uint32_t dwID, std::int32_t sheetNo, std::int32_t x, std::int32_t y);
// The same checks on a block already looked up (inline: every cell write
// makes them).
inline int CheckFS(CFCB* fcb, std::int32_t sheetNo) {
  if (fcb == nullptr) return -3;
  if (sheetNo < 0 || sheetNo >= fcb->nSheetMax) return -4;
  // A sheet carried whole from a template (chart, macro, module) has no
  // model to change: -6 (errAction).
  if (fcb->fCarriedSheets && IsCarriedSheet(*fcb, sheetNo)) return -6;
  fcb->nCurSheet = sheetNo;
  return 0;
}
inline int CheckFSM(CFCB* fcb, std::int32_t sheetNo, std::int32_t x, std::int32_t y) {
  if (fcb == nullptr) return -3;
  if (x < 0 || x > 255) return -32;
  if (y < 0 || y >= MaxRowCountTable[fcb->IsBiff8() ? 1 : 0]) return -32;
  return CheckFS(fcb, sheetNo);
}

// ---- Queries ---------------------------------------------------------------
std::int32_t XP_GetVersion(std::uint32_t dwID);
std::int32_t XP_GetVersionEx(std::uint32_t dwID);
std::int32_t XP_GetSheetCount(std::uint32_t dwID);

}  // namespace QorvexR

#endif  // QORVEX_ENGINE_FCB_H
