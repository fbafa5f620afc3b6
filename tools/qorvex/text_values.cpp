/*
 * Decides what a piece of text means as a cell value and names cells in A1 style. ClassifyText
 * tries a strict number first and hands anything else to ClassifyDateOrText, which tries a date
 * and falls back to text. Both keep the original string in source, and empty input stays kEmpty.
 * The helpers check the exact form by hand, so near misses remain text instead of being partly
 * converted.
 */
#include "text_values.h"

#include <qorvex/qorvex.h>

#include <charconv>
#include <cmath>

namespace qorvex_cli {
namespace {

// Takes exactly n digits, with no sign or space. On failure out may hold a partial value, so it
// counts only when the result is true.
bool Digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// After a leading 0 only a fraction or exponent may follow: "007" stops at the second character
// and fails the final length test. "-0.5e3" passes, while "+1", ".5" and "1." do not.
bool IsNumberText(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > from;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size()) return false;
  if (s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// Century years are leap only when divisible by 400, so 2000-02-29 is valid and 1900-02-29 is not.
bool ValidDate(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Accepts lengths of 10, 16 or 19 characters only. out is written after every check has passed, so
// ClassifyDateOrText can go on using the same value as text.
bool ParseDate(std::string_view s, TypedValue& out) {
  int y, mo, d, h = 0, mi = 0, se = 0;
  if (!Digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
      !Digits(s, 8, 2, d) || !ValidDate(y, mo, d))
    return false;
  bool withTime = false;
  if (s.size() > 10) {
    if (s[10] != 'T' || s.size() < 16 || !Digits(s, 11, 2, h) || s[13] != ':' || !Digits(s, 14, 2, mi))
      return false;
    if (s.size() > 16 && (s.size() != 19 || s[16] != ':' || !Digits(s, 17, 2, se))) return false;
    if (h > 23 || mi > 59 || se > 59) return false;
    withTime = true;
  }
  QorvexR::DateTime dt;
  dt.year = y;
  dt.month = mo;
  dt.day = d;
  dt.hour = h;
  dt.minute = mi;
  dt.second = se;
  out.kind = withTime ? ValueKind::kDateTime : ValueKind::kDate;
  out.number = dt.ToSerial();
  return true;
}

}  // namespace

bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // The smallest code point for each count of continuation bytes, which rejects overlong forms:
    // C0 80 decodes to 0, below 0x80. Surrogates and values above 0x10FFFF are refused as well.
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

TypedValue ClassifyText(std::string_view s) {
  TypedValue v;
  v.source = std::string(s);
  if (s.empty()) return v;
  if (IsNumberText(s)) {
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // Text of the right form can still be out of range for a double: "1e999" fails here and ends
    // up as text.
    if (ec == std::errc() && p == s.data() + s.size() && std::isfinite(d)) {
      v.kind = ValueKind::kNumber;
      v.number = d;
      return v;
    }
  }
  return ClassifyDateOrText(s);
}

TypedValue ClassifyDateOrText(std::string_view s) {
  TypedValue v;
  v.source = std::string(s);
  if (s.empty()) return v;
  if (ParseDate(s, v)) return v;
  v.kind = ValueKind::kText;
  v.text = std::string(s);
  return v;
}

// Columns have one or two letters: 25 gives Z, 26 gives AA, and 255 gives IV (255 / 26 is 9, the
// remainder 21). Two letters reach up to column 701, ZZ.
std::string CellName(std::int32_t col, std::int32_t row) {
  std::string s;
  if (col >= 26) s += static_cast<char>('A' + col / 26 - 1);
  s += static_cast<char>('A' + col % 26);
  return s + std::to_string(row + 1);
}

}  // namespace qorvex_cli
