/*
 * Keeps a byte sequence in chunks of kChunk bytes, so growth adds chunks and moves old bytes only
 * while the first chunk is still short. Byte pos lies in chunk pos / kChunk at offset pos %
 * kChunk. Reserve provides memory without clearing it or changing size_, so Write and Resize zero
 * any gap before raising the size.
 */
#include "storage/cfb_chunks.h"

#include <algorithm>
#include <cstring>

namespace QorvexR::cfb {

void ChunkBuffer::Reserve(std::uint64_t end) {
  if (end == 0) return;
  // An end of kChunk needs one chunk, kChunk + 1 needs two; an end of 0 would wrap, hence the
  // return above.
  const std::size_t need = static_cast<std::size_t>((end - 1) / kChunk + 1);
  if (chunks_.size() < need) chunks_.reserve(std::max(need, 2 * chunks_.size()));
  // The first chunk grows geometrically while it is the only one; once a
  // second chunk exists every chunk but the last is full.
  const std::size_t firstNeed = need > 1 ? kChunk : static_cast<std::size_t>(end);
  if (chunks_.empty()) chunks_.emplace_back();
  Chunk& first = chunks_.front();
  if (first.capacity < firstNeed) {
    // Doubling keeps repeated small writes from copying each time: from 512, an end of 600 gives
    // 1024 unless kChunk is less.
    std::size_t cap = std::max<std::size_t>({firstNeed, 2 * first.capacity, 512});
    cap = std::min(cap, kChunk);
    platform::Block grown = platform::AllocateBlock(cap);
    const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(size_, first.capacity));
    if (keep != 0) std::memcpy(grown.get(), first.data.get(), keep);
    first.data = std::move(grown);
    first.capacity = cap;
  }
  while (chunks_.size() < need) {
    Chunk c;
    c.data = platform::AllocateBlock(kChunk);
    c.capacity = kChunk;
    chunks_.push_back(std::move(c));
  }
}

void ChunkBuffer::Zero(std::uint64_t from, std::uint64_t to) {
  while (from < to) {
    const std::size_t off = static_cast<std::size_t>(from % kChunk);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk - off, to - from));
    std::memset(chunks_[static_cast<std::size_t>(from / kChunk)].data.get() + off, 0, n);
    from += n;
  }
}

void ChunkBuffer::Write(std::uint64_t pos, const void* data, std::size_t n) {
  if (n == 0) return;
  const std::uint64_t end = pos + n;
  Reserve(end);
  // Bytes between the old end and pos must read as 0: size 100 and a write at 150 clear 100 to
  // 149.
  if (pos > size_) Zero(size_, pos);
  const auto* src = static_cast<const std::uint8_t*>(data);
  while (pos < end) {
    const std::size_t off = static_cast<std::size_t>(pos % kChunk);
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk - off, end - pos));
    std::memcpy(chunks_[static_cast<std::size_t>(pos / kChunk)].data.get() + off, src, k);
    src += k;
    pos += k;
  }
  size_ = std::max(size_, end);
}

std::size_t ChunkBuffer::Read(std::uint64_t pos, void* out, std::size_t n) const {
  if (pos >= size_) return 0;
  const std::uint64_t end = std::min<std::uint64_t>(size_, pos + n);
  auto* dst = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (pos < end) {
    const std::size_t off = static_cast<std::size_t>(pos % kChunk);
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk - off, end - pos));
    std::memcpy(dst + done, chunks_[static_cast<std::size_t>(pos / kChunk)].data.get() + off, k);
    done += k;
    pos += k;
  }
  return done;
}

void ChunkBuffer::Resize(std::uint64_t n) {
  if (n > size_) {
    Reserve(n);
    Zero(size_, n);
  } else {
    const std::size_t keep = n == 0 ? 0 : static_cast<std::size_t>((n - 1) / kChunk + 1);
    // Shrinking leaves old bytes in the last kept chunk; they cannot reappear, because later
    // growth zeroes from size_.
    if (chunks_.size() > keep && keep > 0) chunks_.resize(keep);
    if (keep == 0) chunks_.clear();
  }
  size_ = n;
}

// The n bytes hold no defined content, so the caller must write them before reading. Clearing
// first spares Reserve any copy.
void ChunkBuffer::AllocateForOverwrite(std::uint64_t n) {
  Clear();
  Reserve(n);
  size_ = n;
}

void ChunkBuffer::Clear() noexcept {
  chunks_.clear();
  chunks_.shrink_to_fit();
  size_ = 0;
}

}  // namespace QorvexR::cfb
