// The public class: metafiles, font metrics, text extents and the playing of
// a metafile onto a drawing surface.
#include <qorvex/qorvex.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "api/state.h"
#include "drawing/emf.h"
#include "format/font_height.h"
#include "format/screen_font.h"
#include "platform/codepage.h"
#include "platform/fonts.h"

namespace QorvexR {
namespace {

// a x b / c rounded to the nearest whole number (halves away from zero).
std::int32_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  const std::int64_t p = a * b;
  // The division works on magnitudes with half the divisor added, and the sign is put back
  // afterwards. So 5 x 1 / 2 gives (5 + 1) / 2 = 3 and -5 gives -3.
  const std::int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
  const std::int64_t r = (p < 0) != (c < 0) ? -q : q;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, INT32_MIN, INT32_MAX));
}

}  // namespace

Metafile Metafile::FromBytes(std::span<const std::uint8_t> bytes) {
  emf::Header h;
  Metafile mf;
  // Bytes that do not parse give an empty Metafile, not an error.
  if (emf::Parse(bytes, h) != emf::kOk) return mf;
  // Only the length given by the header is copied, so bytes after the metafile are dropped. The
  // data is const because it is held through a shared pointer.
  mf.data_ = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.begin() + h.bytes);
  return mf;
}

Metafile Metafile::FromImage(const Image& img) { return FromBytes(emf::FromImage(img)); }

std::span<const std::uint8_t> Metafile::Bytes() const {
  // The span points into the shared data and must not outlive it.
  return data_ ? std::span<const std::uint8_t>(*data_) : std::span<const std::uint8_t>();
}

Rect Metafile::Bounds() const {
  emf::Header h;
  if (!data_ || emf::Parse(*data_, h) != emf::kOk) return {};
  const auto extent = [](std::int32_t lo, std::int32_t hi) {
    // The bounds include their last pixel, so 0 to 99 is 100 wide. The 64-bit difference cannot
    // overflow for distant edges.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{hi} - lo + 1, INT32_MIN, INT32_MAX));
  };
  return {h.bounds.left, h.bounds.top, extent(h.bounds.left, h.bounds.right), extent(h.bounds.top, h.bounds.bottom)};
}

void Qorvex::FontHeight(std::string_view fontname, std::int32_t point, std::int32_t& height) {
  m_->Guard([&] {
    if (!m_->m_pExcelCtrl) return;
    // Without a control object height keeps the caller's value, whereas CharWidth sets width to 0
    // first.
    height = GetFontHeight(fontname, point);
  });
}

void Qorvex::CharWidth(DeviceContext& hDC, std::int32_t cyDpi, std::string_view fontname, double point,
                       std::int32_t& width) {
  m_->Guard([&] {
    (void)cyDpi;  // the device's own resolution is used
    width = 0;
    if (!m_->m_pExcelCtrl || !std::isfinite(point)) return;
    platform::LogFont lf;
    GetLogFont(fontname, lf);
    const double tenths = std::trunc(point * 10);
    // Tested before the conversion to an integer, and written so that only a positive size below
    // the limit passes.
    if (!(tenths > 0 && tenths < 1e7)) return;
    // The size is in tenths of a point, and an inch has 72 points, hence 720. At 96 dpi, 10.5
    // points give 105 x 96 / 720 = 14 and a height of -14.
    lf.height = -MulDiv(static_cast<std::int64_t>(tenths), hDC.dpiY, 720);
    lf.width = 0;
    // A tiny size can round to nothing: 0.1 point at 96 dpi gives 96 / 720, which is 0.
    if (lf.height == 0) return;
    platform::TextExtent extent;
    if (platform::MeasureText(lf, u"9", extent)) width = extent.width;
  });
}

Size Qorvex::GetTextSize(DeviceContext& hDC, FontHandle hobj, std::string_view str, std::int32_t count) {
  return m_->Guard(Size{}, [&]() -> Size {
    (void)hDC;  // the font's height is already in pixels of its device
    if (!m_->m_pExcelCtrl || !hobj || count <= 0) return {};
    const std::u16string text = platform::Utf8ToUtf16(str);
    // count is in UTF-16 units, not bytes of str, and a count past the end takes the whole text.
    std::size_t n = std::min(static_cast<std::size_t>(count), text.size());
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;  // keep a pair whole
    platform::TextExtent extent;
    if (!platform::MeasureText(hobj.description(), std::u16string_view(text).substr(0, n), extent)) return {};
    return {extent.width, extent.height};
  });
}

void Qorvex::DeleteFont(FontHandle& hfont) { hfont.font_.reset(); }

bool Qorvex::SetClipboard(WindowHandle hWnd, const Image& img) {
  return m_->Guard(bool{}, [&]() -> bool {
    (void)hWnd;
    (void)img;
    return false;  // no clipboard on a server
  });
}

void Qorvex::DrawMetafile(Graphics& g, const Metafile& mf, Rect rcDraw, Point ptWindowOrg, Rect rcRegion) {
  m_->Guard([&] {
    if (!m_->m_pExcelCtrl || !mf) return;
    // The origin and clip are saved here and put back after playing, so the caller's later drawing
    // uses its own again.
    const Point oldOrigin = g.ViewportOrigin();
    const Rect oldClip = g.Clip();
    g.ViewportOrigin(ptWindowOrg);
    // The region's corners; its width and height stand for its right and bottom edges.
    const std::int64_t left = std::int64_t{rcRegion.x} + ptWindowOrg.x, top = std::int64_t{rcRegion.y} + ptWindowOrg.y;
    const std::int64_t right = std::int64_t{rcRegion.width} + ptWindowOrg.x;
    const std::int64_t bottom = std::int64_t{rcRegion.height} + ptWindowOrg.y;
    // The new clip is the overlap of the region and the old clip, so the metafile cannot draw
    // where the caller could not. Region {10, 20, 110, 70} with origin (5, 5) runs from 15, 25 to
    // 115, 75, a clip of 100 by 50 if the old one is larger.
    const std::int64_t cl = std::max<std::int64_t>(left, oldClip.x), ct = std::max<std::int64_t>(top, oldClip.y);
    const std::int64_t cr = std::min<std::int64_t>(right, std::int64_t{oldClip.x} + oldClip.width);
    const std::int64_t cb = std::min<std::int64_t>(bottom, std::int64_t{oldClip.y} + oldClip.height);
    auto fit = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    // When the two do not overlap the differences are negative; they become 0, an empty clip.
    g.Clip({fit(cl), fit(ct), fit(std::max<std::int64_t>(cr - cl, 0)), fit(std::max<std::int64_t>(cb - ct, 0))});
    emf::Play(mf.Bytes(), g, rcDraw);
    g.Clip(oldClip);
    g.ViewportOrigin(oldOrigin);
  });
}

}  // namespace QorvexR
