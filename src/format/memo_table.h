// MemoTable: the table behind the per-book memos of the format layer
// (results of staging a record onto an XF, of a font property applied to an
// XF). Keys are small fixed-size values compared as bytes; values are
// integers; entries are only added or all forgotten at once.
//
// Open addressing with linear probing over a power-of-two number of slots,
// at most half of them used, so that a lookup is one hash, one multiply and
// usually one key comparison, with no node to follow. The slot is taken from
// the high bits of the hash times 2^64 / golden ratio, so that a hash whose
// low bits vary little still spreads.
#ifndef QORVEX_FORMAT_MEMO_TABLE_H
#define QORVEX_FORMAT_MEMO_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace QorvexR {

// The hash of a key made of whole 64-bit words: the words multiplied in turn
// (the table mixes the result once more).
template <class Key>
struct WordHash {
  static_assert(sizeof(Key) % 8 == 0, "a key of whole words");
  std::size_t operator()(const Key& k) const noexcept {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&k);
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < sizeof k; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    }
    return static_cast<std::size_t>(h);
  }
};

template <class Key, class Hash = WordHash<Key>>
class MemoTable {
  static_assert(std::is_trivially_copyable_v<Key>, "keys are copied and compared as bytes");

 public:
  // The value remembered for key, or null.
  const int* Find(const Key& key) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (std::memcmp(&s.key, &key, sizeof key) == 0) return &s.value;
    }
  }
  // Remembers value for key (a key already present keeps its value). May
  // throw std::bad_alloc, leaving the table as it was.
  void Add(const Key& key, int value) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Place(key, value);
  }
  void Clear() {
    if (used_ == 0) return;
    slots_.assign(slots_.size(), Slot{});
    used_ = 0;
  }
  std::size_t size() const { return used_; }

 private:
  struct Slot {
    Key key{};
    int value = 0;
    bool used = false;
  };
  std::size_t Home(const Key& key) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void Place(const Key& key, int value) {
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = Slot{key, value, true};
        ++used_;
        return;
      }
      if (std::memcmp(&s.key, &key, sizeof key) == 0) return;
    }
  }
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size());
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    shift_ = 64;
    for (std::size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
    used_ = 0;
    for (const Slot& s : old)
      if (s.used) Place(s.key, s.value);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  int shift_ = 64;  // 64 - log2(slots)
  std::size_t used_ = 0;
};

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_MEMO_TABLE_H
