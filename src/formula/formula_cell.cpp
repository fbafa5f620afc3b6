#include "formula/formula_cell.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "biff/biff_string.h"
#include "biff/record_ids.h"
#include "engine/cell_write.h"
#include "engine/fcb.h"
#include "formula/ref_sheet.h"
#include "formula/siki_cnv.h"
#include "model/cell_records.h"
#include "platform/codepage.h"

// FORMULA body as built here (record 0x0006):
//
//   OFFSET SIZE DESCRIPTION
//   0      2    row
//   2      2    column
//   4      2    XF index
//   6      8    cached result: a double, or for other kinds byte 0 the kind
//               (0 string, 1 Boolean, 2 error), byte 2 the value, bytes 6-7
//               0xFFFF
//   14     2    options: 0x0003 (recalculate) without a cached answer
//   16     4    0
//   20     2    token bytes
//   22          tokens, then array-constant data
//
// A string answer is followed, in the same cell-list entry, by its STRING
// record (0x0207): character count, (BIFF8) option byte, characters.
//
// Internal SUPBOOK (0x01AE, BIFF8): number of sheets, 0x0401. BIFF5
// EXTERNCOUNT (0x0016): number of the sheet's EXTERNSHEET records; BIFF5
// EXTERNSHEET (0x0017): name length, 0x03, the name's code-page bytes.

namespace QorvexR {
namespace {

constexpr std::size_t kRecordBuffer = 10240;
constexpr std::size_t kFormulaHead = 22;
constexpr std::size_t kMaxAnswerBytes = 256;
constexpr std::uint16_t kOwnBookMarker = 0x0401;

std::u16string_view RefSheetNames(const CSCB& scb) {
  const std::int32_t units = scb.refSheetNames.size() / 2;
  if (units <= 1) return {};
  return {reinterpret_cast<const char16_t*>(scb.refSheetNames.data()), static_cast<std::size_t>(units - 1)};
}

std::vector<XtiEntry> XtiEntries(const CFCB& fcb) {
  std::vector<XtiEntry> out;
  for (const ListNode* n = fcb.XtiList.headp(); n; n = n->nextp) {
    if (n->len() < 6) continue;
    out.push_back({Rd16(n->body()), Rd16(n->body() + 2), Rd16(n->body() + 4)});
  }
  return out;
}

// Index of the SUPBOOK of the book itself (bytes 2-3 of its body 0x0401)
// among the book's SUPBOOK records; one is added after them when there is
// none (a new book, or a template that links only other books or add-ins).
// -40 when it cannot be added.
int OwnSupBook(CFCB& fcb) {
  if (const int found = FindOwnSupBook(fcb); found >= 0) return found;
  int index = 0;
  for (const ListNode* n = fcb.SupBookList.headp(); n; n = n->nextp)
    if (n->id() == kRecSupBook) ++index;
  std::uint8_t b[4];
  Wr16(b, static_cast<std::uint32_t>(fcb.nSheetMax));
  Wr16(b + 2, kOwnBookMarker);
  return fcb.SupBookList.apd(kRecSupBook, 4, b) == 0 ? index : -40;
}

int AppendXti(CFCB& fcb, const XtiEntry& e) {
  std::uint8_t b[6];
  Wr16(b, e.iSupBook);
  Wr16(b + 2, e.itabFirst);
  Wr16(b + 4, e.itabLast);
  return fcb.XtiList.apd(kRecExternSheet, 6, b) == 0 ? 0 : -40;
}

// The STRING record of a string answer, header included.
std::vector<std::uint8_t> StringRecord(const CFCB& fcb, std::string_view answer) {
  std::vector<std::uint8_t> body;
  if (fcb.IsBiff8()) {
    const std::u16string w = platform::AnsiToUtf16(answer);
    const bool wide = !CanUnicodePack(w);
    body.resize(3);
    Wr16(body.data(), static_cast<std::uint32_t>(w.size()));
    body[2] = wide ? 1 : 0;
    for (char16_t c : w) {
      body.push_back(static_cast<std::uint8_t>(c & 0xFF));
      if (wide) body.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  } else {
    body.resize(2);
    Wr16(body.data(), static_cast<std::uint32_t>(answer.size()));
    body.insert(body.end(), answer.begin(), answer.end());
  }
  std::vector<std::uint8_t> rec(4 + body.size());
  Wr16(rec.data(), kRecString);
  Wr16(rec.data() + 2, static_cast<std::uint32_t>(body.size()));
  std::memcpy(rec.data() + 4, body.data(), body.size());  // body holds its count at least
  return rec;
}

}  // namespace

int FindOwnSupBook(const CFCB& fcb) {
  int index = 0;
  for (const ListNode* n = fcb.SupBookList.headp(); n; n = n->nextp) {
    if (n->id() != kRecSupBook) continue;
    if (n->len() >= 4 && Rd16(n->body() + 2) == kOwnBookMarker) return index;
    ++index;
  }
  return -1;
}

int XP_WriteFunc3(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, std::string_view text,
                  std::int32_t xfno, const FUNCANSER_t* answer) {
  int fOR = 1;
  if (xfno < 0) {
    xfno = -xfno;
    fOR = 0;
  }
  if (int rc = CheckFSM(dwID, SheetNo, x, y); rc != 0) return rc;
  CFCB* fcb = FcbFromId(dwID);
  CSCB& scb = *fcb->scbCtrl.GetSCB(SheetNo);
  const bool biff8 = fcb->IsBiff8();

  const std::u16string_view declared = RefSheetNames(scb);
  std::vector<std::string> sheetNames;
  std::vector<XtiEntry> book;
  if (!declared.empty()) {
    for (std::int32_t i = 0; i < fcb->nSheetMax; ++i) {
      std::u16string n;
      fcb->GetSheetName(i, n);
      sheetNames.push_back(platform::Utf16ToAnsi(n));
    }
    if (biff8) book = XtiEntries(*fcb);
  }
  XtiTable xti;
  xti.book = book;
  if (biff8 && !declared.empty()) {
    const int own = OwnSupBook(*fcb);
    if (own < 0) return -40;
    xti.iSupBook = static_cast<std::uint16_t>(own);
  }
  // The book's record work buffer: every byte of the record is written
  // before it is stored.
  std::vector<std::uint8_t>& rec = fcb->pRecBuf;
  if (rec.size() < kRecordBuffer) rec.resize(kRecordBuffer);
  TSikiCnv cnv;
  const int n = cnv.STRtoSIKI(text, std::span<std::uint8_t>(rec).subspan(kFormulaHead), declared, sheetNames, biff8,
                              xti, &scb.refSheet);
  if (n < 0) return cnv.nStatus == TSikiCnv::kStNoMemory ? TSikiCnv::kStNoMemory : -100;
  if (biff8) {
    for (const XtiEntry& e : xti.added)
      if (int rc = AppendXti(*fcb, e); rc != 0) return rc;
  }

  std::uint8_t* b = rec.data();
  Wr16(b, static_cast<std::uint32_t>(y));
  Wr16(b + 2, static_cast<std::uint32_t>(x));
  Wr16(b + 4, static_cast<std::uint32_t>(xfno));
  std::memset(b + 6, 0, 16);
  Wr16(b + 14, answer ? 0u : 0x0003u);
  Wr16(b + 20, static_cast<std::uint32_t>(cnv.nTokenLen));
  const int len = static_cast<int>(kFormulaHead) + n;
  int dlen = len;
  if (answer) {
    switch (answer->nAnsType) {
      case 0:
        std::memcpy(b + 6, &answer->dblAnswer, 8);
        break;
      case 1:
      case 2:
        b[6] = static_cast<std::uint8_t>(answer->nAnsType);
        b[8] = static_cast<std::uint8_t>(static_cast<int>(answer->dblAnswer));
        Wr16(b + 12, 0xFFFF);
        break;
      case 3: {
        if (answer->szAnswer.size() > kMaxAnswerBytes) return -31;
        const std::vector<std::uint8_t> str = StringRecord(*fcb, answer->szAnswer);
        if (static_cast<std::size_t>(len) + str.size() >= kRecordBuffer) return -31;
        Wr16(b + 12, 0xFFFF);
        std::memcpy(b + len, str.data(), str.size());
        dlen = len + static_cast<int>(str.size());
        break;
      }
      default:
        return -34;
    }
  }
  return RecWrt(dwID, SheetNo, x, y, kRecFormula, len, b, fOR, dlen);
}

int XP_WriteFunc3W(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                   std::u16string_view text, std::int32_t xfno, const FUNCANSERW_t* answer) {
  const std::string narrow = platform::Utf16ToAnsi(text);
  if (answer == nullptr) return XP_WriteFunc3(dwID, SheetNo, x, y, narrow, xfno, nullptr);
  FUNCANSER_t a;
  a.dblAnswer = answer->dblAnswer;
  a.nAnsType = answer->nAnsType;
  a.szAnswer = platform::Utf16ToAnsi(answer->szAnswer);
  a.szAnswer.resize(AnsiCutPoint(a.szAnswer, std::min(a.szAnswer.size(), kMaxAnswerBytes)));
  a.nAnsLen = static_cast<std::int16_t>(a.szAnswer.size());
  return XP_WriteFunc3(dwID, SheetNo, x, y, narrow, xfno, &a);
}

int XP_WriteFunc2W(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                   std::u16string_view text, std::int32_t xfno) {
  return XP_WriteFunc3W(dwID, SheetNo, x, y, text, xfno, nullptr);
}

int XP_WriteFuncW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                  std::u16string_view text) {
  return XP_WriteFunc2W(dwID, SheetNo, x, y, text, 15);
}

int XP_SetRefSheetW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view text) {
  if (int rc = CheckFS(dwID, SheetNo); rc != 0) return rc;
  CFCB* fcb = FcbFromId(dwID);
  CSCB& scb = *fcb->scbCtrl.GetSCB(SheetNo);
  std::vector<std::u16string_view> entries;
  if (SplitRefSheetList(text, static_cast<std::size_t>(fcb->nSheetMax), entries) != 0) return -34;
  const bool biff8 = fcb->IsBiff8();
  if (!biff8) {
    ListNode* count = nullptr;
    for (ListNode* n = scb.keepList.headp(); n; n = n->nextp)
      if (n->id() == kRecExternCount && n->len() >= 2) count = n;
    if (count) {
      std::uint8_t b[2];
      Wr16(b, Rd16(count->body()) + static_cast<std::uint32_t>(entries.size()));
      scb.keepList.Rewrite(count, 2, b);
    } else if (scb.keepList.apd(kRecExternCount, static_cast<std::uint16_t>(entries.size())) != 0) {
      return -40;
    }
    for (std::u16string_view e : entries) {
      const std::string name = platform::Utf16ToAnsi(e);
      std::vector<std::uint8_t> b{static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)), 0x03};
      b.insert(b.end(), name.begin(), name.begin() + b[0]);
      if (scb.keepList.apd(kRecExternSheet, static_cast<int>(b.size()), b.data()) != 0) return -40;
    }
    // The sheet's EXTERNSHEET records and its table of referenced names stay
    // in step: the table position of a name is its record's index.
    AppendRefSheetNames(scb.refSheet, text, static_cast<std::size_t>(fcb->nSheetMax));
  } else if (OwnSupBook(*fcb) < 0) {
    return -40;
  }
  std::u16string stored(text);
  if (scb.refSheetNames.StringSizeCopyW(stored.c_str(), static_cast<std::int32_t>(stored.size())) < 0) return -40;
  return 0;
}

int RefTableAccess(CFCB* fcb, std::int32_t sheet) {
  if (fcb == nullptr) return -3;
  const int own = OwnSupBook(*fcb);
  if (own < 0) return -40;
  const std::vector<XtiEntry> entries = XtiEntries(*fcb);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // An entry of exactly this sheet: a multi-sheet entry would widen what
    // refers through it.
    if (entries[i].iSupBook == own && entries[i].itabFirst == sheet && entries[i].itabLast == sheet)
      return static_cast<int>(i);
  }
  // The 16-bit XTI index and EXTERNSHEET count hold no more entries.
  if (entries.size() >= kXtiMaxEntries) return -100;
  const auto tab = static_cast<std::uint16_t>(sheet);
  if (AppendXti(*fcb, {static_cast<std::uint16_t>(own), tab, tab}) != 0) return -40;
  return static_cast<int>(entries.size());
}

}  // namespace QorvexR
