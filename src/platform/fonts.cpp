/*
 * Finds installed fonts through fontconfig and measures text with FreeType, both held in one
 * process-wide state that is created on first use. FirstInstalledFont lists the installed fonts
 * and picks one style of the named family. MeasureText lets fontconfig choose a file, takes its
 * face from a cache, sizes it and adds up the glyph advances. Both hold the state's lock
 * throughout, because cached faces are shared and sizing one changes it for the next user.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

namespace QorvexR::platform {
namespace {

// fontconfig and FreeType state of the process, behind one lock.
struct FontSystem {
  std::mutex lock;
  FcConfig* config = nullptr;
  FT_Library library = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces;  // (file, index) -> face, kept

  // A library that fails to start leaves its pointer null, which the public functions test before
  // use.
  FontSystem() {
    if (FcInit()) config = FcConfigGetCurrent();
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
};

FontSystem& System() {
  static FontSystem* system = new FontSystem;  // lives for the process
  return *system;
}

// Folds ASCII letters only, so the bytes of multibyte UTF-8 characters pass unchanged and must
// match exactly.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool HasFamily(FcPattern* font, const std::string& wanted) {
  FcChar8* family = nullptr;
  // A font can carry several family names, for instance one per language, so each is tried until
  // the index runs out.
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    if (Lower(reinterpret_cast<const char*>(family)) == wanted) return true;
  return false;
}

int OpenTypeWeight(FcPattern* font) {
  int w = FC_WEIGHT_REGULAR;
  if (FcPatternGetInteger(font, FC_WEIGHT, 0, &w) != FcResultMatch) w = FC_WEIGHT_REGULAR;
  return FcWeightToOpenType(w);
}

int Slant(FcPattern* font) {
  int s = FC_SLANT_ROMAN;
  if (FcPatternGetInteger(font, FC_SLANT, 0, &s) != FcResultMatch) s = FC_SLANT_ROMAN;
  return s;
}

// The face of the file fontconfig realises font with, loaded once.
FT_Face FaceFor(FontSystem& sys, const LogFont& font) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  if (!font.faceName.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.faceName.c_str()));
  // A weight of 0 or less means none was given and is matched as 400, regular.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(font.weight > 0 ? font.weight : 400));
  FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch expects a pattern that has been through both substitutions, the configured rules
  // first and the defaults after them.
  FcConfigSubstitute(sys.config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(sys.config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  FT_Face face = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // The path belongs to match, so the key copies it before match is destroyed. The index is part
    // of the key because one collection file holds several faces.
    const auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
    if (auto it = sys.faces.find(key); it != sys.faces.end()) {
      face = it->second;
    } else if (FT_New_Face(sys.library, key.first.c_str(), index, &face) == 0) {
      sys.faces.emplace(key, face);
    } else {
      // A file that cannot be loaded is not cached, so a later call tries it again.
      face = nullptr;
    }
  }
  FcPatternDestroy(match);
  return face;
}

// Sizes face for the font's height; false when the face cannot take it.
bool SetHeight(FT_Face face, std::int32_t height) {
  if (height == 0) height = -16;
  FT_UInt pixels = static_cast<FT_UInt>(std::abs(static_cast<long>(height)));
  if (height > 0 && FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
    // A cell height: the em square is the part of it the face's ascent and
    // descent leave.
    const long cell = static_cast<long>(face->ascender) - face->descender;
    // With 2048 units per em, ascender 1854 and descender -434, the cell is 2288 units, so a
    // height of 20 gives 20 * 2048 / 2288 = 17.9, set as 18 pixels.
    if (cell > 0) pixels = static_cast<FT_UInt>(std::lround(double(height) * face->units_per_EM / double(cell)));
  }
  // Rounding can bring a very small cell height to 0.
  if (pixels == 0) pixels = 1;
  if (pixels > 4096) pixels = 4096;
  return FT_Set_Pixel_Sizes(face, 0, pixels) == 0;
}

}  // namespace

bool FirstInstalledFont(std::string_view face, LogFont& out) {
  if (face.empty()) return false;
  FontSystem& sys = System();
  std::lock_guard<std::mutex> guard(sys.lock);
  if (sys.config == nullptr) return false;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_LANG, nullptr);
  FcFontSet* fonts = pattern && objects ? FcFontList(sys.config, pattern, objects) : nullptr;
  const std::string wanted = Lower(face);
  // Of the styles of the family, the upright one nearest to regular weight
  // stands for it, whatever order the font list has.
  FcPattern* best = nullptr;
  int bestScore = 0;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcPattern* f = fonts->fonts[i];
    if (!HasFamily(f, wanted)) continue;
    // The slant penalty outweighs weight differences: an upright 700 scores 300 and beats an
    // italic 400 at 10000. On a tie the first font listed stays.
    const int score = std::abs(OpenTypeWeight(f) - 400) + (Slant(f) == FC_SLANT_ROMAN ? 0 : 10000);
    if (best == nullptr || score < bestScore) {
      best = f;
      bestScore = score;
    }
  }
  if (best != nullptr) {
    out = LogFont{};
    out.faceName = std::string(face);
    out.weight = OpenTypeWeight(best);
    out.italic = Slant(best) != FC_SLANT_ROMAN;
    // The language set belongs to the font's pattern, so it is read before the font set is
    // destroyed.
    FcLangSet* langs = nullptr;
    out.charSet = FcPatternGetLangSet(best, FC_LANG, 0, &langs) == FcResultMatch &&
                          FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual
                      ? kShiftJisCharSet
                      : 0;
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return best != nullptr;
}

bool MeasureText(const LogFont& font, std::u16string_view text, TextExtent& extent) {
  extent = TextExtent{};
  FontSystem& sys = System();
  std::lock_guard<std::mutex> guard(sys.lock);
  if (sys.config == nullptr || sys.library == nullptr) return false;
  FT_Face face = FaceFor(sys, font);
  // The size is set on every call, since the shared face still has the height of its last user.
  if (face == nullptr || !SetHeight(face, font.height)) return false;
  long width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Joins a surrogate pair: D842 DFB7 gives 0x10000 + 0x10800 + 0x3B7 = U+20BB7. An unpaired
      // surrogate is looked up as it stands.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    // A character the face lacks has glyph index 0 and is measured as the missing-glyph shape; a
    // glyph that fails to load adds no width.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) continue;
    width += (face->glyph->advance.x + 32) >> 6;  // whole pixels, as a screen advances
  }
  const FT_Size_Metrics& m = face->size->metrics;
  extent.width = static_cast<std::int32_t>(width);
  // The metrics are in 64ths of a pixel and are rounded up here: 1153 becomes (1153 + 63) >> 6 =
  // 19.
  extent.height = static_cast<std::int32_t>((m.ascender - m.descender + 63) >> 6);
  return true;
}

}  // namespace QorvexR::platform
