// Block clear, clip, copy and paste (see block.h).
//
// Records read and written besides the cell records (cell_records.h):
//   MERGEDCELLS 0x00E5  one range per stored record (merge list and clip):
//                       OFFSET SIZE DESCRIPTION
//                       0      2    first row
//                       2      2    last row
//                       4      2    first column
//                       6      2    last column
//   ROW 0x0208          0      2    row (the record's key in the ROW list)
//                       2      14   columns, height, options: copied
//   ARRAY 0x0221        0 first row (2), 2 last row (2), 4 first column (1),
//                       5 last column (1), 12 token bytes (2), 14 tokens
//   TABLE 0x0236        0 first row (2), 2 last row (2), 4 first column (1),
//                       5 last column (1)
//
// Reference operands of a BIFF8 token (data after the id):
//   ptgRef             0 row (2); 2 column in the low byte, bit 14 column
//                      relative, bit 15 row relative (2)
//   ptgArea            0 first row (2), 2 last row (2), 4 first column word
//                      (2), 6 last column word (2), flags as for ptgRef
//   ptgRef3d/Area3d    0 XTI index (2), then as ptgRef / ptgArea
//   ptgExp, ptgTbl     0 row (2), 2 column (2) of the anchor cell
//
// The clip of a sheet (ListEx): clipList holds the clipped cell images in
// key order; clipMergeList the MERGEDCELLS ranges that intersect the area
// and, for a row clip, the ROW records of the clipped rows.
#include "edit/block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "biff/record_ids.h"
#include "edit/row_col.h"
#include "engine/fcb.h"
#include "format/xf_registry.h"
#include "formula/formula_param.h"
#include "model/cell_records.h"
#include "model/list.h"
#include "model/sheet_control.h"
#include "storage/book_fcb.h"

namespace QorvexR {
namespace {

constexpr int kColumns = 256;
constexpr int kRows = 65536;  // a BIFF8 sheet
constexpr int kRefused = -1;
constexpr int kPastColumn = -2;
constexpr int kPastRow = -3;
constexpr int kBadFormula = -4;
constexpr int kErrAction = -6;
constexpr int kErrLocate = -32;
constexpr int kMemory = -40;
constexpr int kErrOther = -50;

constexpr std::int32_t kClipNone = 0;
constexpr std::int32_t kClipRows = 1;
constexpr std::int32_t kClipColumn = 2;
constexpr std::int32_t kClipBlock = 3;

// Token rows (ids without their class) that pasting changes.
constexpr std::uint8_t kPtgExp = 0x01, kPtgTbl = 0x02;
constexpr std::uint8_t kPtgRef = 0x24, kPtgArea = 0x25, kPtgRefErr = 0x2A, kPtgAreaErr = 0x2B;
constexpr std::uint8_t kPtgRef3d = 0x3A, kPtgArea3d = 0x3B, kPtgRefErr3d = 0x3C, kPtgAreaErr3d = 0x3D;
constexpr std::uint16_t kColRelative = 0x4000, kRowRelative = 0x8000;

// Columns x .. x + w - 1 of rows y .. y + h - 1.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
  int lastCol() const { return x + w - 1; }
  int lastRow() const { return y + h - 1; }
};

// The row and columns of a stored cell image.
struct Cols {
  std::uint16_t id;
  std::uint16_t len;
  int row, first, last;
};
Cols ColsOf(const std::uint8_t* img) {
  const std::uint16_t id = Rd16(img), len = Rd16(img + 2);
  const int first = Rd16(img + 6);
  return {id, len, Rd16(img + 4), first, IsMulRecord(id) ? Rd16(img + 4 + len - 2) : first};
}

// A merged range: first row, last row, first column, last column.
struct Range {
  int r1, r2, c1, c2;
  bool Intersects(const Area& a) const {
    return r1 <= a.lastRow() && a.y <= r2 && c1 <= a.lastCol() && a.x <= c2;
  }
  bool Inside(const Area& a) const { return r1 >= a.y && r2 <= a.lastRow() && c1 >= a.x && c2 <= a.lastCol(); }
  bool Overlaps(const Range& o) const { return r1 <= o.r2 && o.r1 <= r2 && c1 <= o.c2 && o.c1 <= c2; }
  bool operator==(const Range& o) const = default;
};
Range RangeOf(const ListNode* n) {
  const std::uint8_t* b = n->body();
  return {Rd16(b), Rd16(b + 2), Rd16(b + 4), Rd16(b + 6)};
}
bool IsRange(const ListNode* n) { return n->id() == kRecMergedCells && n->len() >= 8 && n->dlen >= 8; }

// The sheet of a block operation after the common checks; null with *rc.
CSCB* BlockSheet(std::uint32_t dwID, std::int32_t nSheetNo, bool biff8Only, CFCB** pfcb, int* rc) {
  CFCB* fcb = FcbFromId(dwID);
  *rc = CheckFS(fcb, nSheetNo);
  if (*rc != 0) return nullptr;
  if (fcb->fReadMode || (biff8Only && !fcb->IsBiff8())) {
    *rc = kErrAction;
    return nullptr;
  }
  CSCB* scb = fcb->scbCtrl.Get(nSheetNo);
  if (!scb) *rc = -4;
  else if (scb->IsCarried()) *rc = kErrAction;
  if (*rc != 0) return nullptr;
  if (pfcb) *pfcb = fcb;
  return scb;
}

// --- clearing -------------------------------------------------------------------

// Deletes the merged ranges lying wholly inside a.
void DeleteMergesInside(CSCB& scb, const Area& a) {
  ListNode* prev = nullptr;
  for (ListNode* n = scb.mergeList.headp(); n;) {
    ListNode* next = n->nextp;
    if (IsRange(n) && RangeOf(n).Inside(a)) {
      scb.mergeList.DelRec(n, prev);
    } else {
      prev = n;
    }
    n = next;
  }
  scb.lastMerge = {1, 0, 0, 0};  // matches no range: the next merge is compared with the list
}

void DeleteVariablesInside(CSCB& scb, const Area& a) {
  for (std::uint32_t ix = 0; ix < scb.varName.count();) {
    const XLRec_VarName* v = scb.varName.at(ix);
    if (v->row >= a.y && v->row <= a.lastRow() && v->col >= a.x && v->col <= a.lastCol()) scb.varName.Delete(ix);
    else ++ix;
  }
}

// The cells of area a (a.w may be 0: only the multiple-cell records that
// cross columns a.x - 1 and a.x are cut there). A MULBLANK or MULRK keeps
// its parts outside the area, each as a record of its own. Returns 0 or
// kMemory (records cut so far stay cut).
int ClearCells(ListEx& cells, const Area& a) {
  struct Cut {
    int first;
    std::vector<std::uint8_t> left, right;  // images of the parts kept
  };
  std::vector<Cut> cuts;
  const int end = a.x + a.w;  // first column after the area
  for (int y = cells.NextRow(std::max(a.y, 0)); y >= 0 && y <= a.lastRow(); y = cells.NextRow(y + 1)) {
    cuts.clear();
    const std::span<const std::uint8_t> run = cells.RowImages(y);
    for (std::size_t off = 0; off < run.size();) {
      const std::uint8_t* p = run.data() + off;
      const std::size_t n = StoredImageSize(p, run.size() - off);
      if (n == 0) break;
      off += n;
      const Cols c = ColsOf(p);
      if (c.first >= end) break;
      const bool crossesEdge = IsMulRecord(c.id) && c.first < a.x && c.last >= a.x;
      const bool inside = a.w > 0 && c.last >= a.x && c.first < end;
      if (!crossesEdge && !inside) continue;
      Cut cut{c.first, {}, {}};
      std::uint8_t part[kMaxRkRunImage];
      std::uint16_t plen = 0;
      if (c.first < a.x) {
        if (!MulToSgl(c.id, p + 4, c.len, 0, a.x - c.first, part, &plen)) return kMemory;
        cut.left.assign(part, part + 4 + plen);
      }
      if (c.last >= end) {
        const int from = std::max(c.first, end);
        if (!MulToSgl(c.id, p + 4, c.len, from - c.first, c.last - from + 1, part, &plen)) return kMemory;
        cut.right.assign(part, part + 4 + plen);
      }
      cuts.push_back(std::move(cut));
    }
    for (const Cut& cut : cuts) {
      if (cells.DelRec(cut.first, y) != 0) return kMemory;
      for (const std::vector<std::uint8_t>* img : {&cut.left, &cut.right}) {
        if (img->empty()) continue;
        const Cols c = ColsOf(img->data());
        const int len = static_cast<int>(img->size()) - 4;
        if (cells.srtapd(c.id, len, img->data() + 4, y, c.first, c.last, 0, len) != 0) return kMemory;
      }
    }
  }
  return 0;
}

// The block clear: cells, then (for a non-empty width) the merged ranges
// and template variables lying inside.
int ClearArea(CSCB& scb, const Area& a) {
  if (int rc = ClearCells(scb.cellList, a); rc != 0) return rc;
  if (a.w > 0 && a.h > 0) {
    DeleteMergesInside(scb, a);
    DeleteVariablesInside(scb, a);
  }
  return 0;
}

// --- clipping -------------------------------------------------------------------

void DropClip(ListEx& cells) {
  cells.clipKind = kClipNone;
  cells.clipList.Release();
  cells.clipMergeList.Release();
  cells.clipX = cells.clipY = cells.clipCols = cells.clipRows = 0;
}

// Takes area a of the sheet into its clip as a clip of kind. The whole
// width of the sheet takes multiple-cell records whole; a narrower area
// takes their part inside it. Rows take their ROW records too. Returns 0,
// kRefused for a size below 1, kMemory (no clip left).
int TakeClip(CSCB& scb, const Area& a, std::int32_t kind) {
  ListEx& cells = scb.cellList;
  DropClip(cells);
  if (a.w < 1 || a.h < 1) return kRefused;
  const bool wholeWidth = a.x == 0 && a.w >= kColumns;
  auto keep = [&](std::uint16_t id, int len, const std::uint8_t* body, int dlen, int row, int first, int last) {
    ListNodePtr node = List::CreateRec(id, len, body, row, first, last, dlen);
    if (!node) return false;
    cells.clipList.AddRec(cells.clipList.tailp(), std::move(node));
    return true;
  };
  for (int y = cells.NextRow(a.y); y >= 0 && y <= a.lastRow(); y = cells.NextRow(y + 1)) {
    const std::span<const std::uint8_t> run = cells.RowImages(y);
    for (std::size_t off = 0; off < run.size();) {
      const std::uint8_t* p = run.data() + off;
      const std::size_t n = StoredImageSize(p, run.size() - off);
      if (n == 0) break;
      off += n;
      const Cols c = ColsOf(p);
      if (c.first > a.lastCol()) break;
      if (c.last < a.x) continue;
      bool ok = true;
      if (IsMulRecord(c.id) && !wholeWidth && (c.first < a.x || c.last > a.lastCol())) {
        const int from = std::max(c.first, a.x), to = std::min(c.last, a.lastCol());
        std::uint8_t part[kMaxRkRunImage];
        std::uint16_t plen = 0;
        ok = MulToSgl(c.id, p + 4, c.len, from - c.first, to - from + 1, part, &plen) &&
             keep(Rd16(part), plen, part + 4, plen, y, from, to);
      } else {
        ok = keep(c.id, c.len, p + 4, static_cast<int>(n) - 4, y, c.first, c.last);
      }
      if (!ok) {
        DropClip(cells);
        return kMemory;
      }
    }
  }
  for (const ListNode* m = scb.mergeList.headp(); m; m = m->nextp) {
    if (IsRange(m) && RangeOf(m).Intersects(a) && cells.clipMergeList.apd(kRecMergedCells, 8, m->body()) != 0) {
      DropClip(cells);
      return kMemory;
    }
  }
  if (kind == kClipRows) {
    std::uint32_t ix = 0;
    scb.rowList.Search(static_cast<std::uint32_t>(a.y), &ix);
    for (const ListEsRec* r; (r = scb.rowList.at(ix)) != nullptr && r->dwKey <= static_cast<std::uint32_t>(a.lastRow());
         ++ix) {
      if (r->size < 4 + 16u || r->id() != kRecRow) continue;
      if (cells.clipMergeList.apd(kRecRow, static_cast<int>(r->size - 4), r->body()) != 0) {
        DropClip(cells);
        return kMemory;
      }
    }
  }
  cells.clipKind = kind;
  cells.clipX = a.x;
  cells.clipY = a.y;
  cells.clipCols = a.w;
  cells.clipRows = a.h;
  return 0;
}

// --- formulas -------------------------------------------------------------------

// v + d when the field is relative, else v; false when it leaves 0..limit-1.
bool Shifted(int v, int d, bool relative, int limit, int& out) {
  out = relative ? v + d : v;
  return out >= 0 && out < limit;
}

// One cell reference (row word, column word) moved by (ox, oy) where it is
// relative. False, with nothing written, when it leaves the sheet.
bool ShiftRef(std::uint8_t* d, int ox, int oy) {
  const std::uint16_t cw = Rd16(d + 2);
  int row = 0, col = 0;
  if (!Shifted(Rd16(d), oy, (cw & kRowRelative) != 0, kRows, row) ||
      !Shifted(cw & 0xFF, ox, (cw & kColRelative) != 0, kColumns, col))
    return false;
  Wr16(d, static_cast<std::uint32_t>(row));
  Wr16(d + 2, (cw & 0xFF00u) | static_cast<std::uint32_t>(col));
  return true;
}

// The two ends lo, hi of an area on one axis, each moved by delta when
// relative. An area spanning the whole axis keeps spanning it; an end that
// would leave the axis stays where it is. False when both would leave it.
bool ShiftSpan(int& lo, int& hi, bool loRel, bool hiRel, int delta, int limit) {
  if (lo == 0 && hi == limit - 1) return true;
  int nlo = 0, nhi = 0;
  const bool loOk = Shifted(lo, delta, loRel, limit, nlo);
  const bool hiOk = Shifted(hi, delta, hiRel, limit, nhi);
  if (!loOk && !hiOk) return false;
  if (loOk) lo = nlo;
  if (hiOk) hi = nhi;
  return true;
}

// An area operand moved by (ox, oy); false when it turns into an error.
bool ShiftArea(std::uint8_t* d, int ox, int oy) {
  const std::uint16_t c1w = Rd16(d + 4), c2w = Rd16(d + 6);
  int r1 = Rd16(d), r2 = Rd16(d + 2), c1 = c1w & 0xFF, c2 = c2w & 0xFF;
  if (!ShiftSpan(r1, r2, (c1w & kRowRelative) != 0, (c2w & kRowRelative) != 0, oy, kRows) ||
      !ShiftSpan(c1, c2, (c1w & kColRelative) != 0, (c2w & kColRelative) != 0, ox, kColumns))
    return false;
  Wr16(d, static_cast<std::uint32_t>(r1));
  Wr16(d + 2, static_cast<std::uint32_t>(r2));
  Wr16(d + 4, (c1w & 0xFF00u) | static_cast<std::uint32_t>(c1));
  Wr16(d + 6, (c2w & 0xFF00u) | static_cast<std::uint32_t>(c2));
  return true;
}

// Moves the references of a BIFF8 token stream by (ox, oy) in place: the
// relative parts of cell and area references (3-D ones too), the anchor of
// ptgExp and ptgTbl whole. A reference that leaves the sheet becomes the
// error token of its class. Offset references (ptgRefN, ptgAreaN) are
// relative to their cell already and stay. Returns 0, or kBadFormula for a
// token that cannot be walked or an anchor pushed off the sheet.
int ShiftTokens(std::span<std::uint8_t> t, int ox, int oy) {
  for (std::size_t p = 0; p < t.size();) {
    const int n = FormulaTokenSize(t, p);
    if (n < 0) return kBadFormula;
    const std::uint8_t id = t[p];
    const std::uint8_t row = FormulaParamRow(id);
    const std::uint8_t cls = static_cast<std::uint8_t>(id - row);
    std::uint8_t* d = t.data() + p + 1;
    switch (row) {
      case kPtgExp:
      case kPtgTbl: {
        int r = 0, c = 0;
        if (!Shifted(Rd16(d), oy, true, kRows, r) || !Shifted(Rd16(d + 2), ox, true, kColumns, c)) return kBadFormula;
        Wr16(d, static_cast<std::uint32_t>(r));
        Wr16(d + 2, static_cast<std::uint32_t>(c));
        break;
      }
      case kPtgRef:
        if (!ShiftRef(d, ox, oy)) t[p] = static_cast<std::uint8_t>(kPtgRefErr + cls);
        break;
      case kPtgRef3d:
        if (!ShiftRef(d + 2, ox, oy)) t[p] = static_cast<std::uint8_t>(kPtgRefErr3d + cls);
        break;
      case kPtgArea:
        if (!ShiftArea(d, ox, oy)) t[p] = static_cast<std::uint8_t>(kPtgAreaErr + cls);
        break;
      case kPtgArea3d:
        if (!ShiftArea(d + 2, ox, oy)) t[p] = static_cast<std::uint8_t>(kPtgAreaErr3d + cls);
        break;
      default:
        break;
    }
    p += static_cast<std::size_t>(n);
  }
  return 0;
}

// The range of an ARRAY or TABLE record at r moved whole by (ox, oy).
bool ShiftRange(std::uint8_t* r, int ox, int oy) {
  int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
  if (!Shifted(Rd16(r), oy, true, kRows, r1) || !Shifted(Rd16(r + 2), oy, true, kRows, r2) ||
      !Shifted(r[4], ox, true, kColumns, c1) || !Shifted(r[5], ox, true, kColumns, c2))
    return false;
  Wr16(r, static_cast<std::uint32_t>(r1));
  Wr16(r + 2, static_cast<std::uint32_t>(r2));
  r[4] = static_cast<std::uint8_t>(c1);
  r[5] = static_cast<std::uint8_t>(c2);
  return true;
}

// A stored FORMULA image (header, body, then its ARRAY, TABLE and STRING
// records) moved by (ox, oy): its tokens, and the range and tokens of its
// ARRAY or the range of its TABLE. 0 or kBadFormula.
int ShiftFormulaImage(std::span<std::uint8_t> img, int ox, int oy) {
  if (img.size() < 4 + 22) return kBadFormula;
  const std::size_t len = Rd16(img.data() + 2);
  std::uint8_t* b = img.data() + 4;
  if (len < 22 || 4 + len > img.size()) return kBadFormula;
  const std::size_t cce = Rd16(b + 20);
  if (22 + cce > len || ShiftTokens({b + 22, cce}, ox, oy) != 0) return kBadFormula;
  for (std::size_t pos = 4 + len; pos < img.size();) {
    if (pos + 4 > img.size()) return kBadFormula;
    const std::uint16_t id = Rd16(img.data() + pos);
    const std::size_t l = Rd16(img.data() + pos + 2);
    std::uint8_t* r = img.data() + pos + 4;
    if (pos + 4 + l > img.size()) return kBadFormula;
    if (id == kRecArray || id == kRecTable) {
      if (l < 6 || !ShiftRange(r, ox, oy)) return kBadFormula;
      if (id == kRecArray) {
        if (l < 14) return kBadFormula;
        const std::size_t acce = Rd16(r + 12);
        if (14 + acce > l || ShiftTokens({r + 14, acce}, ox, oy) != 0) return kBadFormula;
      }
    }
    pos += 4 + l;
  }
  return 0;
}

// --- pasting --------------------------------------------------------------------

// Adds a merged range; ranges of the list that overlap it are removed
// first (the new one wins), an equal one makes it a no-op. The sheet's
// last-merge shortcut is not trusted after a paste changed the list.
int PutMerge(CSCB& scb, const Range& m) {
  scb.lastMerge = {1, 0, 0, 0};
  return AddMergeRange(scb, static_cast<std::uint16_t>(m.r1), static_cast<std::uint16_t>(m.r2),
                       static_cast<std::uint16_t>(m.c1), static_cast<std::uint16_t>(m.c2)) == 0
             ? 0
             : kMemory;
}

void WidenKeys(CSCB& scb, int row, int first, int last) {
  const std::int32_t lo = (row << 8) | first, hi = (row << 8) | last;
  if (lo < scb.lMinKey) scb.lMinKey = lo;
  if (hi > scb.lMaxKey) scb.lMaxKey = hi;
}

// Pastes the clip of src into dst with its top-left cell at (dx, dy). With
// rows, the target rows are cleared as rows first and the clipped ROW
// records replace theirs. Every cell and formula is moved and checked
// before dst changes. Returns 0, kRefused (no clip), kPastColumn,
// kPastRow, kBadFormula, kErrLocate (a negative or off-sheet target),
// kMemory.
int PasteClip(CSCB& dst, const ListEx& src, int dx, int dy, bool rows) {
  if (src.clipKind == kClipNone) return kRefused;
  if (dx < 0 || dy < 0 || dx >= kColumns || dy >= kRows) return kErrLocate;
  const int ox = dx - src.clipX, oy = dy - src.clipY;
  const Area target{dx, dy, std::min(src.clipCols, kColumns - dx), std::min(src.clipRows, kRows - dy)};

  // The moved images, back to back, checked.
  std::vector<std::uint8_t> images;
  try {
    images.reserve(static_cast<std::size_t>(std::max(src.clipList.totalSize(), 0)));
  } catch (...) {
    return kMemory;
  }
  for (const ListNode* n = src.clipList.headp(); n; n = n->nextp) {
    const std::size_t at = images.size();
    images.insert(images.end(), n->image(), n->image() + n->size());
    const std::span<std::uint8_t> img(images.data() + at, n->size());
    const Cols c = ColsOf(img.data());
    if (c.last + ox >= kColumns) return kPastColumn;
    if (c.row + oy >= kRows) return kPastRow;
    std::uint8_t* body = img.data() + 4;
    Wr16(body, static_cast<std::uint32_t>(c.row + oy));
    Wr16(body + 2, static_cast<std::uint32_t>(c.first + ox));
    if (IsMulRecord(c.id)) Wr16(body + c.len - 2, static_cast<std::uint32_t>(c.last + ox));
    if (c.id == kRecFormula && ShiftFormulaImage(img, ox, oy) != 0) return kBadFormula;
  }
  // The merged ranges, moved and cut to the target area.
  std::vector<Range> merges;
  for (const ListNode* n = src.clipMergeList.headp(); n; n = n->nextp) {
    if (!IsRange(n)) continue;
    Range m = RangeOf(n);
    m = {std::max(m.r1 + oy, target.y), std::min(m.r2 + oy, target.lastRow()), std::max(m.c1 + ox, target.x),
         std::min(m.c2 + ox, target.lastCol())};
    if (m.r1 > m.r2 || m.c1 > m.c2 || (m.r1 == m.r2 && m.c1 == m.c2)) continue;
    merges.push_back(m);
  }

  if (rows && RowClear(dst, target.y, target.h) < 0) return kErrLocate;
  if (int rc = ClearArea(dst, target); rc != 0) return rc;
  for (std::size_t off = 0; off < images.size();) {
    const std::uint8_t* p = images.data() + off;
    const std::size_t n = StoredImageSize(p, images.size() - off);
    const Cols c = ColsOf(p);
    if (dst.cellList.srtapd(c.id, c.len, p + 4, c.row, c.first, c.last, 0, static_cast<int>(n) - 4) != 0)
      return kMemory;
    WidenKeys(dst, c.row, c.first, c.last);
    off += n;
  }
  for (const Range& m : merges)
    if (int rc = PutMerge(dst, m); rc != 0) return rc;
  if (rows) {
    for (const ListNode* n = src.clipMergeList.headp(); n; n = n->nextp) {
      if (n->id() != kRecRow || n->len() < 16) continue;
      const int y = Rd16(n->body()) + oy;
      if (y < target.y || y > target.lastRow()) continue;
      std::vector<std::uint8_t> body(n->body(), n->body() + n->len());
      Wr16(body.data(), static_cast<std::uint32_t>(y));
      if (dst.rowList.srtapd(kRecRow, n->len(), body.data(), static_cast<std::uint32_t>(y), 0, n->len()) != 0)
        return kMemory;
    }
    dst.rowList.readIx = 0;
  }
  return 0;
}

// Rows sy .. sy + count - 1 of src clipped, then pasted at row dy of dst
// unless dy is negative. 0 or the refusal of TakeClip or PasteClip.
int CopyRows(CSCB& src, CSCB& dst, int sy, int count, int dy) {
  if (int rc = TakeClip(src, {0, sy, kColumns, std::min(count, kRows - sy)}, kClipRows); rc != 0) return rc;
  return dy < 0 ? 0 : PasteClip(dst, src.cellList, 0, dy, true);
}

// The paste of a row or column clip at (dx, dy); kRefused for a clip of
// another kind.
int PasteOfKind(std::uint32_t dwID, std::int32_t nSheetNo, int dx, int dy, std::int32_t kind) {
  int rc = 0;
  CSCB* scb = BlockSheet(dwID, nSheetNo, true, nullptr, &rc);
  if (!scb) return rc;
  if (dx < 0 || dx >= kColumns || dy < 0 || dy >= kRows) return kErrLocate;
  if (scb->cellList.clipKind != kind) return kRefused;
  return PasteClip(*scb, scb->cellList, dx, dy, kind == kClipRows);
}

}  // namespace

int XP_BlockClear(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t sy, std::int32_t dxcnt,
                  std::int32_t dycnt) {
  int rc = 0;
  CSCB* scb = BlockSheet(dwID, nSheetNo, true, nullptr, &rc);
  if (!scb) return rc;
  if (sx < 0 || sy < 0 || dycnt < 0) return kErrLocate;
  if (dxcnt < 0) return kRefused;
  if (sx > kColumns || sy >= kRows) return kErrLocate;
  return ClearArea(*scb, {sx, sy, std::min(dxcnt, kColumns - sx), std::min(dycnt, kRows - sy)});
}

int XP_BlockCopy(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t sy, std::int32_t dxcnt,
                 std::int32_t dycnt, std::int32_t tx, std::int32_t ty) {
  int rc = 0;
  CSCB* scb = BlockSheet(dwID, nSheetNo, true, nullptr, &rc);
  if (!scb) return rc;
  if (sx < 0 || sy < 0 || sx >= kColumns || sy >= kRows) return kErrLocate;
  const bool clipOnly = tx == -1 || ty == -1;
  if (!clipOnly && (tx < 0 || ty < 0 || tx >= kColumns || ty >= kRows)) return kErrLocate;
  if (dxcnt < 1 || dycnt < 1) return kRefused;
  const Area a{sx, sy, std::min(dxcnt, kColumns - sx), std::min(dycnt, kRows - sy)};
  if ((rc = TakeClip(*scb, a, kClipBlock)) != 0) return rc;
  return clipOnly ? 0 : PasteClip(*scb, scb->cellList, tx, ty, false);
}

int XP_BlockClip(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t sy, std::int32_t dxcnt,
                 std::int32_t dycnt) {
  return XP_BlockCopy(dwID, nSheetNo, sx, sy, dxcnt, dycnt, -1, -1);
}

int XP_BlockPaste(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t dx, std::int32_t dy) {
  int rc = 0;
  CSCB* scb = BlockSheet(dwID, nSheetNo, true, nullptr, &rc);
  if (!scb) return rc;
  return PasteClip(*scb, scb->cellList, dx, dy, false);
}

int XP_RowClear(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t y, std::int32_t dycnt) {
  int rc = 0;
  CSCB* scb = BlockSheet(dwID, nSheetNo, true, nullptr, &rc);
  if (!scb) return rc;
  if (y < 0 || dycnt < 1 || static_cast<std::int64_t>(y) + dycnt > kRows - 1) return kErrLocate;
  return RowClear(*scb, y, dycnt) < 0 ? kErrOther : 0;
}

int XP_RowCopy(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sy, std::int32_t dy) {
  int rc = 0;
  CSCB* scb = BlockSheet(dwID, nSheetNo, true, nullptr, &rc);
  if (!scb) return rc;
  if (sy < 0 || sy >= kRows || dy < -1 || dy >= kRows) return kErrLocate;
  return CopyRows(*scb, *scb, sy, 1, dy == sy ? -1 : dy);
}

int XP_RowClip(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sy) {
  return XP_RowCopy(dwID, nSheetNo, sy, -1);
}

int XP_RowPaste(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t dy) {
  int rc = 0;
  if (!BlockSheet(dwID, nSheetNo, true, nullptr, &rc)) return rc;
  // Any refusal of the paste itself is the row paste's own.
  rc = PasteOfKind(dwID, nSheetNo, 0, dy, kClipRows);
  return rc == 0 || rc == kMemory || rc == kErrLocate ? rc : kRefused;
}

int XP_RowCopyEx(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sy, std::int32_t dycnt,
                 std::int32_t DstSheetNo, std::int32_t dy) {
  CFCB* fcb = nullptr;
  int rc = 0;
  CSCB* src = BlockSheet(dwID, nSheetNo, true, &fcb, &rc);
  if (!src) return rc;
  if (DstSheetNo < 0 || DstSheetNo >= fcb->nSheetMax) return -4;
  CSCB* dst = fcb->scbCtrl.Get(DstSheetNo);
  if (!dst) return -4;
  if (dst->IsCarried()) return kErrAction;
  if (sy < 0 || sy >= kRows || dy >= kRows) return kErrLocate;
  if (dycnt < 1) return kErrOther;
  rc = CopyRows(*src, *dst, sy, dycnt, dy);
  return rc == 0 || rc == kMemory ? rc : kErrOther;
}

int XP_ColumnClear(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t dxcnt) {
  int rc = 0;
  CSCB* scb = BlockSheet(dwID, nSheetNo, false, nullptr, &rc);
  if (!scb) return rc;
  if (sx < 0 || sx > kColumns) return kErrLocate;
  if (dxcnt < 0) return kRefused;
  return ClearArea(*scb, {sx, 0, std::min(dxcnt, kColumns - sx), kRows});
}

int XP_ColumnCopy(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t dx) {
  int rc = 0;
  CSCB* scb = BlockSheet(dwID, nSheetNo, true, nullptr, &rc);
  if (!scb) return rc;
  if (sx < 0 || sx >= kColumns || dx < -1 || dx >= kColumns) return kErrLocate;
  if ((rc = TakeClip(*scb, {sx, 0, 1, kRows}, kClipColumn)) != 0) return rc;
  return dx == -1 || dx == sx ? 0 : PasteClip(*scb, scb->cellList, dx, 0, false);
}

int XP_ColumnClip(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx) {
  return XP_ColumnCopy(dwID, nSheetNo, sx, -1);
}

int XP_ColumnPaste(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t dx) {
  return PasteOfKind(dwID, nSheetNo, dx, 0, kClipColumn);
}

}  // namespace QorvexR
