// Template variables: enumeration, the write family, text-box replacement.
//
// A text box is a TXO record followed by two CONTINUE records, all three
// carried in the sheet's drawList with the text flag:
//
// TXO body (18 bytes as written by spreadsheets; 14 are needed here):
//   OFFSET SIZE DESCRIPTION
//   0      2    options (alignment, lock)
//   2      2    orientation
//   4      6    reserved
//   10     2    cchText: character count of the text
//   12     2    cbRuns: byte length of the formatting runs
//   14     4    font of an empty text box, reserved
//
// First CONTINUE, the text:
//   OFFSET SIZE DESCRIPTION
//   0      1    BIFF8 only: option byte, 0 one byte per character, 1 UTF-16
//   .      n    cchText characters (BIFF5: cchText bytes of code page 932)
//
// Second CONTINUE, the formatting runs, 8 bytes each; the last run marks the
// end of the text:
//   OFFSET SIZE DESCRIPTION
//   0      2    first character of the run
//   2      2    font index
//   4      4    reserved
//
// A text box that receives a value gets one text record holding as much of
// the value as one CONTINUE takes (8223 bytes of characters after the option
// byte in BIFF8, 8224 bytes in BIFF5) and a runs record of exactly two runs:
// the old first font from character 0, and font 0 from the end of the text.
#include "template/variables.h"

#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "biff/biff_string.h"
#include "biff/record_ids.h"
#include "engine/cell_write.h"
#include "engine/fcb.h"
#include "model/cell_records.h"
#include "platform/codepage.h"
#include "read/record_reader.h"
#include "template/var_name.h"

namespace QorvexR {
namespace {

constexpr int kErrParam = -34;
constexpr int kErrVarPoint = -37;
constexpr int kErrMemory = -40;

constexpr std::size_t kTxoCchText = 10;
constexpr std::size_t kTxoCbRuns = 12;
constexpr std::size_t kTxoMinLen = 14;
constexpr std::size_t kRunsLen = 16;
constexpr std::size_t kText8Room = kMaxRecordBody - 1;  // characters after the option byte
constexpr std::size_t kText5Room = kMaxRecordBody;

std::atomic<std::int32_t> g_insertMode{0};

// The variable table of a sheet, or null; *rc gets -3 or -4 when the book or
// the sheet number is unknown, -37 when the sheet has no table.
CVarName* SheetVars(std::uint32_t dwID, std::int32_t SheetNo, int* rc) {
  CFCB* fcb = FcbFromId(dwID);
  if (int c = CheckFS(fcb, SheetNo); c != 0) {
    *rc = c;
    return nullptr;
  }
  CSCB* scb = fcb->scbCtrl.Get(SheetNo);
  if (scb == nullptr) {
    *rc = kErrVarPoint;
    return nullptr;
  }
  return &scb->varName;
}

// Calls write(column, row) at every record of the name shifted by (x, y).
template <class Write>
int WriteEach(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view name, std::int32_t x, std::int32_t y,
              Write&& write) {
  std::int32_t pix = -1, col = 0, row = 0, xf = 0;
  int rc = XP_GetVarNameInfo(dwID, SheetNo, name, &col, &row, &xf, &pix);
  if (rc != 0) return rc;
  do {
    if (int w = write(ShiftedPos(col, x), ShiftedPos(row, y)); w != 0) return w;
  } while (XP_GetVarNameInfo(dwID, SheetNo, name, &col, &row, &xf, &pix) == 0);
  if (CFCB* fcb = FcbFromId(dwID)) fcb->fOverlay = 1;
  return 0;
}

// The trimmed text of a text record: cch characters after the option byte
// (BIFF8) or cch bytes of code page 932 (BIFF5), bounded by the record.
std::u16string TextOf(const ListNode& n, std::uint16_t cch, bool bBiff8) {
  const RecBody body(n.body(), n.len() < n.dlen ? n.len() : n.dlen);
  CBiffString decoder;
  decoder.GetUniString(body.From(0), cch, bBiff8);
  return std::u16string(StrLFSpcCutW(decoder.Unicode()));
}

// The text record of value, and its character count.
std::vector<std::uint8_t> TextRecord(std::u16string_view value, bool bBiff8, std::uint16_t& count) {
  std::vector<std::uint8_t> rec;
  if (bBiff8) {
    rec.resize(1 + kText8Room);
    UniHeader ush{};
    const int bytes = SetUNI_STRINGW(ush, std::span<std::uint8_t>(rec.data() + 1, kText8Room), value);
    rec[0] = ush[2] & kUniWide;
    rec.resize(1 + static_cast<std::size_t>(bytes < 0 ? 0 : bytes));
    count = UniHeaderCount(ush);
  } else {
    const std::string ansi = platform::Utf16ToAnsi(value);
    const std::size_t n = AnsiCutPoint(ansi, ansi.size() < kText5Room ? ansi.size() : kText5Room);
    rec.assign(ansi.begin(), ansi.begin() + static_cast<std::ptrdiff_t>(n));
    count = static_cast<std::uint16_t>(n);
  }
  return rec;
}

// The runs record: the first font of the old runs (0 when it has none) from
// character 0, font 0 from the end of the text.
std::array<std::uint8_t, kRunsLen> RunsRecord(const ListNode* oldRuns, std::uint16_t count) {
  std::array<std::uint8_t, kRunsLen> rec{};
  std::uint16_t font = 0;
  if (oldRuns != nullptr) RecBody(oldRuns->body(), oldRuns->len() < oldRuns->dlen ? oldRuns->len() : oldRuns->dlen).U16(2, font);
  Wr16(rec.data() + 2, font);
  Wr16(rec.data() + 8, count);
  return rec;
}

ListNodePtr DrawNode(std::uint16_t id, const std::uint8_t* body, std::size_t len, std::uint64_t key) {
  ListNodePtr n = List::CreateRec(id, static_cast<int>(len), body, 0, 0, 0, static_cast<int>(len));
  if (n) n->key = key;
  return n;
}

// One text box to change.
struct TextBoxChange {
  ListNode* txo = nullptr;
  ListNode* text = nullptr;
  ListNode* runs = nullptr;      // null when the template has none after the text
  ListNodePtr newText;
  ListNodePtr newRuns;
  std::uint32_t index = 0;       // the TXO's number on the sheet
  std::uint16_t count = 0;       // characters of the new text
};

}  // namespace

std::u16string_view StrLFSpcCutW(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

int XP_GetVarNameInfo(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t* wx,
                      std::int32_t* wy, std::int32_t* wxfno, std::int32_t* pix) {
  int rc = 0;
  const CVarName* vars = SheetVars(dwID, SheetNo, &rc);
  if (vars == nullptr) return rc;
  std::uint32_t ix = 0;
  if (pix == nullptr || *pix < 0) {
    if (!vars->Start(szVarName, &ix)) return kErrVarPoint;
  } else {
    ix = static_cast<std::uint32_t>(*pix) + 1;
    const XLRec_VarName* r = vars->at(ix);
    if (r == nullptr || !SameVarName(r->name, szVarName)) return kErrVarPoint;
  }
  const XLRec_VarName* r = vars->at(ix);
  if (wx) *wx = r->col;
  if (wy) *wy = r->row;
  if (wxfno) *wxfno = r->ixfe;
  if (pix) *pix = static_cast<std::int32_t>(ix);
  return 0;
}

int XP_GetHensuPosW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, VarPoint* pPoint) {
  std::int32_t x = 0, y = 0;
  const int rc = XP_GetVarNameInfo(dwID, SheetNo, szVarName, &x, &y, nullptr, nullptr);
  if (rc == 0 && pPoint) *pPoint = {x, y};
  return rc;
}

int XP_GetHensuPos2W(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, VarPoint* pPoint,
                     std::int32_t* nPos, std::int32_t* nFlg) {
  if (nPos == nullptr || nFlg == nullptr) return kErrParam;
  int rc = 0;
  const CVarName* vars = SheetVars(dwID, SheetNo, &rc);
  if (vars == nullptr) return rc;
  const XLRec_VarName* r = nullptr;
  if (*nFlg == 0) {
    // No record of the name lies past (65535, 65535): the one before the
    // insertion point is the last record of the name.
    std::uint32_t ix = 0;
    vars->Search(szVarName, 65535, 65535, &ix);
    r = ix > 0 ? vars->at(ix - 1) : nullptr;
    if (r == nullptr || !SameVarName(r->name, szVarName)) return kErrVarPoint;
    *nPos = static_cast<std::int32_t>(ix - 1);
    *nFlg = 1;
  } else {
    if (*nPos < 0) return kErrVarPoint;
    r = vars->at(static_cast<std::uint32_t>(*nPos));
    if (r == nullptr || !SameVarName(r->name, szVarName)) {
      *nPos = -1;
      return 0;
    }
  }
  if (pPoint) *pPoint = {r->col, r->row};
  return 0;
}

int HensuToStr(List& drawList, CBitTable& txoVarBits, bool bBiff8, std::u16string_view szVarName,
               std::u16string_view szCnvString) {
  // First the text boxes that show the name and their new records, so that
  // running out of memory leaves the list as it was.
  std::vector<TextBoxChange> changes;
  enum { kIdle, kText, kRuns } state = kIdle;
  ListNode* txo = nullptr;
  std::uint32_t txoCount = 0;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t open = kNone;  // the change whose runs come next
  try {
    for (ListNode* n = drawList.headp(); n != nullptr; n = n->nextp) {
      const std::uint16_t id = n->id();
      const bool textFlag = (n->key & 0xFF) != 0;
      if (id == kRecTxo) {
        txo = n;
        ++txoCount;
        state = kText;
        open = kNone;
        continue;
      }
      if (id == kRecContinue && textFlag && state == kText) {
        state = kRuns;
        std::uint16_t cch = 0;
        const RecBody txoBody(txo->body(), txo->len() < txo->dlen ? txo->len() : txo->dlen);
        if (!txoBody.Has(0, kTxoMinLen) || !txoBody.U16(kTxoCchText, cch)) continue;
        if (!SameVarName(TextOf(*n, cch, bBiff8), szVarName)) continue;
        TextBoxChange c;
        c.txo = txo;
        c.text = n;
        c.index = txoCount - 1;
        const std::vector<std::uint8_t> text = TextRecord(szCnvString, bBiff8, c.count);
        c.newText = DrawNode(kRecContinue, text.data(), text.size(), n->key);
        if (!c.newText) return kErrMemory;
        changes.push_back(std::move(c));
        open = changes.size() - 1;
        continue;
      }
      if (id == kRecContinue && textFlag && state == kRuns) {
        if (open != kNone) changes[open].runs = n;
        state = kIdle;
        open = kNone;
        continue;
      }
      state = kIdle;
      open = kNone;
    }
    for (TextBoxChange& c : changes) {
      const auto runs = RunsRecord(c.runs, c.count);
      // A text box without a runs record gets one right after its text.
      c.newRuns = DrawNode(kRecContinue, runs.data(), runs.size(), c.runs ? c.runs->key : c.text->key + 1);
      if (!c.newRuns) return kErrMemory;
    }
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  if (changes.empty()) return kErrParam;

  // Then the changes, in list order.
  std::size_t next = 0;
  ListNode* prev = nullptr;
  for (ListNode* n = drawList.headp(); n != nullptr && next < changes.size(); prev = n, n = n->nextp) {
    TextBoxChange& c = changes[next];
    if (n == c.txo) {
      Wr16(n->body() + kTxoCchText, c.count);
      Wr16(n->body() + kTxoCbRuns, static_cast<std::uint32_t>(kRunsLen));
      txoVarBits.SetBit(c.index, szCnvString.empty() ? 1 : 0);
    } else if (n == c.text) {
      ListNode* text = c.newText.get();
      drawList.AddRec(prev, std::move(c.newText));
      drawList.DelRec(n, text);
      n = text;
      if (c.runs == nullptr) {
        ListNode* runs = c.newRuns.get();
        drawList.AddRec(n, std::move(c.newRuns));
        n = runs;
        ++next;
      }
    } else if (n == c.runs) {
      ListNode* runs = c.newRuns.get();
      drawList.AddRec(prev, std::move(c.newRuns));
      drawList.DelRec(n, runs);
      n = runs;
      ++next;
    }
  }
  return 0;
}

int XP_HensuToStrW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName,
                   std::u16string_view szCnvString) {
  CFCB* fcb = FcbFromId(dwID);
  if (int rc = CheckFS(fcb, SheetNo); rc != 0) return rc;
  CSCB* scb = fcb->scbCtrl.Get(SheetNo);
  if (scb == nullptr) return kErrParam;
  return HensuToStr(scb->drawList, scb->txoVarBits, fcb->IsBiff8(), szVarName, szCnvString);
}

int XP_WriteStrhW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                  std::int32_t y, std::u16string_view str) {
  return WriteEach(dwID, SheetNo, szVarName, x, y,
                   [&](std::int32_t cx, std::int32_t cy) { return XP_WriteStrW(dwID, SheetNo, cx, cy, str); });
}

int XP_WriteStr2hW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                   std::int32_t y, std::u16string_view str, std::int32_t xfno) {
  return WriteEach(dwID, SheetNo, szVarName, x, y, [&](std::int32_t cx, std::int32_t cy) {
    return XP_WriteStr2W(dwID, SheetNo, cx, cy, str, xfno);
  });
}

int XP_WriteInth(std::uint32_t dwID, std::int32_t SheetNo, std::string_view szVarName, std::int32_t x,
                 std::int32_t y, std::int32_t dt) {
  const std::u16string name = platform::AnsiToUtf16(szVarName);
  return WriteEach(dwID, SheetNo, name, x, y,
                   [&](std::int32_t cx, std::int32_t cy) { return XP_WriteInt(dwID, SheetNo, cx, cy, dt); });
}

int XP_WriteInt2hW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                   std::int32_t y, std::int32_t dt, std::int32_t xfno) {
  return WriteEach(dwID, SheetNo, szVarName, x, y,
                   [&](std::int32_t cx, std::int32_t cy) { return XP_WriteInt2(dwID, SheetNo, cx, cy, dt, xfno); });
}

int XP_WriteDoublehW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                     std::int32_t y, double dt) {
  return WriteEach(dwID, SheetNo, szVarName, x, y,
                   [&](std::int32_t cx, std::int32_t cy) { return XP_WriteDouble(dwID, SheetNo, cx, cy, dt); });
}

int XP_WriteDouble2hW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                      std::int32_t y, double dt, std::int32_t xfno) {
  return WriteEach(dwID, SheetNo, szVarName, x, y, [&](std::int32_t cx, std::int32_t cy) {
    return XP_WriteDouble2(dwID, SheetNo, cx, cy, dt, xfno);
  });
}

int XP_WriteFunchW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                   std::int32_t y, std::u16string_view text) {
  return WriteEach(dwID, SheetNo, szVarName, x, y,
                   [&](std::int32_t cx, std::int32_t cy) { return XP_WriteFuncW(dwID, SheetNo, cx, cy, text); });
}

int XP_WriteFunc3hW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view szVarName, std::int32_t x,
                    std::int32_t y, std::u16string_view text, std::int32_t xfno, const FUNCANSERW_t* answer) {
  return WriteEach(dwID, SheetNo, szVarName, x, y, [&](std::int32_t cx, std::int32_t cy) {
    return XP_WriteFunc3W(dwID, SheetNo, cx, cy, text, xfno, answer);
  });
}

int XM_SetKeyWordW(std::u16string_view pszKeyWord) {
  CVarName::SetKeyWord(pszKeyWord);
  return 0;
}

int XM_SetKeyWord(std::string_view pszKeyWord) { return XM_SetKeyWordW(platform::AnsiToUtf16(pszKeyWord)); }

std::int32_t XM_SetVarInsertMode(std::int32_t nInsertMode) {
  g_insertMode.store(nInsertMode, std::memory_order_relaxed);
  return nInsertMode;
}

std::int32_t XM_GetVarInsertMode() { return g_insertMode.load(std::memory_order_relaxed); }

}  // namespace QorvexR
