// The public class: the drawing objects of the current sheet.
#include <qorvex/qorvex.h>

#include <algorithm>

#include "api/state.h"
#include "drawing/shape_reader.h"
#include "platform/codepage.h"

namespace QorvexR {

// Starts a walk over the shapes: pos receives the position to hand to GetShapeType. Both outputs
// are reset before the book check, so without an open book the caller sees 0 and -1.
void Qorvex::GetShapeCnt(std::int32_t& count, std::int32_t& pos) {
  m_->Guard([&] {
    count = 0;
    pos = -1;
    if (!m_->IsValid()) return;
    const std::int32_t rc = XP_GetShapeCnt(m_->Book(), m_->Sheet(), &count);
    // -1 is a plain result and goes out as pos; lower values are error codes.
    if (rc < -1) {
      m_->SetError(rc);
      return;
    }
    pos = rc;
  });
}

void Qorvex::GetShapeType(std::int32_t& typeshape, std::int32_t& pos) {
  m_->Guard([&] {
    // A failure ends the caller's walk: pos becomes -1 as at the end.
    typeshape = -1;
    // pos is input and output, so the start position is saved before -1 overwrites it. On success
    // pos receives the position for the next call.
    const std::int32_t from = pos;
    pos = -1;
    if (!m_->IsValid()) return;
    const std::int32_t rc = XP_GetShapeType(m_->Book(), m_->Sheet(), &typeshape, from);
    if (rc < -1) {
      m_->SetError(rc);
      return;
    }
    pos = rc;
  });
}

// Reads the one shape at pos into element 0 of both spans. count is checked against the span sizes
// and has no further use here.
void Qorvex::GetShapeData(std::int32_t pos, std::int32_t count, std::span<ShapeData> shapedata,
                          std::span<ShapePos> shapepos) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (count < 1 || static_cast<std::size_t>(count) > shapedata.size() ||
        static_cast<std::size_t>(count) > shapepos.size()) {
      m_->SetError(errParam);
      return;
    }
    SHAPEDATA_t s;
    SHAPEPOS_t p;
    const std::int32_t rc = XP_GetShapeData(m_->Book(), m_->Sheet(), pos, &s, &p);
    // -35 is let through: the data is still copied out, and errNoData is set after that. Other
    // negative results leave both spans untouched.
    if (rc < 0 && rc != -35) {
      m_->SetError(rc);
      return;
    }
    ShapeData& d = shapedata[0];
    // Filled by position, so the order must follow the declaration of ShapeData. Flags become true
    // on exactly 1.
    d = ShapeData{static_cast<std::int16_t>(s.FigureNo),
                  s.YelowPoint,
                  s.YelowPoint2,
                  s.LineColor,
                  s.LineDash,
                  s.LineStyle,
                  s.LineWidth,
                  s.LinePattern,
                  s.LineFcolor,
                  s.LineBcolor,
                  s.Angle,
                  s.ArrowDirect,
                  s.SArrowStyl,
                  s.SArrowSize,
                  s.EArrowStyl,
                  s.EArrowSize,
                  s.NoFillFlg == 1,
                  s.HalfClsFlg == 1,
                  s.FillColor,
                  s.FillEffect,
                  s.TextureNo,
                  s.PatternNo,
                  platform::Utf16ToUtf8(s.BitMapFile),
                  s.ColorType,
                  s.PatFcolor,
                  s.PatBcolor,
                  s.GradFcolor,
                  s.GradBcolor,
                  s.FixedType,
                  s.Gradation,
                  s.Variation,
                  Rect{s.MarginLeft, s.MarginTop, s.MarginRight - s.MarginLeft, s.MarginBottom - s.MarginTop},
                  s.OleFlg == 1};
    ShapePos& q = shapepos[0];
    // The last four members pack a pair into one number, the h or v part in the upper 16 bits. Sx
    // 3 with Sxh 512 gives 512 * 65536 + 3 = 33554435.
    q = ShapePos{p.Sx, p.Sxh, p.Sy, p.Syv, p.Ex, p.Exh, p.Ey, p.Eyv,
                 static_cast<std::int32_t>(p.Sx | (static_cast<std::uint32_t>(p.Sxh) << 16)),
                 static_cast<std::int32_t>(p.Sy | (static_cast<std::uint32_t>(p.Syv) << 16)),
                 static_cast<std::int32_t>(p.Ex | (static_cast<std::uint32_t>(p.Exh) << 16)),
                 static_cast<std::int32_t>(p.Ey | (static_cast<std::uint32_t>(p.Eyv) << 16))};
    if (rc == -35) m_->SetError(errNoData);
  });
}

// False has two meanings: with an error set the read failed, without a new error there is no text
// box to report. textbox changes on true alone.
bool Qorvex::GetTextBox(std::int32_t pos1, std::int32_t pos2, TextBox& textbox) {
  return m_->Guard(bool{}, [&]() -> bool {
    if (!m_->IsValid()) return false;
    TEXTBOX_t t;
    const std::int32_t rc = XP_GetTextBox(m_->Book(), m_->Sheet(), pos1, pos2, &t);
    if (rc < -1) {
      m_->SetError(rc);
      return false;
    }
    if (rc != 0) return false;
    textbox = TextBox{t.alcH, t.alcV, t.rot, t.SpaceFlg == 1, t.cchTxt, t.cbRuns};
    return true;
  });
}

// textcount and count size the buffers the engine writes into. They are tested for a negative
// value before the casts to size_t, which would turn -1 into a huge size.
void Qorvex::GetTextData(std::int32_t pos, TextData& textdata, std::int32_t textcount, std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (textcount < 0 || count < 0) {
      m_->SetError(errParam);
      return;
    }
    // One unit more than textcount. d refers to these three vectors, so they must outlive the call
    // and keep their size.
    std::vector<char16_t> text(static_cast<std::size_t>(textcount) + 1);
    std::vector<std::int16_t> first(static_cast<std::size_t>(count)), font(static_cast<std::size_t>(count));
    TEXTDATA_t d{text, first, font};
    const std::int32_t rc = XP_GetTextData(m_->Book(), m_->Sheet(), pos, &d);
    if (rc < 0) {
      m_->SetError(rc);
      return;
    }
    textdata.strText = platform::Utf16ToUtf8(std::u16string_view(text.data(), static_cast<std::size_t>(d.textLen)));
    // The caller's vectors grow when too small and are not shrunk; entries past count keep their
    // old values.
    if (textdata.StrFirst.size() < first.size()) textdata.StrFirst.resize(first.size());
    if (textdata.FntNo.size() < font.size()) textdata.FntNo.resize(font.size());
    std::copy(first.begin(), first.end(), textdata.StrFirst.begin());
    std::copy(font.begin(), font.end(), textdata.FntNo.begin());
  });
}

}  // namespace QorvexR
