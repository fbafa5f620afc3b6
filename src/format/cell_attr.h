// CELLATTR_t: the attributes of one cell format, 26 signed 16-bit fields.
// -1 means "not set" (999 for alcO97); see xf_registry.h for how a staged
// record merges onto a cell's attributes.
#ifndef QORVEX_FORMAT_CELL_ATTR_H
#define QORVEX_FORMAT_CELL_ATTR_H

#include <cstdint>

namespace QorvexR {

struct CELLATTR_t {
  std::int16_t FntNo;
  std::int16_t FmtNo;
  std::int16_t alcH;
  std::int16_t alcK;
  std::int16_t alcV;
  std::int16_t alcO;
  std::int16_t sTop;
  std::int16_t sBtm;
  std::int16_t sLft;
  std::int16_t sRit;
  std::int16_t pTop;
  std::int16_t pBtm;
  std::int16_t pLft;
  std::int16_t pRit;
  std::int16_t fPat;
  std::int16_t fPatFG;
  std::int16_t fPatBG;
  std::int16_t fSFit;
  std::int16_t fMCell;
  std::int16_t sgDiag;
  std::int16_t sDiag;
  std::int16_t pDiag;
  std::int16_t sIdnt;
  std::int16_t alcO97;
  std::int16_t Locked;
  std::int16_t Hidden;
};
static_assert(sizeof(CELLATTR_t) == 52, "CELLATTR_t is stored as a 52-byte record");

constexpr std::int16_t kAttrUnset = -1;
constexpr std::int16_t kRotationUnset = 999;

// All fields unset.
inline constexpr CELLATTR_t kUnsetCellAttr = {
    kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset,
    kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset,
    kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kAttrUnset, kRotationUnset, kAttrUnset, kAttrUnset};
void InitCellAttr(CELLATTR_t* attr);
int XM_InitAttr(CELLATTR_t* attr);
inline CELLATTR_t UnsetCellAttr() { return kUnsetCellAttr; }

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_CELL_ATTR_H
