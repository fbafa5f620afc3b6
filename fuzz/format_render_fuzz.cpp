// Renders arbitrary values through arbitrary number formats, as formats read
// from stored books reach the renderer. Input: 8 bytes of a double, one byte
// of flags (bit 0: 15 digits, bit 1: 1904 dates, bit 2: a text value), then
// UTF-16 units: the format, and after a unit 0xFFFF the text value.
// The output must stay within its limit and keep its marker rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/format_render.h"

using namespace QorvexR;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const std::uint8_t flags = data[8];
  std::u16string format, text;
  bool inText = false;
  for (std::size_t i = 9; i + 1 < size; i += 2) {
    const char16_t u = char16_t(data[i] | (data[i + 1] << 8));
    if (u == 0xFFFF && !inText) {
      inText = true;
      continue;
    }
    (inText ? text : format).push_back(u);
  }
  std::u16string buf = (flags & 4) ? text : std::u16string(1, kMarkNumber);
  const bool numeric = !buf.empty() && buf[0] == kMarkNumber;
  const bool marked = FormatEdit(buf, value, format, (flags & 1) != 0, (flags & 2) != 0);
  if (buf.size() > kMaxRenderOutputUnits + 1 && (marked || numeric)) std::abort();
  if (marked && buf[0] != kMarkNumber && buf[0] != kMarkText) std::abort();
  return 0;
}
