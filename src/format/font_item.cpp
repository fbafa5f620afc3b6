#include "format/font_item.h"

#include <cstring>

#include "engine/fcb.h"
#include "format/font.h"
#include "format/xf_registry.h"
#include "model/cell_records.h"

namespace QorvexR {
namespace {

constexpr int kFontNameBuffer = 65;  // room for a name read back, terminator included

// The XF field of the cell at (x, y) when that XF alone decides what the
// cell's font reads back as: a record inside the written area of a sheet
// that a cell write may use. Null otherwise.
std::uint8_t* DecidingXf(CFCB* fcb, std::int32_t sheet, std::int32_t x, std::int32_t y) {
  if (fcb == nullptr || CheckFSM(fcb, sheet, x, y) != 0) return nullptr;
  CSCB* scb = fcb->scbCtrl.Get(sheet);
  if (scb == nullptr) return nullptr;
  const std::int32_t key = (y << 8) | x;
  if (key < scb->lMinKey || key > scb->lMaxKey) return nullptr;
  return GetXfAddr(*scb, x, y);
}

// The step key of change applied to XF xf; false for a name too long to be
// a key (no request takes it).
bool StepKey(int xf, const FontItemChange& change, FontMemo::Step& key) {
  key.xf = xf;
  key.item = change.item;
  if (change.item != FontItemChange::kName) {
    key.number = change.number;
    return true;
  }
  if (change.name.size() > key.name.size()) return false;
  key.nameLen = static_cast<std::uint8_t>(change.name.size());
  std::memcpy(key.name.data(), change.name.data(), change.name.size());
  return true;
}

}  // namespace

int XM_GetCellFntNo(CFCB* fcb, int xfno) {
  if (fcb == nullptr) return -3;
  return GetXfPtr(*fcb, xfno).FntNo;
}

int XP_GetFontItem(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t CellX, std::int32_t CellY,
                   std::string& szFontName, int NameLen, double* pPoint, int* pColor, int* pStyl, int* pUls) {
  szFontName.clear();
  double point = -1.0;
  int color = -1, style = -1, uline = -1;
  auto out = [&] {
    if (pPoint) *pPoint = point;
    if (pColor) *pColor = color;
    if (pStyl) *pStyl = style;
    if (pUls) *pUls = uline;
  };
  out();
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -1;
  CSCB* scb = fcb->scbCtrl.Get(SheetNo);
  if (scb == nullptr) return 0;
  const std::int32_t key = (CellY << 8) | CellX;
  if (key < scb->lMinKey || key > scb->lMaxKey) return 0;
  const std::uint8_t* xf = GetXfAddr(*scb, CellX, CellY);
  if (xf == nullptr || Rd16(xf) == kDefaultCellXf) return 0;
  const int fontNo = XM_GetCellFntNo(fcb, Rd16(xf));
  if (fontNo < 0) return -1;
  const int rc = GetCellFontItems(*fcb, fontNo, szFontName, NameLen, point, color, style, uline);
  if (rc != 0) {
    szFontName.clear();
    point = -1.0;
    color = style = uline = -1;
    out();
    return -1;
  }
  out();
  return 0;
}

int XP_SetFontItem(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                   const FontItemChange& change) {
  // The result depends on the cell's XF, the change and the book's fonts and
  // XFs only, so a step made once is remembered and repeated.
  CFCB* fcb = FcbFromId(dwID);
  FontMemo::Step key;
  std::uint8_t* cell = DecidingXf(fcb, SheetNo, x, y);
  const bool keyed = cell != nullptr && StepKey(Rd16(cell), change, key);
  if (keyed) {
    if (const int xf = FontStepResult(*fcb, key); xf >= 0) {
      Wr16(cell, static_cast<std::uint32_t>(xf));
      return 0;
    }
  }
  std::string name;
  double point = -1.0;
  int color = -1, style = -1, uline = -1;
  if (XP_GetFontItem(dwID, SheetNo, x, y, name, kFontNameBuffer, &point, &color, &style, &uline) != 0) return -34;
  switch (change.item) {
    case FontItemChange::kName: name = change.name; break;
    case FontItemChange::kPoint: point = change.number; break;
    case FontItemChange::kColor: color = static_cast<int>(change.number); break;
    case FontItemChange::kStyle: style = static_cast<int>(change.number); break;
    case FontItemChange::kULine: uline = static_cast<int>(change.number); break;
  }
  CELLATTR_t a = UnsetCellAttr();
  const int font = XP_FontNo(dwID, name, point, color, style, uline);
  a.FntNo = static_cast<std::int16_t>(font < 0 ? -1 : font);
  const int rc = XP_SetAttr2(dwID, SheetNo, x, y, &a);
  // A failed request may succeed later: only a made font is a step.
  if (rc == 0 && keyed && font >= 0) {
    if (const std::uint8_t* now = GetXfAddr(*fcb->scbCtrl.Get(SheetNo), x, y))
      RememberFontStep(*fcb, key, Rd16(now));
  }
  return rc;
}

}  // namespace QorvexR
