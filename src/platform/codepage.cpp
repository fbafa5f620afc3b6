// Code page 932 conversions through iconv, UTF-8 <-> UTF-16 by hand.
//
// Code page 932 byte layout handled here:
//
//   BYTES        DESCRIPTION
//   00-7F        ASCII (0x5C is the backslash, 0x7E the tilde)
//   80           U+0080 (single byte, not known to iconv)
//   A0           U+F8F0 (single byte, not known to iconv)
//   A1-DF        half-width katakana U+FF61..U+FF9F (single byte)
//   FD FE FF     U+F8F1 U+F8F2 U+F8F3 (single bytes, not known to iconv)
//   81-9F E0-FC  lead byte of a double-byte character; the trail byte is
//                40-7E or 80-FC
//
// iconv is asked for everything else. Its CP932 table decodes the Windows
// extensions (NEC special characters, NEC-selected and IBM extensions, user
// area F040-F9FC to U+E000..) as the Windows converter does. When encoding it
// also accepts a few JIS forms (U+301C, U+2016, U+2212, U+2014, U+00A2,
// U+00A3, U+00AC) that it maps onto the bytes of their full-width
// counterparts.
//
// Every conversion is length-aware: input is never read past its size, an
// output buffer is sized up front for the worst case, and a descriptor is
// kept per thread (iconv_t is not safe to share).
#include "platform/codepage.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>
#include <iconv.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QorvexR::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;   // malformed UTF-8 or UTF-16
constexpr char32_t kAnsiInvalid = 0x30FB;   // "・" for bytes that are not code page 932
constexpr char kAnsiDefault = '?';          // character without a code page 932 form

constexpr const char* kUtf16Name =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// ---------------------------------------------------------------------------
// Per-thread iconv descriptors.

enum Direction { kAnsiToUtf16, kUtf16ToAnsi, kAnsiToUtf8, kUtf8ToAnsi, kDirections };

struct Descriptors {
  iconv_t cd[kDirections];
  bool tried[kDirections] = {};
  Descriptors() {
    for (auto& c : cd) c = reinterpret_cast<iconv_t>(-1);
  }
  ~Descriptors() {
    for (auto& c : cd)
      if (c != reinterpret_cast<iconv_t>(-1)) iconv_close(c);
  }
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;
};

// Returns an initial-state descriptor, or (iconv_t)-1 when the C library
// does not know code page 932.
iconv_t Descriptor(Direction d) {
  thread_local Descriptors tls;
  if (!tls.tried[d]) {
    tls.tried[d] = true;
    static constexpr const char* kTo[] = {kUtf16Name, "CP932", "UTF-8", "CP932"};
    static constexpr const char* kFrom[] = {"CP932", kUtf16Name, "CP932", "UTF-8"};
    tls.cd[d] = iconv_open(kTo[d], kFrom[d]);
  } else if (tls.cd[d] != reinterpret_cast<iconv_t>(-1)) {
    iconv(tls.cd[d], nullptr, nullptr, nullptr, nullptr);
  }
  return tls.cd[d];
}

bool IsAscii(std::string_view s) noexcept {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size(), i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < n; ++i)
    if (p[i] & 0x80) return false;
  return true;
}

bool IsAscii(std::u16string_view s) noexcept {
  for (char16_t c : s)
    if (c >= 0x80) return false;
  return true;
}

// Single bytes of code page 932 that iconv does not map.
bool SpecialSingleByte(std::uint8_t b, char32_t& cp) noexcept {
  switch (b) {
    case 0x80: cp = 0x0080; return true;
    case 0xA0: cp = 0xF8F0; return true;
    case 0xFD: cp = 0xF8F1; return true;
    case 0xFE: cp = 0xF8F2; return true;
    case 0xFF: cp = 0xF8F3; return true;
    default: return false;
  }
}

bool SpecialCodePoint(char32_t cp, char& b) noexcept {
  switch (cp) {
    case 0x0080: b = '\x80'; return true;
    case 0xF8F0: b = '\xA0'; return true;
    case 0xF8F1: b = '\xFD'; return true;
    case 0xF8F2: b = '\xFE'; return true;
    case 0xF8F3: b = '\xFF'; return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16 steps.

// Decodes one character at p (n > 0 bytes available); returns the bytes
// consumed. Ill-formed input gives U+FFFD for its maximal subpart.
std::size_t Utf8Step(const unsigned char* p, std::size_t n, char32_t& cp) noexcept {
  unsigned char b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t len;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    c = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    cp = kReplacement;
    return 1;
  }
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= n) {
      cp = kReplacement;
      return i;
    }
    unsigned char t = p[i];
    unsigned char tlo = i == 1 ? lo : 0x80, thi = i == 1 ? hi : 0xBF;
    if (t < tlo || t > thi) {
      cp = kReplacement;
      return i;
    }
    c = (c << 6) | (t & 0x3F);
  }
  cp = c;
  return len;
}

// Decodes one character at p (n > 0 units); unpaired surrogates give U+FFFD.
std::size_t Utf16Step(const char16_t* p, std::size_t n, char32_t& cp) noexcept {
  char16_t u = p[0];
  if (u < 0xD800 || u > 0xDFFF) {
    cp = u;
    return 1;
  }
  if (u <= 0xDBFF && n >= 2 && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
    cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
    return 2;
  }
  cp = kReplacement;
  return 1;
}

char* PutUtf8(char* o, char32_t cp) noexcept {
  if (cp < 0x80) {
    *o++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<char>(0xC0 | (cp >> 6));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (cp >> 18));
    *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return o;
}

// ---------------------------------------------------------------------------
// Code page 932 -> UTF-16 or UTF-8.

struct Utf16Out {
  using String = std::u16string;
  static constexpr std::size_t kPerByte = 1;  // one unit per input byte at most
  static constexpr Direction kDir = kAnsiToUtf16;
  static char* Put(char* o, char32_t cp) noexcept {
    char16_t u = static_cast<char16_t>(cp);  // code page 932 is inside the BMP
    std::memcpy(o, &u, sizeof u);
    return o + sizeof u;
  }
};

struct Utf8Out {
  using String = std::string;
  static constexpr std::size_t kPerByte = 3;
  static constexpr Direction kDir = kAnsiToUtf8;
  static char* Put(char* o, char32_t cp) noexcept { return PutUtf8(o, cp); }
};

// The character that iconv refused at p (n bytes left) and its length.
std::size_t AnsiRefused(const unsigned char* p, std::size_t n, char32_t& cp) noexcept {
  if (SpecialSingleByte(p[0], cp)) return 1;
  cp = kAnsiInvalid;
  return (IsLeadByte(p[0]) && n >= 2 && IsTrailByte(p[1])) ? 2 : 1;
}

// Used when iconv has no code page 932: single bytes and invalid pairs only.
template <class Out>
char* DecodeWithoutIconv(const unsigned char* p, std::size_t n, char* o) {
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    char32_t cp;
    if (b < 0x80) {
      cp = b;
      ++i;
    } else if (b >= 0xA1 && b <= 0xDF) {
      cp = 0xFF61 + (b - 0xA1);
      ++i;
    } else if (IsLeadByte(b) && i + 1 == n) {
      break;  // cut lead byte
    } else {
      i += AnsiRefused(p + i, n - i, cp);
    }
    o = Out::Put(o, cp);
  }
  return o;
}

// True when every unit is below 0x80: code page 932 keeps those as they are
// in both directions, so such texts need no conversion.
template <class Unit>
bool IsAscii(std::basic_string_view<Unit> text) noexcept {
  for (const Unit u : text)
    if (static_cast<std::make_unsigned_t<Unit>>(u) >= 0x80) return false;
  return true;
}

template <class Out>
typename Out::String DecodeAnsi(std::string_view text) {
  using String = typename Out::String;
  using Unit = typename String::value_type;
  if (IsAscii(text)) return String(text.begin(), text.end());
  String out(text.size() * Out::kPerByte, Unit{});
  char* const base = reinterpret_cast<char*>(out.data());
  char* o = base;
  auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  iconv_t cd = Descriptor(Out::kDir);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    o = DecodeWithoutIconv<Out>(p, n, o);
  } else {
    char* ip = const_cast<char*>(text.data());
    std::size_t il = n;
    std::size_t ol = out.size() * sizeof(Unit);
    while (il > 0) {
      if (iconv(cd, &ip, &il, &o, &ol) != static_cast<std::size_t>(-1)) break;
      if (errno != EILSEQ) break;  // EINVAL: a lead byte cut off at the end
      char32_t cp;
      std::size_t skip = AnsiRefused(reinterpret_cast<unsigned char*>(ip), il, cp);
      char* next = Out::Put(o, cp);
      ol -= static_cast<std::size_t>(next - o);
      o = next;
      ip += skip;
      il -= skip;
    }
  }
  out.resize(static_cast<std::size_t>(o - base) / sizeof(Unit));
  return out;
}

// ---------------------------------------------------------------------------
// UTF-16 or UTF-8 -> code page 932.

struct Utf16In {
  using View = std::u16string_view;
  static constexpr Direction kDir = kUtf16ToAnsi;
  // Character at ip (il bytes left): code point and bytes it occupies.
  static std::size_t Refused(const char* ip, std::size_t il, char32_t& cp) noexcept {
    char16_t u[2] = {};
    std::size_t units = il / 2 >= 2 ? 2 : 1;
    std::memcpy(u, ip, units * 2);
    return Utf16Step(u, units, cp) * 2;
  }
};

struct Utf8In {
  using View = std::string_view;
  static constexpr Direction kDir = kUtf8ToAnsi;
  static std::size_t Refused(const char* ip, std::size_t il, char32_t& cp) noexcept {
    return Utf8Step(reinterpret_cast<const unsigned char*>(ip), il, cp);
  }
};

template <class In>
std::string EncodeAnsi(typename In::View text) {
  using Unit = typename In::View::value_type;
  if (IsAscii(text)) return std::string(text.begin(), text.end());
  const char* ip0 = reinterpret_cast<const char*>(text.data());
  std::size_t il = text.size() * sizeof(Unit);
  // At most two bytes per input unit; a refused UTF-8 character of one byte
  // gives one byte.
  std::string out(text.size() * 2, '\0');
  char* o = out.data();
  char* ip = const_cast<char*>(ip0);
  iconv_t cd = Descriptor(In::kDir);
  std::size_t ol = out.size();
  while (il > 0) {
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      if (iconv(cd, &ip, &il, &o, &ol) != static_cast<std::size_t>(-1)) break;
      if (errno != EILSEQ && errno != EINVAL) break;
    }
    // Without iconv every character passes through here: ASCII is kept.
    char32_t cp;
    std::size_t skip = In::Refused(ip, il, cp);
    if (skip > il) skip = il;
    char b;
    if (cp < 0x80) {
      b = static_cast<char>(cp);
    } else if (!SpecialCodePoint(cp, b)) {
      b = kAnsiDefault;
    }
    *o++ = b;
    --ol;
    ip += skip;
    il -= skip;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------

void Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.resize(text.size());  // never more units than bytes
  out.resize(Utf8ToUtf16(text, out.data()));
}

std::size_t Utf8ToUtf16(std::string_view text, char16_t* const out) {
  char16_t* o = out;
  auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size(), i = 0;
  while (i < n) {
    // Runs of ASCII eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ULL) break;
#if defined(__SSE2__)
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
      for (int k = 0; k < 8; ++k) o[k] = p[i + k];
#endif
      o += 8;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      *o++ = p[i++];
      continue;
    }
    // Runs of well-formed three-byte sequences outside the surrogates
    // (kana and kanji), inline.
    if (p[i] >= 0xE1 && p[i] <= 0xEC && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      do {
        *o++ = static_cast<char16_t>(((p[i] & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
        i += 3;
      } while (i + 2 < n && p[i] >= 0xE1 && p[i] <= 0xEC && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80);
      continue;
    }
    char32_t cp;
    i += Utf8Step(p + i, n - i, cp);
    if (cp >= 0x10000) {
      *o++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
  }
  return static_cast<std::size_t>(o - out);
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  Utf8ToUtf16(text, out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  Utf16ToUtf8(text, out);
  return out;
}

void Utf16ToUtf8(std::u16string_view text, std::string& out) {
  // Converted into room on the stack (or the heap for long texts), then
  // assigned: the caller's string keeps its room and nothing is cleared.
  char stack[3072];
  std::unique_ptr<char[]> heap;
  char* buf = stack;
  if (text.size() * 3 > sizeof stack) {
    heap = std::make_unique<char[]>(text.size() * 3);
    buf = heap.get();
  }
  char* o = buf;
  std::size_t n = text.size(), i = 0;
  while (i < n) {
    const char16_t c = text[i];
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
      ++i;
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    } else if (c < 0xD800 || c > 0xDFFF) {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    } else {
      char32_t cp;
      i += Utf16Step(text.data() + i, n - i, cp);
      o = PutUtf8(o, cp);  // a pair of units gives 4 bytes, within 3 per unit
    }
  }
  out.assign(buf, static_cast<std::size_t>(o - buf));
}

std::string Utf16ToAnsi(std::u16string_view text) {
  if (IsAscii(text)) return std::string(text.begin(), text.end());
  return EncodeAnsi<Utf16In>(text);
}

std::u16string AnsiToUtf16(std::string_view text) {
  if (IsAscii(text)) return std::u16string(text.begin(), text.end());
  return DecodeAnsi<Utf16Out>(text);
}

std::string Utf8ToAnsi(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return EncodeAnsi<Utf8In>(text);
}

std::string AnsiToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return DecodeAnsi<Utf8Out>(text);
}

bool IsLeadByte(std::uint8_t b) noexcept {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsTrailByte(std::uint8_t b) noexcept {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

namespace {
// Length of the character starting at text[i]: 2 for a lead byte followed by
// a trail byte, else 1.
std::size_t CharLength(std::string_view text, std::size_t i) noexcept {
  return (IsLeadByte(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size() &&
          IsTrailByte(static_cast<std::uint8_t>(text[i + 1])))
             ? 2
             : 1;
}
}  // namespace

bool IsLeadByteAt(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return false;
  std::size_t i = 0;
  while (i < pos) i += CharLength(text, i);
  return i == pos && CharLength(text, pos) == 2;
}

void CharUpperA(std::string& text) noexcept {
  std::size_t i = 0, n = text.size();
  while (i < n) {
    std::size_t len = CharLength(text, i);
    if (len == 1 && text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    i += len;
  }
}

std::size_t AnsiPrefixUnits(std::u16string_view text, std::size_t maxBytes) noexcept {
  std::size_t bytes = 0, units = 0;
  while (units < text.size()) {
    const char16_t c = text[units];
    const bool pair = c >= 0xD800 && c < 0xDC00 && units + 1 < text.size();
    const std::size_t width = (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
    if (bytes + width > maxBytes) break;
    bytes += width;
    units += pair ? 2 : 1;
  }
  return units;
}

}  // namespace QorvexR::platform
