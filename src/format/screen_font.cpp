/*
 * Describes a font for the wanted face and, if that leaves no face name, repeats the same steps
 * with the fallback face.
 */
#include "format/screen_font.h"

#include "platform/codepage.h"

namespace QorvexR {
namespace {

constexpr std::size_t kFaceBytes = 31;  // the face field holds 32 bytes with the terminator

void Describe(std::u16string_view face, platform::LogFont& lf) {
  lf.charSet = platform::kDefaultCharSet;
  lf.faceName = platform::Utf16ToUtf8(face.substr(0, platform::AnsiPrefixUnits(face, kFaceBytes)));
  platform::LogFont found;
  // The lookup fills a separate record, so a miss leaves the description above untouched.
  if (platform::FirstInstalledFont(lf.faceName, found)) lf = found;
}

}  // namespace

int GetLogFont(std::string_view face, platform::LogFont& lf) {
  Describe(platform::Utf8ToUtf16(face), lf);
  if (lf.faceName.empty()) Describe(kFallbackFace, lf);
  return lf.faceName.empty() ? 0 : 1;
}

}  // namespace QorvexR
