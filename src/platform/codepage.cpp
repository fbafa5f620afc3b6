// Code page 932 conversions through the C library's iconv ("CP932"), and the
// UTF-8/UTF-16 conversions written out by hand. Invalid input is replaced
// character by character, so every conversion succeeds.
#include "platform/codepage.h"

#include <cerrno>
#include <iconv.h>

namespace QorvexR::platform {
namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts as much of [in, in + n) as possible; returns the bytes consumed
  // and appends the output. Stops at the first invalid or incomplete input.
  std::size_t Run(const char* in, std::size_t n, std::string& out) {
    char buf[1024];
    std::size_t consumed = 0;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (consumed < n) {
      char* src = const_cast<char*>(in + consumed);
      std::size_t left = n - consumed;
      char* dst = buf;
      std::size_t room = sizeof buf;
      std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      consumed = n - left;
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    return consumed;
  }

 private:
  iconv_t cd_;
};

Converter& ToAnsi() {
  thread_local Converter c("CP932", "UTF-16LE");
  return c;
}
Converter& FromAnsi() {
  thread_local Converter c("UTF-16LE", "CP932");
  return c;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    std::uint32_t cp;
    std::size_t len;
    if (b < 0x80) { cp = b; len = 1; }
    else if (b >= 0xC2 && b <= 0xDF) { cp = b & 0x1F; len = 2; }
    else if (b >= 0xE0 && b <= 0xEF) { cp = b & 0x0F; len = 3; }
    else if (b >= 0xF0 && b <= 0xF4) { cp = b & 0x07; len = 4; }
    else { out.push_back(u'\uFFFD'); ++i; continue; }
    std::size_t k = 1;
    for (; k < len && i + k < s.size(); ++k) {
      const auto c = static_cast<std::uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    const bool bad = k < len || (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                     (len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    i += k;
    if (bad) { out.push_back(u'\uFFFD'); continue; }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t cp = s[i];
    if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (IsHigh(s[i]) || IsLow(s[i])) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string Utf16ToAnsi(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  std::string le;
  le.reserve(s.size() * 2);
  for (char16_t c : s) {
    le.push_back(static_cast<char>(c & 0xFF));
    le.push_back(static_cast<char>(c >> 8));
  }
  Converter& cv = ToAnsi();
  std::size_t pos = 0;
  while (pos < le.size()) {
    if (!cv.ok()) { out.append((le.size() - pos) / 2, '?'); break; }
    pos += cv.Run(le.data() + pos, le.size() - pos, out);
    if (pos >= le.size()) break;
    // An unconvertible character (a surrogate pair counts as one).
    const std::size_t unit = pos / 2;
    const bool pair = IsHigh(s[unit]) && unit + 1 < s.size() && IsLow(s[unit + 1]);
    out.push_back('?');
    pos += pair ? 4 : 2;
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view s) {
  std::string le;
  le.reserve(s.size() * 2);
  Converter& cv = FromAnsi();
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (!cv.ok()) break;
    pos += cv.Run(s.data() + pos, s.size() - pos, le);
    if (pos >= s.size()) break;
    const auto b = static_cast<std::uint8_t>(s[pos]);
    if (IsLeadByte(b) && pos + 1 >= s.size()) break;  // cut-off lead byte
    le.push_back(static_cast<char>(0xFB));
    le.push_back(static_cast<char>(0x30));
    pos += (IsLeadByte(b) && IsTrailByte(static_cast<std::uint8_t>(s[pos + 1]))) ? 2 : 1;
  }
  std::u16string out(le.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<std::uint8_t>(le[2 * i]) |
                                   (static_cast<std::uint8_t>(le[2 * i + 1]) << 8));
  return out;
}

std::string Utf8ToAnsi(std::string_view text) { return Utf16ToAnsi(Utf8ToUtf16(text)); }
std::string AnsiToUtf8(std::string_view text) { return Utf16ToUtf8(AnsiToUtf16(text)); }

bool IsLeadByte(std::uint8_t b) noexcept {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrailByte(std::uint8_t b) noexcept {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

bool IsLeadByteAt(std::string_view text, std::size_t pos) noexcept {
  std::size_t i = 0;
  while (i < pos) i += IsLeadByte(static_cast<std::uint8_t>(text[i])) ? 2 : 1;
  return i == pos && pos < text.size() && IsLeadByte(static_cast<std::uint8_t>(text[pos]));
}

void CharUpperA(std::string& text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (IsLeadByte(b)) { ++i; continue; }
    if (b >= 'a' && b <= 'z') text[i] = static_cast<char>(b - 'a' + 'A');
  }
}

}  // namespace QorvexR::platform
