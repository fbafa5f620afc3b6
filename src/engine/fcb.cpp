#include "engine/fcb.h"

#include "engine/handle_table.h"
#include "format/font.h"
#include "format/number_format.h"

namespace QorvexR {
namespace {

HandleTable<CFCB>& Table() { return FcbTable(); }

}  // namespace

CFCB::CFCB(std::unique_ptr<TBookFcb> book, std::string fileName, std::int32_t sheetMax)
    : pBookFcb(std::move(book)),
      pRecBuf(10240, 0),
      pszFileName(std::move(fileName)),
      nSheetMax(sheetMax),
      pExtSheet5(1538, 0) {}

CFCB::~CFCB() = default;

int CFCB::GetSheetName(std::int32_t nSheetNo, std::u16string& name) const {
  const CSCB* sheet = scbCtrl.Get(nSheetNo);
  if (sheet == nullptr || nSheetNo >= nSheetMax) return -1;
  name = sheet->sheetName;
  return 0;
}

std::uint32_t RegisterFcb(std::unique_ptr<CFCB> fcb) { return Table().Add(std::move(fcb)); }
std::unique_ptr<CFCB> ReleaseFcb(std::uint32_t dwID) { return Table().Take(dwID); }

int CheckFS(std::uint32_t dwID, std::int32_t sheetNo) { return CheckFS(FcbFromId(dwID), sheetNo); }

int CheckFSM(std::uint32_t dwID, std::int32_t sheetNo, std::int32_t x, std::int32_t y) {
  return CheckFSM(FcbFromId(dwID), sheetNo, x, y);
}

std::int32_t XP_GetVersion(std::uint32_t dwID) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  return fcb->IsBiff8() ? 1 : 0;
}

std::int32_t XP_GetVersionEx(std::uint32_t dwID) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  return fcb->IsBiff8() ? fcb->pBookFcb->nVerYear : 95;
}

std::int32_t XP_GetSheetCount(std::uint32_t dwID) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  return fcb->nSheetMax;
}

bool IsCarriedSheet(CFCB& fcb, std::int32_t sheetNo) {
  const CSCB* scb = fcb.scbCtrl.Get(sheetNo);
  return scb != nullptr && scb->IsCarried();
}

}  // namespace QorvexR
