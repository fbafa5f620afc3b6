#include "template/defined_names.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "biff/biff_string.h"
#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "formula/formula_cell.h"
#include "formula/formula_param.h"
#include "formula/ref_sheet.h"
#include "model/cell_records.h"
#include "platform/codepage.h"
#include "read/record_reader.h"

// NAME body (record 0x0018):
//
//   OFFSET SIZE DESCRIPTION
//   0      2    option flags (0x0020 built-in name)
//   2      1    keyboard shortcut
//   3      1    name length in characters (cch)
//   4      2    formula size in bytes (cce)
//   6      2    BIFF8: reserved; BIFF5: EXTERNSHEET index
//   8      2    sheet number + 1 (itab); 0 for a book-level name
//   10     1    length of the custom menu text
//   11     1    length of the description
//   12     1    length of the help topic
//   13     1    length of the status bar text
//   14          BIFF8: option byte (bit 0: 16-bit characters), then cch
//               characters of 1 or 2 bytes; BIFF5: cch code page bytes.
//               A built-in name is its one-character code.
//   then   cce  formula
//
// Formulas of the names defined here (BIFF8, no relative bits):
//   one cell  ptgRef3d  3A, XTI index (2), row (2), column (2)           7 bytes
//   an area   ptgArea3d 3B, XTI index (2), first row, last row, first
//             column, last column (2 each)                              11 bytes
//
// BIFF5 3-D tokens (0x3A-0x3D, any class) hold the sheets themselves:
//   1 ixals (2, negative: this book), 3 reserved (8), 11 first sheet (2),
//   13 last sheet (2), then the reference.

namespace QorvexR {
namespace {

constexpr std::size_t kNameHead = 15;        // fixed fields and the BIFF8 option byte
constexpr std::size_t kNameHead5 = 14;       // fixed fields of BIFF5
constexpr std::uint8_t kPtgRef3d = 0x3A;
constexpr std::uint8_t kPtgArea3d = 0x3B;
constexpr std::uint16_t kRefRef3dSize = 7;
constexpr std::uint16_t kRefArea3dSize = 11;
// Node key of a NAME record made by XP_SetNameW; template names keep key 0.
constexpr std::uint64_t kNameMadeHere = 1;

constexpr std::array<std::u16string_view, 14> kBuiltInNames = {
    u"Consolidate_Area", u"Auto_Open", u"Auto_Close",    u"Extract",         u"Database",
    u"Criteria",         u"Print_Area", u"Print_Titles", u"Recorder",        u"Data_Form",
    u"Auto_Activate",    u"Auto_Deactivate", u"Sheet_Title", u"_FilterDatabase"};

// Sheet range (first, last) of this book after a sheet edit: inserted sheets
// at d push the sheets at or after d on; deleted sheets d..d+c-1 pull later
// sheets back, and an end inside the deleted block moves to the nearest
// sheet that remains inside the range. A range with no sheet left, and one
// that names no sheet (negative, or first after last), becomes or stays
// (0xFFFF, 0xFFFF) or unchanged respectively.
void RenumberRange(std::uint16_t& first, std::uint16_t& last, bool insert, int d, int c) {
  const int f = static_cast<std::int16_t>(first);
  const int l = static_cast<std::int16_t>(last);
  if (f < 0 || l < 0 || f > l) return;
  int nf = f;
  int nl = l;
  if (insert) {
    if (f >= d) nf = f + c;
    if (l >= d) nl = l + c;
  } else {
    if (f >= d) nf = f < d + c ? d : f - c;
    if (l >= d) nl = l < d + c ? d - 1 : l - c;
    if (nf > nl) nf = nl = -1;
  }
  first = static_cast<std::uint16_t>(nf);
  last = static_cast<std::uint16_t>(nl);
}

// The sheet indexes of this book's 3-D tokens in a BIFF5 name formula. The
// walk stops at a token it cannot step over.
void RenumberTokens5(std::span<std::uint8_t> formula, bool insert, int d, int c) {
  std::size_t pos = 0;
  while (pos < formula.size()) {
    const int size = FormulaTokenSize5(formula, pos);
    if (size <= 0) return;
    const std::uint8_t row = FormulaParamRow(formula[pos]);
    if (row >= 0x3A && row <= 0x3D && size >= 15 && (Rd16(formula.data() + pos + 1) & 0x8000) != 0) {
      std::uint8_t* p = formula.data() + pos + 11;
      std::uint16_t first = Rd16(p);
      std::uint16_t last = Rd16(p + 2);
      RenumberRange(first, last, insert, d, c);
      Wr16(p, first);
      Wr16(p + 2, last);
    }
    pos += static_cast<std::size_t>(size);
  }
}

bool SameName(const NameView& v, std::uint16_t itab, bool builtIn, std::u16string_view text) {
  return v.itab == itab && v.BuiltIn() == builtIn && Utf16EqualNoCase(v.text, text);
}

}  // namespace

bool ReadName(std::span<const std::uint8_t> body, bool biff8, NameView& out) {
  const RecBody b(body.data(), body.size());
  std::uint8_t cch = 0;
  std::uint16_t cce = 0;
  if (!b.U16(0, out.flags) || !b.U8(3, cch) || !b.U16(4, cce) || !b.U16(8, out.itab)) return false;
  out.text.clear();
  std::size_t at = kNameHead5;
  if (biff8) {
    std::uint8_t option = 0;
    if (!b.U8(at, option)) return false;
    ++at;
    const bool wide = (option & kUniWide) != 0;
    const std::size_t bytes = static_cast<std::size_t>(cch) * (wide ? 2 : 1);
    if (!b.Has(at, bytes)) return false;
    for (std::size_t i = 0; i < cch; ++i)
      out.text.push_back(wide ? static_cast<char16_t>(Rd16(body.data() + at + 2 * i))
                              : static_cast<char16_t>(body[at + i]));
    at += bytes;
  } else {
    if (!b.Has(at, cch)) return false;
    out.text = platform::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(body.data() + at), cch));
    at += cch;
  }
  if (!b.Has(at, cce)) return false;
  out.formulaAt = at;
  out.formula = body.subspan(at, cce);
  return true;
}

std::u16string_view BuiltInNameText(std::uint8_t code) {
  return code < kBuiltInNames.size() ? kBuiltInNames[code] : std::u16string_view();
}

std::u16string NameDisplayText(const NameView& v) {
  if (v.BuiltIn() && v.text.size() == 1 && v.text[0] < 0x100) {
    const std::u16string_view t = BuiltInNameText(static_cast<std::uint8_t>(v.text[0]));
    if (!t.empty()) return std::u16string(t);
  }
  return v.text;
}

int XP_SetNameW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                std::int32_t ey, std::int32_t SpecialOption, std::u16string_view szName) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr || fcb->pBookFcb == nullptr) return -3;
  if (fcb->fReadMode) return -6;
  if (!fcb->IsBiff8() || fcb->pBookFcb->fExtSupBook) return -34;
  if (SheetNo < 0 || SheetNo >= fcb->nSheetMax) return -4;
  const bool removeOnly = sx == -1 && sy == -1 && ex == -1 && ey == -1;
  if (!removeOnly) {
    if (ey == -1) ey = sy;
    if (ex == -1) ex = sx;
    if (sx > ex) std::swap(sx, ex);
    if (sy > ey) std::swap(sy, ey);
    if (sx < 0 || ex > 255 || sy < 0 || ey > 65535) return -32;
  }
  const bool builtIn = SpecialOption != 0;
  std::u16string text;
  if (builtIn) {
    text.push_back(static_cast<char16_t>(SpecialOption & 0xFF));
  } else {
    if (szName.empty() || szName.size() > kNameMaxChars) return -34;
    text = szName;
  }
  const auto itab = static_cast<std::uint16_t>(SheetNo + 1);

  // The names this definition replaces or removes, and whether removing
  // them would move a template name that the template's formulas may name
  // by its position in the list.
  std::vector<ListNode*> same;
  bool carriedAfterRemoved = false;
  for (ListNode* n = fcb->NameList.headp(); n; n = n->nextp) {
    if (n->id() != kRecName) continue;
    NameView v;
    const bool match =
        ReadName(std::span<const std::uint8_t>(n->body(), n->len()), true, v) && SameName(v, itab, builtIn, text);
    if (match) {
      same.push_back(n);
    } else if (n->key != kNameMadeHere && same.size() > (removeOnly ? 0u : 1u)) {
      carriedAfterRemoved = true;
    }
  }
  if (carriedAfterRemoved) return -6;

  ListNodePtr fresh;
  int len = 0;
  if (!removeOnly) {
    const int xti = RefTableAccess(fcb, SheetNo);
    if (xti < 0) return xti;
    std::vector<std::uint8_t>& rec = fcb->pRecBuf;
    if (rec.size() < kNameHead + 2 * kNameMaxChars + kRefArea3dSize) rec.resize(10240);
    std::uint8_t* b = rec.data();
    std::fill(b, b + kNameHead, std::uint8_t{0});
    std::size_t nameBytes = 1;
    if (builtIn) {
      Wr16(b, kNameBuiltIn);
      b[3] = 1;
      b[15] = static_cast<std::uint8_t>(SpecialOption & 0xFF);
    } else {
      UniHeader ush{};
      const int n = SetUNI_STRINGW(ush, std::span<std::uint8_t>(b + kNameHead, 2 * kNameMaxChars), text);
      if (n < 0 || UniHeaderCount(ush) != text.size()) return -34;
      b[3] = static_cast<std::uint8_t>(UniHeaderCount(ush));
      b[14] = ush[2];
      nameBytes = static_cast<std::size_t>(n);
    }
    const bool oneCell = sx == ex && sy == ey;
    Wr16(b + 4, oneCell ? kRefRef3dSize : kRefArea3dSize);
    Wr16(b + 8, itab);
    std::uint8_t* f = b + kNameHead + nameBytes;
    Wr16(f + 1, static_cast<std::uint32_t>(xti));
    if (oneCell) {
      f[0] = kPtgRef3d;
      Wr16(f + 3, static_cast<std::uint32_t>(sy));
      Wr16(f + 5, static_cast<std::uint32_t>(sx));
    } else {
      f[0] = kPtgArea3d;
      Wr16(f + 3, static_cast<std::uint32_t>(sy));
      Wr16(f + 5, static_cast<std::uint32_t>(ey));
      Wr16(f + 7, static_cast<std::uint32_t>(sx));
      Wr16(f + 9, static_cast<std::uint32_t>(ex));
    }
    len = static_cast<int>(kNameHead + nameBytes) + (oneCell ? kRefRef3dSize : kRefArea3dSize);
    // Replacing a longer node's body in place needs no new node.
    if (same.empty() || same.front()->room < len || same.front()->dlen != same.front()->len()) {
      fresh = List::CreateRec(kRecName, len, b, 0, 0, 0, len);
      if (!fresh) return -40;
      fresh->key = same.empty() ? kNameMadeHere : same.front()->key;
    }
  }

  // From here nothing fails.
  List& list = fcb->NameList;
  std::size_t next = 0;
  ListNode* prev = nullptr;
  for (ListNode* n = list.headp(); n && next < same.size();) {
    ListNode* following = n->nextp;
    if (n != same[next]) {
      prev = n;
      n = following;
      continue;
    }
    if (next == 0 && !removeOnly) {
      if (fresh) {
        ListNode* made = fresh.get();
        list.AddRec(prev, std::move(fresh));
        list.DelRec(n, made);
        prev = made;
      } else {
        list.Rewrite(n, len, fcb->pRecBuf.data());
        prev = n;
      }
    } else {
      list.DelRec(n, prev);
    }
    ++next;
    n = following;
  }
  if (fresh) list.AddRec(list.tailp(), std::move(fresh));
  return 0;
}

int Set_NameLst(std::uint32_t dwID, int bInsertMode, std::int32_t nSheetNo, std::int32_t nSheetCnt) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr || fcb->pBookFcb == nullptr) return -3;
  if (fcb->fReadMode) return -6;
  if (nSheetNo < 0 || nSheetCnt < 1 || nSheetNo > 0xFFFE || nSheetCnt > 0xFFFE) return -34;
  const bool insert = bInsertMode != 0;
  const bool biff8 = fcb->IsBiff8();
  const int d = nSheetNo;
  const int c = nSheetCnt;

  if (biff8) {
    // Entries of other books (and of add-ins) name sheets that are not ours.
    const int own = FindOwnSupBook(*fcb);
    for (ListNode* n = fcb->XtiList.headp(); n && own >= 0; n = n->nextp) {
      if (n->len() < 6 || Rd16(n->body()) != static_cast<std::uint32_t>(own)) continue;
      std::uint16_t first = Rd16(n->body() + 2);
      std::uint16_t last = Rd16(n->body() + 4);
      RenumberRange(first, last, insert, d, c);
      Wr16(n->body() + 2, first);
      Wr16(n->body() + 4, last);
    }
  }

  ListNode* prev = nullptr;
  for (ListNode* n = fcb->NameList.headp(); n;) {
    ListNode* following = n->nextp;
    NameView v;
    if (n->id() == kRecName && ReadName(std::span<const std::uint8_t>(n->body(), n->len()), biff8, v)) {
      const int sheet = static_cast<int>(v.itab) - 1;  // -1 for a book-level name
      if (!insert && sheet >= d && sheet < d + c) {
        fcb->NameList.DelRec(n, prev);
        n = following;
        continue;
      }
      if (sheet >= d) Wr16(n->body() + 8, static_cast<std::uint32_t>(insert ? v.itab + c : v.itab - c));
      if (!biff8)
        RenumberTokens5(std::span<std::uint8_t>(n->body() + v.formulaAt, v.formula.size()), insert, d, c);
    }
    prev = n;
    n = following;
  }
  return 0;
}

}  // namespace QorvexR
