// The public class: font and number-format properties, the default font,
// column widths and row heights.
#include <qorvex/qorvex.h>

#include <cmath>

#include "api/state.h"
#include "format/col_row.h"
#include "format/font.h"
#include "format/font_item.h"
#include "format/layout_read.h"
#include "format/number_format.h"
#include "format/xf_registry.h"
#include "platform/codepage.h"

namespace QorvexR {
namespace {

// Sets fonts and number formats at the cursor, sets the book's default font, and sets or reads
// column widths and row heights. Setters with a limited argument refuse bad values with errParam
// before anything changes. Font properties then go through ApplyFont cell by cell, while widths
// and heights are set per cursor element, since they belong to whole columns and rows. Getters
// read the cursor's first element or a given index, and return 0 without a valid book.
constexpr std::size_t kMaxFontNameUnits = 32;
constexpr std::size_t kMaxFormatUnits = 255;

// NaN fails both comparisons and is refused too.
bool PointInRange(double p) { return p >= 1.0 && p <= 409.0; }

// A non-empty text of at most max UTF-16 units. UTF-8 never takes fewer
// bytes than units, so only a longer text is converted to count them.
bool FitsUnits(std::string_view s, std::size_t max) {
  // Twelve three-byte characters take 36 bytes but only 12 units, so they fit a limit of 32 after
  // conversion.
  return !s.empty() && (s.size() <= max || platform::Utf8ToUtf16(s).size() <= max);
}

}  // namespace

// One item of the cell's font replaced by the property's value, the rest as
// the cell has it: the font request of every cell of the cursor.
void Qorvex::State::ApplyFont(const FontItemChange& change) {
  const std::uint32_t book = Book();
  const std::int32_t sheet = Sheet();
  // The same step serves plain cells and, through EachVariableCellBackward, the cells of a
  // variable, so both get the same change.
  auto apply = [&](std::int32_t x, std::int32_t y) { return XP_SetFontItem(book, sheet, x, y, change); };
  SetError(WalkCells(apply, [&](const CursorElement& e) { return EachVariableCellBackward(e, apply); }));
}

void Qorvex::Format(std::string_view format) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (!FitsUnits(format, kMaxFormatUnits)) {
      m_->SetError(errParam);
      return;
    }
    CELLATTR_t a = UnsetCellAttr();
    const int fmt = XP_FmtNo(m_->Book(), platform::Utf8ToAnsi(format));
    // FmtNo is the only field filled in; the rest stay as UnsetCellAttr gives them. Any negative
    // result becomes -1.
    a.FmtNo = static_cast<std::int16_t>(fmt < 0 ? -1 : fmt);
    m_->ApplyAttr(a, false);
  });
}

void Qorvex::FontName(std::string_view name) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (!FitsUnits(name, kMaxFontNameUnits)) {
      m_->SetError(errParam);
      return;
    }
    // The local keeps the converted name alive for the whole walk.
    const std::string ansi = platform::Utf8ToAnsi(name);
    m_->ApplyFont({FontItemChange::kName, ansi});
  });
}

void Qorvex::FontPoint(double point) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (!PointInRange(point)) {
      m_->SetError(errParam);
      return;
    }
    m_->ApplyFont({FontItemChange::kPoint, {}, point});
  });
}

void Qorvex::FontColor(std::int32_t color) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // Colour, style and underline travel in the same double as the point size, which holds every
    // 32-bit integer exactly.
    m_->ApplyFont({FontItemChange::kColor, {}, static_cast<double>(color)});
  });
}

void Qorvex::FontStyle(std::int32_t style) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->ApplyFont({FontItemChange::kStyle, {}, static_cast<double>(style)});
  });
}

void Qorvex::FontULine(std::int32_t uline) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->ApplyFont({FontItemChange::kULine, {}, static_cast<double>(uline)});
  });
}

void Qorvex::DefFontName(std::string_view name) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (!FitsUnits(name, kMaxFontNameUnits)) {
      m_->SetError(errParam);
      return;
    }
    // The engine takes name and size together, so each is remembered in the state and sent with
    // the other: setting the name resends the last size, and DefFontPoint resends the last name.
    // The new value is remembered even if the engine call fails.
    m_->m_strDefFont = std::string(name);
    m_->SetError(XP_SetDefFont(m_->Book(), platform::Utf8ToAnsi(m_->m_strDefFont), m_->m_dblDefFont));
  });
}

void Qorvex::DefFontPoint(double point) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (!PointInRange(point)) {
      m_->SetError(errParam);
      return;
    }
    m_->m_dblDefFont = point;
    m_->SetError(XP_SetDefFont(m_->Book(), platform::Utf8ToAnsi(m_->m_strDefFont), m_->m_dblDefFont));
  });
}

// ---- Widths and heights -------------------------------------------------------

void Qorvex::ColWidth(std::int32_t width) { ColWidthEx(static_cast<double>(width)); }

void Qorvex::ColWidthEx(double width) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // The negated test also refuses NaN. The upper limit keeps the width times 100 within 32 bits.
    if (!(width >= 0.0) || width > 1e6) {
      m_->SetError(errParam);
      return;
    }
    const std::uint32_t book = m_->Book();
    const std::int32_t sheet = m_->Sheet();
    // The engine is given hundredths with any further digits cut off: 8.5 becomes 850 and 12.345
    // becomes 1234.
    const auto wid = static_cast<std::int32_t>(std::trunc(width * 100.0));
    // One call covers all columns of an element, whatever its number of rows. A variable sets the
    // column of its first cell only.
    m_->SetError(m_->WalkElements(
        [&](const CursorElement& e) { return XP_SetColWidthEx(book, sheet, e.pos.left, e.pos.right, wid); },
        [&](const CursorElement& e) {
          return m_->AtFirstVariableCell(
              e, [&](std::int32_t x, std::int32_t) { return XP_SetColWidthEx(book, sheet, x, x, wid); });
        }));
  });
}

double Qorvex::ColWidthEx() const {
  return m_->Guard(double{}, [&]() -> double {
    if (!m_->IsValid()) return 0.0;
    const CursorElement e = m_->FirstElement();
    // A variable or an unresolved name has no column here, so the width reads as 0.
    if (e.isVariable || e.pos.left < 0) return 0.0;
    const int w = XP_GetColWidth(m_->Book(), m_->Sheet(), e.pos.left);
    // Widths are read in 256ths, not in the hundredths used for setting: 2176 gives 8.5.
    return w < 0 ? 0.0 : w / 256.0;
  });
}

void Qorvex::RowHeight(double height) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (!(height >= 0.0)) {
      m_->SetError(errParam);
      return;
    }
    const std::uint32_t book = m_->Book();
    const std::int32_t sheet = m_->Sheet();
    m_->SetError(m_->WalkElements(
        [&](const CursorElement& e) -> std::int32_t {
          // Rows are set one by one from top to bottom. The first failure ends the walk of this
          // element, and rows already done keep the new height.
          for (std::int32_t y = e.pos.top; y <= e.pos.bottom; ++y)
            if (int rc = XP_SetRowHeight(book, sheet, y, height); rc != 0) return rc;
          return 0;
        },
        [&](const CursorElement& e) {
          return m_->AtFirstVariableCell(
              e, [&](std::int32_t, std::int32_t y) { return XP_SetRowHeight(book, sheet, y, height); });
        }));
  });
}

double Qorvex::RowHeight() const {
  return m_->Guard(double{}, [&]() -> double {
    if (!m_->IsValid()) return 0.0;
    const CursorElement e = m_->FirstElement();
    if (e.isVariable || e.pos.top < 0) return 0.0;
    return XP_GetRowHeight(m_->Book(), m_->Sheet(), e.pos.top);
  });
}

std::int32_t Qorvex::GetColWidth(std::int32_t column) {
  return m_->Guard(0, [&]() -> std::int32_t {
    if (!m_->IsValid()) return 0;
    // This is the engine's own number, in the 256ths that ColWidthEx divides, and a negative
    // result is passed on instead of becoming 0.
    return XP_GetColWidth(m_->Book(), m_->Sheet(), column);
  });
}

double Qorvex::GetRowHeight(std::int32_t row) {
  return m_->Guard(double{}, [&]() -> double {
    if (!m_->IsValid()) return 0.0;
    return XP_GetRowHeight(m_->Book(), m_->Sheet(), row);
  });
}

std::int32_t Qorvex::GetColXfNo(std::int32_t column) {
  return m_->Guard(0, [&]() -> std::int32_t {
    if (!m_->IsValid()) return 0;
    // The column comes from the argument, so the cursor plays no part and stays where it is.
    return XP_GetColXfNo(m_->Book(), m_->Sheet(), column);
  });
}

}  // namespace QorvexR
