// The public class: screen fonts for cell font settings.
#include <qorvex/qorvex.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "api/state.h"
#include "format/screen_font.h"

namespace QorvexR {

void Qorvex::GetFont(DeviceContext& hDC, std::string_view fontname, double point, std::int32_t style,
                     std::int32_t under, std::int32_t alcO97, std::int32_t zoom, std::int32_t dpi, bool bJapanese,
                     FontHandle& hfont) {
  m_->Guard([&] {
    (void)hDC;  // the installed fonts are the same for every device
    platform::LogFont lf;
    GetLogFont(fontname, lf);
    // The character height in pixels: the zoomed resolution as a whole
    // number, then the points at it, both cut toward zero.
    const std::int64_t q = -static_cast<std::int64_t>(dpi) * zoom / 100;
    const double pixels = std::trunc(static_cast<double>(q) * point / 72.0);
    lf.height = std::isfinite(pixels) && pixels < 0 && pixels > -1e6 ? static_cast<std::int32_t>(pixels) : -1;
    lf.width = 0;
    lf.escapement = static_cast<std::int32_t>(std::clamp<std::int64_t>(-static_cast<std::int64_t>(alcO97) * 10, INT32_MIN, INT32_MAX));
    if (style & 1) lf.weight = 700;
    if (style & 2) lf.italic = true;
    if (style & 4) lf.strikeOut = true;
    if (under != 0) lf.underline = true;
    if (bJapanese) lf.charSet = platform::kShiftJisCharSet;
    hfont.font_ = std::make_shared<const FontDescription>(std::move(lf));
  });
}

}  // namespace QorvexR
