// Takes arbitrary bytes as a stored HEADER or FOOTER body (the first byte
// chooses BIFF8 or BIFF5 and the section), decodes, splits and renders it
// within the limits a caller gets, and checks what a caller relies on: the
// units and runs stay within their limits, runs are in order and end at the
// final 0 unit, each run's text lies inside the run, and a text of at most
// 255 characters encodes and decodes to itself.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "render/header_footer.h"

using namespace QorvexR;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool biff8 = (data[0] & 1) != 0;
  const std::int32_t mode = (data[0] >> 1) % 4;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  const std::u16string text = DecodeHeadFootBody(body, biff8);
  const platform::LocalTime now{2026, 12, 31, 23, 59, 0, 0, 4};
  const RenderedHeadFoot r =
      FormatHeadFoot(mode, 2147483647, -2147483647 - 1, u"Sheet", text, now, {kHeadFootUnits, kHeadFootRuns});
  if (r.units.empty() || r.units.back() != 0 || r.units.size() > kHeadFootUnits + 1) std::abort();
  if (r.RunCount() < 1 || r.RunCount() > kHeadFootRuns || r.textStarts.size() != r.RunCount()) std::abort();
  if (r.runStarts.front() != 0 || r.runStarts.back() != r.units.size()) std::abort();
  for (std::size_t i = 0; i < r.RunCount(); ++i) {
    if (r.runStarts[i] > r.runStarts[i + 1]) std::abort();
    if (r.textStarts[i] < r.runStarts[i] || r.textStarts[i] > r.RunEnd(i)) std::abort();
  }
  const HeadFootSections s = SplitHeadFoot(text);
  std::size_t kept = 0;
  for (int i = 0; i < 3; ++i) kept += s.text[i].size();
  if (kept > text.size()) std::abort();
  if (biff8 && text.size() <= kMaxHeadFootChars) {
    std::vector<std::uint8_t> again;
    if (EncodeHeadFootBody(text, true, again) != 0 || DecodeHeadFootBody(again, true) != text) std::abort();
  }
  return 0;
}
