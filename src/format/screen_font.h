// The control object's lookup of a screen font by face name.
#ifndef QORVEX_FORMAT_SCREEN_FONT_H
#define QORVEX_FORMAT_SCREEN_FONT_H

#include <string_view>

#include "platform/fonts.h"

namespace QorvexR {

// The face used when the caller names none.
inline constexpr std::u16string_view kFallbackFace = u"ＭＳ ゴシック";

// Fills lf (which starts as the caller made it) for the face named face
// (UTF-8): the default character set and the face name, cut to 31 bytes of
// code page 932, then what the first installed font of that family says of
// itself. An empty name takes kFallbackFace. A name no installed family has
// keeps the description as set (a screen font would be realised with a
// substitute). 1 when the description has a face name, else 0.
int GetLogFont(std::string_view face, platform::LogFont& lf);

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_SCREEN_FONT_H
