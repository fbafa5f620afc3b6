// Row and column insertion and deletion (see row_col.h).
//
// Records changed besides the cell records (cell_records.h):
//   ROW 0x0208          OFFSET SIZE DESCRIPTION
//                       0      2    row (the record's key in the ROW list)
//                       2      14   columns, height, options: unchanged
//   COLINFO 0x007D      0      2    first column
//                       2      2    last column (256 in some files: to the
//                                   end of the sheet)
//                       4      2    width in 1/256 of a character
//                       6      2    XF index
//                       8      2    options
//                       10     2    reserved (absent in some template bodies)
//   MERGEDCELLS 0x00E5  one range per stored record:
//                       0      2    first row
//                       2      2    last row
//                       4      2    first column
//                       6      2    last column
//   GCW 0x00AB          0      2    bitmap size (32)
//                       2      32   one bit per column, least significant
//                                   first: the column has a COLINFO width
#include "edit/row_col.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "biff/record_ids.h"
#include "edit/formula_adjust.h"
#include "engine/fcb.h"
#include "model/cell_records.h"
#include "model/list.h"
#include "model/sheet_control.h"
#include "storage/book_fcb.h"

namespace QorvexR {
namespace {

constexpr int kColumns = 256;
constexpr int kMemory = -40;
constexpr int kErrLocate = -32;
constexpr int kErrOther = -50;

// New COLINFO for inserted columns: width 2208 (8.625 characters), the
// default cell XF, no options, reserved 2.
constexpr std::uint16_t kNewColWidth = 2208;
constexpr std::uint16_t kNewColXf = 15;
constexpr std::uint16_t kNewColReserved = 2;
constexpr int kColInfoBytes = 12;

// count rows or columns inserted before, or deleted from, position first of
// an axis whose positions run 0..last.
struct Line {
  bool insert = true;
  int first = 0;
  int count = 0;
  int last = 0;
  int end() const { return first + count; }  // first position after a deleted block
};

// A single position: false when it is deleted or pushed past the last one.
bool MovePoint(const Line& l, int& v) {
  if (v < l.first) return true;
  if (l.insert) {
    if (v > l.last - l.count) return false;
    v += l.count;
    return true;
  }
  if (v < l.end()) return false;
  v -= l.count;
  return true;
}

// A span lo..hi: inserting inside it widens it, inserting before it moves
// it; deleting shrinks it to what remains. hi is capped at cap. False when
// nothing of it remains on the axis.
bool MoveSpan(const Line& l, int& lo, int& hi, int cap) {
  if (hi < l.first) return true;
  if (l.insert) {
    if (lo >= l.first) lo += l.count;
    hi = std::min(hi + l.count, cap);
    return lo <= cap && lo <= hi;
  }
  if (lo >= l.end()) {
    lo -= l.count;
    hi -= l.count;
    return true;
  }
  const int nlo = lo < l.first ? lo : l.first;
  const int nhi = hi >= l.end() ? hi - l.count : l.first - 1;
  if (nlo > nhi) return false;
  lo = nlo;
  hi = nhi;
  return true;
}

// Merged ranges: rows (offsets 0, 2) or columns (4, 6) follow the edit; a
// range left with one cell, or none, is deleted.
void MoveMerges(CSCB& scb, const Line& l, bool rows) {
  const int at = rows ? 0 : 4;
  ListNode* prev = nullptr;
  for (ListNode* n = scb.mergeList.headp(); n;) {
    ListNode* next = n->nextp;
    if (n->id() == kRecMergedCells && n->len() >= 8) {
      std::uint8_t* b = n->body();
      int lo = Rd16(b + at), hi = Rd16(b + at + 2);
      bool keep = lo > hi || MoveSpan(l, lo, hi, l.last);
      if (keep && lo <= hi) {
        Wr16(b + at, static_cast<std::uint32_t>(lo));
        Wr16(b + at + 2, static_cast<std::uint32_t>(hi));
        keep = !(Rd16(b) == Rd16(b + 2) && Rd16(b + 4) == Rd16(b + 6));
      }
      if (!keep) {
        scb.mergeList.DelRec(n, prev);
        n = next;
        continue;
      }
    }
    prev = n;
    n = next;
  }
  scb.lastMerge = {1, 0, 0, 0};  // matches no range: the next merge is compared with the list
}

// Template variables: those in a deleted block, or pushed past the last
// row or column, are deleted; the others follow. Their order (name, row,
// column) is kept by a shift of every position past the line.
void MoveVariables(CSCB& scb, const Line& l, bool rows) {
  for (std::uint32_t ix = 0; ix < scb.varName.count();) {
    XLRec_VarName* v = scb.varName.at(ix);
    int p = rows ? v->row : v->col;
    if (!MovePoint(l, p)) {
      scb.varName.Delete(ix);
      continue;
    }
    (rows ? v->row : v->col) = static_cast<std::uint16_t>(p);
    ++ix;
  }
}

// The sheet's used-range keys ((row << 8) | column) after a row edit.
void MoveKeys(CSCB& scb, const Line& l) {
  if (scb.lMinKey > scb.lMaxKey) return;  // nothing written yet
  const std::int32_t top = (l.last << 8) | 0xFF;
  const std::int32_t line = l.first << 8, step = l.count << 8;
  if (l.insert) {
    if (scb.lMinKey >= line) scb.lMinKey = std::min(scb.lMinKey + step, top);
    if (scb.lMaxKey >= line) scb.lMaxKey = std::min(scb.lMaxKey + step, top);
    return;
  }
  const std::int32_t after = l.end() << 8;
  if (scb.lMinKey >= after) scb.lMinKey -= step;
  else if (scb.lMinKey >= line) scb.lMinKey = line;
  if (scb.lMaxKey >= after) scb.lMaxKey -= step;
}

// ROW records from row l.first on.
void MoveRowRecords(CSCB& scb, const Line& l) {
  ListEs& rows = scb.rowList;
  std::uint32_t ix = 0;
  rows.Search(static_cast<std::uint32_t>(l.first), &ix);
  if (!l.insert) {
    while (ListEsRec* r = rows.at(ix)) {
      if (r->dwKey >= static_cast<std::uint32_t>(l.end())) break;
      rows.DeleteRec(ix);
    }
  }
  for (std::int64_t i = static_cast<std::int64_t>(rows.count()) - 1; i >= static_cast<std::int64_t>(ix); --i) {
    ListEsRec* r = rows.at(static_cast<std::uint32_t>(i));
    int y = static_cast<int>(r->dwKey);
    if (!MovePoint(l, y)) {
      rows.DeleteRec(static_cast<std::uint32_t>(i));
      continue;
    }
    r->dwKey = static_cast<std::uint32_t>(y);
    if (r->size >= 6) Wr16(r->body(), static_cast<std::uint32_t>(y));
  }
  rows.readIx = 0;
}

// The column bits of a GCW record follow a column edit.
void MoveGcw(CSCB& scb, const Line& l) {
  if (static_cast<std::int16_t>(scb.gcw[0] | (scb.gcw[1] << 8)) <= 0) return;
  std::array<std::uint8_t, 32> bits{};
  for (int c = 0; c < kColumns; ++c) {
    if (((scb.gcw[2 + c / 8] >> (c % 8)) & 1) == 0) continue;
    int p = c;
    if (MovePoint(l, p)) bits[static_cast<std::size_t>(p / 8)] |= static_cast<std::uint8_t>(1u << (p % 8));
  }
  std::memcpy(scb.gcw.data() + 2, bits.data(), bits.size());
}

// The COLINFO list after a column edit, built whole before anything changes.
// Records that are not readable COLINFO records are kept as they are.
int BuildColInfo(const CSCB& scb, const Line& l, std::vector<ListNodePtr>& out) {
  struct Col {
    int first, last;
    std::vector<std::uint8_t> body;
  };
  std::vector<Col> cols;
  bool beganAtLine = false;
  for (const ListNode* n = scb.colInfoList.headp(); n; n = n->nextp) {
    const int len = std::min<int>(n->len(), n->dlen);
    Col c{0, 0, std::vector<std::uint8_t>(n->body(), n->body() + len)};
    if (n->id() != kRecColInfo || len < 4 || Rd16(n->body() + 2) < Rd16(n->body())) {
      c.first = c.last = len >= 2 ? Rd16(n->body()) : 0;
      cols.push_back(std::move(c));
      continue;
    }
    int lo = Rd16(n->body()), hi = Rd16(n->body() + 2);
    // A record running to column 256 runs to the end of the sheet whatever
    // moves; any other is capped at the last column.
    const bool toEnd = hi >= kColumns;
    if (lo == l.first && l.insert) beganAtLine = true;
    if (toEnd) hi = l.last;
    if (!MoveSpan(l, lo, hi, l.last)) continue;
    if (toEnd) hi = Rd16(n->body() + 2);
    Wr16(c.body.data(), static_cast<std::uint32_t>(lo));
    Wr16(c.body.data() + 2, static_cast<std::uint32_t>(hi));
    c.first = lo;
    c.last = hi;
    cols.push_back(std::move(c));
  }
  if (beganAtLine) {
    Col c{l.first, std::min(l.end() - 1, l.last), std::vector<std::uint8_t>(kColInfoBytes, 0)};
    Wr16(c.body.data(), static_cast<std::uint32_t>(c.first));
    Wr16(c.body.data() + 2, static_cast<std::uint32_t>(c.last));
    Wr16(c.body.data() + 4, kNewColWidth);
    Wr16(c.body.data() + 6, kNewColXf);
    Wr16(c.body.data() + 10, kNewColReserved);
    cols.push_back(std::move(c));
  }
  std::stable_sort(cols.begin(), cols.end(), [](const Col& a, const Col& b) { return a.first < b.first; });
  out.reserve(cols.size());
  for (const Col& c : cols) {
    const int len = static_cast<int>(c.body.size());
    ListNodePtr n = List::CreateRec(kRecColInfo, len, c.body.data(), 0, c.first, c.last, len);
    if (!n) return kMemory;
    out.push_back(std::move(n));
  }
  return 0;
}

// Replaces the COLINFO list by nodes.
void CommitColInfo(CSCB& scb, std::vector<ListNodePtr>& nodes) {
  List& list = scb.colInfoList;
  list.Release();
  for (ListNodePtr& n : nodes) list.AddRec(list.tailp(), std::move(n));
  list.ResetRead();
}

// The sheet of an edit, after the common checks; null with *rc set.
CSCB* EditedSheet(std::uint32_t dwID, std::int32_t nSheetNo, CFCB*& fcb, int* rc) {
  fcb = FcbFromId(dwID);
  *rc = CheckFS(fcb, nSheetNo);
  if (*rc != 0) return nullptr;
  if (fcb->fReadMode) {
    *rc = -6;
    return nullptr;
  }
  CSCB* scb = fcb->scbCtrl.Get(nSheetNo);
  if (!scb) *rc = -4;
  return scb;
}

int RowLimit(const CFCB& fcb) { return MaxRowCountTable[fcb.IsBiff8() ? 1 : 0]; }

// Rows: the dry run, then the cells with the formulas, then the rest.
int EditRows(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t y, std::int32_t count, bool insert,
             bool checkOnly) {
  CFCB* fcb = nullptr;
  int rc = 0;
  CSCB* scb = EditedSheet(dwID, nSheetNo, fcb, &rc);
  if (!scb) return rc;
  const int limit = RowLimit(*fcb);
  // Row limit - 1 cannot take part in an edit.
  if (y < 0 || count < 1 || static_cast<std::int64_t>(y) + count > limit - 1) return kErrLocate;
  if (insert) {
    if (int r = ChangeAddressCheck(scb->cellList, 0, y, 0, 0, 0, count, limit); r != 0) return r;
  }
  const AddrEdit edit{insert ? AddrEditKind::kInsertRows : AddrEditKind::kDeleteRows, nSheetNo, y, count};
  if (int r = AdjustBookReferences(*fcb, edit, true); r < 0) return insert ? r : kErrOther;
  if (checkOnly) return 0;
  const Line l{insert, y, count, limit - 1};
  const auto rewrite = [&] { AdjustBookReferences(*fcb, edit, false); };
  const int moved = insert ? scb->cellList.ShiftRows(y, count, rewrite)
                           : scb->cellList.ShiftRows(y + count, -count, rewrite);
  if (moved < 0) return kMemory;
  MoveRowRecords(*scb, l);
  MoveMerges(*scb, l, true);
  MoveVariables(*scb, l, true);
  MoveKeys(*scb, l);
  return 0;
}

// Columns: the dry run, the COLINFO list built, the records split at the
// edges (the cells stay what they are), the formulas, then the cells and
// the rest.
int EditColumns(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t count, bool insert,
                bool checkOnly) {
  CFCB* fcb = nullptr;
  int rc = 0;
  CSCB* scb = EditedSheet(dwID, nSheetNo, fcb, &rc);
  if (!scb) return rc;
  if (sx < 0) return kErrLocate;
  if (count < 1) return insert ? kErrLocate : -1;
  if (static_cast<std::int64_t>(sx) + count > kColumns) return kErrLocate;
  ListEx& cells = scb->cellList;
  if (insert) {
    if (int r = ChangeAddressCheck(cells, sx, 0, 0, 0, count, 0, RowLimit(*fcb)); r != 0) return r;
  }
  const AddrEdit edit{insert ? AddrEditKind::kInsertColumns : AddrEditKind::kDeleteColumns, nSheetNo, sx, count};
  if (int r = AdjustBookReferences(*fcb, edit, true); r < 0) return r;
  if (checkOnly) return 0;
  const Line l{insert, sx, count, kColumns - 1};
  std::vector<ListNodePtr> colInfo;
  if (BuildColInfo(*scb, l, colInfo) != 0) return kMemory;
  if (cells.SplitColumnsAt(sx) < 0 || (!insert && cells.SplitColumnsAt(sx + count) < 0)) return kMemory;
  AdjustBookReferences(*fcb, edit, false);
  if (insert) {
    cells.ShiftColumns(sx, count);
  } else {
    cells.DeleteColumns(sx, count);
    cells.ShiftColumns(sx + count, -count);
  }
  CommitColInfo(*scb, colInfo);
  MoveMerges(*scb, l, false);
  MoveVariables(*scb, l, false);
  MoveGcw(*scb, l);
  return 0;
}

// Merged ranges holding row y lose it from their top; a range of row y
// alone, or left with one cell, is deleted. Every range is looked at.
void ClearMergedRow(CSCB& scb, int y) {
  ListNode* prev = nullptr;
  for (ListNode* n = scb.mergeList.headp(); n;) {
    ListNode* next = n->nextp;
    if (n->id() == kRecMergedCells && n->len() >= 8) {
      std::uint8_t* b = n->body();
      const int r1 = Rd16(b), r2 = Rd16(b + 2);
      if (r1 <= y && y <= r2) {
        const bool gone = r1 == r2 || (r1 + 1 == r2 && Rd16(b + 4) == Rd16(b + 6));
        if (gone) {
          scb.mergeList.DelRec(n, prev);
          n = next;
          continue;
        }
        Wr16(b, static_cast<std::uint32_t>(r1 + 1));
      }
    }
    prev = n;
    n = next;
  }
}

}  // namespace

int ChangeAddressCheck(const ListEx& list, int sx, int sy, int dxcnt, int dycnt, int rx, int ry, int rowLimit) {
  if (dxcnt < 0 || dycnt < 0) return kNegativeCount;
  const std::int64_t lastCol = static_cast<std::int64_t>(sx) + dxcnt - 1;
  const std::int64_t lastRow = static_cast<std::int64_t>(sy) + dycnt - 1;
  const std::int64_t dx = static_cast<std::int64_t>(rx) - dxcnt, dy = static_cast<std::int64_t>(ry) - dycnt;
  if (dx <= 0 && dy <= 0) return 0;  // nothing moves towards the end of the sheet
  for (int y = list.NextRow(0); y >= 0; y = list.NextRow(y + 1)) {
    ListEx::RowSummary s;
    if (!list.RowInfo(y, s)) continue;
    const std::int64_t last = s.lastColPlus1 - 1;  // the record ending furthest right decides
    if (dx > 0 && last > lastCol && last + dx >= kColumns) return kCellPastLastColumn;
    if (dy > 0 && y > lastRow && y + dy >= rowLimit) return kCellPastLastRow;
  }
  return 0;
}

int XP_RowInsert(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t y, std::int32_t dycnt, bool checkOnly) {
  return EditRows(dwID, nSheetNo, y, dycnt, true, checkOnly);
}

int XP_RowDelete(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t y, std::int32_t dycnt, bool checkOnly) {
  return EditRows(dwID, nSheetNo, y, dycnt, false, checkOnly);
}

int XP_ColumnInsert(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t dxcnt,
                    bool checkOnly) {
  return EditColumns(dwID, nSheetNo, sx, dxcnt, true, checkOnly);
}

int XP_ColumnDelete(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t sx, std::int32_t dxcnt,
                    bool checkOnly) {
  return EditColumns(dwID, nSheetNo, sx, dxcnt, false, checkOnly);
}

int RowClear(CSCB& scb, std::int32_t sy, std::int32_t count) {
  if (sy < 0 || count < 1 || static_cast<std::int64_t>(sy) + count > 0x10000) return kErrLocate;
  ListEx& cells = scb.cellList;
  int deleted = 0;
  cells.top(0, sy);
  std::uint16_t id = 0;
  int len = 0;
  const std::uint8_t* dt = nullptr;
  while (cells.srtred(id, len, dt, 1) == 0) {
    const int row = Rd16(dt + 4);
    if (row < sy) continue;
    if (row >= sy + count) break;
    if (cells.DeleteLastRead() == 0) ++deleted;
  }
  for (int y = sy; y < sy + count; ++y) ClearMergedRow(scb, y);
  for (std::uint32_t ix = 0; ix < scb.varName.count();) {
    const XLRec_VarName* v = scb.varName.at(ix);
    if (v->row >= sy && v->row < sy + count) scb.varName.Delete(ix);
    else ++ix;
  }
  return deleted;
}

}  // namespace QorvexR
