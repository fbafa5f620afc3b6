// The public class: page layout of the current sheet.
#include <qorvex/qorvex.h>

#include "api/state.h"
#include "page/page_layout.h"
#include "page/page_read.h"

namespace QorvexR {
namespace {

// Sets and reads the page layout of the current sheet: paper, scale, margins, centring, display
// modes, zoom and page breaks. Setters fill in defaults or fixed arguments where needed and store
// the engine's result as the error number. Getters read into a local structure or straight into
// the caller's variables, and pass the result through ReadResult first. Break differs in that it
// works on the cell at the cursor.
constexpr std::int32_t kKeep = -2;

// A reader's result as the error number: -1 (no page data) is no error.
std::int32_t ReadResult(std::int32_t rc) { return rc == -1 ? 0 : rc; }

}  // namespace

void Qorvex::PageMode(std::int32_t pagemode, std::int32_t scale, std::int32_t orientation, double headermargin,
                      double footermargin) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // Negative values ask for the defaults: a paper size of -1 becomes A4, a scale of -1 becomes
    // 100, and negative header or footer margins take the default in millimetres. The orientation
    // is passed on unchanged.
    if (pagemode < 0) pagemode = psA4;
    if (scale < 0) scale = 100;
    if (headermargin < 0) headermargin = kDefaultHeaderFooterMm;
    if (footermargin < 0) footermargin = kDefaultHeaderFooterMm;
    m_->SetError(XP_SetPageMode(m_->Book(), m_->Sheet(), pagemode, scale, orientation, headermargin, footermargin));
  });
}

void Qorvex::SetPageMode2(std::int32_t orientation, std::int32_t scale, std::int32_t papersize,
                          std::int32_t pagestart) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // kKeep fills the three positions for which this method has no parameter.
    m_->SetError(XP_SetPageMode2(m_->Book(), m_->Sheet(), orientation, scale, kKeep, kKeep, papersize, kKeep,
                                 pagestart));
  });
}

void Qorvex::SetMargin(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->SetError(XP_SetMargin(m_->Book(), m_->Sheet(), left, right, top, bottom));
  });
}

void Qorvex::SetMargin2(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom,
                        std::int32_t header, std::int32_t footer) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->SetError(XP_SetMargin2(m_->Book(), m_->Sheet(), left, right, top, bottom, header, footer));
  });
}

void Qorvex::SetPrintCenter(std::int32_t center) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->SetError(XP_PrintCenter(m_->Book(), m_->Sheet(), center));
  });
}

void Qorvex::SetSheetMode(bool gridline, bool blackwhite, bool draft, bool headno, std::int32_t comment,
                          std::int32_t order) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // The engine takes the four switches as 1 or 0; comment and order go through as given.
    m_->SetError(XP_SetSheetMode(m_->Book(), m_->Sheet(), gridline ? 1 : 0, blackwhite ? 1 : 0, draft ? 1 : 0,
                                 headno ? 1 : 0, comment, order));
  });
}

void Qorvex::Zoom(std::int32_t value) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->SetError(XP_SetZoom(m_->Book(), m_->Sheet(), value));
  });
}

void Qorvex::ModeGrid(bool value) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->SetError(XP_SetGridMode(m_->Book(), m_->Sheet(), value ? 1 : 0));
  });
}

void Qorvex::Break(bool value) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // Just the first element of the cursor gets the break, even if the cursor names more.
    CursorElement e = m_->FirstElement();
    std::int32_t rc = 0;
    // A variable element has no usable position until VariableCell has looked up its cell, so this
    // must come before the range check.
    if (e.isVariable) rc = VariableCell(m_->Book(), m_->Sheet(), e);
    // The value -32 serves to skip the engine call; the caller does not see it.
    if (rc == 0 && (e.pos.left < 0 || e.pos.top < 0)) rc = -32;
    if (rc == 0) rc = XP_Break(m_->Book(), m_->Sheet(), 2, e.pos.left, e.pos.top, value ? 1 : 0);
    // Whatever went wrong, from a variable not found to a refused break, is reported as
    // errBreakCount.
    m_->SetError(rc == 0 ? errNoError : errBreakCount);
  });
}

void Qorvex::GetMargin(Rect& margin, std::int32_t& header, std::int32_t& footer) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    PageMargins m;
    const std::int32_t rc = XP_GetMargin(m_->Book(), m_->Sheet(), m);
    // The outputs are written before the result is judged, so after a failure they hold whatever m
    // contains. Rect takes left, top, right, bottom, unlike the left, right, top, bottom order of
    // SetMargin.
    margin = Rect{m.left, m.top, m.right, m.bottom};
    header = m.header;
    footer = m.footer;
    m_->SetError(ReadResult(rc));
  });
}

void Qorvex::GetPageMode2(std::int32_t& pagesize, std::int32_t& scale, std::int32_t& orientation,
                          std::int32_t& resolution) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    PageModeInfo mode;
    const std::int32_t rc = XP_GetPageMode2(m_->Book(), m_->Sheet(), mode);
    // As in GetMargin, the values are copied whatever rc says, so the caller should look at the
    // error number before relying on them.
    pagesize = mode.paperSize;
    scale = mode.scale;
    orientation = mode.orientation;
    resolution = mode.resolution;
    m_->SetError(ReadResult(rc));
  });
}

void Qorvex::GetSheetMode(std::int32_t& order, std::int32_t& center) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    SheetModeInfo mode;
    const std::int32_t rc = XP_GetSheetMode(m_->Book(), m_->Sheet(), mode);
    order = mode.order;
    center = mode.center;
    m_->SetError(ReadResult(rc));
  });
}

void Qorvex::GetBreakCnt(std::int32_t& vcount, std::int32_t& hcount) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // Vertical breaks come first. The two counts can be used to size the spans for GetVBreak and
    // GetHBreak.
    m_->SetError(ReadResult(XP_GetBreakCnt(m_->Book(), m_->Sheet(), vcount, hcount)));
  });
}

void Qorvex::GetVBreak(std::span<std::int32_t> vbreak, std::int32_t vcount) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // The count may not exceed the span, or the reader would be asked for more entries than there
    // is room for. A count of 5 with a span of 3 is refused; 3 with a span of 5 is accepted.
    if (vcount < 0 || static_cast<std::size_t>(vcount) > vbreak.size()) return m_->SetError(errParam);
    m_->SetError(ReadResult(XP_GetVBreak(m_->Book(), m_->Sheet(), vbreak, vcount)));
  });
}

void Qorvex::GetHBreak(std::span<std::int32_t> hbreak, std::int32_t hcount) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // The same bound as in GetVBreak, here for the horizontal breaks.
    if (hcount < 0 || static_cast<std::size_t>(hcount) > hbreak.size()) return m_->SetError(errParam);
    m_->SetError(ReadResult(XP_GetHBreak(m_->Book(), m_->Sheet(), hbreak, hcount)));
  });
}

}  // namespace QorvexR
