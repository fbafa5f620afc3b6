#include "format/font_item.h"

#include "engine/fcb.h"
#include "format/font.h"
#include "format/xf_registry.h"
#include "model/cell_records.h"

namespace QorvexR {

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

}  // namespace QorvexR
