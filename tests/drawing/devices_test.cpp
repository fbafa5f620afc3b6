// Device utilities: character widths and text extents against FreeType's own
// advances at the device resolution, the font-height table, fonts released,
// and the clipboard that is not there.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>

#include "format/font_height.h"
#include "platform/codepage.h"

using namespace QorvexR;

namespace {

// The font file fontconfig gives for family, when that family is installed.
std::string InstalledFile(const std::string& family) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  FcPatternDestroy(p);
  std::string file;
  FcChar8* got = nullptr;
  FcChar8* fam = nullptr;
  if (m && FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
      family == reinterpret_cast<const char*>(fam) && FcPatternGetString(m, FC_FILE, 0, &got) == FcResultMatch)
    file = reinterpret_cast<const char*>(got);
  if (m) FcPatternDestroy(m);
  return file;
}

// FreeType's advance of text in the font file at ppem pixels per em, each
// glyph's advance rounded to whole pixels as a screen places it.
std::int32_t FreeTypeWidth(const std::string& file, unsigned ppem, std::u16string_view text) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return -1;
  FT_Face face;
  std::int32_t width = -1;
  if (FT_New_Face(lib, file.c_str(), 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, ppem);
    width = 0;
    for (char16_t c : text) {
      if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<std::int32_t>((face->glyph->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return width;
}

struct WidthCase {
  const char* family;
  double point;
  std::int32_t dpi;
  unsigned ppem;  // point x 10 x dpi / 720, rounded
};

TEST(Devices, CharWidthIsFreeTypesAdvanceOfNineAtTheDeviceResolution) {
  const WidthCase cases[] = {
      {"DejaVu Sans", 11.0, 96, 15}, {"DejaVu Sans", 11.0, 144, 22}, {"DejaVu Sans", 9.96, 96, 13},
      {"IPAGothic", 10.5, 96, 14},   {"IPAGothic", 20.0, 300, 83},
  };
  Qorvex xl;
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.point) + " at " + std::to_string(c.dpi));
    const std::string file = InstalledFile(c.family);
    if (file.empty()) GTEST_SKIP() << c.family << " is not installed";
    DeviceContext dc{c.dpi, c.dpi};
    std::int32_t width = -1;
    xl.CharWidth(dc, 999, c.family, c.point, width);  // cyDpi is not used
    EXPECT_EQ(width, FreeTypeWidth(file, c.ppem, u"9"));
    EXPECT_GT(width, 0);
  }
}

TEST(Devices, CharWidthFallsBackWhenTheFaceIsMissing) {
  Qorvex xl;
  DeviceContext dc;
  std::int32_t unnamed = -1, fallback = -1, missing = -1;
  xl.CharWidth(dc, 0, "", 11.0, unnamed);
  xl.CharWidth(dc, 0, "ＭＳ ゴシック", 11.0, fallback);
  xl.CharWidth(dc, 0, "No Such Face Anywhere", 11.0, missing);
  EXPECT_EQ(unnamed, fallback);  // no name: the Japanese gothic face
  EXPECT_GT(unnamed, 0);
  EXPECT_GT(missing, 0);  // a face that is not there is realised by a substitute
  std::int32_t none = -1;
  xl.CharWidth(dc, 0, "DejaVu Sans", 0.0, none);
  EXPECT_EQ(none, 0);
}

TEST(Devices, TextSizeOfLatinAndJapaneseTextsMatchesFreeType) {
  struct Case {
    const char* family;
    const char* text;
    std::int32_t count;
    std::u16string_view measured;  // the characters that count leaves
  };
  const Case cases[] = {
      {"DejaVu Sans", "Total 1,234.50", 14, u"Total 1,234.50"},
      {"DejaVu Sans", "Total 1,234.50", 5, u"Total"},
      {"DejaVu Sans", "ab", 100, u"ab"},  // count cut to the text
      {"IPAGothic", "日本語のテキスト", 8, u"日本語のテキスト"},
      {"IPAGothic", "請求書ｱｲｳ", 4, u"請求書ｱ"},
  };
  Qorvex xl;
  DeviceContext dc{96, 96};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.text);
    const std::string file = InstalledFile(c.family);
    if (file.empty()) GTEST_SKIP() << c.family << " is not installed";
    FontHandle font;
    xl.GetFont(dc, c.family, 12.0, 0, 0, 0, 100, 96, false, font);
    ASSERT_TRUE(font);
    ASSERT_LT(font.description().height, 0);
    const Size size = xl.GetTextSize(dc, font, c.text, c.count);
    EXPECT_EQ(size.width, FreeTypeWidth(file, static_cast<unsigned>(-font.description().height), c.measured));
    EXPECT_GT(size.height, 0);
  }
}

TEST(Devices, TextSizeCountsAreBounded) {
  Qorvex xl;
  DeviceContext dc;
  FontHandle font;
  xl.GetFont(dc, "DejaVu Sans", 12.0, 0, 0, 0, 100, 96, false, font);
  const Size pair = xl.GetTextSize(dc, font, "a😀", 3);
  const Size cut = xl.GetTextSize(dc, font, "a😀", 2);  // would end inside the pair
  const Size one = xl.GetTextSize(dc, font, "a", 1);
  EXPECT_EQ(cut.width, one.width);
  EXPECT_GE(pair.width, one.width);
  EXPECT_EQ(xl.GetTextSize(dc, font, "abc", 0).width, 0);
  EXPECT_EQ(xl.GetTextSize(dc, font, "abc", -4).width, 0);
  xl.DeleteFont(font);
  EXPECT_FALSE(font);
  const Size none = xl.GetTextSize(dc, font, "abc", 3);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
}

TEST(Devices, FontHeightIsTheTableEntryForTenthsOfAPoint) {
  Qorvex xl;
  const auto table = FontHeightTable();
  struct Case {
    std::int32_t tenths;
    std::size_t entry;
  };
  for (const Case& c : {Case{10, 0}, Case{110, 100}, Case{399, 389}, Case{400, 0}, Case{9, 0}, Case{-5, 0}}) {
    std::int32_t height = -1;
    xl.FontHeight("ignored", c.tenths, height);
    EXPECT_EQ(height, table[c.entry]) << c.tenths;
  }
}

TEST(Devices, ClipboardReportsFailureAndChangesNothing) {
  Qorvex xl;
  EXPECT_FALSE(xl.SetClipboard(WindowHandle{1}, Image{1, 1, {0xFF000000u}}));
  EXPECT_EQ(xl.ErrorNo(), errNoError);
}

}  // namespace
