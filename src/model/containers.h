// Small containers shared by the model: pointer tables, byte buffers, bit
// sets and the keyed data table with its byte-string set.
#ifndef QORVEX_MODEL_CONTAINERS_H
#define QORVEX_MODEL_CONTAINERS_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace QorvexR {

// --- CCtrlBase -------------------------------------------------------------
// Growable table of pointers. dwCount is one more than the highest slot set.
// Growth: the step becomes old step + 2 x old capacity (a step below 1 is
// reset to 32), the capacity (wanted / step + 1) x step.
template <class T>
class CCtrlBase {
 public:
  std::uint32_t dwTableMax() const { return static_cast<std::uint32_t>(table_.size()); }
  std::uint32_t dwCount() const { return dwCount_; }
  std::uint32_t dwGrow() const { return dwGrow_; }

  // Makes room for at least dwTableMax slots. false when memory cannot be had.
  bool ExtendTable(std::uint32_t want) {
    if (want <= table_.size()) return true;
    std::uint64_t step = static_cast<std::uint64_t>(dwGrow_) + 2ull * table_.size();
    if (step < 1) step = 32;
    std::uint64_t cap = (want / step + 1) * step;
    if (cap > 0xFFFFFFFFull) return false;
    try {
      table_.resize(static_cast<std::size_t>(cap), nullptr);
    } catch (...) {
      return false;
    }
    dwGrow_ = static_cast<std::uint32_t>(step);
    return true;
  }
  // Null when ix is not below the capacity.
  T* GetAddress(std::uint32_t ix) const { return ix < table_.size() ? table_[ix] : nullptr; }
  // Stores p at ix, extending the table; returns p (null when the table cannot grow).
  T* SetAddress(std::uint32_t ix, T* p) {
    if (ix == 0xFFFFFFFFu || !ExtendTable(ix + 1)) return nullptr;
    table_[ix] = p;
    if (ix + 1 > dwCount_) dwCount_ = ix + 1;
    return p;
  }
  T* AppendAddress(T* p) { return SetAddress(dwCount_, p); }
  // Opens n null slots at ix, moving later slots up. false on no memory.
  bool Insert(std::uint32_t ix, std::uint32_t n) {
    if (ix > dwCount_) ix = dwCount_;
    if (!ExtendTable(dwCount_ + n)) return false;
    std::move_backward(table_.begin() + ix, table_.begin() + dwCount_, table_.begin() + dwCount_ + n);
    std::fill(table_.begin() + ix, table_.begin() + ix + n, nullptr);
    dwCount_ += n;
    return true;
  }
  // Closes n slots at ix, moving later slots down and clearing the freed tail.
  void Delete(std::uint32_t ix, std::uint32_t n) {
    if (ix >= dwCount_) return;
    n = std::min(n, dwCount_ - ix);
    std::move(table_.begin() + ix + n, table_.begin() + dwCount_, table_.begin() + ix);
    std::fill(table_.begin() + dwCount_ - n, table_.begin() + dwCount_, nullptr);
    dwCount_ -= n;
  }
  // Sets slot ix to null without moving anything.
  void Remove(std::uint32_t ix) {
    if (ix < table_.size()) table_[ix] = nullptr;
  }

 protected:
  std::vector<T*> table_;
  std::uint32_t dwCount_ = 0;
  std::uint32_t dwGrow_ = 32;
};

// A CCtrlBase that owns its elements.
template <class T>
class CCtrlBaseEx : public CCtrlBase<T> {
 public:
  CCtrlBaseEx() = default;
  CCtrlBaseEx(const CCtrlBaseEx&) = delete;
  CCtrlBaseEx& operator=(const CCtrlBaseEx&) = delete;
  ~CCtrlBaseEx() { Release(); }
  // Stores an owned element at ix (the old one there is freed); returns it.
  T* SetOwned(std::uint32_t ix, std::unique_ptr<T> p) {
    T* old = this->GetAddress(ix);
    T* raw = this->SetAddress(ix, p.get());
    if (!raw) return nullptr;
    p.release();
    if (old && old != raw) std::unique_ptr<T> kill(old);
    return raw;
  }
  T* AppendOwned(std::unique_ptr<T> p) { return SetOwned(this->dwCount_, std::move(p)); }
  // Takes the element at ix out of the table (slot becomes null).
  std::unique_ptr<T> Take(std::uint32_t ix) {
    std::unique_ptr<T> p(this->GetAddress(ix));
    this->Remove(ix);
    return p;
  }
  // Frees the elements of slots ix..ix+n-1 and closes the slots.
  void DeleteOwned(std::uint32_t ix, std::uint32_t n) {
    for (std::uint32_t i = ix; i < ix + n && i < this->dwCount_; ++i) std::unique_ptr<T> kill(this->table_[i]);
    this->Delete(ix, n);
  }
  // Frees every element below dwCount, then the table.
  void Release() {
    for (std::uint32_t i = 0; i < this->dwCount_; ++i) std::unique_ptr<T> kill(this->table_[i]);
    this->table_.clear();
    this->table_.shrink_to_fit();
    this->dwCount_ = 0;
    this->dwGrow_ = 32;
  }
};

// --- CBuffer ---------------------------------------------------------------
// Growable byte buffer; empty = null data and size 0.
class CBuffer {
 public:
  CBuffer() = default;
  CBuffer(const CBuffer& o) { *this = o; }
  CBuffer& operator=(const CBuffer& o);
  CBuffer(CBuffer&&) noexcept = default;
  CBuffer& operator=(CBuffer&&) noexcept = default;

  // Resizes to siz bytes: zero-filled when bZeroMemory, else the old contents
  // are kept up to the smaller size (new bytes are zero). Size 0 frees.
  // Returns the data pointer (null when empty or out of memory).
  std::uint8_t* SetByteSize(std::int32_t siz, bool bZeroMemory);
  std::uint8_t* SetWordSize(std::int32_t siz, bool bZeroMemory) { return SetByteSize(siz * 2, bZeroMemory); }
  // Copies siz bytes from src. Returns siz, or -1.
  std::int32_t SizeCopy(const void* src, std::int32_t siz);
  // Copies an 8-bit string of siz bytes (-1: up to its terminator) and a
  // terminating zero byte. Returns siz, or -1.
  std::int32_t StringSizeCopy(const char* src, std::int32_t siz);
  // The same for 16-bit units.
  std::int32_t StringSizeCopyW(const char16_t* src, std::int32_t siz);

  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::int32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::int32_t size_ = 0;
};

// --- RecordImages ----------------------------------------------------------
// Record images (4-byte header, then the body) back to back in one block, for
// records made in sequence and written out as they are.
class RecordImages {
 public:
  // Room for bytes more bytes of images. false when it cannot be had.
  bool Reserve(std::size_t bytes) {
    try {
      b_.reserve(b_.size() + bytes);
    } catch (...) {
      return false;
    }
    return true;
  }
  // Appends the record id with the len bytes at body. false when memory
  // cannot be had (nothing is appended then).
  bool apd(std::uint16_t id, std::uint16_t len, const void* body) {
    const std::size_t at = b_.size();
    try {
      b_.resize(at + 4 + len);
    } catch (...) {
      return false;
    }
    std::uint8_t* p = b_.data() + at;
    p[0] = static_cast<std::uint8_t>(id);
    p[1] = static_cast<std::uint8_t>(id >> 8);
    p[2] = static_cast<std::uint8_t>(len);
    p[3] = static_cast<std::uint8_t>(len >> 8);
    if (len) std::memcpy(p + 4, body, len);
    return true;
  }
  void Release() {
    b_.clear();
    b_.shrink_to_fit();
  }
  // Bytes of all images.
  std::int32_t totalSize() const { return static_cast<std::int32_t>(b_.size()); }
  const std::uint8_t* data() const { return b_.data(); }

 private:
  std::vector<std::uint8_t> b_;
};

// --- CBitTable -------------------------------------------------------------
// Bit ix is bit (ix mod 8), least significant first, of byte ix / 8. Indexes
// at or beyond the bit count read as 0 and are not set.
class CBitTable {
 public:
  // Discards the old bits; allocates ceil(n / 8) zero bytes. false on no memory.
  bool SetBitSize(std::uint32_t dwBitCount);
  int GetBit(std::uint32_t ix) const;
  // 1, or 0 for an index beyond the table.
  int SetBit(std::uint32_t ix, int bBitOn);
  int ClearBit(std::uint32_t ix) { return SetBit(ix, 0); }
  std::uint32_t bitCount() const { return bits_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t bits_ = 0;
};

// --- CAfcNew, CAfcTable, CAfcBinSerch --------------------------------------
// Heap array holder of a count of elements (0 is taken as 1), zero-filled.
template <class T, std::size_t N>
class CAfcNew {
 public:
  explicit CAfcNew(std::size_t count = N) : count_(count ? count : 1), p_(std::make_unique<T[]>(count_)) {}
  T* get() { return p_.get(); }
  T& operator[](std::size_t i) { return p_[i]; }
  std::size_t count() const { return count_; }
  std::size_t byteSize() const { return count_ * sizeof(T); }

 private:
  std::size_t count_;
  std::unique_ptr<T[]> p_;
};

// Chunked array of N-slot chunks; indexing creates missing chunks
// zero-filled and raises the count of addressed slots.
template <class T, std::size_t N>
class CAfcTable {
 public:
  // The slot of idx, or null when memory cannot be had.
  T* At(std::size_t idx) {
    const std::size_t c = idx / N;
    try {
      if (c >= chunks_.size()) chunks_.resize(c + 1);
      if (!chunks_[c]) chunks_[c] = std::make_unique<std::array<T, N>>();
    } catch (...) {
      return nullptr;
    }
    if (idx + 1 > count_) count_ = idx + 1;
    return &(*chunks_[c])[idx % N];
  }
  std::size_t count() const { return count_; }

 private:
  std::vector<std::unique_ptr<std::array<T, N>>> chunks_;
  std::size_t count_ = 0;
};

// Sorted array with binary search; capacity grows by N items.
template <class T, std::size_t N>
class CAfcBinSerch {
 public:
  // Index of the first item not less than key (by cmp(item, key) < 0), and
  // whether it is equal.
  template <class K, class Cmp>
  std::size_t Find(const K& key, Cmp cmp, bool* found) const {
    std::size_t lo = 0, hi = items_.size();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      if (cmp(items_[mid], key) < 0) lo = mid + 1;
      else hi = mid;
    }
    *found = lo < items_.size() && cmp(items_[lo], key) == 0;
    return lo;
  }
  bool InsertAt(std::size_t ix, const T& item) {
    try {
      if (items_.size() == items_.capacity()) items_.reserve(items_.size() + N);
      items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(ix), item);
    } catch (...) {
      return false;
    }
    return true;
  }
  const T& operator[](std::size_t i) const { return items_[i]; }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<T> items_;
};

// --- CKey ------------------------------------------------------------------
// Set of byte strings, each with a 32-bit value. Results of Find are the
// observable part: newly added or present with its value. The strings live
// in pages; the lookup is an open-addressing hash table.
struct tagKEYDATA {
  std::uint8_t flags;    // 0x80 newly added, 0 present
  std::uint32_t value;   // stored value when present, 0 when new
};

class CKey {
 public:
  // Looks the bytes up; adds them with value when absent. false on no memory.
  bool Find(const void* p, std::size_t n, std::uint32_t value, tagKEYDATA* out);
  std::size_t size() const { return used_; }
  // Bucket of a byte string in the original layout: its average byte value.
  static int Bucket(const void* p, std::size_t n);

 private:
  struct Slot {
    const std::uint8_t* p = nullptr;
    std::uint32_t n = 0;
    std::uint32_t value = 0;
    std::uint64_t hash = 0;
  };
  bool Grow();
  const std::uint8_t* Store(const void* p, std::size_t n);
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> pages_;
  std::size_t pageUsed_ = 0, pageSize_ = 0;
};

// --- CTblTool --------------------------------------------------------------
// Keyed data table: mode 1 appends an entry (result: its index negated);
// mode 8 looks bytes up in the key set (result: the stored value, or -1 when
// the bytes were new and got the next sequence number).
class CTblTool {
 public:
  std::int32_t SetDataTbl(int nMode, const void* paStr, std::int32_t nStrSz, std::int32_t nByte = 0);
  // -1 when nDataNo is not an entry; else its size, the bytes copied to paStr
  // (when not null), and the entry becomes current.
  std::int32_t GetDataTbl(std::int32_t nDataNo, void* paStr);
  std::int32_t lastIx() const { return static_cast<std::int32_t>(entries_.size()) - 1; }
  std::int32_t curIx() const { return curIx_; }
  std::int32_t seqNo() const { return seqNo_; }
  // Bytes of entry ix (null when none).
  const std::vector<std::uint8_t>* Entry(std::int32_t ix) const;

 private:
  std::vector<std::vector<std::uint8_t>> entries_;
  std::int32_t curIx_ = -1;
  std::int32_t seqNo_ = 0;
  CKey keys_;
};

}  // namespace QorvexR

#endif  // QORVEX_MODEL_CONTAINERS_H
