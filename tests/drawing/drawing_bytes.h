// Byte helpers of the drawing tests: expected record bytes written as
// 32-bit little-endian values.
#ifndef QORVEX_TESTS_DRAWING_DRAWING_BYTES_H
#define QORVEX_TESTS_DRAWING_DRAWING_BYTES_H

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qtest {

// Each value as four little-endian bytes.
inline std::vector<std::uint8_t> Le(std::initializer_list<std::int64_t> values) {
  std::vector<std::uint8_t> out;
  for (std::int64_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  return out;
}

// Appends more to to.
inline void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace qtest

#endif  // QORVEX_TESTS_DRAWING_DRAWING_BYTES_H
