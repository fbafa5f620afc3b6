// Column widths, column formats and row heights read back (records in
// layout_read.h).
#include "format/layout_read.h"

#include <algorithm>
#include <vector>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "model/cell_records.h"
#include "model/sheet_control.h"
#include "read/sheet_scan.h"

namespace QorvexR {
namespace {

constexpr std::uint16_t kColHidden = 0x0001;
constexpr std::uint16_t kRowHidden = 0x0020;

// The records of one sheet substream at its own level: nested substreams
// (embedded charts) are passed over. Every read is bounded by the stream.
class SheetRecords {
 public:
  explicit SheetRecords(TBookFcb& book) : book_(book) {}

  bool Start(int sheet) {
    depth_ = 0;
    failed_ = false;
    if (sheet < 0 || sheet >= static_cast<int>(book_.pSheetList.size()) || book_.SeekSheetTop(sheet) != sheet) {
      failed_ = true;
      return false;
    }
    std::uint16_t id, len;
    if (book_.ReadRec(&id, &len) != 0 || id != kRecBof) {
      failed_ = true;
      return false;
    }
    depth_ = 1;
    return true;
  }

  // The next record of the sheet; false at the sheet's EOF or when the
  // stream ends or breaks off (failed() tells which).
  bool Next(std::uint16_t& id, std::uint16_t& len, std::int32_t& pos) {
    while (depth_ > 0) {
      pos = book_.Tell();
      if (book_.ReadRec(&id, &len) != 0) {
        failed_ = true;
        return false;
      }
      if (id == kRecBof) {
        ++depth_;
        continue;
      }
      if (id == kRecEof) {
        --depth_;
        continue;
      }
      if (depth_ == 1) return true;
    }
    return false;
  }

  // Moves to pos, which must lie after `after` and leave room for a record
  // header inside the stream.
  bool JumpForward(std::int64_t pos, std::int64_t after) {
    if (pos <= after || pos + kRecordHeader > book_.StreamSize()) return false;
    return book_.Lseek(static_cast<std::int32_t>(pos)) == pos;
  }

  // Reads the record at pos (checked as for JumpForward).
  bool ReadAt(std::int64_t pos, std::int64_t after, std::uint16_t& id, std::uint16_t& len) {
    return JumpForward(pos, after) && book_.ReadRec(&id, &len) == 0;
  }

  const std::uint8_t* body() const { return book_.RecBody(); }
  bool failed() const { return failed_; }
  TBookFcb& book() { return book_; }

 private:
  TBookFcb& book_;
  int depth_ = 0;
  bool failed_ = false;
};

const ListNode* ColInfoOf(const CSCB& scb, int column) {
  for (const ListNode* n = scb.colInfoList.headp(); n != nullptr; n = n->nextp) {
    if (n->id() != kRecColInfo || n->len() < 10 || n->dlen < 10) continue;
    if (Rd16(n->body()) <= column && column <= Rd16(n->body() + 2)) return n;
  }
  return nullptr;
}

int ModelStandWidth(const CSCB& scb) { return scb.standardWidth != 0 ? scb.standardWidth : kDefaultStandWidth; }

// The stored COLINFO covering column, copied into found (10 bytes); false
// when the column block of the sheet has none. A STANDARDWIDTH record met
// on the way is reported through standard.
bool StoredColInfo(TBookFcb& book, int sheet, int column, std::uint8_t* found, int* standard) {
  SheetRecords rec(book);
  if (!rec.Start(sheet)) return false;
  std::uint16_t id, len;
  std::int32_t pos;
  while (rec.Next(id, len, pos)) {
    const std::uint8_t* b = rec.body();
    if (id == kRecColInfo && len >= 10 && Rd16(b) <= column && column <= Rd16(b + 2)) {
      std::copy(b, b + 10, found);
      return true;
    }
    if (id == kRecStandardWidth && len >= 2 && standard != nullptr) *standard = Rd16(b);
    if (EndsSheetHead(id)) break;
  }
  return false;
}

double RowPoints(const std::uint8_t* row) {
  if (Rd16(row + 12) & kRowHidden) return 0.0;
  return (Rd16(row + 6) & 0x7FFF) / 20.0;
}

// Row height through the INDEX record (body of len bytes at indexPos).
double RowHeightByIndex(SheetRecords& rec, bool biff8, const std::vector<std::uint8_t>& index, std::int32_t indexPos,
                        int row, double defHeight) {
  const std::size_t head = biff8 ? 16 : 12;
  if (index.size() < head) return kDefaultRowPoints;
  const std::uint32_t rwMic = biff8 ? Rd32(index.data() + 4) : Rd16(index.data() + 4);
  const std::uint32_t rwMac = biff8 ? Rd32(index.data() + 8) : Rd16(index.data() + 6);
  if (rwMic == 0 && rwMac == 0) return defHeight;
  const std::size_t blocks = (index.size() - head) / 4;
  if (blocks == 0) return defHeight;
  std::vector<std::int64_t> dbcell(blocks);
  for (std::size_t i = 0; i < blocks; ++i) {
    dbcell[i] = Rd32(index.data() + head + 4 * i);
    const std::int64_t after = i == 0 ? indexPos : dbcell[i - 1];
    if (dbcell[i] <= after || dbcell[i] + kRecordHeader > rec.book().StreamSize()) return kDefaultRowPoints;
  }
  // The first ROW record of block i: its position and row.
  auto firstRow = [&](std::size_t i, std::int64_t& rowPos, int& first) {
    std::uint16_t id, len;
    if (!rec.ReadAt(dbcell[i], indexPos, id, len) || id != kRecDbCell || len < 4) return false;
    rowPos = dbcell[i] - static_cast<std::int64_t>(Rd32(rec.body()));
    if (rowPos >= dbcell[i] || !rec.ReadAt(rowPos, indexPos, id, len) || id != kRecRow || len < 16) return false;
    first = Rd16(rec.body());
    return true;
  };
  // Blocks hold ascending rows: find the last block starting at or before row.
  std::size_t lo = 0, hi = blocks;
  std::int64_t rowPos = 0;
  int first = 0;
  if (!firstRow(0, rowPos, first)) return kDefaultRowPoints;
  if (first > row) return defHeight;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::int64_t p;
    int f;
    if (!firstRow(mid, p, f)) return kDefaultRowPoints;
    if (f <= row) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  if (!firstRow(lo, rowPos, first)) return kDefaultRowPoints;
  // The ROW records of the block follow one another up to its cells.
  std::int64_t pos = rowPos;
  while (pos < dbcell[lo]) {
    std::uint16_t id, len;
    if (!rec.ReadAt(pos, indexPos, id, len)) return kDefaultRowPoints;
    if (id != kRecRow || len < 16) break;
    const int r = Rd16(rec.body());
    if (r == row) return RowPoints(rec.body());
    if (r > row) break;
    pos += kRecordHeader + len;
  }
  return defHeight;
}

}  // namespace

int GetStandWidth(std::uint32_t dwID, std::int32_t sheet) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (sheet < 0 || sheet >= fcb->nSheetMax) return kDefaultStandWidth;
  if (!fcb->fReadMode) {
    const CSCB* scb = fcb->scbCtrl.Get(sheet);
    return scb == nullptr ? kDefaultStandWidth : ModelStandWidth(*scb);
  }
  SheetRecords rec(*fcb->pBookFcb);
  if (!rec.Start(sheet)) return kDefaultStandWidth;
  const std::size_t head = fcb->IsBiff8() ? 16 : 12;
  bool jumped = false;
  std::uint16_t id, len;
  std::int32_t pos;
  while (rec.Next(id, len, pos)) {
    if (id == kRecStandardWidth && len >= 2) return Rd16(rec.body());
    if (id == kRecIndex && !jumped) {
      jumped = true;  // one jump at most, and only forward
      if (len >= head + 4) {
        const std::size_t last = head + 4 * ((len - head) / 4 - 1);
        const std::int64_t target = Rd32(rec.body() + last);
        rec.JumpForward(target, pos);  // an offset that is not ahead is not followed
      }
    }
  }
  return kDefaultStandWidth;
}

int XP_GetColWidth(std::uint32_t dwID, std::int32_t sheet, std::int32_t column) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (sheet < 0) {
    fcb->colWidthCacheSheet = -1;
    return 0;
  }
  if (sheet >= fcb->nSheetMax) return 1;
  if (column < 0 || column > 255) return -32;
  CSCB* scb = fcb->scbCtrl.Get(sheet);
  if (scb == nullptr) return 1;
  if (!fcb->fReadMode) {
    const ListNode* n = ColInfoOf(*scb, column);
    if (n == nullptr) return ModelStandWidth(*scb);
    return (Rd16(n->body() + 8) & kColHidden) ? 0 : Rd16(n->body() + 4);
  }
  if (fcb->colWidthCacheSheet != sheet) {
    fcb->colWidthCache = GetStandWidth(dwID, sheet);
    scb->standardWidth = static_cast<std::uint16_t>(fcb->colWidthCache);
    fcb->colWidthCacheSheet = static_cast<std::int16_t>(sheet);
  }
  int standard = fcb->colWidthCache;
  std::uint8_t b[10];
  const bool found = StoredColInfo(*fcb->pBookFcb, sheet, column, b, &standard);
  if (standard != fcb->colWidthCache) {  // the sheet's own STANDARDWIDTH before its rows
    fcb->colWidthCache = standard;
    scb->standardWidth = static_cast<std::uint16_t>(standard);
  }
  if (!found) return standard;
  return (Rd16(b + 8) & kColHidden) ? 0 : Rd16(b + 4);
}

int XP_GetColXfNo(std::uint32_t dwID, std::int32_t sheet, std::int32_t column) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (sheet < 0) {
    fcb->colXfCacheSheet = -1;
    return -4;
  }
  if (sheet >= fcb->nSheetMax) return 1;
  if (column < 0 || column > 255) return -32;
  if (!fcb->fReadMode) {
    const CSCB* scb = fcb->scbCtrl.Get(sheet);
    const ListNode* n = scb == nullptr ? nullptr : ColInfoOf(*scb, column);
    return n == nullptr ? -1 : Rd16(n->body() + 6);
  }
  std::uint8_t b[10];
  return StoredColInfo(*fcb->pBookFcb, sheet, column, b, nullptr) ? Rd16(b + 6) : -1;
}

double XP_GetRowHeight(std::uint32_t dwID, std::int32_t sheet, std::int32_t row) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3.0;
  if (sheet < 0) {
    fcb->rowHeightCacheSheet = -1;
    return 0.0;
  }
  if (sheet >= fcb->nSheetMax) return 1.0;
  if (row < 0) return -32.0;
  if (!fcb->fReadMode) {
    const CSCB* scb = fcb->scbCtrl.Get(sheet);
    if (scb == nullptr) return 1.0;
    std::uint32_t ix = 0;
    if (scb->rowList.Search(static_cast<std::uint32_t>(row), &ix) == 1) {
      const ListEsRec* r = scb->rowList.at(ix);
      if (r != nullptr && r->size >= 4 + 16) return RowPoints(r->body());
    }
    return scb->defRowHeight[1] / 20.0;
  }

  SheetRecords rec(*fcb->pBookFcb);
  if (!rec.Start(sheet)) return kDefaultRowPoints;
  double defHeight = kDefaultRowPoints;
  std::vector<std::uint8_t> index;
  std::int32_t indexPos = -1;
  std::uint16_t id = 0, len = 0;
  std::int32_t pos = 0;
  bool more = false;
  while ((more = rec.Next(id, len, pos))) {
    if (id == kRecDefaultRowHeight && len >= 4) {
      defHeight = Rd16(rec.body() + 2) / 20.0;
    } else if (id == kRecIndex && indexPos < 0) {
      indexPos = pos;
      index.assign(rec.body(), rec.body() + len);
    } else if (EndsSheetHead(id)) {
      break;
    }
  }
  if (rec.failed()) return kDefaultRowPoints;
  if (indexPos >= 0) return RowHeightByIndex(rec, fcb->IsBiff8(), index, indexPos, row, defHeight);
  // No INDEX: the ROW records are found in stream order.
  while (more && id != kRecWindow2) {
    if (id == kRecRow && len >= 16 && Rd16(rec.body()) == row) return RowPoints(rec.body());
    more = rec.Next(id, len, pos);
  }
  return rec.failed() ? kDefaultRowPoints : defHeight;
}

}  // namespace QorvexR
