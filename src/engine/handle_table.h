// HandleTable: 32-bit handles for objects that the engine hands out.
//
// A handle holds a slot number in its low 16 bits and the slot's generation in
// its high 16 bits, so that a handle whose object has been released (or a
// number that was never handed out) is refused instead of being dereferenced.
// Handle 0 is never issued.
#ifndef QORVEX_ENGINE_HANDLE_TABLE_H
#define QORVEX_ENGINE_HANDLE_TABLE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace QorvexR {

template <class T>
class HandleTable {
 public:
  static constexpr std::uint32_t kSlots = 0xFFFF;

  // Takes ownership of object and returns its handle; 0 when the table is full.
  std::uint32_t Add(std::unique_ptr<T> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (used_ >= kSlots) return 0;
      index = used_++;
    }
    Slot& slot = SlotAt(index);
    std::uint32_t gen = slot.generation.load(std::memory_order_relaxed);
    slot.owned = std::move(object);
    slot.object.store(slot.owned.get(), std::memory_order_release);
    return (gen << 16) | (index + 1);
  }

  // The object of handle, or nullptr for a handle that names no live object.
  T* Get(std::uint32_t handle) const {
    std::uint32_t low = handle & 0xFFFF;
    if (low == 0 || low > kSlots) return nullptr;
    std::uint32_t index = low - 1;
    const Chunk* chunk = chunks_[index >> kChunkBits].load(std::memory_order_acquire);
    if (chunk == nullptr) return nullptr;
    const Slot& slot = chunk->slots[index & kChunkMask];
    if (slot.generation.load(std::memory_order_acquire) != (handle >> 16)) return nullptr;
    return slot.object.load(std::memory_order_acquire);
  }

  // Releases the object of handle and returns it to the caller; nullptr when
  // the handle names no live object.
  std::unique_ptr<T> Take(std::uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Get(handle) == nullptr) return nullptr;
    std::uint32_t index = (handle & 0xFFFF) - 1;
    Slot& slot = SlotAt(index);
    slot.object.store(nullptr, std::memory_order_release);
    slot.generation.store((slot.generation.load(std::memory_order_relaxed) + 1) & 0xFFFF,
                          std::memory_order_release);
    free_.push_back(index);
    return std::move(slot.owned);
  }

  ~HandleTable() {
    for (auto& c : chunks_) delete c.load();
  }

 private:
  static constexpr std::uint32_t kChunkBits = 8;
  static constexpr std::uint32_t kChunkMask = (1u << kChunkBits) - 1;
  struct Slot {
    std::atomic<T*> object{nullptr};
    std::atomic<std::uint32_t> generation{1};
    std::unique_ptr<T> owned;
  };
  struct Chunk {
    Slot slots[1u << kChunkBits];
  };

  Slot& SlotAt(std::uint32_t index) {
    auto& cell = chunks_[index >> kChunkBits];
    Chunk* chunk = cell.load(std::memory_order_acquire);
    if (chunk == nullptr) {
      chunk = new Chunk;
      cell.store(chunk, std::memory_order_release);
    }
    return chunk->slots[index & kChunkMask];
  }

  std::mutex mutex_;
  std::vector<std::uint32_t> free_;
  std::uint32_t used_ = 0;
  std::atomic<Chunk*> chunks_[(kSlots >> kChunkBits) + 1] = {};
};

}  // namespace QorvexR

#endif  // QORVEX_ENGINE_HANDLE_TABLE_H
