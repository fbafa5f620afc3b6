// BIFF string encoding and decoding, and the UTF-16 / code page 932
// conversions of the engine.
//
// BIFF8 string:
//   OFFSET SIZE DESCRIPTION
//   0      2    character count (8-bit in the short form)
//   2      1    option byte (bit 0 16-bit, bit 2 extended data, bit 3 runs)
//   [3     2]   run count, with bit 3
//   [.     4]   extended data size, with bit 2
//   .      n    characters
#include "biff/biff_string.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace QorvexR {
namespace {

// Largest count that fits the 16-bit character count field. It limits characters, not bytes.
constexpr std::size_t kMaxCount = 0xFFFF;

// Bytes below 0x80 can be stored unchanged as 8-bit characters, so a false result lets the
// encoders skip the UTF-16 conversion.
bool HasHighByte(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; });
}

// The count is stored low byte first and must already be capped at 0xFFFF, since higher bits would
// be dropped here.
void SetHeader(UniHeader& ush, std::size_t count, std::uint8_t options) {
  ush[0] = static_cast<std::uint8_t>(count & 0xFF);
  ush[1] = static_cast<std::uint8_t>(count >> 8);
  ush[2] = options;
}

// Writes UTF-16 units as 16-bit little-endian characters, or their low bytes
// when packed; returns the bytes written.
std::size_t PutUnits(std::span<std::uint8_t> dst, std::u16string_view units, bool packed) {
  std::uint8_t* p = dst.data();
  if (packed) {
    for (char16_t c : units) *p++ = static_cast<std::uint8_t>(c);
    return units.size();
  }
  for (char16_t c : units) {
    *p++ = static_cast<std::uint8_t>(c & 0xFF);
    *p++ = static_cast<std::uint8_t>(c >> 8);
  }
  return units.size() * 2;
}

// Packing is decided on the whole of src before it is cut, so one wide character beyond the cut
// still gives 16-bit output. With 5 bytes of room and wide text, n is at most 2 and 4 bytes are
// written.
int EncodeUnits(UniHeader& ush, std::span<std::uint8_t> dst, std::u16string_view src) {
  const bool packed = CanUnicodePack(src);
  std::size_t n = std::min({src.size(), kMaxCount, packed ? dst.size() : dst.size() / 2});
  n = Utf16CutPoint(src, n);
  const std::size_t bytes = PutUnits(dst, src.substr(0, n), packed);
  SetHeader(ush, n, packed ? 0 : kUniWide);
  return static_cast<int>(bytes);
}

}  // namespace

// Returns the largest length up to n that does not split a surrogate pair. If the last unit kept
// is a high surrogate, it is dropped as well, so n = 1 on a single pair gives 0.
std::size_t Utf16CutPoint(std::u16string_view src, std::size_t n) noexcept {
  if (n == 0 || n >= src.size()) return std::min(n, src.size());
  const char16_t last = src[n - 1];
  return (last >= 0xD800 && last <= 0xDBFF) ? n - 1 : n;
}

// The scan must start at the beginning, because a trail byte may have a value that is also a lead
// byte, so looking at the last byte alone cannot tell them apart. For two double-byte characters,
// n = 3 gives 2.
std::size_t AnsiCutPoint(std::string_view src, std::size_t n) noexcept {
  if (n >= src.size()) return src.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t w = platform::IsLeadByte(static_cast<std::uint8_t>(src[i])) ? 2 : 1;
    if (i + w > n) break;
    i += w;
  }
  return i;
}

bool CanUnicodePack(std::u16string_view src) noexcept {
  return std::all_of(src.begin(), src.end(), [](char16_t c) { return c < 0x100; });
}

// Returns the bytes written to dst; the header goes to ush alone. Text with a high byte is stored
// as 16-bit units without trying to pack it.
int SetUNI_STRING(UniHeader& ush, std::span<std::uint8_t> dst, std::string_view src) {
  if (!HasHighByte(src)) {
    const std::size_t n = std::min({src.size(), kMaxCount, dst.size()});
    // The guard keeps memcpy from being called with the null pointers an empty span or view may
    // hold.
    if (n) std::memcpy(dst.data(), src.data(), n);
    SetHeader(ush, n, 0);
    return static_cast<int>(n);
  }
  const std::u16string units = platform::AnsiToUtf16(src);
  const std::size_t n = Utf16CutPoint(units, std::min({units.size(), kMaxCount, dst.size() / 2}));
  const std::size_t bytes = PutUnits(dst, std::u16string_view(units).substr(0, n), false);
  SetHeader(ush, n, kUniWide);
  return static_cast<int>(bytes);
}

int SetUNI_STRINGW(UniHeader& ush, std::span<std::uint8_t> dst, std::u16string_view src) {
  return EncodeUnits(ush, dst, src);
}

// Layout in dst is an 8-bit count, the option byte, then the characters. The result leaves out
// those two leading bytes, and -1 means that not even they fit.
int SetSHORT_UNI_STRING(std::span<std::uint8_t> dst, std::string_view src) {
  if (dst.size() < 2) return -1;
  UniHeader ush{};
  std::span<std::uint8_t> chars = dst.subspan(2);
  int bytes;
  if (!HasHighByte(src)) {
    // Here one character is one byte, so clipping the span to 255 bytes also caps the count at
    // 255.
    bytes = SetUNI_STRING(ush, chars.first(std::min<std::size_t>(chars.size(), 255)), src);
  } else {
    const std::u16string units = platform::AnsiToUtf16(src);
    // The cap is on units, not bytes: 255 characters may take 510 bytes, where a 255-byte span
    // would hold just 127.
    const std::size_t n = Utf16CutPoint(units, std::min<std::size_t>({units.size(), 255, chars.size() / 2}));
    bytes = static_cast<int>(PutUnits(chars, std::u16string_view(units).substr(0, n), false));
    SetHeader(ush, n, kUniWide);
  }
  dst[0] = ush[0];  // at most 255 characters
  dst[1] = ush[2];
  return bytes;
}

int UNICODEtoASCII(std::span<char> area, std::u16string_view src, bool bAppendYenZero) {
  const std::string text = platform::Utf16ToAnsi(src);
  // A null area asks for the length needed, without room for a terminator.
  if (area.data() == nullptr) return static_cast<int>(text.size());
  if (area.empty()) return 0;
  // One byte is held back whether or not the terminator is wanted, so an area of 10 receives at
  // most 9 bytes of text.
  const std::size_t n = AnsiCutPoint(text, std::min(text.size(), area.size() - 1));
  if (n) std::memcpy(area.data(), text.data(), n);
  if (bAppendYenZero) area[n] = '\0';
  return static_cast<int>(n);
}

// ---- TUnicnv ---------------------------------------------------------------

const char16_t* TUnicnv::ASCIItoUNICODE(const char* lpStr) {
  if (lpStr == nullptr) return nullptr;
  // The result points into wide_, so the next call that refills it invalidates the earlier
  // pointer.
  wide_ = platform::AnsiToUtf16(lpStr);
  return wide_.c_str();
}

const char* TUnicnv::UNICODEtoASCII(const char16_t* BiffString) {
  if (BiffString == nullptr) return nullptr;
  narrow_ = platform::Utf16ToAnsi(std::u16string_view(BiffString));
  // Text that converts to nothing gives null, just as null input does, so callers must check the
  // result.
  return narrow_.empty() ? nullptr : narrow_.c_str();
}

// No terminator is written and dst may be filled completely; the caller has to rely on the
// returned count.
int TUnicnv::ASCIItoUNICODE(std::span<char16_t> dst, std::string_view src) {
  const std::u16string units = platform::AnsiToUtf16(src);
  const std::size_t n = Utf16CutPoint(units, std::min(units.size(), dst.size()));
  std::copy_n(units.begin(), n, dst.begin());
  return static_cast<int>(n);
}

int TUnicnv::UNICODEtoASCII(std::span<char> dst, std::u16string_view src) {
  const std::string text = platform::Utf16ToAnsi(src);
  const std::size_t n = AnsiCutPoint(text, std::min(text.size(), dst.size()));
  if (n) std::memcpy(dst.data(), text.data(), n);
  return static_cast<int>(n);
}

// ---- CBiffString -------------------------------------------------------------

int CBiffString::Decode(std::span<const std::uint8_t> body, int nChrCnt, bool bExtFlag) {
  // Clearing first means the early return for an empty body leaves an empty string, not the
  // previous one.
  wide_.clear();
  const std::size_t want = nChrCnt > 0 ? static_cast<std::size_t>(nChrCnt) : 0;
  if (!bExtFlag) {
    // Without the option byte, nChrCnt counts code page bytes, so wide_ may end up with fewer
    // units than that.
    const std::size_t n = std::min(want, body.size());
    wide_ = platform::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(body.data()), n));
    return 1;
  }
  if (body.empty()) return 1;
  const std::uint8_t options = body[0];
  std::size_t pos = 1;
  // The optional fields sit between the option byte and the text. With both flags set, the
  // characters start at offset 1 + 2 + 4 = 7.
  if (options & kUniRichText) pos += 2;
  if (options & kUniExtData) pos += 4;
  // Clamping keeps subspan within its precondition when the body ends inside these fields; the
  // text is then empty.
  const std::span<const std::uint8_t> chars = body.subspan(std::min(pos, body.size()));
  const int width = (options & kUniWide) ? 2 : 1;
  // A body shorter than the count claims is cut to whole characters: 10 wanted with 7 bytes of
  // 16-bit data gives 3.
  const std::size_t n = std::min(want, chars.size() / width);
  wide_.resize(n);
  if (width == 2) {
    for (std::size_t i = 0; i < n; ++i)
      wide_[i] = static_cast<char16_t>(chars[2 * i] | (chars[2 * i + 1] << 8));
  } else {
    for (std::size_t i = 0; i < n; ++i) wide_[i] = chars[i];
  }
  return width;
}

int CBiffString::GetUniString(std::span<const std::uint8_t> body, int nChrCnt, bool bExtFlag,
                              std::span<char16_t> dst) {
  Decode(body, nChrCnt, bExtFlag);
  // A null dst asks for the length in units; the caller must add one for the terminator.
  if (dst.data() == nullptr) return static_cast<int>(wide_.size());
  if (dst.empty()) return 0;
  const std::size_t n = Utf16CutPoint(wide_, std::min(wide_.size(), dst.size() - 1));
  std::copy_n(wide_.begin(), n, dst.begin());
  dst[n] = u'\0';
  return static_cast<int>(n);
}

int CBiffString::GetSJSString(std::span<const std::uint8_t> body, int nChrCnt, bool bExtFlag,
                              std::span<char> dst) {
  if (!bExtFlag) {
    // Code page 932 bytes are taken as they stand.
    const std::size_t n = std::min(nChrCnt > 0 ? static_cast<std::size_t>(nChrCnt) : 0, body.size());
    narrow_.assign(reinterpret_cast<const char*>(body.data()), n);
    // The size query answers with the requested count, even when body holds fewer bytes.
    if (dst.data() == nullptr) return std::max(nChrCnt, 0);
  } else {
    const int width = Decode(body, nChrCnt, bExtFlag);
    // 8-bit BIFF8 characters are Latin-1: they are converted like the 16-bit
    // ones, so that a character such as U+00E9 does not turn into a lead byte.
    narrow_ = platform::Utf16ToAnsi(wide_);
    if (dst.data() == nullptr) {
      // The estimate is the stored byte size, 3 characters of 16 bits giving 6. The converted
      // length wins if it is larger, as when an 8-bit character becomes two bytes.
      const int reserved = std::max(nChrCnt, 0) * width;
      return std::max(reserved, static_cast<int>(narrow_.size()));
    }
  }
  if (dst.empty()) return 0;
  // One byte is kept for the terminator, and a double-byte character that would straddle the end
  // is left out whole.
  const std::size_t n = AnsiCutPoint(narrow_, std::min(narrow_.size(), dst.size() - 1));
  if (n) std::memcpy(dst.data(), narrow_.data(), n);
  dst[n] = '\0';
  return static_cast<int>(n);
}

const char* CBiffString::UNICODEtoASCII(std::u16string_view src) {
  // The pointer returned is into narrow_, which GetSJSString also overwrites, so copy the text
  // before calling either again.
  narrow_ = platform::Utf16ToAnsi(src);
  return narrow_.c_str();
}

const char* _bstr::WideCharToMultiByte(std::u16string_view lpbstr) {
  // Conversion happens once per object: later calls return the first text whatever they are
  // passed. The flag is separate from text_ so that an empty result also counts as done.
  if (!done_) {
    text_ = platform::Utf16ToAnsi(lpbstr);
    done_ = true;
  }
  return text_.c_str();
}

}  // namespace QorvexR
