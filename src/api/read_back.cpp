// The public class: read-back of a book's formats, fonts, XF records and
// merged ranges.
#include <qorvex/qorvex.h>

#include "api/state.h"
#include "format/cell_attr.h"
#include "platform/codepage.h"
#include "read/format_read.h"

namespace QorvexR {
namespace {

// text cut to at most maxBytes bytes of its code page 932 form.
std::string CutToCodePageBytes(std::u16string_view text, std::size_t maxBytes) {
  // The limit counts code page 932 bytes, not the bytes returned. A kanji takes two bytes there
  // and three in UTF-8, so a limit of 64 keeps 32 kanji, which come back as 96 bytes.
  return platform::Utf16ToUtf8(text.substr(0, platform::AnsiPrefixUnits(text, maxBytes)));
}

}  // namespace

// A negative xfno reads XF record 15, the default cell format of a BIFF book. Without an open book
// attr keeps its old contents.
void Qorvex::GetAttr(std::int32_t xfno, CellAttr& attr) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    CELLATTR_t a{};
    XP_GetAttr(m_->Book(), xfno < 0 ? 15 : xfno, &a);
    // Filled by position: the order here must follow the declaration of CellAttr, or values land
    // in the wrong members without a compile error.
    attr = CellAttr{a.FntNo, a.FmtNo, a.alcH,   a.alcK,  a.alcV,  a.alcO,  a.sTop,   a.sBtm,  a.sLft,
                    a.sRit,  a.pTop,  a.pBtm,   a.pLft,  a.pRit,  a.fPat,  a.fPatFG, a.fPatBG, a.fSFit,
                    a.fMCell, a.sgDiag, a.sDiag, a.pDiag, a.sIdnt, a.alcO97, a.Locked, a.Hidden};
  });
}

void Qorvex::GetAttrCnt(std::int32_t& attr, std::int32_t& format, std::int32_t& font) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    XP_GetAttrCnt(m_->Book(), &attr, &format, &font);
  });
}

void Qorvex::GetFont(std::int32_t fontno, std::string& fontname, double& point, std::int32_t& color,
                     std::int32_t& style, std::int32_t& uline) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    BookFont f;
    XP_GetFont(m_->Book(), fontno, f);
    fontname = CutToCodePageBytes(f.name, 64);
    point = f.point;
    color = f.color;
    style = f.style;
    uline = f.underline;
  });
}

std::string Qorvex::GetFormat(std::int32_t formatno) const {
  return m_->Guard(std::string{}, [&]() -> std::string {
    if (!m_->IsValid()) return {};
    std::u16string text;
    XP_GetFmt(m_->Book(), formatno, text);
    return CutToCodePageBytes(text, 255);
  });
}

// Collects the whole list just to count it. The result tells a caller how large a span
// GetfMCellScope needs.
std::int32_t Qorvex::GetfMCellCnt() const {
  return m_->Guard(0, [&]() -> std::int32_t {
    if (!m_->IsValid()) return 0;
    std::vector<MergedRange> ranges;
    XP_GetfMCells(m_->Book(), m_->Sheet(), ranges);
    return static_cast<std::int32_t>(ranges.size());
  });
}

void Qorvex::GetfMCellScope(std::span<Rect> scope, std::int32_t count) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // The sign is tested first, since a negative count cast to size_t would become huge.
    if (count < 0 || static_cast<std::size_t>(count) > scope.size()) {
      m_->SetError(errParam);
      return;
    }
    std::vector<MergedRange> ranges;
    XP_GetfMCells(m_->Book(), m_->Sheet(), ranges);
    // Entries past the last range are emptied: with count 3 and two merged ranges, scope[2]
    // becomes Rect{}. Ranges beyond count are left out.
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
      scope[i] = i < ranges.size() ? Rect{ranges[i].left, ranges[i].top, ranges[i].right, ranges[i].bottom} : Rect{};
  });
}

}  // namespace QorvexR
