/*
 * Converts between work-file records and bytes. For writing, CanvasRecord starts a sink, PutName
 * and TextBytes append to a sink, and Put stores finished bytes. For reading, Get or GetPayload
 * fills a buffer, and Field, GetName and TextFromBytes decode bytes. The only position is the
 * file's own, so reads must follow the order and sizes of the writes.
 */
#include "drawing/work_file.h"

#include <algorithm>
#include <limits>

namespace QorvexR::workfile {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }

// The units of text that fit maxUnits without splitting a surrogate pair.
std::size_t WholeUnits(std::u16string_view text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return text.size();
  std::size_t n = maxUnits;
  // A high surrogate in the last kept place has its partner beyond the cut, so it is dropped too.
  if (n > 0 && IsHighSurrogate(text[n - 1])) --n;
  return n;
}

}  // namespace

bool Open(CFileIO& file, const std::string& path) {
  return !path.empty() && file.Open(path, CFileIO::kOpenAlways);
}

ByteSink CanvasRecord(std::int32_t type, std::int32_t next, std::int32_t length) {
  ByteSink s;
  s.I32(type).I32(next).I32(length);
  return s;
}

void PutName(ByteSink& s, std::u16string_view name, std::size_t fieldBytes) {
  // One unit is held back for the terminator: 66 bytes give 32 units and 2 zero bytes, or 31 and 4
  // when a pair straddles the cut.
  const std::size_t units = WholeUnits(name, fieldBytes / 2 - 1);
  s.Units(name.substr(0, units)).Zeros(fieldBytes - units * 2);
}

std::u16string GetName(const RecBody& b, std::size_t off, std::size_t fieldBytes) {
  std::u16string out;
  for (std::size_t i = 0; i + 2 <= fieldBytes; i += 2) {
    std::uint16_t c = 0;
    if (!b.U16(off + i, c) || c == 0) break;
    out.push_back(static_cast<char16_t>(c));
  }
  return out;
}

bool TextBytes(std::u16string_view text, ByteSink& s) {
  // The largest size accepted, 1073741822 units, makes 2147483646 bytes with the terminator.
  if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 2) return false;
  s.Units(text).U16(0);
  return true;
}

std::u16string TextFromBytes(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

std::int32_t Put(CFileIO& file, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  const std::int32_t n = static_cast<std::int32_t>(bytes.size());
  // A short write also counts as failure and gives 0, though some bytes may already be in the
  // file.
  return file.Write(bytes.data(), n) == n ? n : 0;
}

std::int32_t Get(CFileIO& file, std::vector<std::uint8_t>& buf, std::int32_t n) {
  // After a short read buf keeps its full size with a zero tail, so only the returned count tells
  // how much was read.
  buf.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
  if (n <= 0) return 0;
  return file.Read(buf.data(), n);
}

std::int32_t GetPayload(CFileIO& file, std::vector<std::uint8_t>& buf, std::int32_t n) {
  const std::int32_t remaining = file.IsOpen() ? std::max(file.Size() - file.Tell(), 0) : 0;
  // Clamping comes before Get sizes the buffer, so a stored count of 1000000 with 100 bytes left
  // allocates 100.
  return Get(file, buf, std::clamp(n, 0, remaining));
}

std::int32_t Field(const RecBody& b, std::size_t off) {
  std::uint32_t v = 0;
  b.U32(off, v);
  return static_cast<std::int32_t>(v);
}

}  // namespace QorvexR::workfile
