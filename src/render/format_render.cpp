// Number-format renderer (see format_render.h).
//
// A format is up to four sections separated by ";" outside quotes. A section
// is split into tokens; its kind follows from the first code in it: a digit
// placeholder makes a number section, a date or time letter a date section,
// "@" a text section. Numbers are turned into decimal digit strings once,
// rounded half away from zero at the decimal place the section shows, and
// the tokens then place those digits.
#include "render/format_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/number_format.h"
#include "platform/codepage.h"
#include "render/calendar.h"

namespace QorvexR {
namespace {

// ---- Name tables (weekdays from Saturday, months from January) ------------

constexpr std::array<std::u16string_view, 12> pVeryShortMon = {u"J", u"F", u"M", u"A", u"M", u"J",
                                                               u"J", u"A", u"S", u"O", u"N", u"D"};
constexpr std::array<std::u16string_view, 12> pShortMon = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr std::array<std::u16string_view, 12> pNormalMon = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr std::array<std::u16string_view, 7> pShortWeek = {u"土", u"日", u"月", u"火", u"水", u"木", u"金"};
constexpr std::array<std::u16string_view, 7> pLongWeek = {u"土曜日", u"日曜日", u"月曜日", u"火曜日",
                                                          u"水曜日", u"木曜日", u"金曜日"};
constexpr std::array<std::u16string_view, 7> pShortWeekAlpha = {u"Sat", u"Sun", u"Mon", u"Tue",
                                                                u"Wed", u"Thu", u"Fri"};
constexpr std::array<std::u16string_view, 7> pLongWeekAlpha = {u"Saturday",  u"Sunday",   u"Monday", u"Tuesday",
                                                               u"Wednesday", u"Thursday", u"Friday"};

constexpr struct {
  std::u16string_view name;
  char16_t index;
} kColorNames[] = {
    {u"black", 8}, {u"white", 9}, {u"red", 10},     {u"green", 11},
    {u"blue", 12}, {u"yellow", 13}, {u"magenta", 14}, {u"cyan", 15},
    // The Japanese colour words of formats typed on a Japanese system.
    {u"黒", 8}, {u"白", 9}, {u"赤", 10}, {u"緑", 11}, {u"青", 12}, {u"黄", 13}, {u"紫", 14}, {u"水", 15},
};

// Fixed denominators and digit counts are cut to this many digits, so that
// 10^d stays well inside 64 bits.
constexpr int kMaxFractionDigits = 9;

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::size_t FindNoCase(std::u16string_view hay, std::u16string_view needle, std::size_t from = 0) {
  if (needle.size() > hay.size()) return std::u16string_view::npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    if (EqualNoCase(hay.substr(i, needle.size()), needle)) return i;
  }
  return std::u16string_view::npos;
}

// Colour index of a bracket's inner text, 0 when it names no colour.
char16_t ColorIndex(std::u16string_view inner) {
  for (const auto& c : kColorNames) {
    if (EqualNoCase(inner, c.name)) return c.index;
  }
  return 0;
}

// ---- Output with its limit -------------------------------------------------

class Out {
 public:
  void Push(char16_t c) {
    if (s_.size() < kMaxRenderOutputUnits) s_.push_back(c);
  }
  void Append(std::u16string_view t) {
    const std::size_t room = kMaxRenderOutputUnits - std::min(s_.size(), kMaxRenderOutputUnits);
    s_.append(t.substr(0, std::min(room, t.size())));
  }
  void AppendAscii(std::string_view t) {
    for (char c : t) Push(char16_t(static_cast<unsigned char>(c)));
  }
  std::u16string& str() { return s_; }

 private:
  std::u16string s_;
};

// ---- Decimal digits of a number -------------------------------------------

// |v| with `sig` significant digits: digits d[0..sig) and the decimal
// exponent of d[0] (|v| = d[0].d[1]... x 10^exp). Zero gives "0" and 0.
struct SigDigits {
  std::string d;
  int exp = 0;
};

SigDigits Significant(double v, int sig) {
  SigDigits r;
  v = std::fabs(v);
  if (v == 0.0) {
    r.d.assign(1, '0');
    return r;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", sig - 1, v);
  const char* e = std::strchr(buf, 'e');
  for (const char* p = buf; p != e; ++p) {
    if (*p >= '0' && *p <= '9') r.d.push_back(*p);
  }
  r.exp = std::atoi(e + 1);
  return r;
}

// |v| x 10^shift rounded half away from zero to `decimals` decimals, from
// its significant digits: the integer digits (without leading zeros, empty
// for 0) and exactly `decimals` decimal digits.
struct Fixed {
  std::string intDigits;
  std::string fracDigits;
};

Fixed ToFixed(const SigDigits& s, int shift, int decimals) {
  Fixed f;
  // digits stands for |v| x 10^(shift + decimals), rounded to a whole number.
  const long keep = long(s.exp) + shift + decimals + 1;
  std::string digits;
  if (s.d != "0" && keep == 0) {
    if (s.d[0] >= '5') digits = "1";
  } else if (s.d != "0" && keep > 0) {
    const std::size_t k = std::size_t(keep);
    digits = s.d.substr(0, std::min(k, s.d.size()));
    const bool up = k < s.d.size() && s.d[k] >= '5';
    if (digits.size() < k) digits.append(k - digits.size(), '0');
    if (up) {
      std::size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) digits.insert(digits.begin(), '1');
      else ++digits[i - 1];
    }
  }
  const std::size_t dec = std::size_t(decimals);
  if (digits.size() < dec + 1) digits.insert(0, dec + 1 - digits.size(), '0');
  f.intDigits = digits.substr(0, digits.size() - dec);
  f.fracDigits = digits.substr(digits.size() - dec);
  const std::size_t nz = f.intDigits.find_first_not_of('0');
  f.intDigits = nz == std::string::npos ? std::string() : f.intDigits.substr(nz);
  return f;
}

// Plain decimal text of |v| with sig significant digits, trailing zeros of
// the decimals and a bare point removed.
std::string PlainText(double v, int sig) {
  const SigDigits s = Significant(v, sig);
  const int decimals = std::max(0, sig - 1 - s.exp);
  Fixed f = ToFixed(s, 0, decimals);
  while (!f.fracDigits.empty() && f.fracDigits.back() == '0') f.fracDigits.pop_back();
  std::string t = f.intDigits.empty() ? "0" : f.intDigits;
  if (!f.fracDigits.empty()) t += "." + f.fracDigits;
  return t;
}

// Scientific text with `mantissa` significant digits (trailing zeros of
// the mantissa removed) and an exponent of at least two digits.
std::string ScientificText(double v, int mantissa) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", mantissa - 1, std::fabs(v));
  std::string t = buf;
  const std::size_t e = t.find('E');
  std::string m = t.substr(0, e);
  if (m.find('.') != std::string::npos) {
    while (m.back() == '0') m.pop_back();
    if (m.back() == '.') m.pop_back();
  }
  const char sign = t[e + 1];
  std::string digits = t.substr(e + 2);
  while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
  return m + "E" + sign + digits;
}

// The General text of a number (without sign handling for non-finite
// values, which come as the C library writes them).
std::string GeneralText(double v, int sig) {
  if (!std::isfinite(v)) {
    if (std::isnan(v)) return "nan";
    return v < 0 ? "-inf" : "inf";
  }
  const SigDigits s = Significant(v, sig);
  std::string t;
  if (s.d == "0") return "0";
  if (s.exp > 10) {
    t = ScientificText(v, 6);
  } else if (s.exp < -6) {
    t = ScientificText(v, 4);
  } else {
    t = PlainText(v, sig);
  }
  return v < 0 ? "-" + t : t;
}

// ---- Sections --------------------------------------------------------------

// The format split at ";" outside quotes and escapes.
std::vector<std::u16string_view> SplitSections(std::u16string_view f) {
  std::vector<std::u16string_view> out;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char16_t c = f[i];
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && (c == u'\\' || c == u'_' || c == u'*') && i + 1 < f.size()) {
      ++i;
    } else if (!quoted && c == u';') {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(f.substr(start));
  return out;
}

bool HasAt(std::u16string_view s) {
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'"') quoted = !quoted;
    else if (!quoted && s[i] == u'\\') ++i;
    else if (!quoted && s[i] == u'@') return true;
  }
  return false;
}

// A comparison of a condition bracket: true when the section has one, with
// holds set when v meets it.
bool TestCondition(std::u16string_view section, double v, bool& holds) {
  static constexpr std::u16string_view kOps[] = {u"[<>", u"[<=", u"[>=", u"[<", u"[>", u"[="};
  for (std::u16string_view op : kOps) {
    const std::size_t at = section.find(op);
    if (at == std::u16string_view::npos) continue;
    std::string num;
    for (std::size_t i = at + op.size(); i < section.size() && num.size() < 64; ++i) {
      const char16_t c = section[i];
      if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E') {
        num.push_back(char(c));
      } else {
        break;
      }
    }
    const double x = std::atof(num.c_str());
    if (op == u"[<>") holds = v != x;
    else if (op == u"[<=") holds = v <= x;
    else if (op == u"[>=") holds = v >= x;
    else if (op == u"[<") holds = v < x;
    else if (op == u"[>") holds = v > x;
    else holds = v == x;
    return true;
  }
  return false;
}

// ---- Tokens ----------------------------------------------------------------

enum class Tok {
  kLiteral,   // text
  kDigit,     // ch: '0', '#' or '?'
  kPoint,
  kComma,
  kPercent,
  kSlash,
  kExp,       // ch: the letter as written; sign: '+' or '-'
  kFixedDen,  // num, len
  kAt,
  kColor,     // ch: colour index
  kSpace,     // ch: the character
  kFill,      // ch: the character
  kElapsed,   // ch: 'H', 'M' or 'S'; len: bracket length
  kYear,
  kMonth,
  kDay,
  kHour,
  kMinute,
  kSecond,
  kSubSecond,  // len: digits
  kAmPm,       // text: the code as written
  kWeekJa,     // len
  kEraName,    // len
  kEraYear,    // len
};

struct Token {
  Tok kind;
  char16_t ch = 0;
  char16_t sign = 0;
  int len = 0;
  long long num = 0;
  std::u16string_view text;
};

struct Section {
  std::vector<Token> toks;
  bool isDate = false;
  bool isNumber = false;
  bool hasAt = false;
  bool grouping = false;
  bool gannen = false;     // first era year shown as 元
  bool japanese = false;   // a Japanese locale tag: AM/PM as 午前/午後
  int percents = 0;
  int scaling = 0;         // trailing commas: divide by 1000 each
  bool hasAmPm = false;
};

Token Mk(Tok kind, char16_t ch = 0, char16_t sign = 0, int len = 0, long long num = 0,
         std::u16string_view text = {}) {
  Token x;
  x.kind = kind;
  x.ch = ch;
  x.sign = sign;
  x.len = len;
  x.num = num;
  x.text = text;
  return x;
}

bool IsDateLetter(char16_t u) {
  return u == u'G' || u == u'E' || u == u'N' || u == u'Y' || u == u'M' || u == u'D' || u == u'H' || u == u'S';
}

// Splits a section into tokens and classifies it.
Section Tokenize(std::u16string_view s) {
  Section sec;
  std::vector<Token>& t = sec.toks;
  std::size_t i = 0;
  auto lit = [&](std::size_t from, std::size_t n) { t.push_back(Mk(Tok::kLiteral, 0, 0, 0, 0, s.substr(from, n))); };
  while (i < s.size()) {
    const char16_t c = s[i];
    const char16_t u = Upper(c);
    if (c == u'"') {
      const std::size_t end = s.find(u'"', i + 1);
      const std::size_t stop = end == std::u16string_view::npos ? s.size() : end;
      lit(i + 1, stop - i - 1);
      i = stop == s.size() ? stop : stop + 1;
      continue;
    }
    if ((c == u'\\' || c == u'_' || c == u'*') && i + 1 < s.size()) {
      const char16_t x = s[i + 1];
      if (c == u'\\') lit(i + 1, 1);
      else t.push_back(Mk(c == u'_' ? Tok::kSpace : Tok::kFill, x));
      i += 2;
      continue;
    }
    if (c == u'[') {
      const std::size_t end = s.find(u']', i + 1);
      const std::size_t stop = end == std::u16string_view::npos ? s.size() : end;
      const std::u16string_view inner = s.substr(i + 1, stop - i - 1);
      i = stop == s.size() ? stop : stop + 1;
      if (const char16_t color = ColorIndex(inner)) {
        t.push_back(Mk(Tok::kColor, color));
      } else if (!inner.empty() && inner[0] == u'$') {
        const std::size_t dash = inner.find(u'-');
        const std::u16string_view cur = inner.substr(1, (dash == std::u16string_view::npos ? inner.size() : dash) - 1);
        if (!cur.empty()) t.push_back(Mk(Tok::kLiteral, 0, 0, 0, 0, cur));
        if (dash != std::u16string_view::npos) {
          const std::u16string_view locale = inner.substr(dash + 1);
          if (FindNoCase(locale, u"x-gannen") != std::u16string_view::npos) sec.gannen = true;
          if (FindNoCase(locale, u"411") != std::u16string_view::npos ||
              FindNoCase(locale, u"ja") == 0)
            sec.japanese = true;
        }
      } else if (!inner.empty() && (Upper(inner[0]) == u'H' || Upper(inner[0]) == u'M' || Upper(inner[0]) == u'S') &&
                 std::all_of(inner.begin(), inner.end(), [&](char16_t x) { return Upper(x) == Upper(inner[0]); })) {
        t.push_back(Mk(Tok::kElapsed, Upper(inner[0]), 0, int(inner.size()) + 2));
        if (!sec.isNumber) sec.isDate = true;
      }
      // Conditions and other brackets show nothing.
      continue;
    }
    if (c == u'0' || c == u'#' || c == u'?') {
      if (!sec.isDate) {
        sec.isNumber = true;
        t.push_back(Mk(Tok::kDigit, c));
      } else if (c == u'0' && !t.empty() && t.back().kind == Tok::kPoint) {
        // Fractions of a second: "ss.00".
        std::size_t n = 0;
        while (i + n < s.size() && s[i + n] == u'0') ++n;
        t.pop_back();
        t.push_back(Mk(Tok::kSubSecond, 0, 0, int(n)));
        i += n;
        continue;
      } else {
        lit(i, 1);
      }
      ++i;
      continue;
    }
    if (c >= u'1' && c <= u'9' && !t.empty() && t.back().kind == Tok::kSlash) {
      std::size_t n = 0;
      long long v = 0;
      while (i + n < s.size() && s[i + n] >= u'0' && s[i + n] <= u'9') {
        if (n < std::size_t(kMaxFractionDigits)) v = v * 10 + (s[i + n] - u'0');
        ++n;
      }
      t.push_back(Mk(Tok::kFixedDen, 0, 0, int(std::min<std::size_t>(n, kMaxFractionDigits)), v));
      i += n;
      continue;
    }
    if (c == u'.') { t.push_back(Mk(Tok::kPoint)); ++i; continue; }
    if (c == u',') { t.push_back(Mk(Tok::kComma)); ++i; continue; }
    if (c == u'%') { t.push_back(Mk(Tok::kPercent)); ++sec.percents; ++i; continue; }
    if (c == u'@') { t.push_back(Mk(Tok::kAt)); sec.hasAt = true; ++i; continue; }
    if (c == u'/' && sec.isNumber) { t.push_back(Mk(Tok::kSlash)); ++i; continue; }
    if (u == u'E' && sec.isNumber && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      t.push_back(Mk(Tok::kExp, c, s[i + 1]));
      i += 2;
      continue;
    }
    if (u == u'A') {
      bool ampm = false;
      for (std::u16string_view code : {std::u16string_view(u"AM/PM"), std::u16string_view(u"A/P")}) {
        if (i + code.size() > s.size() || !EqualNoCase(s.substr(i, code.size()), code)) continue;
        t.push_back(Mk(Tok::kAmPm, 0, 0, int(code.size()), 0, s.substr(i, code.size())));
        sec.hasAmPm = true;
        if (!sec.isNumber) sec.isDate = true;
        i += code.size();
        ampm = true;
        break;
      }
      if (ampm) continue;
      std::size_t n = 0;
      while (i + n < s.size() && Upper(s[i + n]) == u'A') ++n;
      if (n >= 3 && !sec.isNumber) {
        t.push_back(Mk(Tok::kWeekJa, 0, 0, int(n)));
        sec.isDate = true;
      } else {
        lit(i, n);
      }
      i += n;
      continue;
    }
    if (IsDateLetter(u) && !sec.isNumber) {
      std::size_t n = 0;
      while (i + n < s.size() && Upper(s[i + n]) == u) ++n;
      Tok k = Tok::kLiteral;
      switch (u) {
        case u'G': k = Tok::kEraName; break;
        case u'E': k = Tok::kEraYear; break;
        case u'N': k = Tok::kMinute; break;
        case u'Y': k = Tok::kYear; break;
        case u'M': k = Tok::kMonth; break;
        case u'D': k = Tok::kDay; break;
        case u'H': k = Tok::kHour; break;
        default: k = Tok::kSecond; break;
      }
      t.push_back(Mk(k, 0, 0, int(n)));
      sec.isDate = true;
      i += n;
      continue;
    }
    lit(i, 1);
    ++i;
  }

  if (sec.isDate) {
    // Minutes: an "m" or "mm" after an hour code (since the last minutes),
    // or one whose next code among y, d, h, s is s.
    bool hourSeen = false;
    for (std::size_t k = 0; k < t.size(); ++k) {
      Token& x = t[k];
      if (x.kind == Tok::kHour || (x.kind == Tok::kElapsed && x.ch == u'H')) hourSeen = true;
      if (x.kind == Tok::kMinute) hourSeen = false;
      if (x.kind != Tok::kMonth || x.len > 2) continue;
      bool minutes = hourSeen;
      if (!minutes) {
        for (std::size_t j = k + 1; j < t.size(); ++j) {
          const Tok n = t[j].kind;
          if (n == Tok::kYear || n == Tok::kDay || n == Tok::kHour) break;
          if (n == Tok::kSecond || (n == Tok::kElapsed && t[j].ch == u'S')) {
            minutes = true;
            break;
          }
        }
      }
      if (minutes) {
        x.kind = Tok::kMinute;
        hourSeen = false;
      }
    }
  }

  if (sec.isNumber) {
    // Grouping: a comma between digit placeholders of the integer part.
    // Scaling: the commas after the last placeholder of the integer part.
    std::size_t end = t.size();
    for (std::size_t k = 0; k < t.size(); ++k) {
      if (t[k].kind == Tok::kPoint || t[k].kind == Tok::kExp || t[k].kind == Tok::kSlash) {
        end = k;
        break;
      }
    }
    std::size_t lastDigit = end;
    for (std::size_t k = 0; k < end; ++k) {
      if (t[k].kind == Tok::kDigit) lastDigit = k;
    }
    bool digitBefore = false;
    for (std::size_t k = 0; k < end; ++k) {
      if (t[k].kind == Tok::kDigit) digitBefore = true;
      if (t[k].kind != Tok::kComma) continue;
      if (lastDigit != end && k > lastDigit) ++sec.scaling;
      else if (digitBefore) sec.grouping = true;
    }
    if (end < t.size() && t[end].kind == Tok::kPoint) {
      // Commas right after the decimal placeholders scale too ("0.0,").
      std::size_t last = t.size();
      for (std::size_t k = end + 1; k < t.size(); ++k) {
        if (t[k].kind == Tok::kDigit) last = k;
        else if (t[k].kind == Tok::kExp || t[k].kind == Tok::kSlash) break;
      }
      if (last != t.size()) {
        for (std::size_t k = last + 1; k < t.size() && t[k].kind == Tok::kComma; ++k) ++sec.scaling;
      }
    }
  }
  return sec;
}

// ---- Rendering of common tokens --------------------------------------------

// Tokens that render the same in every kind of section; false for others.
bool RenderCommon(const Token& x, Out& out) {
  switch (x.kind) {
    case Tok::kLiteral: out.Append(x.text); return true;
    case Tok::kColor: out.Push(kMarkColor); out.Push(x.ch); return true;
    case Tok::kSpace: out.Push(kMarkSpace); out.Push(x.ch); return true;
    case Tok::kFill: out.Push(kMarkFill); out.Push(x.ch); return true;
    case Tok::kPercent: out.Push(u'%'); return true;
    case Tok::kComma: return true;
    case Tok::kPoint: out.Push(u'.'); return true;
    case Tok::kSlash: out.Push(u'/'); return true;
    default: return false;
  }
}

void AppendNumber(Out& out, long long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", std::max(1, std::min(width, 20)), v);
  out.AppendAscii(buf);
}

// ---- Number sections -------------------------------------------------------

// Places integer digits into the placeholder tokens [from, to) right to
// left; the leftmost placeholder takes the digits left over. digits is
// empty for a zero integer part.
void RenderInteger(const std::vector<Token>& t, std::size_t from, std::size_t to, std::string_view digits,
                   bool grouping, Out& out) {
  std::u16string rev;  // built reversed
  std::size_t next = digits.size();
  std::size_t shown = 0;  // digits (and padding zeros) placed so far
  std::size_t leftmost = to;
  for (std::size_t k = from; k < to; ++k) {
    if (t[k].kind == Tok::kDigit) {
      leftmost = k;
      break;
    }
  }
  auto putDigit = [&](char16_t d) {
    if (grouping && shown > 0 && shown % 3 == 0) rev.push_back(u',');
    rev.push_back(d);
    ++shown;
  };
  for (std::size_t k = to; k-- > from;) {
    const Token& x = t[k];
    if (x.kind != Tok::kDigit) {
      Out part;
      if (!RenderCommon(x, part)) continue;
      std::u16string& p = part.str();
      rev.append(p.rbegin(), p.rend());
      continue;
    }
    if (next > 0) {
      putDigit(char16_t(digits[--next]));
      if (k == leftmost) {
        while (next > 0) putDigit(char16_t(digits[--next]));
      }
    } else if (x.ch == u'0') {
      putDigit(u'0');
    } else if (x.ch == u'?') {
      // A separator among the spaces of "?" stays as a marked comma.
      if (grouping && shown > 0 && shown % 3 == 0) {
        rev.push_back(u',');
        rev.push_back(kMarkGroup);
      }
      rev.push_back(u' ');
      ++shown;
    }
  }
  std::reverse(rev.begin(), rev.end());
  out.Append(rev);
}

// Places decimal digits into the placeholders [from, to) left to right;
// trailing zeros show only under "0" ("?" leaves a space for them).
void RenderDecimals(const std::vector<Token>& t, std::size_t from, std::size_t to, std::string_view frac,
                    Out& out) {
  std::size_t significant = frac.size();
  while (significant > 0 && frac[significant - 1] == '0') --significant;
  std::size_t next = 0;
  for (std::size_t k = from; k < to; ++k) {
    const Token& x = t[k];
    if (x.kind != Tok::kDigit) {
      RenderCommon(x, out);
      continue;
    }
    const char d = next < frac.size() ? frac[next] : '0';
    if (next < significant) out.Push(char16_t(d));
    else if (x.ch == u'0') out.Push(u'0');
    else if (x.ch == u'?') out.Push(u' ');
    ++next;
  }
}

// Index of the first token of kind k in [from, to), or to.
std::size_t FindTok(const std::vector<Token>& t, Tok k, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (t[i].kind == k) return i;
  }
  return to;
}

std::size_t CountDigits(const std::vector<Token>& t, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += t[i].kind == Tok::kDigit;
  return n;
}

// The best fraction n/d of f >= 0 with d <= maxDen (continued fractions
// with the last semiconvergent checked).
// x rounded to the nearest whole number, held at the range of long long.
long long RoundSaturated(double x) {
  const double r = std::floor(x + 0.5);
  if (!(r < 9.2e18)) return std::numeric_limits<long long>::max();
  if (!(r > -9.2e18)) return std::numeric_limits<long long>::min();
  return static_cast<long long>(r);
}

void BestFraction(double f, long long maxDen, long long& num, long long& den) {
  // A value so large that a numerator over maxDen would leave the range of
  // long long is shown as the whole number over 1.
  if (!(f * double(maxDen + 1) < 9e18)) {
    num = RoundSaturated(f);
    den = 1;
    return;
  }
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double x = f;
  for (int iter = 0; iter < 64; ++iter) {
    const double a = std::floor(x);
    if (a > 1e18) break;
    const long long ai = (long long)a;
    // A next denominator past maxDen (tested before it is formed, so that
    // the product never leaves the range of long long).
    if (q1 != 0 && ai > (maxDen - q0) / q1) {
      const long long k = (maxDen - q0) / q1;
      const long long ps = p0 + k * p1, qs = q0 + k * q1;
      if (std::fabs(f - double(ps) / double(qs)) < std::fabs(f - double(p1) / double(q1))) {
        p1 = ps;
        q1 = qs;
      }
      break;
    }
    const long long q2 = q0 + ai * q1;
    const long long p2 = p0 + ai * p1;
    p0 = p1; q0 = q1; p1 = p2; q1 = q2;
    const double rest = x - a;
    if (rest < 1e-12) break;
    x = 1.0 / rest;
  }
  num = p1;
  den = q1;
}

void RenderFraction(const Section& sec, double v, int sig, Out& out, bool negative) {
  const std::vector<Token>& t = sec.toks;
  const std::size_t slash = FindTok(t, Tok::kSlash, 0, t.size());
  // Numerator placeholders: the run of placeholders right before "/".
  std::size_t numFrom = slash;
  while (numFrom > 0 && t[numFrom - 1].kind == Tok::kDigit) --numFrom;
  const bool hasInteger = CountDigits(t, 0, numFrom) > 0;
  // Denominator.
  std::size_t denFrom = slash + 1, denTo = denFrom;
  long long fixed = 0;
  int fixedLen = 0;
  if (denFrom < t.size() && t[denFrom].kind == Tok::kFixedDen) {
    fixed = t[denFrom].num;
    fixedLen = t[denFrom].len;
    denTo = denFrom + 1;
  } else {
    while (denTo < t.size() && t[denTo].kind == Tok::kDigit) ++denTo;
  }
  const int denDigits = std::min<int>(int(denTo - denFrom), kMaxFractionDigits);

  const double a = std::fabs(v);
  double ip = hasInteger ? std::floor(a) : 0.0;
  const double f = a - ip;
  long long num = 0, den = 1;
  if (fixed > 0) {
    num = RoundSaturated(double(fixed) * f);
    den = fixed;
  } else if (denDigits > 0) {
    long long maxDen = 1;
    for (int i = 0; i < denDigits; ++i) maxDen *= 10;
    BestFraction(f, maxDen - 1, num, den);
  } else {
    num = RoundSaturated(f);
  }
  if (hasInteger && num != 0 && num == den) {
    ip += 1.0;
    num = 0;
  }
  if (negative) out.Push(u'-');

  // Integer part.
  const std::string ipDigits = ip == 0.0 ? std::string() : ToFixed(Significant(ip, sig), 0, 0).intDigits;
  const bool wholeOnly = hasInteger && num == 0;
  if (hasInteger) {
    // A zero integer part with a fraction shows nothing under "#".
    const bool zeroShown = ip == 0.0 && wholeOnly;
    RenderInteger(t, 0, numFrom, zeroShown ? std::string_view("0") : std::string_view(ipDigits), sec.grouping, out);
  } else {
    for (std::size_t k = 0; k < numFrom; ++k) RenderCommon(t[k], out);
  }
  if (wholeOnly) {
    // No fraction: spaces as wide as numerator, slash and denominator.
    const std::size_t width = (slash - numFrom) + 1 + (fixed > 0 ? std::size_t(fixedLen) : denTo - denFrom);
    for (std::size_t k = 0; k < width; ++k) out.Push(u' ');
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", num);
    std::string nd = buf;
    if (num == 0 && hasInteger) nd.clear();
    RenderInteger(t, numFrom, slash, nd, false, out);
    out.Push(u'/');
    if (fixed > 0) {
      AppendNumber(out, fixed, 1);
    } else {
      std::snprintf(buf, sizeof buf, "%lld", den);
      const std::string dd = buf;
      std::size_t next = 0;
      for (std::size_t k = denFrom; k < denTo; ++k) {
        if (next < dd.size()) out.Push(char16_t(dd[next]));
        else if (t[k].ch == u'0') out.Push(u'0');
        else if (t[k].ch == u'?') out.Push(u' ');
        ++next;
      }
      while (next < dd.size()) out.Push(char16_t(dd[next++]));
    }
  }
  for (std::size_t k = denTo; k < t.size(); ++k) RenderCommon(t[k], out);
}

void RenderScientific(const Section& sec, double v, int sig, Out& out, bool negative) {
  const std::vector<Token>& t = sec.toks;
  const std::size_t ex = FindTok(t, Tok::kExp, 0, t.size());
  const std::size_t point = FindTok(t, Tok::kPoint, 0, ex);
  const int k = std::max<int>(1, int(CountDigits(t, 0, point)));
  const int decimals = int(point < ex ? CountDigits(t, point + 1, ex) : 0);
  const SigDigits s = Significant(v, sig);
  int e = s.exp;
  Fixed m;
  int x = 0;
  for (int pass = 0; pass < 2; ++pass) {
    x = (e >= 0 ? e / k : -((-e + k - 1) / k)) * k;
    m = ToFixed(s, -x, decimals);
    // Rounding may carry into a new integer place (9.99 -> 10.0).
    if (s.d != "0" && int(m.intDigits.size()) > e - x + 1 && pass == 0) {
      ++e;
      continue;
    }
    break;
  }
  if (negative) out.Push(u'-');
  RenderInteger(t, 0, point, m.intDigits, sec.grouping, out);
  if (point < ex) RenderDecimals(t, point, ex, m.fracDigits, out);
  if (ex == t.size()) return;
  out.Push(t[ex].ch);
  if (x < 0) out.Push(u'-');
  else if (t[ex].sign == u'+') out.Push(u'+');
  std::size_t expTo = ex + 1;
  while (expTo < t.size() && t[expTo].kind == Tok::kDigit) ++expTo;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", std::abs(x));
  RenderInteger(t, ex + 1, expTo, std::abs(x) == 0 ? std::string_view() : std::string_view(buf), false, out);
  for (std::size_t q = expTo; q < t.size(); ++q) RenderCommon(t[q], out);
}

void RenderPlain(const Section& sec, double v, int sig, Out& out, bool negative) {
  const std::vector<Token>& t = sec.toks;
  const std::size_t point = FindTok(t, Tok::kPoint, 0, t.size());
  const int decimals = int(point < t.size() ? CountDigits(t, point + 1, t.size()) : 0);
  const Fixed f = ToFixed(Significant(v, sig), 0, decimals);
  if (negative) out.Push(u'-');
  RenderInteger(t, 0, point, f.intDigits, sec.grouping, out);
  if (point < t.size()) RenderDecimals(t, point, t.size(), f.fracDigits, out);
}

// ---- Date sections ---------------------------------------------------------

void RenderDate(const Section& sec, double v, bool date1904, Out& out) {
  const std::vector<Token>& t = sec.toks;
  int subDigits = 0;
  for (const Token& x : t) {
    if (x.kind == Tok::kSubSecond) subDigits = std::max(subDigits, std::min(x.len, 3));
  }
  // Seconds rounded to what the section shows.
  double scale = 1.0;
  for (int i = 0; i < subDigits; ++i) scale *= 10.0;
  const double totalUnits = std::floor(std::fabs(v) * 86400.0 * scale + 0.5);
  const bool finiteRange = totalUnits < 9.0e15;
  const long long units = finiteRange ? (long long)totalUnits : 0;
  const long long totalSecs = units / (long long)scale;
  const long long sub = units % (long long)scale;

  CAfcDateTime dt;
  dt.Init();
  double whole = (v < 0 ? -1.0 : 1.0) * double(totalSecs) / 86400.0;
  if (subDigits == 0) whole = v;  // TmFromOleDate rounds to the second itself
  const bool ok = dt.SetDate(&whole, date1904) != 0;
  const double daySerial = v + (date1904 ? k1904Offset : 0.0);
  const int week = ok ? SerialWeekDay(daySerial) : -1;
  const bool pm = ok && dt.wHour >= 12;

  for (const Token& x : t) {
    if (x.kind == Tok::kComma) {
      out.Push(u',');
      continue;
    }
    if (RenderCommon(x, out)) continue;
    switch (x.kind) {
      case Tok::kYear:
        if (x.len <= 2) AppendNumber(out, dt.wYear % 100, 2);
        else AppendNumber(out, dt.wYear, 4);
        break;
      case Tok::kMonth:
        if (x.len <= 2) {
          AppendNumber(out, dt.wMonth, x.len);
        } else if (dt.wMonth >= 1 && dt.wMonth <= 12) {
          const std::size_t m = dt.wMonth - 1u;
          if (x.len == 3) out.Append(pShortMon[m]);
          else if (x.len == 5) out.Append(pVeryShortMon[m]);
          else out.Append(pNormalMon[m]);
        }
        break;
      case Tok::kDay:
        if (x.len <= 2) AppendNumber(out, dt.wDay, x.len);
        else if (week >= 0) out.Append(x.len == 3 ? pShortWeekAlpha[std::size_t(week)] : pLongWeekAlpha[std::size_t(week)]);
        break;
      case Tok::kWeekJa:
        if (week >= 0) out.Append(x.len == 3 ? pShortWeek[std::size_t(week)] : pLongWeek[std::size_t(week)]);
        break;
      case Tok::kHour: {
        int h = dt.wHour;
        if (sec.hasAmPm) {
          h %= 12;
          if (h == 0) h = 12;
        }
        AppendNumber(out, h, std::min(x.len, 2));
        break;
      }
      case Tok::kMinute: AppendNumber(out, dt.wMinute, std::min(x.len, 2)); break;
      case Tok::kSecond: AppendNumber(out, dt.wSecond, std::min(x.len, 2)); break;
      case Tok::kSubSecond: {
        out.Push(u'.');
        char buf[8];
        std::snprintf(buf, sizeof buf, "%0*lld", subDigits, sub);
        out.AppendAscii(std::string_view(buf, std::size_t(std::min(x.len, subDigits))));
        for (int i = subDigits; i < x.len; ++i) out.Push(u'0');
        break;
      }
      case Tok::kElapsed: {
        const long long total = x.ch == u'H' ? totalSecs / 3600 : x.ch == u'M' ? totalSecs / 60 : totalSecs;
        if (v < 0 && total != 0) out.Push(u'-');
        AppendNumber(out, total, x.len - 2);
        break;
      }
      case Tok::kAmPm:
        if (sec.japanese && x.len == 5) {
          out.Append(pm ? u"午後" : u"午前");
        } else {
          const std::size_t slash = x.text.find(u'/');
          out.Append(pm ? x.text.substr(slash + 1) : x.text.substr(0, slash));
        }
        break;
      case Tok::kEraName:
        if (ok) out.Append(dt.GetNengo(x.len >= 3 ? 3 : x.len));
        break;
      case Tok::kEraYear: {
        if (!ok) break;
        const int y = dt.GetWareki();
        if (y == 1 && sec.gannen) out.Append(u"元");
        else AppendNumber(out, y, std::min(x.len, 2));
        break;
      }
      default: break;
    }
  }
}

// ---- Text sections and General ---------------------------------------------

void RenderTextSection(const Section& sec, std::u16string_view text, Out& out) {
  for (const Token& x : sec.toks) {
    if (x.kind == Tok::kAt) out.Append(text);
    else if (x.kind == Tok::kDigit) out.Push(x.ch);
    else if (x.kind == Tok::kComma) out.Push(u',');
    else RenderCommon(x, out);
  }
}

std::u16string Ascii16(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// A section that is the word General (after brackets): true and its colour.
bool IsGeneralSection(std::u16string_view s, char16_t& color) {
  color = 0;
  std::size_t i = 0;
  while (i < s.size() && s[i] == u'[') {
    const std::size_t end = s.find(u']', i);
    if (end == std::u16string_view::npos) return false;
    if (const char16_t c = ColorIndex(s.substr(i + 1, end - i - 1))) color = c;
    i = end + 1;
  }
  const std::u16string_view rest = s.substr(i);
  if (!rest.empty()) return EqualNoCase(rest, u"General");
  // Brackets alone: General unless one is an elapsed-time code or a
  // currency text, which the section shows.
  if (i == 0) return false;
  const Section sec = Tokenize(s);
  return std::none_of(sec.toks.begin(), sec.toks.end(),
                      [](const Token& x) { return x.kind == Tok::kElapsed || x.kind == Tok::kLiteral; });
}

}  // namespace

bool FormatEdit(std::u16string& str, double dbl, std::u16string_view format, bool bMode, bool date1904) {
  if (format.size() > kMaxRenderFormatUnits) return false;
  const bool numeric = !str.empty() && str[0] == kMarkNumber;
  std::u16string text;
  if (!numeric) text.assign(std::u16string_view(str).substr(0, kMaxRenderTextUnits));
  const int sig = bMode ? 15 : 12;

  Out out;
  auto finish = [&](char16_t marker) {
    std::u16string& r = out.str();
    // A negative zero before a space code shows as zero.
    if (marker == kMarkNumber && r.size() == 4 && r[0] == u'-' && r[1] == u'0' && r[2] == kMarkSpace) {
      r = std::u16string{u'0', kMarkSpace, u' '};
    }
    str.clear();
    str.push_back(marker);
    str += r;
    return true;
  };

  if (numeric && !std::isfinite(dbl)) {
    out.Append(Ascii16(GeneralText(dbl, sig)));
    return finish(kMarkNumber);
  }

  const std::vector<std::u16string_view> sections = SplitSections(format);
  const std::size_t count = sections.size();

  // Section choice.
  std::size_t chosen = 0;
  bool conditional = false;
  if (numeric) {
    if (!sections[0].empty() && sections[0][0] == u'[') {
      bool found = false;
      for (std::size_t i = 0; i < count && !found; ++i) {
        bool holds = false;
        if (!TestCondition(sections[i], dbl, holds)) continue;
        conditional = true;
        if (holds) {
          chosen = i;
          found = true;
        }
      }
      if (conditional && !found) chosen = count - 1;
    }
    if (!conditional) {
      if (dbl < 0 && count >= 2) chosen = 1;
      else if (dbl == 0 && count >= 3) chosen = 2;
    }
  } else {
    chosen = count;
    for (std::size_t i = count; i-- > 0;) {
      if (HasAt(sections[i])) {
        chosen = i;
        break;
      }
    }
    // A colour followed by General stands for "@" in a text.
    char16_t color = 0;
    if (chosen == count && sections[0].size() > 0 && sections[0][0] == u'[' &&
        IsGeneralSection(sections[0], color) && color != 0)
      chosen = 0;
    if (chosen == count) chosen = 3;
  }
  const std::u16string_view sectionText = chosen < count ? sections[chosen] : std::u16string_view();

  char16_t generalColor = 0;
  const bool general = sectionText.empty() || IsGeneralSection(sectionText, generalColor);
  if (general) {
    if (!numeric) {
      // An empty fourth section hides texts; otherwise no section applies.
      if (chosen < count && count >= 4 && sectionText.empty()) {
        str.clear();
        return false;
      }
      if (chosen < count && !sectionText.empty()) {
        if (generalColor) { out.Push(kMarkColor); out.Push(generalColor); }
        out.Append(text);
        return finish(kMarkText);
      }
      str = text;
      return false;
    }
    // An empty section of a format with several sections hides the value.
    if (sectionText.empty() && count > 1) {
      str.clear();
      return false;
    }
    if (generalColor) { out.Push(kMarkColor); out.Push(generalColor); }
    // Sections after the first carry their own sign.
    const double shown = chosen == 0 ? dbl : std::fabs(dbl);
    out.Append(Ascii16(GeneralText(shown, sig)));
    return finish(kMarkNumber);
  }

  const Section sec = Tokenize(sectionText);
  if (!numeric) {
    RenderTextSection(sec, text, out);
    return finish(kMarkText);
  }
  if (sec.hasAt && !sec.isNumber && !sec.isDate) {
    std::string n = GeneralText(chosen == 0 ? dbl : std::fabs(dbl), sig);
    RenderTextSection(sec, Ascii16(n), out);
    return finish(kMarkText);
  }

  // The sign shows only in the first section: the others stand for
  // negative values (or, under conditions, for ranges) and carry their own.
  const bool negative = dbl < 0 && chosen == 0;
  double v = std::fabs(dbl);

  if (sec.isDate) {
    // Dates are shown from the value itself: a negative serial is before
    // the calendar's start and has no weekday.
    RenderDate(sec, negative ? -v : v, date1904, out);
    return finish(kMarkNumber);
  }
  if (!sec.isNumber) {
    for (const Token& x : sec.toks) RenderCommon(x, out);
    return finish(kMarkNumber);
  }
  for (int i = 0; i < sec.percents; ++i) v *= 100.0;
  for (int i = 0; i < sec.scaling; ++i) v /= 1000.0;
  if (!std::isfinite(v)) {
    out.Append(Ascii16(GeneralText(negative ? -v : v, sig)));
    return finish(kMarkNumber);
  }

  const bool hasSlash = FindTok(sec.toks, Tok::kSlash, 0, sec.toks.size()) < sec.toks.size();
  const bool hasExp = FindTok(sec.toks, Tok::kExp, 0, sec.toks.size()) < sec.toks.size();
  if (hasExp) RenderScientific(sec, v, sig, out, negative);
  else if (hasSlash) RenderFraction(sec, v, sig, out, negative);
  else RenderPlain(sec, v, sig, out, negative);
  return finish(sec.hasAt ? kMarkText : kMarkNumber);
}

bool JapaneseBuiltInFormat(int index, std::string& text) {
  static constexpr std::string_view kEraShort = "[$-411]ge.m.d";
  static constexpr std::string_view kEraLong = R"x([$-411]ggge"年"m"月"d"日")x";
  static constexpr std::string_view kYearMonth = R"x(yyyy"年"m"月")x";
  static constexpr std::string_view kMonthDay = R"x(m"月"d"日")x";
  static constexpr struct {
    int index;
    std::string_view text;
  } kJapanese[] = {
      {27, kEraShort},  {28, kEraLong},   {29, kEraLong},    {30, "m/d/yy"},
      {31, R"x(yyyy"年"m"月"d"日")x"},     {32, R"x(h"時"mm"分")x"}, {33, R"x(h"時"mm"分"ss"秒")x"},
      {34, kYearMonth}, {35, kMonthDay},  {36, kEraShort},   {50, kEraShort},
      {51, kEraLong},   {52, kYearMonth}, {53, kMonthDay},   {54, kEraLong},
      {55, kYearMonth}, {56, kMonthDay},  {57, kEraShort},   {58, kEraLong},
  };
  if (index == 0) {
    text = "General";
    return true;
  }
  for (const auto& e : kJapanese) {
    if (e.index == index) {
      text.assign(e.text);
      return true;
    }
  }
  std::string ansi;
  if (!FindBuiltInFormat(index, ansi)) return false;
  text = platform::AnsiToUtf8(ansi);
  return true;
}

}  // namespace QorvexR
