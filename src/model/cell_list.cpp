// ListEx: a sheet's cell records as row runs over the cell matrix (layouts in
// cell_list.h and cell_records.h).
#include "model/cell_list.h"

#include <algorithm>
#include <cstring>

namespace QorvexR {

// --- CellArena ---------------------------------------------------------------
namespace {
// Packs a sheet's cell records into one byte run per row, with the run's address in a matrix and
// its bytes in a chunked arena. An insertion tries the tail first; otherwise it walks its row to
// the place the key belongs, and Splice rewrites the run there or in fresh room. Splice keeps
// totalSize_ and live_, while its callers keep count_ and refresh the cached tail. Room given up
// by moved and deleted runs is counted as garbage until MaybeCompact copies the live rows into a
// new arena. The read cursor is a row and a byte offset, not a pointer, so it survives such a
// move.
constexpr std::uint32_t kMaxChunk = platform::kPoolBlock;
// Garbage below this 1 MiB floor is left alone, so small sheets are not recopied for a few freed
// rows.
constexpr std::size_t kCompactFloor = 1 << 20;
}  // namespace

// Bump allocation from the current chunk. Null means either n == 0 or no memory. When n does not
// fit, a new chunk is opened and the room left in the old one is abandoned without being counted
// as garbage.
std::uint8_t* CellArena::Allocate(std::uint32_t n, int y) {
  if (n == 0) return nullptr;
  if (top_ && static_cast<std::size_t>(end_ - top_) >= n) {
    std::uint8_t* p = top_;
    top_ += n;
    info_.back().maxRow = std::max(info_.back().maxRow, y);
    return p;
  }
  // A request larger than the next chunk size gets a chunk of exactly its own size; otherwise
  // sizes double from 4096 until kMaxChunk is reached.
  std::uint32_t size = std::max(nextChunk_, n);
  try {
    chunks_.reserve(chunks_.size() + 1);
    // Room in info_ is reserved before the block is added, so the push_back after the try cannot
    // throw and leave the two parallel vectors with different lengths.
    info_.reserve(chunks_.size() + 1);
    chunks_.push_back(platform::AllocateBlock(size));
  } catch (...) {
    return nullptr;
  }
  info_.push_back({size, y});
  reserved_ += size;
  if (nextChunk_ < kMaxChunk) nextChunk_ *= 2;
  top_ = chunks_.back().get();
  end_ = top_ + size;
  std::uint8_t* p = top_;
  top_ += n;
  return p;
}

// Leaves the emptied slot in chunks_, because info_ is matched to it by index. The last chunk is
// skipped, since allocation may still be going on there.
void CellArena::ReleaseThrough(int y) {
  for (std::size_t i = 0; i + 1 < chunks_.size(); ++i) {
    if (chunks_[i] && info_[i].maxRow <= y) {
      chunks_[i].reset();
      reserved_ -= info_[i].size;
    }
  }
}

// Keeps maxRow an upper bound: with y = 50 and n = 10, a chunk marked 100 becomes 110. Upward
// moves need nothing, as a bound that is too high merely keeps a chunk longer. The sum saturates
// at kAnyRow instead of overflowing.
void CellArena::RowsMovedDown(int y, int n) {
  if (n <= 0) return;
  for (ChunkInfo& c : info_)
    if (c.maxRow >= y && c.maxRow != kAnyRow) c.maxRow = c.maxRow > kAnyRow - n ? kAnyRow : c.maxRow + n;
}

// n must be the full room of the run (its cap, not its bytes), or the comparison with top_ fails
// for a run with slack and the garbage count falls short.
void CellArena::Free(std::uint8_t* p, std::uint32_t n) {
  if (!p || n == 0) return;
  if (p + n == top_) top_ = p;  // the last allocation: take the room back
  else garbage_ += n;
}

void CellArena::Adopt(CellArena&& other) {
  try {
    info_.reserve(info_.size() + other.info_.size());
    // Which rows the adopted chunks hold is not tracked, so they are marked kAnyRow and
    // ReleaseThrough leaves them alone for real row numbers.
    for (const ChunkInfo& c : other.info_) info_.push_back({c.size, kAnyRow});
    for (auto& c : other.chunks_) chunks_.push_back(std::move(c));
  } catch (...) {
    // cannot happen once reserved; keep what was moved
  }
  reserved_ += other.reserved_;
  garbage_ += other.reserved_;
  other.chunks_.clear();
  other.top_ = other.end_ = nullptr;
  other.reserved_ = other.garbage_ = 0;
}

void CellArena::Clear() {
  chunks_.clear();
  chunks_.shrink_to_fit();
  info_.clear();
  info_.shrink_to_fit();
  top_ = end_ = nullptr;
  nextChunk_ = 4096;
  reserved_ = garbage_ = 0;
}

// --- helpers -----------------------------------------------------------------
namespace {

struct RecView {
  std::uint16_t id;
  std::uint16_t len;
  int first;
  int last;
  std::uint32_t size;  // stored image bytes
};

// Decodes the image at p, where avail is what is left of the run. A multiple-cell record carries
// its last column in the final two bytes of its body; other records start and end in the same
// column. size also spans records stored behind a FORMULA, so adding it to an offset reaches the
// next cell record.
RecView View(const std::uint8_t* p, std::size_t avail) {
  RecView v;
  v.id = Rd16(p);
  v.len = Rd16(p + 2);
  v.first = Rd16(p + 6);
  v.last = IsMulRecord(v.id) ? Rd16(p + 4 + v.len - 2) : v.first;
  v.size = static_cast<std::uint32_t>(StoredImageSize(p, avail));
  return v;
}

// Counts the records of a run and finds their largest last column.
void Summarize(RowRun& run) {
  run.records = 0;
  run.lastColPlus1 = 0;
  std::uint32_t off = 0;
  while (off < run.bytes) {
    const RecView v = View(run.data + off, run.bytes - off);
    // A size of 0 would keep off where it is and loop forever.
    if (v.size == 0) break;
    ++run.records;
    run.lastColPlus1 = std::max<std::uint16_t>(run.lastColPlus1, static_cast<std::uint16_t>(v.last + 1));
    off += v.size;
  }
}

// The low 16 bits of the node key, enough to order records within a row: columns 2 to 5 give
// 0x0205.
std::uint32_t ColKey(int first, int last) {
  return (static_cast<std::uint32_t>(first & 0xFF) << 8) | static_cast<std::uint32_t>(last & 0xFF);
}

// Turns a stored error byte into the number CellDataGetEx reports. Codes not listed share 8, so 8
// cannot be turned back into one code.
int ErrorNumber(std::uint8_t code) {
  switch (code) {
    case 0x00: return 1;
    case 0x07: return 2;
    case 0x0F: return 3;
    case 0x17: return 4;
    case 0x1D: return 5;
    case 0x24: return 6;
    case 0x2A: return 7;
    default: return 8;
  }
}

// STRING body of a formula whose cached result is the empty text: no
// characters (BIFF8 adds an option byte, also 0).
const std::uint8_t kEmptyStringBody[3] = {0, 0, 0};

}  // namespace

// --- ListEx ------------------------------------------------------------------
bool ListEx::EnsureMatrix() {
  if (mx_) return true;
  try {
    mx_ = std::make_unique<CMXTbl>();
  } catch (...) {
    return false;
  }
  return true;
}

// Replaces bytes [off, off + erase) of row y by the pieces, moving the row to
// fresh room when it does not fit where it is. The pieces never point into
// the row. Result 0, or -1 with the row unchanged.
int ListEx::Splice(int y, std::uint32_t off, std::uint32_t erase, std::initializer_list<Piece> pieces) {
  // Raised before anything moves, so pointers cached under the old version count as stale even if
  // the splice then fails.
  ++layout_;
  RowRun* r = mx_->GetRow(y);
  // Work goes on in a copy, so the matrix entry keeps its old values until the new bytes are in
  // place.
  RowRun run = r ? *r : RowRun{};
  std::size_t ins = 0;
  for (const Piece& pc : pieces) ins += pc.n;
  const std::size_t newBytes = run.bytes - erase + ins;
  // Offsets and sizes in a run are 32 bits wide; a longer row is refused before anything is
  // changed.
  if (newBytes > 0xFFFFFFF0u) return -1;
  // The last record is going: the room is freed and the row's entry emptied, which is how
  // DeleteLastRead learns that the row is gone.
  if (newBytes == 0) {
    arena_.Free(run.data, run.cap);
    live_ -= run.cap;
    mx_->SetRow(y, RowRun{});
  } else if (newBytes <= run.cap || arena_.TryGrow(run, static_cast<std::uint32_t>(newBytes), y)) {
    // TryGrow raises the cap of the copy only, so the difference to r->cap is exactly the room
    // gained, and 0 when the row already had enough.
    live_ += run.cap - (r ? r->cap : 0);
    // The bytes behind the gap move first, or the pieces would overwrite them; source and target
    // may overlap. With 50 bytes, off 20, erase 10 and 24 inserted bytes, the 20 bytes at 30 move
    // to 44 and the run ends at 64.
    std::memmove(run.data + off + ins, run.data + off + erase, run.bytes - off - erase);
    std::uint8_t* dst = run.data + off;
    for (const Piece& pc : pieces) {
      std::memcpy(dst, pc.p, pc.n);
      dst += pc.n;
    }
    run.bytes = static_cast<std::uint32_t>(newBytes);
    Summarize(run);
    if (r) *r = run;
    else if (!mx_->SetRow(y, run)) return -1;
  } else {
    // A row that is not at the arena top gets some slack, so that a row
    // filled out of order is not moved for every cell.
    std::uint32_t cap = static_cast<std::uint32_t>(newBytes);
    // A moved row of 600 bytes gets room for 900; from 8192 bytes on the slack stays at 4096. A
    // new row gets none.
    if (run.data) cap += std::min<std::uint32_t>(cap / 2, 4096);
    std::uint8_t* p = arena_.Allocate(cap, y);
    if (!p) return -1;
    if (off) std::memcpy(p, run.data, off);
    std::uint8_t* dst = p + off;
    for (const Piece& pc : pieces) {
      std::memcpy(dst, pc.p, pc.n);
      dst += pc.n;
    }
    if (run.bytes > off + erase) std::memcpy(dst, run.data + off + erase, run.bytes - off - erase);
    RowRun moved{p, static_cast<std::uint32_t>(newBytes), cap};
    Summarize(moved);
    if (!r && !mx_->SetRow(y, moved)) {
      arena_.Free(p, cap);
      return -1;
    }
    if (r) *r = moved;
    // Freed only after the copy and the switch of the entry, so a failure above still finds the
    // old run intact.
    arena_.Free(run.data, run.cap);
    live_ += cap;
    live_ -= run.cap;
  }
  totalSize_ += static_cast<std::int32_t>(ins) - static_cast<std::int32_t>(erase);
  return 0;
}

// Follow-up to a splice. An edit above the last row cannot change the tail, so the walk is
// skipped; column edits pass 0x10000, beyond the highest row, to force it. Compaction may move
// runs, so run and image pointers held by the caller are stale afterwards.
void ListEx::AfterChange(int y) {
  if (y >= tailRow_) RefreshTail();
  MaybeCompact();
}

// Finds the last populated row and walks it to its end, leaving v at the last record, whose
// columns form the key AfterTail compares with. Needed whenever that row may have lost, gained or
// renumbered records.
void ListEx::RefreshTail() {
  tailRow_ = mx_ ? mx_->LastRow() : -1;
  tailKey_ = 0;
  if (tailRow_ < 0) return;
  const RowRun* r = mx_->GetRow(tailRow_);
  std::uint32_t off = 0;
  RecView v{};
  while (off < r->bytes) {
    v = View(r->data + off, r->bytes - off);
    off += v.size;
  }
  tailKey_ = CellNodeKey(static_cast<std::uint32_t>(tailRow_), static_cast<std::uint32_t>(v.first),
                         static_cast<std::uint32_t>(v.last));
}

void ListEx::MaybeCompact() {
  ++layout_;
  // Both limits must be met: 3 MiB of garbage beside 2 MiB of live rows is compacted, beside 4 MiB
  // it is not. Copying thus never handles more live room than it frees garbage.
  if (arena_.garbage() < kCompactFloor || arena_.garbage() < live_) return;
  // Copy every row, exactly sized, into a fresh arena in row order.
  CellArena fresh;
  std::size_t live = 0;
  for (int y = mx_->FirstRow(); y >= 0; y = mx_->NextRow(y + 1)) {
    RowRun* r = mx_->GetRow(y);
    std::uint8_t* p = fresh.Allocate(r->bytes, y);
    if (!p) {  // no memory: keep both, rows not yet moved stay where they are
      fresh.Adopt(std::move(arena_));
      arena_ = std::move(fresh);
      // live_ has already lost the old room of each row moved so far; adding their new room makes
      // it right for the mix of moved and unmoved rows.
      live_ += live;
      return;
    }
    std::memcpy(p, r->data, r->bytes);
    live_ -= r->cap;
    live += r->bytes;
    r->data = p;
    // Slack is dropped here, so the next growth of a row away from the arena top moves it again.
    r->cap = r->bytes;
  }
  arena_ = std::move(fresh);
  live_ = live;
}

// A new row whose only record is the image made of head and body, in room
// of its exact size. False with nothing changed when memory cannot be had.
bool ListEx::StartRow(int y, Piece head, Piece body, int ex) {
  // Writes both pieces straight into new room, sparing a new tail row the general path of Splice.
  // count_ and the tail are left to InsertImage.
  ++layout_;
  const auto n = static_cast<std::uint32_t>(head.n + body.n);
  std::uint8_t* p = arena_.Allocate(n, y);
  if (!p) return false;
  std::memcpy(p, head.p, head.n);
  std::memcpy(p + head.n, body.p, body.n);
  if (!mx_->SetRow(y, RowRun{p, n, n, 1, static_cast<std::uint16_t>(ex + 1)})) {
    arena_.Free(p, n);
    return false;
  }
  live_ += n;
  totalSize_ += static_cast<std::int32_t>(n);
  return true;
}

int ListEx::InsertImage(std::uint16_t id, std::uint16_t len, const std::uint8_t* dt, std::size_t dlen, int sy, int sx,
                        int ex) {
  if (!mx_ && !EnsureMatrix()) return -1;
  const std::uint32_t key = CellNodeKey(static_cast<std::uint32_t>(sy), static_cast<std::uint32_t>(sx),
                                        static_cast<std::uint32_t>(ex));
  // The image is the 4-byte header and the stored bytes; the two pieces go
  // straight to their place in the row.
  std::uint8_t head[4];
  Wr16(head, id);
  Wr16(head + 2, len);
  const Piece hp{head, 4}, bp{dt, dlen};
  // Tail append (srtapd has tried the append in place): the row moves to
  // fresh room, or is made.
  if (AfterTail(sy, sx)) {
    const RowRun* r = mx_->GetRow(sy);
    if (r) {
      if (Splice(sy, r->bytes, 0, {hp, bp}) != 0) return -1;
    } else if (!StartRow(sy, hp, bp, ex)) {
      return -1;
    }
    ++count_;
    tailRow_ = sy;
    tailKey_ = key;
    return 0;
  }
  const RowRun* r = mx_->GetRow(sy);
  if (!r) {
    if (Splice(sy, 0, 0, {hp, bp}) != 0) return -1;
    ++count_;
    AfterChange(sy);
    return 0;
  }
  const std::uint32_t ckey = key & 0xFFFF;
  std::uint32_t off = 0;
  while (off < r->bytes) {
    ++searchSteps_;
    const RecView v = View(r->data + off, r->bytes - off);
    // Tested before the keys are compared, since a key alone would miss the overlap: a MULRK over
    // columns 2 to 5 has key 0x0205, which sorts below 0x0303 for a new cell in column 3, and the
    // walk would pass it by.
    if (IsMulRecord(v.id) && v.first <= sx && sx <= v.last) {
      // Split: the columns before sx, the new record, the columns after it.
      std::uint8_t left[kMaxRkRunImage], right[kMaxRkRunImage];
      std::uint16_t llen = 0, rlen = 0;
      // A MULRK over 2 to 6 hit by a cell in column 4 keeps two entries from index 0 on the left
      // (2 and 3) and two from index 3 on the right (5 and 6). One record becomes three, so parts
      // is 3 and count_ grows by 2.
      const int newLast = std::max(sx, ex);
      const std::uint8_t* body = r->data + off + 4;
      int parts = 1;
      if (sx > v.first) {
        if (!MulToSgl(v.id, body, v.len, 0, sx - v.first, left, &llen)) return -1;
        ++parts;
      }
      if (v.last > newLast) {
        if (!MulToSgl(v.id, body, v.len, newLast + 1 - v.first, v.last - newLast, right, &rlen)) return -1;
        ++parts;
      }
      // A side without columns becomes a piece of length 0, which Splice copies as nothing.
      const Piece lp{left, sx > v.first ? llen + 4u : 0u};
      const Piece rp{right, v.last > newLast ? rlen + 4u : 0u};
      if (Splice(sy, off, v.size, {lp, hp, bp, rp}) != 0) return -1;
      count_ += parts - 1;
      AfterChange(sy);
      return 0;
    }
    const std::uint32_t k = ColKey(v.first, v.last);
    if (k < ckey) {
      off += v.size;
      continue;
    }
    // One record takes the place of another, so count_ stays.
    if (k == ckey) {  // same position: the new record replaces the old one
      if (Splice(sy, off, v.size, {hp, bp}) != 0) return -1;
      AfterChange(sy);
      return 0;
    }
    // The first larger key marks the insertion point; when the walk runs out instead, off is the
    // end of the row.
    break;
  }
  if (Splice(sy, off, 0, {hp, bp}) != 0) return -1;
  ++count_;
  AfterChange(sy);
  return 0;
}

int ListEx::srtapd(std::uint16_t id, int len, const void* dt, int sy, int sx, int ex, int fLast, int dlen) {
  (void)fLast;  // the list finds the tail itself
  // A caller with nothing stored behind the body may pass a dlen of 0.
  if (dlen < len) dlen = len;
  if (len < 0 || len > kMaxRecordBody || dlen > kMaxStoredCell || !dt) return -1;
  const auto* p = static_cast<const std::uint8_t*>(dt);
  const auto stored = static_cast<std::size_t>(dlen);
  if (CheckCellRecord(id, static_cast<std::size_t>(len), p, stored, sy, sx, ex) != 0) return -1;
  // The fast path for cells written in order: it succeeds only if the row exists and can grow at
  // the arena top. Otherwise InsertImage does the work, and its failure is reported as -40 to tell
  // it from a malformed record.
  if (mx_ && AfterTail(sy, sx) && AppendInPlace(id, static_cast<std::uint16_t>(len), p, stored, sy, sx, ex)) return 0;
  return InsertImage(id, static_cast<std::uint16_t>(len), p, stored, sy, sx, ex) == 0 ? 0 : -40;
}

// Matches the first column only. A MULRK that starts earlier and merely covers sx is not found, so
// DelRec returns -1 for a column in its middle. Column order lets the walk stop at the first
// record beyond sx.
int ListEx::FindInRow(const RowRun& r, int sx, std::uint32_t* off, std::uint32_t* size) const {
  std::uint32_t o = 0;
  while (o < r.bytes) {
    const RecView v = View(r.data + o, r.bytes - o);
    if (v.first == sx) {
      *off = o;
      *size = v.size;
      return 0;
    }
    if (v.first > sx) break;
    o += v.size;
  }
  return -1;
}

int ListEx::DelRec(int sx, int sy) {
  ++layout_;
  const RowRun* r = mx_ ? mx_->GetRow(sy) : nullptr;
  std::uint32_t off, size;
  if (!r || FindInRow(*r, sx, &off, &size) != 0) return -1;
  if (Splice(sy, off, size, {}) != 0) return -1;
  --count_;
  AfterChange(sy);
  return 0;
}

// --- reading -------------------------------------------------------------------
void ListEx::ResetRead() {
  readRow_ = NextRow(0);
  readOff_ = 0;
  curRow_ = -1;
  curOff_ = 0;
}

void ListEx::top(int sx, int sy) {
  (void)sx;
  // The start of the list is set first, so the early returns below leave a valid cursor. With rows
  // 3 and 7 populated, a search at row 7 starts at the last record of row 3.
  ResetRead();
  if (sy <= 0 || !mx_) return;
  const int prev = mx_->PrevRow(sy);
  if (prev < 0) return;
  const RowRun* r = mx_->GetRow(prev);
  std::uint32_t off = 0, last = 0;
  while (off < r->bytes) {
    last = off;
    off += View(r->data + off, r->bytes - off).size;
  }
  readRow_ = prev;
  readOff_ = last;
}

int ListEx::srtred(std::uint16_t& id, int& len, const std::uint8_t*& dt, int fdirect) {
  if (readRow_ < 0 || !mx_) return -1;
  const RowRun* r = mx_->GetRow(readRow_);
  // The step to the next row is put off until a read needs it, so a cursor at a row's end still
  // picks up records appended there in the meantime.
  if (!r || readOff_ >= r->bytes) {
    readRow_ = mx_->NextRow(readRow_ + 1);
    readOff_ = 0;
    if (readRow_ < 0) return -1;
    r = mx_->GetRow(readRow_);
  }
  const std::uint8_t* p = r->data + readOff_;
  const std::uint32_t size = static_cast<std::uint32_t>(StoredImageSize(p, r->bytes - readOff_));
  id = Rd16(p);
  // The stored length, which for a FORMULA includes the records behind it, and so can exceed the
  // length in the image's header.
  len = static_cast<int>(size) - 4;
  dt = fdirect ? p : p + 4;
  curRow_ = readRow_;
  curOff_ = readOff_;
  readOff_ += size;
  return 0;
}

std::uint8_t* ListEx::LastReadImage() {
  if (curRow_ < 0 || !mx_) return nullptr;
  RowRun* r = mx_->GetRow(curRow_);
  if (!r || curOff_ >= r->bytes) return nullptr;
  return r->data + curOff_;
}

int ListEx::DeleteLastRead() {
  ++layout_;
  const std::uint8_t* p = LastReadImage();
  if (!p) return -1;
  const RowRun* r = mx_->GetRow(curRow_);
  const std::uint32_t size = static_cast<std::uint32_t>(StoredImageSize(p, r->bytes - curOff_));
  const int row = curRow_;
  if (Splice(row, curOff_, size, {}) != 0) return -1;
  --count_;
  // The tail is refreshed without the compaction check of AfterChange, so a pass that deletes many
  // records does not compact along the way.
  if (row >= tailRow_) RefreshTail();
  readRow_ = row;
  // Splice has closed the gap, so the record that followed now lies at the same offset.
  readOff_ = curOff_;
  // A second call without a read in between must fail rather than delete the following record.
  curRow_ = -1;
  if (!mx_->GetRow(row)) {  // the row is gone: go on with the next one
    readRow_ = mx_->NextRow(row + 1);
    readOff_ = 0;
  }
  return 0;
}

// Walks the row until a record covers sx. The body it returns points into the run, and for a
// multiple-cell record it is the whole record's body, not the entry of that column.
int ListEx::CellDataGet(int sx, int sy, std::uint16_t* pid, const std::uint8_t** ppRec, int* pXfno,
                        std::uint32_t* pRK) const {
  const RowRun* r = mx_ ? mx_->GetRow(sy) : nullptr;
  if (!r) return -1;
  std::uint32_t off = 0;
  while (off < r->bytes) {
    const std::uint8_t* p = r->data + off;
    const RecView v = View(p, r->bytes - off);
    if (v.first > sx) break;
    const std::uint8_t* body = p + 4;
    // An XF index read from 16 bits is never negative, so -1 can stand for not found.
    int xf = -1;
    std::uint32_t rk = 0;
    if (IsSingleCellRecord(v.id) && v.first == sx) {
      xf = Rd16(body + 4);
    } else if (IsMulRecord(v.id) && sx <= v.last) {
      const int esize = MulEntrySize(v.id);
      const int ix = sx - v.first;
      // The fixed fields take 6 bytes of the body, the rest are entries. For column 4 of a MULRK
      // starting at 2 with 6-byte entries, ix is 2, the XF is at body offset 16 and the RK value
      // at 18. The test keeps the read inside the body.
      if (ix < (v.len - 6) / esize) {
        xf = Rd16(body + 4 + esize * ix);
        if (v.id == kRecMulRk) rk = Rd32(body + 6 + esize * ix);
      }
    }
    if (xf >= 0) {
      if (pid) *pid = v.id;
      if (ppRec) *ppRec = body;
      if (pXfno) *pXfno = xf;
      if (pRK) *pRK = rk;
      return 0;
    }
    off += v.size;
  }
  return -1;
}

int ListEx::CellDataGetEx(int sx, int sy, std::int32_t* lng, double* dbl, const std::uint8_t** str,
                          int* pXfno) const {
  std::uint16_t id = 0;
  const std::uint8_t* body = nullptr;
  int xf = 0;
  std::uint32_t rk = 0;
  if (CellDataGet(sx, sy, &id, &body, &xf, &rk) != 0) return -1;
  if (pXfno) *pXfno = xf;
  // The body length stands in the image header, two bytes before the body. The checks against it
  // below come before the value bytes are read.
  const std::size_t len = Rd16(body - 2);
  auto setDbl = [&](double v) { if (dbl) *dbl = v; };
  switch (id) {
    case kRecBlank:
    case kRecMulBlank:
      return 0;
    case kRecRk:
    case kRecMulRk: {
      // CellDataGet fills in rk for a MULRK only; a single RK is read from its own body here.
      if (id == kRecRk) {
        if (len < 10) return -1;
        rk = Rd32(body + 6);
      }
      const double v = DecodeRk(rk);
      setDbl(v);
      std::int32_t i;
      // dbl is set in either case; lng is set, and 1 returned, only when the value fits an
      // integer.
      if (DoubleToInt32(v, &i)) {
        if (lng) *lng = i;
        return 1;
      }
      return 2;
    }
    case kRecNumber:
      if (len < 14) return -1;
      setDbl(RdDouble(body + 6));
      return 2;
    case kRecLabel:
    case kRecLabelSst:
    case kRecRString:
      if (len < 8) return -1;
      if (str) *str = body + 6;
      return 4;
    case kRecBoolErr:
      if (len < 8) return -1;
      // Byte 7 tells a boolean (0) from an error (1), and byte 6 holds the value.
      if (body[7] == 0) {
        setDbl(body[6] ? -1.0 : 0.0);
        return 3;
      }
      if (body[7] == 1) {
        setDbl(ErrorNumber(body[6]));
        return 3;
      }
      return -1;
    case kRecFormula: {
      if (len < 20) return -1;
      // A cached number fills all eight bytes from offset 6. 0xFFFF in the top two marks another
      // kind of result, with its type in byte 6 and a boolean or error value in byte 8.
      if (Rd16(body + 12) != 0xFFFF) {
        setDbl(RdDouble(body + 6));
        return 2;
      }
      switch (body[6]) {
        case 1: setDbl(body[8] ? -1.0 : 0.0); return 3;
        case 2: setDbl(ErrorNumber(body[8])); return 3;
        case 3: if (str) *str = kEmptyStringBody; return 5;
        case 0: {
          // The STRING record stored after the formula (an ARRAY may come first).
          const std::uint8_t* img = body - 4;
          // The run's end is not known here, so the search is bounded by the largest size srtapd
          // accepts for a stored cell.
          const std::size_t stored = StoredImageSize(img, 4 + kMaxStoredCell);
          std::size_t pos = 4 + len;
          const std::uint8_t* found = nullptr;
          while (pos + 4 <= stored) {
            const std::size_t l = Rd16(img + pos + 2);
            if (Rd16(img + pos) == kRecString) {
              found = img + pos + 4;
              break;
            }
            pos += 4 + l;
          }
          // Null when no STRING record follows, yet 5 is still returned, so callers must test str
          // before using it.
          if (str) *str = found;
          return 5;
        }
        default: return -1;
      }
    }
    default:
      return -1;
  }
}

// --- structural edits ------------------------------------------------------------
namespace {

// Sets the row field of every image of a run.
void SetRunRow(const RowRun& run, int y) {
  std::uint32_t off = 0;
  while (off < run.bytes) {
    const std::size_t n = StoredImageSize(run.data + off, run.bytes - off);
    if (n == 0) break;
    Wr16(run.data + off + 4, static_cast<std::uint32_t>(y));
    off += static_cast<std::uint32_t>(n);
  }
}

}  // namespace

int ListEx::ShiftRows(int y, int n, const std::function<void()>& beforeMove) {
  // y may be 0x10000, one past the last row, so that the bottom rows can be deleted: with n = -2
  // that removes rows 65534 and 65535.
  if (y < 0 || y > 0x10000 || (n < 0 && y + n < 0)) return -1;
  if (n == 0 || !mx_) {
    if (beforeMove) beforeMove();
    return 0;
  }
  const int last = mx_->LastRow();
  if (n > 0 && last >= y && last + n > 0xFFFF) return -1;
  // The new index is built first: a failure leaves the list as it was.
  std::unique_ptr<CMXTbl> fresh;
  try {
    fresh = std::make_unique<CMXTbl>();
  } catch (...) {
    return -1;
  }
  // The deleted rows are delFirst up to y - 1, an empty range for n > 0. With y = 10 and n = -3,
  // rows 7 to 9 go and row 10 becomes row 7.
  const int delFirst = n < 0 ? y + n : y;
  for (int r = mx_->FirstRow(); r >= 0; r = mx_->NextRow(r + 1)) {
    if (r >= delFirst && r < y) continue;  // deleted rows (n < 0)
    // Only run entries are copied; the images stay where they are and keep their old row numbers
    // until no failure is possible any more.
    if (!fresh->SetRow(r >= y ? r + n : r, *mx_->GetRow(r))) return -1;
  }
  if (beforeMove) beforeMove();
  ++layout_;
  int deleted = 0;
  // The old matrix is still needed here, as the new one has no entries for the deleted rows.
  for (int r = mx_->NextRow(delFirst); r >= 0 && r < y; r = mx_->NextRow(r + 1)) {
    const RowRun run = *mx_->GetRow(r);
    deleted += run.records;
    count_ -= run.records;
    totalSize_ -= static_cast<std::int32_t>(run.bytes);
    live_ -= run.cap;
    arena_.Free(run.data, run.cap);
  }
  mx_ = std::move(fresh);
  arena_.RowsMovedDown(y, n);
  // Rows below y + n kept their numbers, so rewriting starts there.
  for (int r = mx_->NextRow(y + n); r >= 0; r = mx_->NextRow(r + 1)) SetRunRow(*mx_->GetRow(r), r);
  // The cursor's row numbers no longer fit, so a read pass ends here and must be started anew.
  readRow_ = curRow_ = -1;
  readOff_ = curOff_ = 0;
  RefreshTail();
  MaybeCompact();
  return deleted;
}

int ListEx::SplitColumnsAt(int x) {
  // Only for x from 1 to 255 can a record hold both x - 1 and x.
  if (!mx_ || x <= 0 || x > 255) return 0;
  int split = 0;
  for (int y = mx_->FirstRow(); y >= 0; y = mx_->NextRow(y + 1)) {
    const RowRun* r = mx_->GetRow(y);
    if (r->lastColPlus1 <= x) continue;
    for (std::uint32_t off = 0; off < r->bytes;) {
      const RecView v = View(r->data + off, r->bytes - off);
      if (v.size == 0 || v.first >= x) break;
      if (IsMulRecord(v.id) && v.last >= x) {
        std::uint8_t left[kMaxRkRunImage], right[kMaxRkRunImage];
        std::uint16_t llen = 0, rlen = 0;
        const std::uint8_t* body = r->data + off + 4;
        // With x = 4 and a record over 2 to 6, the left part takes 2 entries from index 0 and the
        // right part 3 entries from index 2.
        if (!MulToSgl(v.id, body, v.len, 0, x - v.first, left, &llen) ||
            !MulToSgl(v.id, body, v.len, x - v.first, v.last - x + 1, right, &rlen))
          return -1;
        if (Splice(y, off, v.size, {{left, llen + 4u}, {right, rlen + 4u}}) != 0) return -1;
        ++count_;
        ++split;
        break;  // one record of a row can hold column x
      }
      off += v.size;
    }
  }
  // Left until the loop is done: one tail walk and one compaction check serve all rows.
  if (split) AfterChange(0x10000);
  return split;
}

int ListEx::DeleteColumns(int x, int n) {
  if (!mx_ || n <= 0) return 0;
  int deleted = 0;
  for (int y = mx_->FirstRow(); y >= 0; y = mx_->NextRow(y + 1)) {
    const RowRun* r = mx_->GetRow(y);
    if (r->lastColPlus1 <= x) continue;
    // Both start at the run's end, which for from means that no record has been found yet and for
    // to that the block reaches the end.
    std::uint32_t from = r->bytes, to = r->bytes;
    int k = 0;
    for (std::uint32_t off = 0; off < r->bytes;) {
      const RecView v = View(r->data + off, r->bytes - off);
      if (v.size == 0 || v.first >= x + n) {
        to = off;
        break;
      }
      if (v.first >= x) {
        // Column order makes the records to delete one unbroken block, so a single splice per row
        // removes them.
        if (from == r->bytes) from = off;
        ++k;
      }
      off += v.size;
    }
    if (k == 0 || from >= to) continue;
    // Erasing only shrinks the row: no memory is needed.
    if (Splice(y, from, to - from, {}) != 0) continue;
    count_ -= k;
    deleted += k;
  }
  if (deleted) AfterChange(0x10000);
  return deleted;
}

// Records from x on shift by the same amount, so their order within the row holds and the bytes
// can be changed in place. Nothing is freed, hence no compaction check.
int ListEx::ShiftColumns(int x, int n) {
  if (!mx_ || n == 0) return 0;
  ++layout_;
  int moved = 0;
  for (int y = mx_->FirstRow(); y >= 0; y = mx_->NextRow(y + 1)) {
    RowRun* r = mx_->GetRow(y);
    if (r->lastColPlus1 <= x) continue;
    for (std::uint32_t off = 0; off < r->bytes;) {
      const RecView v = View(r->data + off, r->bytes - off);
      if (v.size == 0) break;
      if (v.first >= x) {
        std::uint8_t* body = r->data + off + 4;
        Wr16(body + 2, static_cast<std::uint32_t>(v.first + n));
        if (IsMulRecord(v.id)) Wr16(body + v.len - 2, static_cast<std::uint32_t>(v.last + n));
        // Used-range keys are (row << 8) | column, unlike node keys with two columns: row 3,
        // column 5 gives 0x305. They are only widened here, never narrowed.
        const std::int32_t lo = (y << 8) | (v.first + n), hi = (y << 8) | (v.last + n);
        if (plMinKey && lo < *plMinKey) *plMinKey = lo;
        if (plMaxKey && hi > *plMaxKey) *plMaxKey = hi;
        ++moved;
      }
      off += v.size;
    }
    // The cached last column of the run is out of date once the bodies are rewritten, and other
    // column edits skip rows by it.
    Summarize(*r);
  }
  RefreshTail();
  return moved;
}

// --- whole list ------------------------------------------------------------------
void ListEx::Release() {
  ++layout_;
  mx_.reset();
  arena_.Clear();
  clipList.Release();
  scratch.SetByteSize(0, false);
  totalSize_ = count_ = 0;
  live_ = 0;
  tailRow_ = -1;
  tailKey_ = 0;
  readRow_ = curRow_ = -1;
  readOff_ = curOff_ = 0;
}

int ListEx::Copy(const ListEx& src, int bSortMode, int bAppendMode) {
  ++layout_;
  (void)bSortMode;
  (void)bAppendMode;
  // Copying onto itself would clear the source before it is read.
  if (&src == this) return -1;
  mx_.reset();
  arena_.Clear();
  totalSize_ = count_ = 0;
  live_ = 0;
  if (!EnsureMatrix()) return -1;
  for (int y = src.NextRow(0); y >= 0; y = src.NextRow(y + 1)) {
    const RowRun* r = src.mx_->GetRow(y);
    std::uint8_t* p = arena_.Allocate(r->bytes, y);
    RowRun run = *r;
    run.data = p;
    // The copy gets exact room, so slack and garbage of the source are not carried over.
    run.cap = r->bytes;
    if (!p || !mx_->SetRow(y, run)) {
      Release();
      return -1;
    }
    std::memcpy(p, r->data, r->bytes);
    live_ += r->bytes;
  }
  totalSize_ = src.totalSize_;
  count_ = src.count_;
  RefreshTail();
  ResetRead();
  return 0;
}

std::span<const std::uint8_t> ListEx::RowImages(int y) const {
  const RowRun* r = mx_ ? mx_->GetRow(y) : nullptr;
  if (!r) return {};
  return {r->data, r->bytes};
}

// Writes through this span bypass the cached record count, last column and tail key, which is why
// sizes and columns must stay as they are.
std::span<std::uint8_t> ListEx::MutableRowImages(int y) {
  const RowRun* r = mx_ ? mx_->GetRow(y) : nullptr;
  if (!r) return {};
  return {r->data, r->bytes};
}

bool ListEx::RowInfo(int y, RowSummary& out) const {
  const RowRun* r = mx_ ? mx_->GetRow(y) : nullptr;
  if (!r) return false;
  out.firstCol = Rd16(r->data + 6);  // records are in column order
  out.lastColPlus1 = r->lastColPlus1;
  out.bytes = r->bytes;
  out.records = r->records;
  return true;
}

// Chunks count in full, with garbage and unused room, so the result can be well above the bytes of
// the records.
std::size_t ListEx::MemoryBytes() const {
  std::size_t n = arena_.reserved();
  if (mx_) {
    n += sizeof(CMXTbl);
    for (int b = mx_->NextIndex(0); b >= 0; b = mx_->NextIndex(b + 1)) n += sizeof(CMXTblY);
  }
  return n;
}

}  // namespace QorvexR
