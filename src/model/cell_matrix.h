// Cell matrix: the sparse row index of a sheet's cell list.
//
// Three levels cover 65,536 rows: the sheet (CMXTbl) holds 256 blocks of 256
// rows (CMXTblY), a block holds the row entries. Every level keeps a presence
// bit per index and the lowest and highest index in use, so the search for
// the nearest populated row crosses empty stretches 64 indexes at a time.
//
// A row entry (RowRun) addresses the row's cell record images, which lie
// back to back in key order in memory owned by the cell list; the matrix
// holds addresses only and never frees them. A node is found inside its row
// by walking that row's images (at most 256 records), so the index costs 24
// bytes per row in use and 6 KB per block of 256 rows, nothing per cell.
//
//   presence   bit (i mod 8) of byte i / 8, least significant first
//   nFirst     lowest index in use, 0x7FFFFFFF when empty
//   nLast      highest index in use, 0 when empty
#ifndef QORVEX_MODEL_CELL_MATRIX_H
#define QORVEX_MODEL_CELL_MATRIX_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QorvexR {

// The record images of one row: bytes in use and room at data, with the
// number of records and the largest last column + 1 among them (kept by the
// cell list as it changes the row).
struct RowRun {
  std::uint8_t* data = nullptr;
  std::uint32_t bytes = 0;
  std::uint32_t cap = 0;
  std::uint16_t records = 0;
  std::uint16_t lastColPlus1 = 0;
  bool empty() const { return bytes == 0; }
};

// Presence bits and index range shared by the levels.
class CMXParent {
 public:
  static constexpr int kEmptyFirst = 0x7FFFFFFF;
  int nFirst = kEmptyFirst;
  int nLast = 0;

  // Presence bit of ix; false outside 0..255.
  bool IsValid(int ix) const;
  // Marks ix in use (widens nFirst/nLast).
  void SetFlg(int ix);
  // Unmarks ix after it has been emptied and narrows nFirst/nLast to the
  // indexes still in use.
  void RowDeletePos(int ix);
  // Highest index in use below ix, or -1.
  int PrevIndex(int ix) const;
  // Lowest index in use at or above ix, or -1.
  int NextIndex(int ix) const;
  bool IsEmpty() const { return nFirst > nLast; }
  // The presence byte of the group of 8 indexes holding ix.
  std::uint8_t PresenceByte(int ix) const;

 protected:
  void ClearAll();
  std::array<std::uint64_t, 4> presence_{};
};

// One block of 256 rows.
class CMXTblY : public CMXParent {
 public:
  std::array<RowRun, 256> rows{};
  // Rebuilds presence and range from the rows.
  void Recompute();
};

// The sheet level. Its blocks are carved from slabs of 1, 2, 4, ... 32
// blocks, so that a sheet of many rows makes a few allocations rather than
// one per 256 rows (each of which grows a thread's heap with a call that
// every thread of the process waits for); an emptied block is kept for the
// next one needed.
class CMXTbl : public CMXParent {
 public:
  CMXTbl() = default;
  CMXTbl(const CMXTbl&) = delete;
  CMXTbl& operator=(const CMXTbl&) = delete;

  // The row entry of row iy when it holds records, else null.
  const RowRun* GetRow(int iy) const {
    if (iy < 0 || iy > 0xFFFF) return nullptr;
    const CMXTblY* blk = blocks_[static_cast<std::size_t>(iy >> 8)];
    if (!blk) return nullptr;
    const RowRun& r = blk->rows[static_cast<std::size_t>(iy & 0xFF)];
    return r.empty() ? nullptr : &r;
  }
  RowRun* GetRow(int iy) { return const_cast<RowRun*>(static_cast<const CMXTbl*>(this)->GetRow(iy)); }
  // Stores the entry of row iy (an empty entry removes the row); creates and
  // destroys blocks as needed. Rows outside 0..65535 are ignored; returns
  // false then, or when a block cannot be had.
  bool SetRow(int iy, const RowRun& run);
  // Nearest row below iy that holds records, or -1.
  int PrevRow(int iy) const;
  // Nearest row at or above iy that holds records, or -1.
  int NextRow(int iy) const;
  int FirstRow() const { return NextRow(0); }
  int LastRow() const { return PrevRow(65536); }

  // Empties row iy; with bCondense every later row moves up by one. Returns
  // the entry that was at iy (its memory is the caller's to release).
  RowRun RowDelete(int iy, bool bCondense);
  // Moves every row from iy on down by one; row iy becomes empty. Returns the
  // entry pushed out past row 65,535.
  RowRun RowInsert(int iy);
  // Removes everything.
  void Clear();

 private:
  void SyncBlock(int b);
  // An empty block (null when memory cannot be had), and its return.
  CMXTblY* NewBlock();
  void FreeBlock(CMXTblY* blk);

  std::array<CMXTblY*, 256> blocks_{};
  // Slab memory is taken uncleared and a block made in it when it is
  // handed out: the untouched rest of a slab costs no memory.
  std::vector<std::unique_ptr<std::byte[]>> slabs_;
  std::vector<std::byte*> spare_;  // room for a block, not in use
  std::size_t slabBlocks_ = 0;   // blocks in all slabs
};

}  // namespace QorvexR

#endif  // QORVEX_MODEL_CELL_MATRIX_H
