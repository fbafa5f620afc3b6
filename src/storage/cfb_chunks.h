// The bytes of a stream held in memory: fixed 256 KB chunks, so that a
// stream written by many small appends is never copied as a whole. The first
// chunk grows geometrically, so that a small stream costs little.
#ifndef QORVEX_STORAGE_CFB_CHUNKS_H
#define QORVEX_STORAGE_CFB_CHUNKS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/block_pool.h"

namespace QorvexR::cfb {

class ChunkBuffer {
 public:
  static constexpr std::size_t kChunk = platform::kPoolBlock;  // a multiple of every sector size

  std::uint64_t size() const noexcept { return size_; }
  // Writes n bytes at pos; a gap after the old end reads as zeros. May throw
  // std::bad_alloc.
  void Write(std::uint64_t pos, const void* data, std::size_t n);
  // Bytes copied (fewer than n at the end).
  std::size_t Read(std::uint64_t pos, void* out, std::size_t n) const;
  // New size; growth reads as zeros. May throw std::bad_alloc.
  void Resize(std::uint64_t n);
  void Clear() noexcept;

  // Makes an empty buffer n bytes long without clearing them: the caller
  // fills every byte through the mutable ForEachSpan. May throw std::bad_alloc.
  void AllocateForOverwrite(std::uint64_t n);

  // Calls f(const std::uint8_t*, std::size_t) for the contiguous pieces of
  // the content in order; stops at the first false.
  template <class F>
  bool ForEachSpan(F&& f) const {
    return const_cast<ChunkBuffer*>(this)->Spans(f);
  }
  template <class F>
  bool ForEachSpan(F&& f) {
    return Spans(f);
  }

 private:
  template <class F>
  bool Spans(F& f) {
    std::uint64_t left = size_;
    for (Chunk& c : chunks_) {
      if (left == 0) break;
      const std::size_t n = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
      if (!f(c.data.get(), n)) return false;
      left -= n;
    }
    return true;
  }

  struct Chunk {
    platform::Block data;
    std::size_t capacity = 0;
  };
  void Reserve(std::uint64_t end);
  void Zero(std::uint64_t from, std::uint64_t to);

  std::vector<Chunk> chunks_;
  std::uint64_t size_ = 0;
};

}  // namespace QorvexR::cfb

#endif  // QORVEX_STORAGE_CFB_CHUNKS_H
