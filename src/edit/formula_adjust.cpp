// Reference adjustment of formulas and defined names for row and column
// insertion and deletion.
//
// Reference operands (data after the token id):
//   BIFF8 ptgRef       OFFSET SIZE DESCRIPTION
//                      0      2    row
//                      2      2    column in the low byte, bit 14 column
//                                  relative, bit 15 row relative
//   BIFF8 ptgArea      0 first row (2), 2 last row (2), 4 first column word
//                      (2), 6 last column word (2)
//   BIFF8 3-D forms    0 XTI index (2), then as ptgRef / ptgArea
//   BIFF5 ptgRef       0 row in bits 0-13, bit 14 column relative, bit 15
//                      row relative (2); 2 column (1)
//   BIFF5 ptgArea      0 first row word (2), 2 last row word (2), 4 first
//                      column (1), 5 last column (1)
//   BIFF5 3-D forms    0 EXTERNSHEET index, negative for the book itself
//                      (2); 2 unused (8); 10 first sheet (2); 12 last sheet
//                      (2); then as ptgRef / ptgArea
//   ptgExp, ptgTbl     0 row of the anchor cell (2), 2 its column (2)
//
// Records read and changed:
//   FORMULA 0x0006     OFFSET SIZE DESCRIPTION
//                      0      2    row
//                      2      2    column
//                      20     2    token bytes (cce)
//                      22     cce  tokens
//   ARRAY 0x0221       0 first row (2), 2 last row (2), 4 first column (1),
//                      5 last column (1), 12 token bytes (2), 14 tokens
//   TABLE 0x0236       0 first row (2), 2 last row (2), 4 first column (1),
//                      5 last column (1), 6 options (2; 0x0008 two inputs),
//                      8 row and 10 column of the (row) input cell (2 each),
//                      12 row and 14 column of the column input cell (2 each,
//                      two-input tables only)
//   NAME 0x0018 BIFF8  3 name length in characters (1), 4 formula bytes (2),
//                      14 option byte of the name (bit 0: 16-bit
//                      characters), 15 name, then the formula
//   NAME 0x0018 BIFF5  3 name length (1), 4 formula bytes (2), 14 name (8-bit
//                      characters), then the formula
//   SUPBOOK 0x01AE     2 marker (2): 0x0401 for the book itself
//   XTI entry          0 SUPBOOK index (2), 2 first sheet (2), 4 last sheet (2)
#include "edit/formula_adjust.h"

#include <algorithm>
#include <vector>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "formula/formula_param.h"
#include "model/cell_records.h"

namespace QorvexR {
namespace {

constexpr std::int32_t kColumnCount = 256;
constexpr std::uint16_t kOwnBookMarker = 0x0401;

// The edited axis: rows or columns first..first+count-1 inserted or deleted
// on a sheet of limit rows or columns.
struct Axis {
  bool rows = true;
  bool insert = true;
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t limit = 0;
  std::int32_t last() const { return limit - 1; }
  bool Deletes(std::int32_t v) const { return !insert && v >= first && v - first < count; }
};

// What becomes of a position or span.
enum class Move { kSame, kMoved, kGone, kPast, kCut };

// 0 with the axis of a valid edit, else -32 (errLocate).
int MakeAxis(const AddrEdit& edit, bool biff8, Axis& a) {
  const bool rows = edit.kind == AddrEditKind::kInsertRows || edit.kind == AddrEditKind::kDeleteRows;
  a.rows = rows;
  a.insert = edit.kind == AddrEditKind::kInsertRows || edit.kind == AddrEditKind::kInsertColumns;
  a.limit = rows ? MaxRowCountTable[biff8 ? 1 : 0] : kColumnCount;
  a.first = edit.first;
  a.count = edit.count;
  if (edit.first < 0 || edit.count < 1 || edit.first >= a.limit || edit.count > a.limit - edit.first)
    return kAdjustOffSheet;
  return 0;
}

// One position.
Move MovePos(const Axis& a, std::int32_t& v) {
  if (v < a.first) return Move::kSame;
  if (a.insert) {
    if (v > a.last() - a.count) return Move::kPast;
    v += a.count;
    return Move::kMoved;
  }
  if (v - a.first < a.count) return Move::kGone;
  v -= a.count;
  return Move::kMoved;
}

// The two ends of a reference area, lo <= hi.
Move MoveOrderedSpan(const Axis& a, std::int32_t& lo, std::int32_t& hi) {
  const std::int32_t last = a.last();
  if (lo == 0 && hi == last) return Move::kSame;  // whole rows or columns keep spanning
  std::int32_t nlo = lo, nhi = hi;
  const std::int32_t end = a.first + a.count;
  if (a.insert) {
    if (lo >= a.first) nlo = lo + a.count;
    if (hi >= a.first && hi != last) nhi = hi + a.count;  // an end on the last row stays there
    if (nlo > last || nhi > last) return Move::kPast;
  } else {
    if (lo >= a.first && hi < end) return Move::kGone;
    if (lo >= end) nlo = lo - a.count;
    else if (lo >= a.first) nlo = a.first;  // shrinks to the first row after the block
    if (hi != last) {
      if (hi >= end) nhi = hi - a.count;
      else if (hi >= a.first) nhi = a.first - 1;  // shrinks to the last row before it
    }
  }
  if (nlo == lo && nhi == hi) return Move::kSame;
  lo = nlo;
  hi = nhi;
  return Move::kMoved;
}

Move MoveSpan(const Axis& a, std::int32_t& lo, std::int32_t& hi) {
  if (lo <= hi) return MoveOrderedSpan(a, lo, hi);
  return MoveOrderedSpan(a, hi, lo);  // corners stored the other way round
}

// The range of an array formula or data table moves as a whole; an edit
// line through it cuts it.
Move MoveRange(const Axis& a, std::int32_t& lo, std::int32_t& hi) {
  if (lo > hi) return Move::kCut;
  if (hi < a.first) return Move::kSame;
  if (a.insert) {
    if (lo < a.first) return Move::kCut;
    if (hi > a.last() - a.count) return Move::kPast;
    lo += a.count;
    hi += a.count;
    return Move::kMoved;
  }
  if (lo - a.first >= a.count) {
    lo -= a.count;
    hi -= a.count;
    return Move::kMoved;
  }
  return Move::kCut;  // a deleted block that takes some of it (or all of it, with a cell left outside)
}

// A row or column field of an operand: offset, width (1 or 2) and the bits
// holding the value (the others are flags and stay).
struct Field {
  std::uint8_t off;
  std::uint8_t width;
  std::uint16_t mask;
};
struct CellLayout {
  Field row, col;
};
struct SpanLayout {
  Field row1, row2, col1, col2;
};

constexpr Field kRow8{0, 2, 0xFFFF};
constexpr CellLayout kRef8{kRow8, {2, 2, 0x00FF}};
constexpr CellLayout kRef5{{0, 2, 0x3FFF}, {2, 1, 0xFF}};
constexpr SpanLayout kArea8{kRow8, {2, 2, 0xFFFF}, {4, 2, 0x00FF}, {6, 2, 0x00FF}};
constexpr SpanLayout kArea5{{0, 2, 0x3FFF}, {2, 2, 0x3FFF}, {4, 1, 0xFF}, {5, 1, 0xFF}};
constexpr CellLayout kAnchor{kRow8, {2, 2, 0xFFFF}};
constexpr SpanLayout kRange{kRow8, {2, 2, 0xFFFF}, {4, 1, 0xFF}, {5, 1, 0xFF}};
constexpr CellLayout kInputCell1{{8, 2, 0xFFFF}, {10, 2, 0xFFFF}};
constexpr CellLayout kInputCell2{{12, 2, 0xFFFF}, {14, 2, 0xFFFF}};

std::int32_t GetField(const std::uint8_t* base, Field f) {
  const std::uint32_t raw = f.width == 2 ? Rd16(base + f.off) : base[f.off];
  return static_cast<std::int32_t>(raw & f.mask);
}

void SetField(std::uint8_t* base, Field f, std::int32_t v) {
  if (f.width == 1) {
    base[f.off] = static_cast<std::uint8_t>(v);
    return;
  }
  const std::uint32_t raw = Rd16(base + f.off);
  Wr16(base + f.off, (raw & ~static_cast<std::uint32_t>(f.mask)) | (static_cast<std::uint32_t>(v) & f.mask));
}

// Moves the cell at base (fields of l) along a; writes only with write.
Move AdjustCell(std::uint8_t* base, const CellLayout& l, const Axis& a, bool write) {
  const Field f = a.rows ? l.row : l.col;
  std::int32_t v = GetField(base, f);
  const Move m = MovePos(a, v);
  if (write && m == Move::kMoved) SetField(base, f, v);
  return m;
}

// Moves the span at base (fields of l) along a, with mover.
Move AdjustSpan(std::uint8_t* base, const SpanLayout& l, const Axis& a, bool write,
                Move (*mover)(const Axis&, std::int32_t&, std::int32_t&)) {
  const Field f1 = a.rows ? l.row1 : l.col1;
  const Field f2 = a.rows ? l.row2 : l.col2;
  std::int32_t lo = GetField(base, f1), hi = GetField(base, f2);
  const Move m = mover(a, lo, hi);
  if (write && m == Move::kMoved) {
    SetField(base, f1, lo);
    SetField(base, f2, hi);
  }
  return m;
}

// True when the 3-D token whose data starts at op names exactly the edited
// sheet of the book itself.
bool NamesEditedSheet(const std::uint8_t* op, const AdjustScope& s, std::int32_t sheet) {
  if (s.biff8) {
    const std::uint16_t xti = Rd16(op);
    return xti < s.xtiEdited.size() && s.xtiEdited[xti] != 0;
  }
  const auto ixals = static_cast<std::int16_t>(Rd16(op));
  return ixals < 0 && Rd16(op + 10) == sheet && Rd16(op + 12) == sheet;
}

// Counts of a pass, or the refusal that ends it.
int Refusal(Move m) {
  if (m == Move::kPast) return kAdjustOffSheet;
  if (m == Move::kCut) return kAdjustRefused;
  return 0;
}

// One pass over a token stream: the number of tokens that change, or a
// refusal. Writes only with write (and a pass that writes follows a pass
// that did not refuse).
int WalkTokens(std::span<std::uint8_t> t, const Axis& a, const AdjustScope& s, std::int32_t sheet, bool write) {
  int changed = 0;
  for (std::size_t pos = 0; pos < t.size();) {
    const int n = s.biff8 ? FormulaTokenSize(t, pos) : FormulaTokenSize5(t, pos);
    if (n < 0) return kAdjustRefused;
    const std::uint8_t id = t[pos];
    const std::uint8_t row = FormulaParamRow(id);
    std::uint8_t* op = t.data() + pos + 1;
    const std::size_t sheetBytes = s.biff8 ? 2 : 14;
    Move m = Move::kSame;
    std::uint8_t errRow = 0;
    switch (row) {
      case 0x01:  // ptgExp
      case 0x02:  // ptgTbl
        if (s.ownSheetEdited) {
          m = AdjustCell(op, kAnchor, a, write);
          if (m == Move::kGone) m = Move::kCut;  // the anchor goes, this cell stays
        }
        break;
      case 0x24:  // ptgRef
        if (s.ownSheetEdited) m = AdjustCell(op, s.biff8 ? kRef8 : kRef5, a, write);
        errRow = 0x2A;
        break;
      case 0x25:  // ptgArea
        if (s.ownSheetEdited) m = AdjustSpan(op, s.biff8 ? kArea8 : kArea5, a, write, MoveSpan);
        errRow = 0x2B;
        break;
      case 0x2C:  // ptgRefN
      case 0x2D:  // ptgAreaN
        if (!s.inName) return kAdjustRefused;
        break;
      case 0x3A:  // ptgRef3d
        if (NamesEditedSheet(op, s, sheet)) m = AdjustCell(op + sheetBytes, s.biff8 ? kRef8 : kRef5, a, write);
        errRow = 0x3C;
        break;
      case 0x3B:  // ptgArea3d
        if (NamesEditedSheet(op, s, sheet))
          m = AdjustSpan(op + sheetBytes, s.biff8 ? kArea8 : kArea5, a, write, MoveSpan);
        errRow = 0x3D;
        break;
      default:
        break;
    }
    if (int rc = Refusal(m); rc != 0) return rc;
    if (m == Move::kGone && write) t[pos] = static_cast<std::uint8_t>(errRow + (id - row));  // class kept
    if (m != Move::kSame) ++changed;
    pos += static_cast<std::size_t>(n);
  }
  return changed;
}

// One pass over a stored FORMULA image (see AdjustFormulaImage).
int WalkImage(std::span<std::uint8_t> img, const Axis& a, const AdjustScope& s, std::int32_t sheet, bool write) {
  if (img.size() < 4 || Rd16(img.data()) != kRecFormula) return kAdjustRefused;
  const std::size_t len = Rd16(img.data() + 2);
  if (len < 22 || 4 + len > img.size()) return kAdjustRefused;
  std::uint8_t* body = img.data() + 4;
  const std::size_t cce = Rd16(body + 20);
  if (22 + cce > len) return kAdjustRefused;
  int changed = WalkTokens({body + 22, cce}, a, s, sheet, write);
  if (changed < 0) return changed;
  for (std::size_t pos = 4 + len; pos < img.size();) {
    if (img.size() - pos < 4) return kAdjustRefused;
    const std::uint16_t id = Rd16(img.data() + pos);
    const std::size_t rlen = Rd16(img.data() + pos + 2);
    if (rlen > img.size() - pos - 4) return kAdjustRefused;
    std::uint8_t* rec = img.data() + pos + 4;
    Move m = Move::kSame;
    if (id == kRecArray) {
      if (rlen < 14 || 14 + static_cast<std::size_t>(Rd16(rec + 12)) > rlen) return kAdjustRefused;
      if (s.ownSheetEdited) m = AdjustSpan(rec, kRange, a, write, MoveRange);
      const int rc = WalkTokens({rec + 14, Rd16(rec + 12)}, a, s, sheet, write);
      if (rc < 0) return rc;
      changed += rc;
    } else if (id == kRecTable && s.ownSheetEdited) {
      if (rlen < 16) return kAdjustRefused;
      m = AdjustSpan(rec, kRange, a, write, MoveRange);
      for (const CellLayout* in : {&kInputCell1, &kInputCell2}) {
        if (in == &kInputCell2 && (Rd16(rec + 6) & 0x0008) == 0) break;
        Move mi = AdjustCell(rec, *in, a, write);
        if (mi == Move::kGone) mi = Move::kCut;  // an input cell deleted from under the table
        if (int rc = Refusal(mi); rc != 0) return rc;
        if (mi != Move::kSame) ++changed;
      }
    }
    if (int rc = Refusal(m); rc != 0) return rc;
    if (m != Move::kSame) ++changed;
    pos += 4 + rlen;
  }
  return changed;
}

// The formula tokens of a NAME record; false when the record cannot hold
// the formula it declares.
bool NameFormula(ListNode& n, bool biff8, std::span<std::uint8_t>& out) {
  const std::size_t len = n.len();
  if (len < 14) return false;
  std::uint8_t* b = n.body();
  const std::size_t cce = Rd16(b + 4);
  if (cce == 0) {
    out = {};
    return true;
  }
  std::size_t start = 14 + b[3];
  if (biff8) {
    if (len < 15) return false;
    start = 15 + static_cast<std::size_t>(b[3]) * ((b[14] & 0x01) ? 2 : 1);
  }
  if (start > len || cce > len - start) return false;
  out = {b + start, cce};
  return true;
}

// For each XTI entry of a BIFF8 book: 1 when it names exactly sheet of the
// book itself.
std::vector<std::uint8_t> XtiNamingSheet(const CFCB& fcb, std::int32_t sheet) {
  int own = -1;
  int index = 0;
  for (const ListNode* n = fcb.SupBookList.headp(); n && own < 0; n = n->nextp) {
    if (n->id() != kRecSupBook) continue;
    if (n->len() >= 4 && Rd16(n->body() + 2) == kOwnBookMarker) own = index;
    ++index;
  }
  std::vector<std::uint8_t> out;
  for (const ListNode* n = fcb.XtiList.headp(); n; n = n->nextp) {
    const std::uint8_t* b = n->body();
    out.push_back(own >= 0 && n->len() >= 6 && Rd16(b) == own && Rd16(b + 2) == sheet && Rd16(b + 4) == sheet);
  }
  return out;
}

// One pass over the book: the number of formulas and names that change, or
// a refusal.
int WalkBook(CFCB& fcb, const AddrEdit& edit, const Axis& a, std::span<const std::uint8_t> xti, bool write) {
  const bool biff8 = fcb.IsBiff8();
  int changed = 0;
  for (std::int32_t sheetNo = 0; sheetNo < fcb.nSheetMax; ++sheetNo) {
    CSCB* scb = fcb.scbCtrl.Get(sheetNo);
    if (!scb || scb->IsCarried()) continue;
    AdjustScope scope;
    scope.biff8 = biff8;
    scope.ownSheetEdited = sheetNo == edit.sheet;
    scope.xtiEdited = xti;
    ListEx& cells = scb->cellList;
    for (int y = cells.NextRow(0); y >= 0; y = cells.NextRow(y + 1)) {
      const std::span<std::uint8_t> run = cells.MutableRowImages(y);
      for (std::size_t off = 0; off < run.size();) {
        const std::size_t n = StoredImageSize(run.data() + off, run.size() - off);
        if (n == 0) return kAdjustRefused;
        const std::uint8_t* img = run.data() + off;
        const bool gone = scope.ownSheetEdited && a.Deletes(a.rows ? Rd16(img + 4) : Rd16(img + 6));
        if (Rd16(img) == kRecFormula && !gone) {
          const int rc = WalkImage(run.subspan(off, n), a, scope, edit.sheet, write);
          if (rc < 0) return rc;
          if (rc > 0) ++changed;
        }
        off += n;
      }
    }
  }
  AdjustScope names;
  names.biff8 = biff8;
  names.inName = true;
  names.xtiEdited = xti;
  for (ListNode* n = fcb.NameList.headp(); n; n = n->nextp) {
    if (n->id() != kRecName) continue;
    std::span<std::uint8_t> tokens;
    if (!NameFormula(*n, biff8, tokens)) return kAdjustRefused;
    const int rc = WalkTokens(tokens, a, names, edit.sheet, write);
    if (rc < 0) return rc;
    if (rc > 0) ++changed;
  }
  return changed;
}

// Checks the edit, runs walk(axis, false) and, unless checkOnly or the
// check refused, walk(axis, true).
template <class Walk>
int CheckThenRewrite(const AddrEdit& edit, bool biff8, bool checkOnly, Walk&& walk) {
  Axis a;
  if (int rc = MakeAxis(edit, biff8, a); rc != 0) return rc;
  const int rc = walk(a, false);
  if (rc < 0 || checkOnly) return rc;
  return walk(a, true);
}

}  // namespace

int FormulateAddrChange(std::span<std::uint8_t> tokens, const AddrEdit& edit, const AdjustScope& scope,
                        bool checkOnly) {
  return CheckThenRewrite(edit, scope.biff8, checkOnly,
                          [&](const Axis& a, bool write) { return WalkTokens(tokens, a, scope, edit.sheet, write); });
}

int AdjustFormulaImage(std::span<std::uint8_t> image, const AddrEdit& edit, const AdjustScope& scope,
                       bool checkOnly) {
  return CheckThenRewrite(edit, scope.biff8, checkOnly,
                          [&](const Axis& a, bool write) { return WalkImage(image, a, scope, edit.sheet, write); });
}

int AdjustBookReferences(CFCB& fcb, const AddrEdit& edit, bool checkOnly) {
  if (edit.sheet < 0 || edit.sheet >= fcb.nSheetMax) return -4;
  const bool biff8 = fcb.IsBiff8();
  const std::vector<std::uint8_t> xti = biff8 ? XtiNamingSheet(fcb, edit.sheet) : std::vector<std::uint8_t>{};
  return CheckThenRewrite(edit, biff8, checkOnly,
                          [&](const Axis& a, bool write) { return WalkBook(fcb, edit, a, xti, write); });
}

}  // namespace QorvexR
