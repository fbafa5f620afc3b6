// The public class: the value getters and the sheet iterator.
#include <qorvex/qorvex.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "api/state.h"
#include "biff/biff_string.h"
#include "platform/codepage.h"
#include "read/cell_read.h"

namespace QorvexR {
namespace {

constexpr std::size_t kTextUnits = 32769;

// Texts of Booleans and errors by their code number.
std::string BoolErrText(double code) {
  static const char* const kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  if (code == -1.0) return "TRUE";
  if (code == 0.0) return "FALSE";
  if (code >= 1.0 && code <= 7.0 && code == std::floor(code)) return kErrors[static_cast<int>(code) - 1];
  return {};
}

// A double as the general number format shows it: up to 15 significant digits.
std::string NumberText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// The double truncated toward zero; false when it has no 32-bit value.
bool Truncate(double v, std::int32_t& out) {
  if (!std::isfinite(v)) return false;
  const double t = std::trunc(v);
  if (t < -2147483648.0 || t > 2147483647.0) return false;
  out = static_cast<std::int32_t>(t);
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  return s;
}

bool ParseInt(std::string_view s, std::int32_t& out) {
  s = Trimmed(s);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool ParseDouble(std::string_view s, double& out) {
  s = Trimmed(s);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

// The first cell of the cursor: its kind (the type codes of XP_GetCellDataW,
// -1 for none) and value.
std::int32_t Qorvex::State::ReadFirstCell(std::int32_t& lng, double& dbl, std::string& text) const {
  CursorElement e = FirstElement();
  // A variable reads at its first cell.
  if (e.isVariable && VariableCell(Book(), Sheet(), e) != 0) return -1;
  if (e.pos.left < 0 || e.pos.top < 0) return -1;
  std::vector<char16_t>& buf = m_readBuf;
  if (buf.size() != kTextUnits) buf.assign(kTextUnits, 0);
  buf[0] = 0;
  std::int32_t xf = 0;
  lng = 0;
  dbl = 0.0;
  const std::int32_t kind = XP_GetCellDataW(Book(), Sheet(), e.pos.left, e.pos.top, lng, dbl, buf, xf);
  if (kind == -errMemory1) SetError(errMemory1);  // no value, not an empty one
  if (kind == kCellText) text = platform::Utf16ToUtf8(buf.data());
  return kind;
}

std::string Qorvex::Str() const {
  return m_->Guard(std::string{}, [&]() -> std::string {
    if (!m_->IsValid()) return {};
    std::int32_t lng;
    double dbl;
    std::string text;
    m_->SetError(errNoError);
    switch (m_->ReadFirstCell(lng, dbl, text)) {
      case kCellInteger: return std::to_string(lng);
      case kCellNumber: return NumberText(dbl);
      case kCellBoolErr: return BoolErrText(dbl);
      case kCellText: return text;
      default: return {};
    }
  });
}

std::int32_t Qorvex::Long() const {
  return m_->Guard(0, [&]() -> std::int32_t {
    if (!m_->IsValid()) return 0;
    std::int32_t lng;
    double dbl;
    std::string text;
    m_->SetError(errNoError);
    std::int32_t out = 0;
    switch (m_->ReadFirstCell(lng, dbl, text)) {
      case kCellInteger: return lng;
      case kCellNumber:
      case kCellBoolErr:
        if (!Truncate(dbl, out)) m_->SetError(errDataCat);
        return out;
      case kCellText:
        if (!ParseInt(text, out)) {
          m_->SetError(errDataCat);
          return 0;
        }
        return out;
      default: return 0;
    }
  });
}

double Qorvex::Double() const {
  return m_->Guard(double{}, [&]() -> double {
    if (!m_->IsValid()) return 0.0;
    std::int32_t lng;
    double dbl;
    std::string text;
    m_->SetError(errNoError);
    double out = 0.0;
    switch (m_->ReadFirstCell(lng, dbl, text)) {
      case kCellInteger: return lng;
      case kCellNumber:
      case kCellBoolErr: return dbl;
      case kCellText:
        if (!ParseDouble(text, out)) {
          m_->SetError(errDataCat);
          return 0.0;
        }
        return out;
      default: return 0.0;
    }
  });
}

Variant Qorvex::Value() const {
  return m_->Guard(Variant{}, [&]() -> Variant {
    if (!m_->IsValid()) return std::string();
    std::int32_t lng;
    double dbl;
    std::string text;
    m_->SetError(errNoError);
    switch (m_->ReadFirstCell(lng, dbl, text)) {
      case kCellInteger: return lng;
      case kCellNumber: return dbl;
      case kCellBoolErr: return BoolErrText(dbl);
      case kCellText: return text;
      default: return std::string();
    }
  });
}

void Qorvex::GetReadBin(std::int32_t& column, std::int32_t& row, std::int32_t& xfno, std::string& text,
                        std::int32_t& type, double& number, std::int32_t& /*integer*/, std::int32_t offset,
                        std::int32_t& nextoffset) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    BinCell c;
    nextoffset = XP_ReadBinCell(m_->Book(), m_->Sheet(), offset, c);
    if (nextoffset <= 0) {
      text.clear();
      return;
    }
    column = c.x;
    row = c.y;
    xfno = c.xf;
    type = c.type;
    if (c.type == kBinNumber) number = c.dbl;
    if (c.type != kBinText) {
      text.clear();  // numbers and blanks carry no text
      return;
    }
    // The text as the engine's buffer of kTextUnits units gives it: up to its
    // first NUL, cut at a character boundary.
    if (c.utf8 != nullptr && c.text.size() < kTextUnits) {
      text.assign(*c.utf8);  // kept up to its first NUL
      return;
    }
    std::u16string_view v = c.text;
    if (const std::size_t nul = v.find(u'\0'); nul != std::u16string_view::npos) v = v.substr(0, nul);
    if (v.size() > kTextUnits - 1) v = v.substr(0, Utf16CutPoint(v, kTextUnits - 1));
    platform::Utf16ToUtf8(v, text);
  });
}

}  // namespace QorvexR
