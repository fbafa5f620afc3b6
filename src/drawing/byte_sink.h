// ByteSink: little-endian fields appended to a byte vector, for the records
// the drawing code builds (work-file records, metafile records). Reading
// goes through RecBody (read/record_reader.h), which bounds every field.
#ifndef QORVEX_DRAWING_BYTE_SINK_H
#define QORVEX_DRAWING_BYTE_SINK_H

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace QorvexR {

class ByteSink {
 public:
  ByteSink& U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ByteSink& U16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  ByteSink& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  ByteSink& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  ByteSink& F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  ByteSink& F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U32(static_cast<std::uint32_t>(bits));
    return U32(static_cast<std::uint32_t>(bits >> 32));
  }
  ByteSink& Bytes(std::span<const std::uint8_t> b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // n zero bytes.
  ByteSink& Zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  // UTF-16 units, little-endian.
  ByteSink& Units(std::u16string_view s) {
    for (char16_t c : s) U16(static_cast<std::uint16_t>(c));
    return *this;
  }
  // Overwrites the 32-bit field at off (which must lie inside).
  void Patch32(std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }

  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace QorvexR

#endif  // QORVEX_DRAWING_BYTE_SINK_H
