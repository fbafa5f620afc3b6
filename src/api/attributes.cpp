// The public class: attribute properties. Each stages one attribute in an
// otherwise unset record and merges it onto every cell of the cursor.
#include <qorvex/qorvex.h>

#include "api/state.h"
#include "engine/fcb.h"
#include "format/xf_registry.h"

namespace QorvexR {
namespace {


// Turns property values into format changes on the cursor's cells. The setters built by the macro
// fill a few fields of a record and hand it to ApplyAttr, which walks the cursor; Joint does the
// same but takes each range whole. Box uses no record and calls a line function per element, while
// AttrNo only reads the first element. Line values carry the style in bits 24 to 31 and the colour
// in bits 0 to 23, which Style and Colour take apart.
std::int16_t Style(std::int32_t line) { return static_cast<std::int16_t>((line >> 24) & 0xFF); }
// Larger values stop at 0x7FFF, so the narrowing cast cannot turn a colour negative: 0x01FFFFFF
// gives 0x7FFF.
std::int16_t Colour(std::int32_t v) {
  const std::int32_t c = v & 0xFFFFFF;
  return static_cast<std::int16_t>(c > 0x7FFF ? 0x7FFF : c);
}

}  // namespace

// Applies staged to every cell of the cursor (joint: the whole rectangle of
// each range at once). Sets the error from the last result.
void Qorvex::State::ApplyAttr(const CELLATTR_t& staged, bool joint) {
  const std::uint32_t book = Book();
  const std::int32_t sheet = Sheet();
  std::int32_t rc;
  if (joint) {
    rc = WalkElements(
        [&](const CursorElement& e) -> std::int32_t {
          // An element whose corners coincide, such as left = right = 2 and top = bottom = 4, is
          // one cell and is refused before the engine is called.
          if (e.pos.left == e.pos.right && e.pos.top == e.pos.bottom) return -errParam;
          return XP_SetAttrExt2(book, sheet, e.pos.left, e.pos.top, e.pos.right, e.pos.bottom, &staged);
        },
        // A variable names single cells, never a range.
        [](const CursorElement&) { return -errParam; });
  } else {
    // One lambda serves plain cells and variable cells alike, so both receive the same record.
    auto apply = [&](std::int32_t x, std::int32_t y) { return XP_SetAttr2(book, sheet, x, y, &staged); };
    rc = WalkCells(apply, [&](const CursorElement& e) { return EachVariableCellBackward(e, apply); });
  }
  SetError(rc);
}

namespace {

// A line property: style in the high byte, colour in the low bytes; no line
// is staged as 255 (remove the line).
void StageEdge(CELLATTR_t& a, std::int16_t CELLATTR_t::*style, std::int16_t CELLATTR_t::*colour,
               std::int32_t line) {
  // 0x05000008 stages style 5 and colour 8. The colour is staged even when the style is 0.
  const std::int16_t s = Style(line);
  a.*style = s == 0 ? 255 : s;
  a.*colour = Colour(line);
}

// Both diagonals share one style and one colour field, and sgDiag tells them apart. With style 0
// the direction argument is ignored, so LineRightUp(0) and LineLeftUp(0) stage the same record.
void StageDiagonal(CELLATTR_t& a, std::int16_t direction, std::int32_t line) {
  const std::int16_t s = Style(line);
  if (s == 0) {
    a.sgDiag = 0;
    a.sDiag = 255;
  } else {
    a.sgDiag = direction;
    a.sDiag = s;
  }
  a.pDiag = Colour(line);
}

}  // namespace

// Stage is pasted as text and relies on the names a and value. Braces do not protect commas in a
// macro argument, so a Stage block must keep its commas inside parentheses.
#define QORVEX_STAGED_PROPERTY(Member, Type, Stage) \
  void Qorvex::Member(Type value) {                 \
    m_->Guard([&] {                                 \
      if (!m_->IsValid()) return;                   \
      CELLATTR_t a = UnsetCellAttr();               \
      Stage;                                        \
      m_->ApplyAttr(a, false);                      \
    });                                             \
  }

// In the setters from here on, a Pattern style above 18 becomes 0, and a BackColor outside 0 to
// 0x7FFF becomes 0x7FFF.
QORVEX_STAGED_PROPERTY(LineTop, std::int32_t, StageEdge(a, &CELLATTR_t::sTop, &CELLATTR_t::pTop, value))
QORVEX_STAGED_PROPERTY(LineBottom, std::int32_t, StageEdge(a, &CELLATTR_t::sBtm, &CELLATTR_t::pBtm, value))
QORVEX_STAGED_PROPERTY(LineLeft, std::int32_t, StageEdge(a, &CELLATTR_t::sLft, &CELLATTR_t::pLft, value))
QORVEX_STAGED_PROPERTY(LineRight, std::int32_t, StageEdge(a, &CELLATTR_t::sRit, &CELLATTR_t::pRit, value))
QORVEX_STAGED_PROPERTY(LineRightUp, std::int32_t, StageDiagonal(a, 2, value))
QORVEX_STAGED_PROPERTY(LineLeftUp, std::int32_t, StageDiagonal(a, 1, value))
QORVEX_STAGED_PROPERTY(Pattern, std::int32_t, {
  const std::int16_t p = Style(value);
  a.fPat = p <= 18 ? p : 0;
  a.fPatFG = Colour(value);
})
QORVEX_STAGED_PROPERTY(BackColor, std::int32_t, a.fPatBG = static_cast<std::int16_t>(value < 0 || value > 0x7FFF ? 0x7FFF : value))
QORVEX_STAGED_PROPERTY(PosHorz, std::int32_t, {
  if (value >= 20) {
    // Values from 20 up are alignment codes shifted by 20: 22 stages alcH 2 and leaves sIdnt
    // unset.
    a.alcH = static_cast<std::int16_t>(value - 20 > 0x7FFF ? 0x7FFF : value - 20);
  } else {
    // Below 20 the value is itself the indent, so 3 stages alcH 1 with sIdnt 3. Only the lower
    // bound needs a clamp here.
    a.alcH = 1;
    a.sIdnt = static_cast<std::int16_t>(value < -0x8000 ? -0x8000 : value);
  }
})
QORVEX_STAGED_PROPERTY(PosVert, std::int32_t, a.alcV = static_cast<std::int16_t>(value < 0 || value > 0x7FFF ? -1 : value))
QORVEX_STAGED_PROPERTY(PosTurn, std::int32_t, {
  if (value >= 100) {
    a.alcO = static_cast<std::int16_t>(value - 100 > 0x7FFF ? 0x7FFF : value - 100);
    // The two fields are staged together: 103 gives alcO 3 and alcO97 -90, while 100 or anything
    // above 103 gives alcO97 0.
    a.alcO97 = value == 101 ? 255 : value == 102 ? 90 : value == 103 ? -90 : 0;
  } else {
    // Here alcO stays unset. Values from -90 to 90 pass through; 95 or -120 becomes 0.
    a.alcO97 = static_cast<std::int16_t>(value >= -90 && value <= 90 ? value : 0);
  }
})
QORVEX_STAGED_PROPERTY(OverReturn, bool, a.alcK = value ? 1 : 0)
QORVEX_STAGED_PROPERTY(Fit, bool, a.fSFit = value ? 1 : 0)

#undef QORVEX_STAGED_PROPERTY

void Qorvex::Joint(bool merge) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    CELLATTR_t a = UnsetCellAttr();
    // False stages an explicit 0, not an unset field, and takes the same joint path, so undoing a
    // merge also needs a range of more than one cell.
    a.fMCell = merge ? 1 : 0;
    m_->ApplyAttr(a, true);
  });
}

void Qorvex::Box(std::int32_t line, std::int32_t box) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    const std::int32_t style = (line >> 24) & 0xFF;
    // Checked before the walk, so a bad argument changes no cell. The mask above already keeps
    // style from being negative.
    if (style > 13 || box < 0 || box > 5) {
      m_->SetError(errParam);
      return;
    }
    // The line functions take the opposite packing, style in the low byte and colour above it:
    // 0x01000008 becomes 0x00000801.
    const std::int32_t packed = (line & 0xFFFFFF) << 8 | style;
    using Border = int (*)(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t);
    const Border fn = box == btLtc     ? XP_LtcLine
                      : box == btOver  ? XP_OverLine
                      : box == btUnder ? XP_UnderLine
                      : box == btLeft  ? XP_LeftLine
                      : box == btRight ? XP_RightLine
                                       : XP_BoxLine;
    const std::uint32_t book = m_->Book();
    const std::int32_t sheet = m_->Sheet();
    m_->SetError(m_->WalkElements(
        [&](const CursorElement& e) {
          return fn(book, sheet, e.pos.left, e.pos.top, e.pos.right, e.pos.bottom, packed);
        },
        [&](const CursorElement& e) {
          // A variable's cell is passed as a rectangle of one cell, with both corners at (x, y).
          return m_->EachVariableCellBackward(
              e, [&](std::int32_t x, std::int32_t y) { return fn(book, sheet, x, y, x, y, packed); });
        }));
  });
}

std::int32_t Qorvex::AttrNo() const {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    const CursorElement e = m_->FirstElement();
    std::int32_t xf = 0;
    // Returns 0 for a variable, a negative position or a failed read, so a caller cannot tell
    // these from format number 0; -1 is kept for an invalid component.
    if (e.isVariable || e.pos.left < 0 || e.pos.top < 0) return 0;
    if (XP_GetCellAttr(m_->Book(), e.pos.left, e.pos.top, &xf) != 0) return 0;
    return xf;
  });
}

}  // namespace QorvexR
