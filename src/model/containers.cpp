// Small containers: byte buffer, bit set, byte-string set and keyed table.
#include "model/containers.h"

namespace QorvexR {

// --- CBuffer ---------------------------------------------------------------
CBuffer& CBuffer::operator=(const CBuffer& o) {
  if (this == &o) return *this;
  // A null return is also the normal result for size 0, so the second test tells an empty source
  // from a failed allocation.
  if (SetByteSize(o.size_, false) || o.size_ == 0) {
    if (o.size_) std::memcpy(data_.get(), o.data_.get(), static_cast<std::size_t>(o.size_));
  }
  return *this;
}

std::uint8_t* CBuffer::SetByteSize(std::int32_t siz, bool bZeroMemory) {
  if (siz <= 0) {
    data_.reset();
    size_ = 0;
    return nullptr;
  }
  if (siz == size_) {
    // An unchanged size keeps the same memory, and its contents too unless zeroing is asked for.
    if (bZeroMemory) std::memset(data_.get(), 0, static_cast<std::size_t>(siz));
    return data_.get();
  }
  std::unique_ptr<std::uint8_t[]> n;
  try {
    // The new array starts zeroed, so bytes gained by growing read as 0 even when bZeroMemory is
    // false. The old data stays in place if this allocation fails.
    n = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(siz));
  } catch (...) {
    return nullptr;
  }
  // Old contents are carried over, cut to the smaller size, only when the caller did not ask for
  // zeroed memory.
  if (!bZeroMemory && size_ > 0)
    std::memcpy(n.get(), data_.get(), static_cast<std::size_t>(std::min(siz, size_)));
  data_ = std::move(n);
  size_ = siz;
  return data_.get();
}

std::int32_t CBuffer::SizeCopy(const void* src, std::int32_t siz) {
  if (siz < 0 || (siz > 0 && !src)) return -1;
  if (siz == 0) {
    SetByteSize(0, false);
    return 0;
  }
  if (!SetByteSize(siz, false)) return -1;
  std::memcpy(data_.get(), src, static_cast<std::size_t>(siz));
  return siz;
}

std::int32_t CBuffer::StringSizeCopy(const char* src, std::int32_t siz) {
  if (!src) siz = 0;
  else if (siz < 0) siz = static_cast<std::int32_t>(std::strlen(src));
  // One zeroed byte beyond the text serves as terminator and is not counted in the result. The
  // first test keeps siz + 1 from overflowing.
  if (siz == 0x7FFFFFFF || !SetByteSize(siz + 1, true)) return -1;
  if (siz) std::memcpy(data_.get(), src, static_cast<std::size_t>(siz));
  return siz;
}

std::int32_t CBuffer::StringSizeCopyW(const char16_t* src, std::int32_t siz) {
  if (!src) {
    siz = 0;
  } else if (siz < 0) {
    siz = 0;
    while (src[siz]) ++siz;
  }
  // The limit keeps (siz + 1) * 2 bytes within a signed 32-bit size.
  if (siz >= 0x3FFFFFFF || !SetWordSize(siz + 1, true)) return -1;
  if (siz) std::memcpy(data_.get(), src, static_cast<std::size_t>(siz) * 2);
  return siz;
}

// --- CBitTable -------------------------------------------------------------
bool CBitTable::SetBitSize(std::uint32_t dwBitCount) {
  try {
    // Rounds up to whole bytes, so 9 bits take 2. The new table is all zero and replaces the old
    // one only once it has been allocated.
    std::vector<std::uint8_t> b((static_cast<std::size_t>(dwBitCount) + 7) / 8, 0);
    bytes_.swap(b);
  } catch (...) {
    return false;
  }
  bits_ = dwBitCount;
  return true;
}

int CBitTable::GetBit(std::uint32_t ix) const {
  if (ix >= bits_) return 0;
  return (bytes_[ix / 8] >> (ix % 8)) & 1;
}

int CBitTable::SetBit(std::uint32_t ix, int bBitOn) {
  // The result tells whether ix was in range, not what the bit was before.
  if (ix >= bits_) return 0;
  const std::uint8_t m = static_cast<std::uint8_t>(1u << (ix % 8));
  if (bBitOn) bytes_[ix / 8] |= m;
  else bytes_[ix / 8] &= static_cast<std::uint8_t>(~m);
  return 1;
}

// --- CKey ------------------------------------------------------------------
namespace {
std::uint64_t HashBytes(const std::uint8_t* p, std::size_t n) {
  // The length enters the starting value, and the last step folds high bits into the low ones that
  // select a slot.
  std::uint64_t h = 0xcbf29ce484222325ull ^ n;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h ^ (h >> 29);
}
}  // namespace

int CKey::Bucket(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += b[i];
  // The mean byte value, 0..255: bytes 10, 20 and 33 give 63 / 3 = 21. Empty input gives 0.
  return static_cast<int>(sum / (n ? n : 1));
}

bool CKey::Grow() {
  std::vector<Slot> old;
  try {
    // The size starts at 64 and doubles, staying a power of two as the masking requires. The
    // allocation comes before the swaps, so a failure leaves the table intact.
    std::vector<Slot> n(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    slots_.swap(n);
  } catch (...) {
    return false;
  }
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.p && s.n == 0 && s.hash == 0) continue;
    // The stored hash is reused, and the key bytes stay where they are in their pages.
    std::size_t i = s.hash & mask;
    while (slots_[i].p || slots_[i].hash) i = (i + 1) & mask;
    slots_[i] = s;
  }
  return true;
}

const std::uint8_t* CKey::Store(const void* p, std::size_t n) {
  if (n == 0) return reinterpret_cast<const std::uint8_t*>(this);  // any non-null address
  if (pages_.empty() || pageSize_ - pageUsed_ < n) {
    std::size_t size = std::max<std::size_t>(std::max<std::size_t>(pageSize_ * 2, 4096), n);
    // Pages stop doubling at 1 MB, but a longer key still gets a page of its full length.
    if (size > 1 << 20) size = std::max<std::size_t>(1 << 20, n);
    try {
      pages_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
    } catch (...) {
      return nullptr;
    }
    pageSize_ = size;
    pageUsed_ = 0;
  }
  std::uint8_t* dst = pages_.back().get() + pageUsed_;
  std::memcpy(dst, p, n);
  pageUsed_ += n;
  return dst;
}

bool CKey::Find(const void* p, std::size_t n, std::uint32_t value, tagKEYDATA* out) {
  if (n > 0xFFFFFFFFu) return false;
  // Keeps at least a quarter of the slots free, so that probing ends at an empty one: with 64
  // slots, the call made with 48 keys stored grows the table first. Growing here also keeps index
  // i valid through the insertion below.
  if ((used_ + 1) * 4 > slots_.size() * 3 && !Grow()) return false;
  const auto* b = static_cast<const std::uint8_t*>(p);
  const std::uint64_t h = HashBytes(b, n) | 1;  // never 0: 0 marks a free slot
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = h & mask;
  while (slots_[i].hash) {
    const Slot& s = slots_[i];
    if (s.hash == h && s.n == n && (n == 0 || std::memcmp(s.p, b, n) == 0)) {
      // The value stored first is returned, and the caller's value is ignored.
      out->flags = 0;
      out->value = s.value;
      return true;
    }
    i = (i + 1) & mask;
  }
  const std::uint8_t* stored = Store(b, n);
  if (!stored) return false;
  slots_[i] = Slot{stored, static_cast<std::uint32_t>(n), value, h};
  ++used_;
  // Flag 0x80 marks a key just added; the value is then reported as 0, not as the number stored.
  out->flags = 0x80;
  out->value = 0;
  return true;
}

// --- CTblTool --------------------------------------------------------------
std::int32_t CTblTool::SetDataTbl(int nMode, const void* paStr, std::int32_t nStrSz, std::int32_t nByte) {
  (void)nByte;
  if (nStrSz < 0 || (nStrSz > 0 && !paStr)) return -1;
  const auto* b = static_cast<const std::uint8_t*>(paStr);
  if (nMode == 1) {
    try {
      entries_.emplace_back(b, b + nStrSz);
    } catch (...) {
      return 1;  // positive: not an index
    }
    curIx_ = lastIx();
    // The new index is returned negated, so index 3 comes back as -3.
    return -curIx_;
  }
  if (nMode == 8) {
    tagKEYDATA kd{};
    // The running number is stored with a new key and advances only then. A repeated key returns
    // the number it got when first seen.
    if (!keys_.Find(b, static_cast<std::size_t>(nStrSz), static_cast<std::uint32_t>(seqNo_), &kd)) return -2;
    if (kd.flags & 0x80) {
      ++seqNo_;
      return -1;
    }
    return static_cast<std::int32_t>(kd.value);
  }
  return -2;
}

std::int32_t CTblTool::GetDataTbl(std::int32_t nDataNo, void* paStr) {
  if (nDataNo < 0 || nDataNo > lastIx()) return -1;
  // The current index moves even when paStr is null and only the size is wanted.
  curIx_ = nDataNo;
  const auto& e = entries_[static_cast<std::size_t>(nDataNo)];
  // No room is passed in, so paStr must hold the whole entry; a call with null gives the size
  // beforehand.
  if (paStr && !e.empty()) std::memcpy(paStr, e.data(), e.size());
  return static_cast<std::int32_t>(e.size());
}

const std::vector<std::uint8_t>* CTblTool::Entry(std::int32_t ix) const {
  // Unlike GetDataTbl, this lookup leaves the current index alone.
  if (ix < 0 || ix > lastIx()) return nullptr;
  return &entries_[static_cast<std::size_t>(ix)];
}

}  // namespace QorvexR
