// RecordReader: the one way the readers of a stored book take bytes from its
// workbook stream.
//
// Record frame:
//   OFFSET SIZE DESCRIPTION
//   0      2    record identifier
//   2      2    body length; above 8224 the data ends there
//   4      n    body
//
// The reader knows the stream size and the record it holds. Positions taken
// from the file are checked against [0, stream size) before any seek, a
// record whose header or body runs past the end of the stream is the end of
// the data, and every field of a body is read through RecBody, whose getters
// report a field that does not lie inside the body instead of reading it.
//
// The stream is read through a window of the reader's own, past the block
// cache: reading on from the window's end doubles the next read up to
// kMaxWindow bytes, a jump elsewhere reads kMinWindow bytes. Records are taken
// in place from the window; a body stays valid until the next read.
#ifndef QORVEX_READ_RECORD_READER_H
#define QORVEX_READ_RECORD_READER_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "biff/record_ids.h"

namespace QorvexR {

class TBookFcb;

// A record body of known length with bounded little-endian getters.
class RecBody {
 public:
  RecBody() = default;
  RecBody(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}

  std::size_t size() const { return n_; }
  const std::uint8_t* data() const { return p_; }
  bool Has(std::size_t off, std::size_t width) const { return off <= n_ && width <= n_ - off; }

  // Each getter returns false, leaving v alone, when the field does not lie
  // inside the body. They are always inlined: a few instructions, called
  // for every field of every record read.
  [[gnu::always_inline]] bool U8(std::size_t off, std::uint8_t& v) const {
    if (!Has(off, 1)) return false;
    v = p_[off];
    return true;
  }
  [[gnu::always_inline]] bool U16(std::size_t off, std::uint16_t& v) const {
    if (!Has(off, 2)) return false;
    v = static_cast<std::uint16_t>(p_[off] | (p_[off + 1] << 8));
    return true;
  }
  [[gnu::always_inline]] bool U32(std::size_t off, std::uint32_t& v) const {
    if (!Has(off, 4)) return false;
    v = static_cast<std::uint32_t>(p_[off]) | (static_cast<std::uint32_t>(p_[off + 1]) << 8) |
        (static_cast<std::uint32_t>(p_[off + 2]) << 16) | (static_cast<std::uint32_t>(p_[off + 3]) << 24);
    return true;
  }
  [[gnu::always_inline]] bool F64(std::size_t off, double& v) const {
    if (!Has(off, 8)) return false;
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&bits, p_ + off, 8);
    } else {
      for (int i = 7; i >= 0; --i) bits = (bits << 8) | p_[off + static_cast<std::size_t>(i)];
    }
    std::memcpy(&v, &bits, sizeof v);
    return true;
  }
  // The bytes from off to the end of the body (empty when off is past it).
  std::span<const std::uint8_t> From(std::size_t off) const {
    return off >= n_ ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(p_ + off, n_ - off);
  }

 private:
  const std::uint8_t* p_ = nullptr;
  std::size_t n_ = 0;
};

class RecordReader {
 public:
  enum Result { kRead = 0, kEnd = -1 };

  static constexpr std::int32_t kMinWindow = 16 * 1024;  // holds the longest record
  static constexpr std::int32_t kMaxWindow = 256 * 1024;

  explicit RecordReader(TBookFcb& book);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  std::int32_t StreamSize() const { return size_; }
  // True when pos is a position inside the stream.
  bool Inside(std::int64_t pos) const { return pos >= 0 && pos < size_; }

  // Reads the record that starts at pos: kRead, or kEnd when pos is outside
  // the stream, the header or body is cut short, or the body is longer than
  // 8224 bytes.
  int ReadAt(std::int32_t pos) {
    // A record inside the window is taken in place (winLen_ is at least a
    // header whenever the window holds data; positions before the window
    // wrap to large offsets).
    const std::uint32_t at = static_cast<std::uint32_t>(pos) - static_cast<std::uint32_t>(winPos_);
    if (at <= static_cast<std::uint32_t>(winLen_ - kRecordHeader) && winLen_ >= kRecordHeader) {
      const std::uint8_t* h = win_.get() + at;
      const std::uint32_t len = static_cast<std::uint32_t>(h[2] | (h[3] << 8));
      if (len <= kMaxRecordBody && at + kRecordHeader + len <= static_cast<std::uint32_t>(winLen_)) {
        pos_ = pos;
        id_ = static_cast<std::uint16_t>(h[0] | (h[1] << 8));
        len_ = static_cast<std::uint16_t>(len);
        body_ = h + kRecordHeader;
        next_ = pos + kRecordHeader + static_cast<std::int32_t>(len);
        return kRead;
      }
    }
    return Fill(pos);
  }
  // Reads the record after the one held (or at the position of the last
  // ReadAt that failed, which fails again).
  int Next() { return ReadAt(next_); }
  // Reads on from the record held to the next one whose id satisfies want:
  // kRead there, or kEnd where a record cannot be read (as Next would end).
  template <class Want>
  int NextWhere(Want want) {
    std::int32_t pos = next_;
    for (;;) {
      // Headers inside the window are walked without taking each record.
      std::uint32_t at = static_cast<std::uint32_t>(pos) - static_cast<std::uint32_t>(winPos_);
      const std::uint32_t limit = static_cast<std::uint32_t>(winLen_);
      if (winLen_ >= kRecordHeader) {
        const std::uint8_t* w = win_.get();
        while (at <= limit - kRecordHeader) {
          const std::uint32_t len = static_cast<std::uint32_t>(w[at + 2] | (w[at + 3] << 8));
          if (len > kMaxRecordBody || at + kRecordHeader + len > limit) break;
          if (want(static_cast<std::uint16_t>(w[at] | (w[at + 1] << 8)))) break;
          at += kRecordHeader + len;
        }
        pos = static_cast<std::int32_t>(static_cast<std::uint32_t>(winPos_) + at);
      }
      if (ReadAt(pos) != kRead) return kEnd;
      if (want(id_)) return kRead;
      pos = next_;
    }
  }

  std::uint16_t id() const { return id_; }
  std::uint16_t len() const { return len_; }
  std::int32_t pos() const { return pos_; }
  // Position of the record after this one.
  std::int32_t next() const { return next_; }
  // Bytes of the record with its header.
  std::int32_t size() const { return next_ - pos_; }
  RecBody body() const { return RecBody(body_, len_); }

 private:
  // Reads the window from pos, then the record there.
  int Fill(std::int32_t pos);

  TBookFcb& book_;
  std::unique_ptr<std::uint8_t[]> win_;
  std::int32_t winCap_ = 0;
  std::int32_t winPos_ = 0;
  std::int32_t winLen_ = 0;
  const std::uint8_t* body_ = nullptr;
  std::int32_t size_ = 0;
  std::int32_t pos_ = 0;
  std::int32_t next_ = 0;
  std::uint16_t id_ = 0;
  std::uint16_t len_ = 0;
};

}  // namespace QorvexR

#endif  // QORVEX_READ_RECORD_READER_H
