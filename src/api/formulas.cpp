// The public class: formula cells and the sheets formulas may refer to.
#include <qorvex/qorvex.h>

#include <cmath>
#include <optional>

#include "api/state.h"
#include "formula/formula_cell.h"
#include "platform/codepage.h"

namespace QorvexR {

// Writes formulas into the cells the cursor stands on, with or without a ready result, and sets
// the sheets that formulas may refer to. Both forms of Func2 end in WriteFormula, which converts
// the text once and hands WalkCells one writer for plain cells and one for named elements.
void Qorvex::Func(std::string_view formula) { Func2(formula); }

void Qorvex::Func2(std::string_view formula) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->WriteFormula(formula, nullptr);
  });
}

void Qorvex::Func2(std::string_view formula, const Variant& answer) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    FUNCANSERW_t a;
    // A whole number and a double share dblAnswer and leave nAnsType at its default; a string
    // switches the type to 3.
    if (const auto* i = std::get_if<std::int32_t>(&answer)) {
      a.dblAnswer = *i;
    } else if (const auto* d = std::get_if<double>(&answer)) {
      a.dblAnswer = *d;
    } else if (const auto* t = std::get_if<std::string>(&answer)) {
      a.nAnsType = 3;
      a.szAnswer = platform::Utf8ToUtf16(*t);
      // The length field is 16 bits and signed, so 40000 units are stored as 32767 instead of
      // turning negative.
      a.nAnsLen = static_cast<std::int16_t>(std::min<std::size_t>(a.szAnswer.size(), 0x7FFF));
    } else {
      // Other variant contents carry no usable result, so the formula goes in without one.
      m_->WriteFormula(formula, nullptr);
      return;
    }
    m_->WriteFormula(formula, &a);
  });
}

void Qorvex::State::WriteFormula(std::string_view formula, const FUNCANSERW_t* answer) {
  if (formula.empty()) {
    SetError(errParam);
    return;
  }
  const std::u16string text = platform::Utf8ToUtf16(formula);
  const std::uint32_t book = Book();
  const std::int32_t sheet = Sheet();
  SetError(WalkCells(
      [&](std::int32_t x, std::int32_t y) {
        return answer ? XP_WriteFunc3W(book, sheet, x, y, text, 15, answer) : XP_WriteFuncW(book, sheet, x, y, text);
      },
      [&](const CursorElement& e) {
        const std::u16string name = VariableName(e);
        return answer ? XP_WriteFunc3hW(book, sheet, name, e.pos.left, e.pos.top, text, 15, answer)
                      : XP_WriteFunchW(book, sheet, name, e.pos.left, e.pos.top, text);
      }));
}

void Qorvex::RefSheet(std::string_view sheets) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->SetError(XP_SetRefSheetW(m_->Book(), m_->Sheet(), platform::Utf8ToUtf16(sheets)));
  });
}

}  // namespace QorvexR
