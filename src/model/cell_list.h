// ListEx: the cell records of one sheet, in the order they are written.
//
// Records are kept as ready-to-write images (layouts in cell_records.h),
// ordered by the node key (row << 16) | (first column << 8) | last column.
// The images of one row lie back to back in key order; the cell matrix
// (cell_matrix.h) finds a row in three indexings and the nearest populated
// row above a given one. Memory per cell is the image itself: no header, no
// pointer, no allocation of its own (rows live in chunks of an arena).
//
//   row run in memory
//   OFFSET SIZE DESCRIPTION
//   0      4+n  first record image (FORMULA images carry their ARRAY and
//                 STRING records right after the body)
//   ...         further images of the row, ascending first column
//
// Writing cells row by row and left to right appends at the tail in
// constant time; any other write walks only the records of its own row.
//
// Pointers handed out (srtred, CellDataGet, RowImages) stay valid until the
// next change of the list.
#ifndef QORVEX_MODEL_CELL_LIST_H
#define QORVEX_MODEL_CELL_LIST_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "model/cell_matrix.h"
#include "model/cell_records.h"
#include "model/containers.h"
#include "platform/block_pool.h"
#include "model/list.h"
#include "model/list_es.h"

namespace QorvexR {

class CVarName;

// Chunked storage for row runs. Freed space is counted and reclaimed by
// compaction in the cell list.
class CellArena {
 public:
  // Room for n bytes of row y's run (the row is remembered per chunk, so that
  // chunks holding only written rows can be given back, see ReleaseThrough).
  std::uint8_t* Allocate(std::uint32_t n, int y = kAnyRow);
  // Grows run.cap to need in place when the run ends at the arena top.
  bool TryGrow(RowRun& run, std::uint32_t need, int y = kAnyRow) {
    if (need <= run.cap) return true;
    if (!run.data || run.data + run.cap != top_ || static_cast<std::size_t>(end_ - run.data) < need) return false;
    top_ = run.data + need;
    run.cap = need;
    if (info_.back().maxRow < y) info_.back().maxRow = y;
    return true;
  }
  void Free(std::uint8_t* p, std::uint32_t n);
  // Takes over the chunks of other (all counted as freed space).
  void Adopt(CellArena&& other);
  void Clear();
  // Frees every chunk but the current one whose runs all belong to rows up
  // to y. Their rows must not be read again.
  void ReleaseThrough(int y);
  // Rows at or below y moved down by n (n > 0): the chunks that may hold
  // them remember the higher rows, so that ReleaseThrough keeps them.
  void RowsMovedDown(int y, int n);
  std::size_t reserved() const { return reserved_; }
  std::size_t garbage() const { return garbage_; }

  static constexpr int kAnyRow = 0x7FFFFFFF;

 private:
  struct ChunkInfo {
    std::uint32_t size = 0;
    int maxRow = -1;  // highest row with room in the chunk
  };
  std::vector<ChunkInfo> info_;
  std::vector<platform::Block> chunks_;
  std::uint8_t* top_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::uint32_t nextChunk_ = 4096;
  std::size_t reserved_ = 0;
  std::size_t garbage_ = 0;
};

class ListEx {
 public:
  ListEx() = default;
  ListEx(const ListEx&) = delete;
  ListEx& operator=(const ListEx&) = delete;

  // --- sheet connection (set by the sheet control block, not owned) --------
  std::int32_t* plMinKey = nullptr;
  std::int32_t* plMaxKey = nullptr;
  List* pMergeList = nullptr;
  List* pColInfoList = nullptr;
  ListEs* pRowList = nullptr;
  CVarName* pVarName = nullptr;

  // --- clip state (block clip and paste) ----------------------------------
  List clipList;
  List clipMergeList;
  std::int32_t clipKind = 0;  // 0 nothing, 1 rows, 2 a column, 3 a block
  std::int32_t clipX = 0, clipY = 0, clipCols = 0, clipRows = 0;
  CBuffer scratch;

  // --- insertion -----------------------------------------------------------
  // Sorted insertion of the record id with body length len and dlen stored
  // bytes at dt (the body, then for a FORMULA its ARRAY/STRING records), key
  // (sy, sx, ex). A record at an equal key is replaced whatever its type; a
  // MULBLANK/MULRK of row sy covering sx is split around the new record. fLast
  // is a hint that the record sorts last; the list checks it. Result 0, -40
  // when memory cannot be had, or -1 when the record is malformed (body shorter than 6
  // bytes, body row/column not sy/sx, columns outside 0..255, a multiple-cell
  // record whose entries do not run from sx to ex, stored bytes after a
  // non-FORMULA body, or an ARRAY/STRING record on its own).
  int srtapd(std::uint16_t id, int len, const void* dt, int sy, int sx, int ex, int fLast, int dlen);
  // The same for a single-cell record the caller has just built itself: a
  // body of len bytes (6 up to kMaxRecordBody, nothing stored after it) that
  // starts with row sy (0..65535) and column sx (0..255). The checks srtapd
  // makes of records from elsewhere are the caller's part here (debug builds
  // still make them).
  int PutCell(std::uint16_t id, int len, const std::uint8_t* body, int sy, int sx);
  // Removes the record that starts at column sx of row sy. 0 or -1 (none).
  int DelRec(int sx, int sy);

  // --- reading -------------------------------------------------------------
  // Starts a pass at the first record.
  void ResetRead();
  // Positions the read cursor for a search at row sy: at the last record of
  // the nearest populated row above sy, or at the first record.
  void top(int sx, int sy);
  // Returns the record at the read cursor and moves on; -1 at the end. len
  // receives the stored length (dlen); dt points at the image when fdirect is
  // non-zero, else at the body.
  int srtred(std::uint16_t& id, int& len, const std::uint8_t*& dt, int fdirect);
  // Deletes the record the last srtred returned; the pass goes on with the
  // record that followed it. 0 or -1.
  int DeleteLastRead();
  // The image the last srtred returned, for changes that keep its id, length,
  // row and columns (XF, cached values, tokens); null when there is none.
  std::uint8_t* LastReadImage();

  // Finds the cell at column sx of row sy: 0 with the record id, its body,
  // the XF of that column and, for a MULRK, its RK value; -1 when no record
  // covers it. Outputs may be null.
  int CellDataGet(int sx, int sy, std::uint16_t* pid, const std::uint8_t** ppRec, int* pXfno,
                  std::uint32_t* pRK) const;
  // Finds the cell and decodes its value:
  //   -1 none (or a kind without value), 0 blank, 1 integral RK (lng, dbl),
  //    2 number (dbl), 3 boolean (-1.0 / 0.0) or error number 1..8 (dbl),
  //    4 LABEL/LABELSST/RSTRING (str at body offset 6),
  //    5 formula string result (str at the STRING body; an empty STRING body
  //      for a formula whose cached result is the empty text).
  int CellDataGetEx(int sx, int sy, std::int32_t* lng, double* dbl, const std::uint8_t** str,
                    int* pXfno) const;

  // --- structural edits -----------------------------------------------------
  // Every moved record gets its new row or columns in its body (the row at
  // body offset 0, the first column at 2, a MULBLANK's or MULRK's last
  // column at its end); the records stored with a FORMULA are the caller's.
  //
  // Moves every row at or below y by n rows: down for n > 0; up for n < 0,
  // when rows y + n .. y - 1 are deleted first. beforeMove, when given, runs
  // once the move is sure to succeed and before anything changes. Returns
  // the number of records deleted, or -1 (a row would leave 0..65535, or
  // memory) with nothing changed and beforeMove not run.
  int ShiftRows(int y, int n, const std::function<void()>& beforeMove = {});
  // Splits every MULBLANK and MULRK that holds both column x - 1 and column
  // x into its columns before x and its columns from x on (the cells stay
  // what they are). Returns the number of records split, or -1 (memory) with
  // the records split so far left split.
  int SplitColumnsAt(int x);
  // Deletes every record that starts in columns x .. x + n - 1 (records
  // that span the edges must have been split there). Returns the number
  // deleted.
  int DeleteColumns(int x, int n);
  // Moves every record that starts at or after column x by n columns, in
  // place: no record may span column x, records must not leave 0..255 and
  // for n < 0 columns x + n .. x - 1 must be empty. The used-range keys
  // (plMinKey, plMaxKey) take in every moved record. Returns the number of
  // records moved.
  int ShiftColumns(int x, int n);

  // --- whole list ----------------------------------------------------------
  // Replaces this list by a copy of src. 0 or -1 (memory; this list is empty then).
  int Copy(const ListEx& src, int bSortMode = 1, int bAppendMode = 0);
  // Empties the chain and clipList; destroys the matrix.
  void Release();

  std::int32_t totalSize() const { return totalSize_; }
  std::int32_t count() const { return count_; }
  const CMXTbl* matrix() const { return mx_.get(); }
  // Records visited by insertions that did not go to the tail: 0 while every
  // record is written in order.
  std::uint64_t searchSteps() const { return searchSteps_; }
  // Changes whenever records may have moved in memory (appending a record at
  // the end of the last row moves none). Pointers into the images taken
  // under one value stay valid while it holds.
  std::uint64_t layoutVersion() const { return layout_; }
  // The last cell a lookup found (filled by the XF lookup, which sets
  // several attributes of one cell in a row), valid for layoutVersion().
  struct FoundCell {
    std::uint64_t version = ~std::uint64_t{0};
    int x = -1, y = -1;
    std::uint8_t* xf = nullptr;
    std::size_t offset = 0;  // of its record in the row's images
  };
  FoundCell lastFound;

  // --- rows, for the sheet writer -------------------------------------------
  // First row at or above y that holds records, or -1.
  int NextRow(int y) const { return mx_ ? mx_->NextRow(y) : -1; }
  // The images of row y back to back (empty when the row holds none).
  std::span<const std::uint8_t> RowImages(int y) const;
  // The same bytes for changes that keep every image's id, length, row and
  // columns (XF indexes, cached values).
  std::span<std::uint8_t> MutableRowImages(int y);
  struct RowSummary {
    int firstCol = 0;      // first column of the first record
    int lastColPlus1 = 0;  // largest last column + 1
    std::uint32_t bytes = 0;
    int records = 0;
  };
  // Describes row y; false when it holds no records.
  bool RowInfo(int y, RowSummary& out) const;
  // Calls f(row, images) for every populated row in ascending order.
  template <class F>
  void ForEachRow(F&& f) const {
    for (int y = NextRow(0); y >= 0; y = NextRow(y + 1)) f(y, RowImages(y));
  }
  // Calls f(image span) for every record in order.
  template <class F>
  void ForEachRecord(F&& f) const {
    ForEachRow([&](int, std::span<const std::uint8_t> run) {
      std::size_t off = 0;
      while (off < run.size()) {
        std::size_t n = StoredImageSize(run.data() + off, run.size() - off);
        f(run.subspan(off, n));
        off += n;
      }
    });
  }

  // Bytes held for records (arena chunks) and the row index.
  std::size_t MemoryBytes() const;
  // Gives back the memory of rows up to y once they are written to the
  // stream at close; those rows must not be read or changed afterwards.
  void ReleaseWrittenRows(int y) {
    ++layout_;
    arena_.ReleaseThrough(y);
  }

 private:
  struct Piece {
    const std::uint8_t* p;
    std::size_t n;
  };
  bool EnsureMatrix();
  int Splice(int y, std::uint32_t off, std::uint32_t erase, std::initializer_list<Piece> pieces);
  bool StartRow(int y, Piece head, Piece body, int ex);
  int InsertImage(std::uint16_t id, std::uint16_t len, const std::uint8_t* dt, std::size_t dlen, int sy, int sx,
                  int ex);
  static void CopyStored(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);
  bool AppendInPlace(std::uint16_t id, std::uint16_t len, const std::uint8_t* dt, std::size_t dlen, int sy, int sx,
                     int ex);
  // True when a record starting at (sy, sx) sorts after every record.
  bool AfterTail(int sy, int sx) const {
    return tailRow_ < 0 || sy > tailRow_ || (sy == tailRow_ && sx > static_cast<int>(tailKey_ & 0xFF));
  }
  void RefreshTail();
  void AfterChange(int y);
  void MaybeCompact();
  int FindInRow(const RowRun& r, int sx, std::uint32_t* off, std::uint32_t* size) const;

  std::unique_ptr<CMXTbl> mx_;
  CellArena arena_;
  std::int32_t totalSize_ = 0;
  std::int32_t count_ = 0;
  std::uint64_t searchSteps_ = 0;
  std::uint64_t layout_ = 0;
  std::size_t live_ = 0;  // bytes of room held by rows
  int tailRow_ = -1;      // last populated row
  std::uint32_t tailKey_ = 0;  // key of the last record
  // read cursor
  int readRow_ = -1;
  std::uint32_t readOff_ = 0;
  int curRow_ = -1;
  std::uint32_t curOff_ = 0;
};

// --- inline: the in-order write of a cell -------------------------------------
// Copies the stored bytes of a record; the bodies of most cells (8 to 16
// bytes) as two overlapping words, without a call.
[[gnu::always_inline]] inline void ListEx::CopyStored(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else {
    std::memcpy(dst, src, n);
  }
}

// Writing cells in order: the record goes right after the last record of
// its row when that row ends at the arena top. False when it cannot be
// done in place (no such row yet, or the row is elsewhere).
[[gnu::always_inline]] inline bool ListEx::AppendInPlace(std::uint16_t id, std::uint16_t len, const std::uint8_t* dt, std::size_t dlen,
                                  int sy, int sx, int ex) {
  RowRun* r = mx_->GetRow(sy);
  const std::size_t n = 4 + dlen;
  if (!r || n > 0xFFFFFFF0u - r->bytes) return false;
  const std::uint32_t oldCap = r->cap;
  if (!arena_.TryGrow(*r, r->bytes + static_cast<std::uint32_t>(n), sy)) return false;
  std::uint8_t* at = r->data + r->bytes;
  Wr16(at, id);
  Wr16(at + 2, len);
  CopyStored(at + 4, dt, dlen);
  r->bytes += static_cast<std::uint32_t>(n);
  ++r->records;
  if (ex + 1 > r->lastColPlus1) r->lastColPlus1 = static_cast<std::uint16_t>(ex + 1);
  live_ += r->cap - oldCap;
  totalSize_ += static_cast<std::int32_t>(n);
  ++count_;
  tailRow_ = sy;
  tailKey_ = CellNodeKey(static_cast<std::uint32_t>(sy), static_cast<std::uint32_t>(sx),
                         static_cast<std::uint32_t>(ex));
  return true;
}

[[gnu::always_inline]] inline int ListEx::PutCell(std::uint16_t id, int len, const std::uint8_t* body, int sy, int sx) {
  assert(body && CheckCellRecord(id, static_cast<std::size_t>(len), body, static_cast<std::size_t>(len), sy, sx, sx) == 0);
  const auto n = static_cast<std::size_t>(len);
  if (mx_ && AfterTail(sy, sx) && AppendInPlace(id, static_cast<std::uint16_t>(len), body, n, sy, sx, sx)) return 0;
  return InsertImage(id, static_cast<std::uint16_t>(len), body, n, sy, sx, sx);
}

}  // namespace QorvexR

#endif  // QORVEX_MODEL_CELL_LIST_H
