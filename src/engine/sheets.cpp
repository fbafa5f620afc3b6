#include "engine/sheets.h"

#include <vector>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "platform/codepage.h"

// BIFF5 EXTERNSHEET of a sheet of the own book, as rewritten on a rename:
//
//   OFFSET SIZE DESCRIPTION
//   0      1    name length n (bytes of the code-page name)
//   1      1    reference type (3: sheet of this document)
//   2      n    sheet name in the system code page

namespace QorvexR {
namespace {

constexpr std::size_t kMaxSheetNameChars = 31;
// Bodies of EXTERNSHEET nodes have room for this many bytes (see List::apd).
constexpr int kExternSheetRoom = 64;

// Checks shared by the renaming functions; 0 or the error result.
int CheckRename(const CFCB& fcb, std::int32_t no, std::u16string_view name) {
  if (fcb.fReadMode != 0) return -6;
  if (name.empty() || name.size() > kMaxSheetNameChars) return -31;
  if (no < 0 || no >= fcb.nSheetMax) return -4;
  return 0;
}

// The sheet name an EXTERNSHEET body names, when it names one of this book.
bool ExternSheetName(const std::uint8_t* body, int len, std::u16string& name) {
  if (len < 2) return false;
  const int n = body[0];
  if (n + 2 > len || body[1] != 0x03) return false;
  name = platform::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(body + 2), n));
  return true;
}

// Rewrites the EXTERNSHEET records of list that name oldName. Each body has
// been checked to fit before anything is changed (see RenameExternSheets).
void RewriteExternSheets(List& list, std::u16string_view oldName, const std::string& newName,
                         bool apply, bool& fits) {
  for (ListNode* n = list.headp(); n != nullptr; n = n->nextp) {
    if (n->id() != kRecExternSheet) continue;
    std::u16string named;
    if (!ExternSheetName(n->body(), n->len(), named) || !SameSheetName(named, oldName)) continue;
    const int newLen = static_cast<int>(newName.size()) + 2;
    if (!apply) {
      if (newLen > n->room || newName.size() > 0xFF) fits = false;
      continue;
    }
    std::vector<std::uint8_t> body(static_cast<std::size_t>(newLen));
    body[0] = static_cast<std::uint8_t>(newName.size());
    body[1] = n->body()[1];
    std::copy(newName.begin(), newName.end(), body.begin() + 2);
    list.Rewrite(n, newLen, body.data());
  }
}

// BIFF5 books name sheets in their EXTERNSHEET records; those of the book's
// link table and of every sheet follow a rename. 0, or -34 when a record
// cannot hold the new name (nothing is changed then).
int RenameExternSheets(CFCB& fcb, std::u16string_view oldName, std::u16string_view newName) {
  const std::string narrow = platform::Utf16ToAnsi(newName);
  bool fits = narrow.size() + 2 <= static_cast<std::size_t>(kExternSheetRoom);
  for (int pass = 0; pass < 2; ++pass) {
    const bool apply = pass == 1;
    if (apply && !fits) return -34;
    RewriteExternSheets(fcb.NameList, oldName, narrow, apply, fits);
    for (std::int32_t i = 0; i < fcb.nSheetMax; ++i) {
      if (CSCB* s = fcb.scbCtrl.Get(i)) RewriteExternSheets(s->keepList, oldName, narrow, apply, fits);
    }
  }
  return 0;
}

}  // namespace

int XP_SheetName(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szSheetName) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -2;
  if (int rc = CheckRename(*fcb, SheetNo, szSheetName); rc != 0) return rc;
  if (!CSCB::IsValidSheetName(szSheetName)) return -34;
  CSCB* sheet = fcb->scbCtrl.GetSCB(SheetNo);
  for (std::int32_t i = 0; i < fcb->nSheetMax; ++i) {
    const CSCB* other = fcb->scbCtrl.Get(i);
    if (i != SheetNo && other != nullptr && SameSheetName(other->sheetName, szSheetName)) return -34;
  }
  if (!fcb->IsBiff8()) {
    if (int rc = RenameExternSheets(*fcb, sheet->sheetName, szSheetName); rc != 0) return rc;
  }
  sheet->SetSheetName(szSheetName);
  return 0;
}

int Set_SheetName(CFCB* pfcb, std::int32_t SheetNo, std::u16string_view szSheetName) {
  if (pfcb == nullptr) return -3;
  if (int rc = CheckRename(*pfcb, SheetNo, szSheetName); rc != 0) return rc;
  pfcb->scbCtrl.GetSCB(SheetNo)->SetSheetName(szSheetName);
  return 0;
}

int XP_GetSheetNameW(std::uint32_t dwID, std::int32_t nSheetNo, std::u16string& szSheetName) {
  const CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  return fcb->GetSheetName(nSheetNo, szSheetName) == 0 ? 0 : 1;
}

int XP_GetSheetName(std::uint32_t dwID, std::int32_t nSheetNo, std::string& szSheetName) {
  std::u16string name;
  const int rc = XP_GetSheetNameW(dwID, nSheetNo, name);
  if (rc == 0) szSheetName = platform::Utf16ToAnsi(name);
  return rc;
}

int XP_SetActiveSheet(std::uint32_t dwID, std::int32_t nSheetNo) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (nSheetNo < 0 || nSheetNo >= fcb->nSheetMax) return -34;
  fcb->nActiveSheet = static_cast<std::uint16_t>(nSheetNo);
  return 0;
}

int XP_GetActiveSheet(std::uint32_t dwID) {
  const CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  return fcb->nActiveSheet;
}

}  // namespace QorvexR
