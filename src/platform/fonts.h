// Screen fonts: the installed font families (fontconfig) and text extents
// measured from the font files (FreeType).
//
// A font is described as the screen-font calls of the component fill it:
// a height in pixels (negative: the character height, the em square;
// positive: the cell height, ascent plus descent; 0: a default of 16
// pixels), an average width (0: the face's own proportions), escapement and
// orientation in tenths of a degree, weight 100..900, italic, underline,
// strikeout, a character set (0 ANSI, 1 default, 128 Shift-JIS) and the face
// name. Measuring a face that is not installed uses the family fontconfig
// substitutes for it, as a screen font would be realised.
//
// Every call is safe from any thread; faces are loaded once and kept for
// the process.
#ifndef QORVEX_PLATFORM_FONTS_H
#define QORVEX_PLATFORM_FONTS_H

#include <cstdint>
#include <string>
#include <string_view>

#include <qorvex/qorvex.h>

namespace QorvexR::platform {

// The description is the public one, so that a font made here is handed
// out as it is.
using LogFont = FontDescription;

inline constexpr std::uint8_t kDefaultCharSet = 1;
inline constexpr std::uint8_t kShiftJisCharSet = 128;

// The first installed font whose family equals face (letter case ignored):
// true, with out filled as that font describes itself (face name as asked,
// weight, italic, character set 128 when it covers Japanese, else 0; the
// sizes 0). False, out unchanged, when no installed family has that name.
bool FirstInstalledFont(std::string_view face, LogFont& out);

struct TextExtent {
  std::int32_t width = 0;   // sum of the advance widths, pixels
  std::int32_t height = 0;  // ascent plus descent, pixels
};

// The extent of text (UTF-16) drawn in font; false when no font file can
// be found or read (then extent is 0 x 0).
bool MeasureText(const LogFont& font, std::u16string_view text, TextExtent& extent);

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_FONTS_H
