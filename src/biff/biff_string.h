// BIFF string encoding and decoding, and the conversions between UTF-16 text
// and the engine's 8-bit text (code page 932), used by every record writer and
// reader that carries text.
//
// BIFF8 string (SST entries, LABEL, FORMAT, NAME, HEADER, ...):
//   OFFSET SIZE DESCRIPTION
//   0      2    character count (1 byte in the short form of BOUNDSHEET, FONT)
//   2      1    option byte: bit 0 16-bit characters, bit 2 extended data,
//               bit 3 formatting runs
//   [3     2]   run count, with bit 3
//   [.     4]   extended data size, with bit 2
//   .      n    characters, 1 or 2 bytes each
//   [.     4r]  formatting runs
//   [.     e]   extended data
// BIFF5 strings are a count followed by bytes in code page 932.
//
// Every decoder takes the bytes that are actually present and never reads
// beyond them; every encoder writes only into the destination it is given and
// cuts at a whole character.
#ifndef QORVEX_BIFF_BIFF_STRING_H
#define QORVEX_BIFF_BIFF_STRING_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QorvexR {

inline constexpr std::uint8_t kUniWide = 0x01;      // option bit 0: 16-bit characters
inline constexpr std::uint8_t kUniExtData = 0x04;   // option bit 2: extended data follows
inline constexpr std::uint8_t kUniRichText = 0x08;  // option bit 3: formatting runs follow

// The 3-byte header of a BIFF8 string: 16-bit character count, option byte.
using UniHeader = std::array<std::uint8_t, 3>;

inline std::uint16_t UniHeaderCount(const UniHeader& ush) {
  return static_cast<std::uint16_t>(ush[0] | (ush[1] << 8));
}

// True when every unit is below 256, so that the text can be stored with one
// byte per character.
bool CanUnicodePack(std::u16string_view src) noexcept;

// Encodes 8-bit text: without any byte of 0x80 or above the bytes are copied
// (option byte 0); otherwise the text is converted to UTF-16 (option byte 1).
// Fills ush and returns the number of character bytes written to dst. Only
// whole characters that fit into dst (and at most 65535) are written; the
// count in ush is the number written.
int SetUNI_STRING(UniHeader& ush, std::span<std::uint8_t> dst, std::string_view src);

// Encodes UTF-16 text: the low bytes of the units when CanUnicodePack (option
// byte 0), else the units themselves (option byte 1). Same bounds and result
// as SetUNI_STRING; a surrogate pair is never split.
int SetUNI_STRINGW(UniHeader& ush, std::span<std::uint8_t> dst, std::u16string_view src);

// The short string of BOUNDSHEET and FONT records: 8-bit count, option byte,
// characters (as SetUNI_STRING, at most 255). dst holds the whole string, the
// two leading bytes included. Returns the character byte count, or -1 when
// dst cannot hold the two leading bytes.
int SetSHORT_UNI_STRING(std::span<std::uint8_t> dst, std::string_view src);

// Converts UTF-16 text to code page 932 into area, keeping one byte free for
// a terminator and writing it when bAppendYenZero. The text is cut at the
// last whole character that fits. Returns the bytes converted (terminator not
// counted); with area.data() null only the full converted length is returned
// and nothing is written; an area of size 0 gives 0.
int UNICODEtoASCII(std::span<char> area, std::u16string_view src, bool bAppendYenZero);

// Conversion object with two owned result buffers (UTF-16 and 8-bit).
class TUnicnv {
 public:
  // Zero-terminated 8-bit text to a zero-terminated UTF-16 string owned by
  // this object (valid until the next call of the same direction); null for
  // null.
  const char16_t* ASCIItoUNICODE(const char* lpStr);
  // The reverse; null for null or when the conversion is empty.
  const char* UNICODEtoASCII(const char16_t* BiffString);
  // Converts src into dst (a caller's buffer; src.size() units always
  // suffice); returns the unit count written. No terminator.
  int ASCIItoUNICODE(std::span<char16_t> dst, std::string_view src);
  // UNICODEtoASCII without terminator, cut to dst.
  int UNICODEtoASCII(std::span<char> dst, std::u16string_view src);

 private:
  std::u16string wide_;
  std::string narrow_;
};

// Decoder of BIFF string bodies with its own scratch buffers.
class CBiffString {
 public:
  // Decodes nChrCnt characters from body into UTF-16. With bExtFlag (BIFF8)
  // body starts at the option byte (bit 0 selects 16-bit characters; run count
  // and extended size are passed over); without it (BIFF5) body holds 8-bit
  // code page 932 bytes. The count is bounded by the bytes present. The text
  // stays available through Unicode(). With dst.data() null the character
  // count is returned; else at most dst.size() - 1 units are copied with a
  // terminator and that count is returned (0 for an empty dst).
  int GetUniString(std::span<const std::uint8_t> body, int nChrCnt, bool bExtFlag,
                   std::span<char16_t> dst = {});
  // The same into code page 932 text (kept in Ansi()). With dst.data() null
  // the byte length to reserve is returned (nChrCnt, or 2 x nChrCnt for
  // 16-bit characters, or the converted length when larger); else at most
  // dst.size() - 1 bytes are copied (whole characters) with a terminator.
  int GetSJSString(std::span<const std::uint8_t> body, int nChrCnt, bool bExtFlag,
                   std::span<char> dst = {});
  // Converts src to code page 932 into this object's buffer; zero-terminated.
  const char* UNICODEtoASCII(std::u16string_view src);

  std::u16string_view Unicode() const { return wide_; }
  std::string_view Ansi() const { return narrow_; }

 private:
  // Decodes into wide_; returns the width of the stored characters (1 or 2).
  int Decode(std::span<const std::uint8_t> body, int nChrCnt, bool bExtFlag);
  std::u16string wide_;
  std::string narrow_;
};

// A UTF-16 string converted once to code page 932 and kept for later calls.
class _bstr {
 public:
  const char* WideCharToMultiByte(std::u16string_view lpbstr);

 private:
  bool done_ = false;
  std::string text_;
};

// Position of the first unit c in s, or npos; eight units at a time where
// the target has SSE2, then four at a time.
inline std::size_t FindUnit(std::u16string_view s, char16_t c) noexcept {
  const std::uint64_t ones = 0x0001000100010001ULL, highs = 0x8000800080008000ULL;
  const std::uint64_t pattern = ones * c;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i units = _mm_set1_epi16(static_cast<short>(c));
  for (; i + 8 <= s.size(); i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, units)));
    if (m != 0) return i + static_cast<std::size_t>(std::countr_zero(m) / 2);
  }
#endif
  for (; i + 4 <= s.size(); i += 4) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    const std::uint64_t x = w ^ pattern;  // a unit equal to c becomes 0
    if ((x - ones) & ~x & highs) break;
  }
  for (; i < s.size(); ++i)
    if (s[i] == c) return i;
  return std::u16string_view::npos;
}

// A hash of the units of s, eight bytes at a time.
inline std::uint64_t HashUnits(std::u16string_view s) noexcept {
  std::uint64_t h = 0xCBF29CE484222325ULL ^ (s.size() * 0x9E3779B97F4A7C15ULL);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size() * 2;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x100000001B3ULL;
    h ^= h >> 29;
  }
  // The rest: the last eight bytes (overlapping, the length is mixed in
  // above), or the few bytes of a short text.
  std::uint64_t w = 0;
  if (i < n && n >= 8) {
    std::memcpy(&w, p + n - 8, 8);
  } else {
    for (std::size_t k = i; k < n; ++k) w |= std::uint64_t{p[k]} << (8 * (k - i));
  }
  h = (h ^ w) * 0x100000001B3ULL;
  return h ^ (h >> 32);
}

// Number of units of src[0..n) that can be kept without splitting a
// surrogate pair.
std::size_t Utf16CutPoint(std::u16string_view src, std::size_t n) noexcept;
// Number of bytes of code page 932 text src[0..n) that can be kept without
// splitting a double-byte character.
std::size_t AnsiCutPoint(std::string_view src, std::size_t n) noexcept;

}  // namespace QorvexR

#endif  // QORVEX_BIFF_BIFF_STRING_H
