#include "engine/cell_write.h"

#include <cstring>
#include <vector>

#include "biff/biff_string.h"
#include "biff/record_ids.h"
#include "biff/sst.h"
#include "engine/fcb.h"
#include "format/xf_registry.h"
#include "model/cell_records.h"
#include "platform/codepage.h"
#include "read/sheet_scan.h"
#include "template/defined_names.h"
#include "template/keyword.h"

// Cell record bodies built here (the record header precedes each):
//
//   OFFSET SIZE DESCRIPTION
//   0      2    row
//   2      2    column
//   4      2    XF index
//   6           BLANK: nothing; NUMBER: 8-byte double; RK: 4-byte RK value;
//               LABELSST: 4-byte string table index; LABEL: 2-byte byte
//               count n (at most 255), then n bytes of code page 932 text

namespace QorvexR {
namespace {

constexpr std::int32_t kRkMin = -536870912;  // -2^29
constexpr std::int32_t kRkMax = 536870911;   // 2^29 - 1
constexpr std::size_t kMaxLabelBytes = 255;
constexpr std::size_t kMaxCellChars = 32767;

void CellHead(std::uint8_t* body, std::int32_t x, std::int32_t y, std::int32_t xf) {
  Wr16(body, static_cast<std::uint32_t>(y));
  Wr16(body + 2, static_cast<std::uint32_t>(x));
  Wr16(body + 4, static_cast<std::uint32_t>(xf));
}

// The checks of every write before a record is built: -3, -32.
int CheckPosition(const CFCB* fcb, std::int32_t x, std::int32_t y) {
  if (fcb == nullptr || fcb->pBookFcb == nullptr) return -3;
  if (x < 0 || x > 255 || y < 0 || y >= MaxRowCountTable[fcb->IsBiff8() ? 1 : 0]) return -32;
  return 0;
}

// A negative XF asks for exactly that XF (replacing), a positive one merges.
void SplitXf(std::int32_t& xfno, int& fOR) {
  fOR = 1;
  if (xfno < 0) {
    xfno = -xfno;
    fOR = 0;
  }
}

void WidenKeys(CSCB& scb, std::int32_t x, std::int32_t y) {
  const std::int32_t k = (y << 8) | x;
  if (k < scb.lMinKey) scb.lMinKey = k;
  if (k > scb.lMaxKey) scb.lMaxKey = k;
}

// A text beginning with the template keyword in an overlay book leaves the
// cell blank (keeping its XF when written with the default XF).
int WriteKeywordCell(CFCB* fcb, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::int32_t xfno) {
  if (int rc = CheckFSM(fcb, SheetNo, x, y); rc != 0) return rc;
  if (fcb->fReadMode) return -6;
  CSCB& scb = *fcb->scbCtrl.GetSCB(SheetNo);
  std::int32_t xf = xfno;
  if (xfno == kDefaultCellXf) {
    if (const std::uint8_t* stored = GetXfAddr(scb, x, y)) xf = Rd16(stored);
  }
  std::uint8_t body[6];
  CellHead(body, x, y, xf);
  // The keys follow, so that later writes at or before this cell are not
  // appended after it.
  WidenKeys(scb, x, y);
  return scb.cellList.PutCell(kRecBlank, 6, body, y, x);
}

// Inline into each writer: it runs for every cell. built: the record is one
// of the single-cell records built in this file (from CellHead, at a position
// CheckPosition has passed, nothing stored after the body); other records are
// checked in full here and by the cell list.
[[gnu::always_inline]] inline int RecWrt(CFCB* fcb, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                                         std::uint16_t id, int len, void* rec, int fOR, int dlen, bool built);

}  // namespace

int RecWrt(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::uint16_t id, int len,
           void* rec, int fOR, int dlen) {
  return RecWrt(FcbFromId(dwID), SheetNo, x, y, id, len, rec, fOR, dlen, false);
}

namespace {

[[gnu::always_inline]] inline int RecWrt(CFCB* fcb, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                                         std::uint16_t id, int len, void* rec, int fOR, int dlen, bool built) {
  if (rec == nullptr || len < 6) return -34;
  // A built record's position has passed CheckPosition already.
  if (int rc = built ? CheckFS(fcb, SheetNo) : CheckFSM(fcb, SheetNo, x, y); rc != 0) return rc;
  // A book opened for reading is never written: a cell given to it would be lost.
  if (fcb->fReadMode) return -6;
  CSCB& scb = *fcb->scbCtrl.GetSCB(SheetNo);
  scb.nextX = x + 1;
  scb.nextY = y;
  if (scb.nextX >= 256) {
    scb.nextX = 0;
    scb.nextY = y + 1;
  }
  const std::int32_t k = (y << 8) | x;
  bool last = false;
  if (k < scb.lMinKey) {
    scb.lMinKey = k;
    fOR = 0;
  }
  if (k > scb.lMaxKey) {
    scb.lMaxKey = k;
    fOR = 0;
    last = true;
  }
  auto* body = static_cast<std::uint8_t*>(rec);
  std::int32_t xf = Rd16(body + 4);
  if (fOR) {
    if (const std::uint8_t* stored = GetXfAddr(scb, x, y)) {
      const std::int32_t s = Rd16(stored);
      if (xf == kDefaultCellXf) {
        xf = s;
      } else if (xf != s) {
        xf = CombineXf(fcb, s, xf);
        if (xf < 0) return xf;
      }
    }
  }
  xf = DefaultCellXf(scb, xf, x, y);
  Wr16(body + 4, static_cast<std::uint32_t>(xf));
  const int rc = built ? scb.cellList.PutCell(id, len, body, y, x)
                       : scb.cellList.srtapd(id, len, rec, y, x, x, last ? 1 : 0, dlen);
  if (rc != 0) return -40;
  return 0;
}

}  // namespace

int XP_WriteStrW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::u16string_view str) {
  return XP_WriteStr2W(dwID, SheetNo, x, y, str, kDefaultCellXf);
}

int XP_WriteStr2W(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                  std::u16string_view wstr, std::int32_t xfno) {
  int fOR = 1;
  SplitXf(xfno, fOR);
  CFCB* fcb = FcbFromId(dwID);
  if (int rc = CheckPosition(fcb, x, y); rc != 0) return rc;
  const bool keyword = fcb->fOverlay && StartsWithKeyword(wstr);
  if (!keyword) {
    if (!wstr.empty() && wstr.front() == u'\'') wstr.remove_prefix(1);
    // A cell holds at most 32,767 characters (BIFF8) or 255 bytes (BIFF5):
    // a longer text is refused whole rather than stored cut.
    const std::u16string_view stored = wstr.substr(0, std::min(wstr.size(), FindUnit(wstr, u'\0')));
    if (fcb->IsBiff8() ? stored.size() > kMaxCellChars : platform::Utf16ToAnsi(stored).size() > kMaxLabelBytes)
      return -31;
  }
  if (FindUnit(wstr, u'\n') != std::u16string_view::npos) {
    CELLATTR_t wrap = UnsetCellAttr();
    wrap.alcK = 1;
    SetXf(dwID, SheetNo, x, y, wrap);
  }
  if (keyword) return WriteKeywordCell(fcb, SheetNo, x, y, xfno);

  if (fcb->IsBiff8()) {
    StrBlock* sst = fcb->pBookFcb->pStrBlock.get();
    if (sst == nullptr || sst->WrtStr(wstr) != 0) return -40;
    std::uint8_t body[10];
    CellHead(body, x, y, xfno);
    Wr32(body + 6, sst->isstLast());
    return RecWrt(fcb, SheetNo, x, y, kRecLabelSst, 10, body, fOR, 10, true);
  }
  const std::string ansi = platform::Utf16ToAnsi(wstr);
  const std::size_t n = AnsiCutPoint(ansi, std::min(ansi.size(), kMaxLabelBytes));
  std::vector<std::uint8_t> body(8 + n);
  CellHead(body.data(), x, y, xfno);
  Wr16(body.data() + 6, static_cast<std::uint32_t>(n));
  std::memcpy(body.data() + 8, ansi.data(), n);
  const int len = static_cast<int>(body.size());
  return RecWrt(fcb, SheetNo, x, y, kRecLabel, len, body.data(), fOR, len, true);
}

int XP_WriteInt(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::int32_t dt) {
  return XP_WriteInt2(dwID, SheetNo, x, y, dt, kDefaultCellXf);
}

int XP_WriteInt2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::int32_t dt,
                 std::int32_t xfno) {
  if (dt < kRkMin || dt > kRkMax) return XP_WriteDouble2(dwID, SheetNo, x, y, dt, xfno);
  int fOR = 1;
  SplitXf(xfno, fOR);
  CFCB* fcb = FcbFromId(dwID);
  if (int rc = CheckPosition(fcb, x, y); rc != 0) return rc;
  std::uint8_t body[10];
  CellHead(body, x, y, xfno);
  Wr32(body + 6, (static_cast<std::uint32_t>(dt) << 2) | 2u);
  return RecWrt(fcb, SheetNo, x, y, kRecRk, 10, body, fOR, 10, true);
}

int XP_WriteDouble(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, double dt) {
  return XP_WriteDouble2(dwID, SheetNo, x, y, dt, kDefaultCellXf);
}

int XP_WriteDouble2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, double dt,
                    std::int32_t xfno) {
  if (dt == 0.0) dt = 0.0;  // -0.0 is stored as +0.0
  int fOR = 1;
  SplitXf(xfno, fOR);
  CFCB* fcb = FcbFromId(dwID);
  if (int rc = CheckPosition(fcb, x, y); rc != 0) return rc;
  std::uint8_t body[14];
  CellHead(body, x, y, xfno);
  std::memcpy(body + 6, &dt, 8);
  return RecWrt(fcb, SheetNo, x, y, kRecNumber, 14, body, fOR, 14, true);
}

namespace {

// Counts one record for the last-position queries.
struct LastPos {
  bool found = false;
  std::int32_t row = 0, col = 0, maxCol = 0;
  void Count(std::uint16_t id, const std::uint8_t* body, std::size_t len, int bDataOnly) {
    if (len < 6) return;
    std::int32_t last;
    switch (id) {
      case kRecNumber: case kRecLabel: case kRecLabelSst: case kRecRk: case kRecFormula:
        last = Rd16(body + 2);
        break;
      case kRecBlank:
        if (bDataOnly) return;
        last = Rd16(body + 2);
        break;
      case kRecMulRk:
        last = Rd16(body + len - 2);
        break;
      case kRecMulBlank:
        if (bDataOnly) return;
        last = Rd16(body + len - 2);
        break;
      default:
        return;
    }
    found = true;
    row = Rd16(body);
    col = last;
    if (last > maxCol) maxCol = last;
  }
};

int ScanLastPos(std::uint32_t dwID, int bDataOnly, LastPos& lp) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (fcb->fReadMode) {
    TBookFcb& book = *fcb->pBookFcb;
    if (!SheetHoldsCells(book, fcb->nCurSheet)) return -1;
    ScanSheetRecords(book, fcb->nCurSheet, [&](const RecordReader& rd) {
      lp.Count(rd.id(), rd.body().data(), rd.body().size(), bDataOnly);
      return true;
    });
  } else if (CSCB* scb = fcb->scbCtrl.Get(fcb->nCurSheet)) {
    scb->cellList.ForEachRecord([&](std::span<const std::uint8_t> img) {
      if (img.size() >= 4) lp.Count(Rd16(img.data()), img.data() + 4, Rd16(img.data() + 2), bDataOnly);
    });
  }
  return lp.found ? 0 : -1;
}

}  // namespace

int XP_GetLastPos(std::uint32_t dwID, std::int32_t* x, std::int32_t* y, int bDataOnly) {
  LastPos lp;
  const int rc = ScanLastPos(dwID, bDataOnly, lp);
  if (rc != 0) return rc;
  if (x) *x = lp.col;
  if (y) *y = lp.row;
  return 0;
}

int XP_GetLastX(std::uint32_t dwID, std::int32_t* x, int bDataOnly) {
  LastPos lp;
  const int rc = ScanLastPos(dwID, bDataOnly, lp);
  if (rc != 0) return rc;
  if (x) *x = lp.maxCol;
  return 0;
}

std::int32_t GetStartPos(std::uint32_t dwID, std::int32_t SheetNo) {
  const CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  const auto& list = fcb->pBookFcb ? fcb->pBookFcb->pSheetList : std::vector<XLBOUNDSHEET_t>{};
  if (SheetNo < 0 || static_cast<std::size_t>(SheetNo) >= list.size()) return -1;
  return list[static_cast<std::size_t>(SheetNo)].pos;
}

namespace {

// The cell or area of a name's formula when it starts with a 3-D reference
// (0x3A) or area (0x3B) of any class, read within the formula's own bytes:
//   BIFF8  3A: XTI index, row, column          3B: XTI index, rows, columns (16 bits)
//   BIFF5  3A: 14 bytes of sheet link, row (with flags in bits 14-15), column byte
//          3B: 14 bytes of sheet link, two rows, two column bytes
bool NameRect(std::span<const std::uint8_t> f, bool biff8, CellRect& r) {
  if (f.empty()) return false;
  const std::uint8_t token = (f[0] & 0x60) ? static_cast<std::uint8_t>((f[0] & 0x1F) | 0x20) : f[0];
  if (token != 0x3A && token != 0x3B) return false;
  const std::size_t size = token == 0x3A ? (biff8 ? 7 : 18) : (biff8 ? 11 : 21);
  if (f.size() < size) return false;
  const std::uint8_t* p = f.data();
  if (biff8) {
    r.top = Rd16(p + 3);
    if (token == 0x3A) {
      r.left = Rd16(p + 5) & 0x00FF;
      r.right = r.bottom = -1;
    } else {
      r.bottom = Rd16(p + 5);
      r.left = Rd16(p + 7) & 0x00FF;
      r.right = Rd16(p + 9) & 0x00FF;
    }
  } else {
    r.top = Rd16(p + 15) & 0x3FFF;
    if (token == 0x3A) {
      r.left = p[17];
      r.right = r.bottom = -1;
    } else {
      r.bottom = Rd16(p + 17) & 0x3FFF;
      r.left = p[19];
      r.right = p[20];
    }
  }
  return true;
}

}  // namespace

int XP_GetCellNameW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view Name, CellRect* pRect) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (pRect) *pRect = CellRect{};
  // A name of the sheet itself hides a book-level name of the same text.
  const bool biff8 = fcb->IsBiff8();
  const ListNode* bookLevel = nullptr;
  const ListNode* local = nullptr;
  NameView v;
  for (const ListNode* n = fcb->NameList.headp(); n && !local; n = n->nextp) {
    if (n->id() != kRecName || !ReadName(std::span<const std::uint8_t>(n->body(), n->len()), biff8, v)) continue;
    if (v.itab != 0 && v.itab != static_cast<std::uint32_t>(SheetNo) + 1) continue;
    if (!SameSheetName(NameDisplayText(v), Name)) continue;
    if (v.itab != 0) local = n;
    else if (!bookLevel) bookLevel = n;
  }
  const ListNode* found = local ? local : bookLevel;
  if (!found || !ReadName(std::span<const std::uint8_t>(found->body(), found->len()), biff8, v)) return -32;
  CellRect r;
  if (!NameRect(v.formula, biff8, r)) return -32;
  if (pRect) *pRect = r;
  return 0;
}

int XP_GetCellName(std::uint32_t dwID, std::int32_t SheetNo, std::string_view Name, CellRect* pRect) {
  return XP_GetCellNameW(dwID, SheetNo, platform::AnsiToUtf16(Name), pRect);
}

}  // namespace QorvexR
