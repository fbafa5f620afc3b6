// Cell matrix (layout in cell_matrix.h).
#include "model/cell_matrix.h"

#include <algorithm>
#include <bit>
#include <new>
#include <type_traits>

namespace QorvexR {

// Finds, stores and shifts row entries through two levels of presence bits. A row number splits
// into block iy >> 8 and slot iy & 0xFF, so row 1000 is slot 232 of block 3. Outside a running
// shift, a block exists only while one of its rows holds bytes, and the sheet's bit for it is set
// exactly then. PrevRow and NextRow rely on this and follow block pointers without a null test.
// SetRow keeps both levels in step itself, while RowDelete and RowInsert move entries directly and
// then call SyncBlock to restore the match.
bool CMXParent::IsValid(int ix) const {
  if (ix < 0 || ix > 255) return false;
  return (presence_[ix >> 6] >> (ix & 63)) & 1;
}

std::uint8_t CMXParent::PresenceByte(int ix) const {
  if (ix < 0 || ix > 255) return 0;
  // Rounds the bit position down to a multiple of 8: ix 77 is bit 13 of word 1, so the shift is 8
  // and the byte covers indexes 72..79.
  return static_cast<std::uint8_t>(presence_[ix >> 6] >> ((ix & 63) & ~7));
}

void CMXParent::SetFlg(int ix) {
  if (ix < 0 || ix > 255) return;
  presence_[ix >> 6] |= std::uint64_t{1} << (ix & 63);
  if (ix < nFirst) nFirst = ix;
  if (ix > nLast) nLast = ix;
}

void CMXParent::RowDeletePos(int ix) {
  if (ix < 0 || ix > 255) return;
  presence_[ix >> 6] &= ~(std::uint64_t{1} << (ix & 63));
  // The index removed may have been either end of the range, so both ends are searched again from
  // the bits.
  int first = NextIndex(0);
  if (first < 0) {
    nFirst = kEmptyFirst;
    nLast = 0;
  } else {
    nFirst = first;
    nLast = PrevIndex(256);
  }
}

int CMXParent::PrevIndex(int ix) const {
  if (ix > 256) ix = 256;
  if (ix <= 0) return -1;
  int w = (ix - 1) >> 6;
  int bit = (ix - 1) & 63;
  // Keeps the bits up to and including ix - 1: for ix 70 that is word 1 with mask 0x3F, indexes
  // 64..69. Bit 63 is handled apart because a shift by 64 is undefined.
  std::uint64_t m = presence_[w] & (bit == 63 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (bit + 1)) - 1));
  for (;;) {
    if (m) return w * 64 + 63 - std::countl_zero(m);
    if (--w < 0) return -1;
    m = presence_[w];
  }
}

int CMXParent::NextIndex(int ix) const {
  if (ix < 0) ix = 0;
  if (ix > 255) return -1;
  int w = ix >> 6;
  std::uint64_t m = presence_[w] & (~std::uint64_t{0} << (ix & 63));
  for (;;) {
    if (m) return w * 64 + std::countr_zero(m);
    if (++w > 3) return -1;
    m = presence_[w];
  }
}

void CMXParent::ClearAll() {
  presence_ = {};
  nFirst = kEmptyFirst;
  nLast = 0;
}

void CMXTblY::Recompute() {
  ClearAll();
  for (int i = 0; i < 256; ++i)
    if (!rows[i].empty()) SetFlg(i);
}

CMXTblY* CMXTbl::NewBlock() {
  if (spare_.empty()) {
    constexpr std::size_t kMaxSlab = 32;
    const std::size_t n = slabs_.empty() ? 1 : std::min(kMaxSlab, std::size_t{1} << slabs_.size());
    try {
      // Room for every block of every slab, so that a return never allocates.
      spare_.reserve(slabBlocks_ + n);
      slabs_.reserve(slabs_.size() + 1);
      slabs_.push_back(std::make_unique_for_overwrite<std::byte[]>(n * sizeof(CMXTblY)));
    } catch (...) {
      // Nothing has been added to either list yet, so a failure leaves the matrix as it was.
      return nullptr;
    }
    // Handed out from the slab's start.
    for (std::size_t i = n; i-- > 0;) spare_.push_back(slabs_.back().get() + i * sizeof(CMXTblY));
    slabBlocks_ += n;
  }
  std::byte* room = spare_.back();
  spare_.pop_back();
  // Reused room still holds the old block's bytes; the value-initialization resets rows, bits and
  // range.
  return new (room) CMXTblY();
}

void CMXTbl::FreeBlock(CMXTblY* blk) {
  // No destructor is run here or in Clear, which is only valid while the block type needs none.
  static_assert(std::is_trivially_destructible_v<CMXTblY>);
  spare_.push_back(reinterpret_cast<std::byte*>(blk));  // room reserved when its slab was made
}

bool CMXTbl::SetRow(int iy, const RowRun& run) {
  if (iy < 0 || iy > 0xFFFF) return false;
  const int b = iy >> 8, y = iy & 0xFF;
  auto& blk = blocks_[b];
  if (run.empty()) {
    if (!blk) return true;
    blk->rows[y] = RowRun{};
    blk->RowDeletePos(y);
    if (blk->IsEmpty()) {
      FreeBlock(blk);
      blk = nullptr;
      RowDeletePos(b);
    }
    return true;
  }
  if (!blk) {
    blk = NewBlock();
    if (!blk) return false;
    SetFlg(b);
  }
  blk->rows[y] = run;
  blk->SetFlg(y);
  return true;
}

int CMXTbl::PrevRow(int iy) const {
  if (iy <= 0) return -1;
  if (iy > 65536) iy = 65536;
  int b = (iy - 1) >> 8;
  // The bound is exclusive and runs 1..256: for iy 512 it is 256 in block 1, so row 511 is
  // included.
  int y = ((iy - 1) & 0xFF) + 1;  // search rows below y in block b
  if (!IsValid(b)) {
    b = PrevIndex(b);
    y = 256;
  }
  while (b >= 0) {
    int r = blocks_[b]->PrevIndex(y);
    if (r >= 0) return (b << 8) | r;
    b = PrevIndex(b);
    y = 256;
  }
  return -1;
}

int CMXTbl::NextRow(int iy) const {
  if (iy < 0) iy = 0;
  if (iy > 0xFFFF) return -1;
  int b = iy >> 8;
  int y = iy & 0xFF;
  if (!IsValid(b)) {
    b = NextIndex(b);
    y = 0;
  }
  while (b >= 0) {
    int r = blocks_[b]->NextIndex(y);
    if (r >= 0) return (b << 8) | r;
    // NextIndex includes its argument, so the search must step past b; PrevIndex excludes it and
    // needs no step.
    b = NextIndex(b + 1);
    y = 0;
  }
  return -1;
}

void CMXTbl::SyncBlock(int b) {
  auto& blk = blocks_[b];
  if (!blk) return;
  blk->Recompute();
  if (blk->IsEmpty()) {
    FreeBlock(blk);
    blk = nullptr;
    RowDeletePos(b);
  } else {
    SetFlg(b);
  }
}

RowRun CMXTbl::RowDelete(int iy, bool bCondense) {
  if (iy < 0 || iy > 0xFFFF) return {};
  RowRun removed;
  if (const RowRun* r = GetRow(iy)) removed = *r;
  if (!bCondense) {
    SetRow(iy, RowRun{});
    return removed;
  }
  for (int b = iy >> 8; b < 256; ++b) {
    const int s = (b == (iy >> 8)) ? (iy & 0xFF) : 0;
    RowRun carried;
    // Slot 255 takes the next block's first row, read before the next pass shifts that block.
    // Deleting row 300 moves slots 45..255 of block 1 down by one and brings row 512 into slot
    // 255.
    if (b < 255 && blocks_[b + 1]) carried = blocks_[b + 1]->rows[0];
    if (!blocks_[b] && carried.empty()) continue;
    if (!blocks_[b] && (blocks_[b] = NewBlock()) == nullptr) throw std::bad_alloc();
    auto& rows = blocks_[b]->rows;
    for (int i = s; i < 255; ++i) rows[i] = rows[i + 1];
    rows[255] = carried;
    SyncBlock(b);
  }
  return removed;
}

RowRun CMXTbl::RowInsert(int iy) {
  if (iy < 0 || iy > 0xFFFF) return {};
  RowRun carried;
  for (int b = iy >> 8; b < 256; ++b) {
    const int s = (b == (iy >> 8)) ? (iy & 0xFF) : 0;
    if (!blocks_[b] && carried.empty()) continue;
    if (!blocks_[b] && (blocks_[b] = NewBlock()) == nullptr) throw std::bad_alloc();
    auto& rows = blocks_[b]->rows;
    // Saved before the loop overwrites slot 255; it becomes slot 0 of the next block, or the
    // return value after block 255.
    RowRun outgoing = rows[255];
    // Runs from the top down so that each entry is read before it is overwritten.
    for (int i = 255; i > s; --i) rows[i] = rows[i - 1];
    rows[s] = carried;
    carried = outgoing;
    SyncBlock(b);
  }
  return carried;
}

void CMXTbl::Clear() {
  // The blocks lie inside the slabs, so these pointers and the spare list must go when the slabs
  // do.
  blocks_.fill(nullptr);
  spare_.clear();
  slabs_.clear();
  slabBlocks_ = 0;
  ClearAll();
}

}  // namespace QorvexR
