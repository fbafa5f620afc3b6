// Screen fonts: the face lookup, the height, style and character set of a
// font made for cell settings, and text extents measured from font files.
#include "format/screen_font.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include "platform/fonts.h"

namespace QorvexR {
namespace {

// Makes fonts through Qorvex::GetFont and checks the description stored in each handle, then
// measures text through the platform layer. Make builds a fresh Qorvex and device context per
// call, so no state passes between cases, and it returns the handle by value. The extent test goes
// past Make and fills a LogFont itself. Tests that need DejaVu Sans or a readable font file skip
// when it is missing.
FontHandle Make(std::string_view face, double point, int style, int under, int alcO97, int zoom, int dpi,
                bool japanese) {
  Qorvex xl;
  DeviceContext dc;
  FontHandle h;
  xl.GetFont(dc, face, point, style, under, alcO97, zoom, dpi, japanese, h);
  return h;
}

TEST(ScreenFont, HeightStyleAndCharacterSet) {
  struct Case {
    double point;
    int zoom, dpi;
    int height;
  };
  // Height is point x zoom / 100 x dpi / 72, cut toward zero and negated: 11 x 96 / 72 = 14.67
  // gives -14. Results under one pixel, zero points and a negative zoom all end at -1.
  for (const Case& c : {Case{11, 100, 96, -14}, Case{11, 1, 96, -1}, Case{10, 150, 96, -20}, Case{9, 100, 120, -15},
                        Case{0, 100, 96, -1}, Case{11, -100, 96, -1}}) {
    const FontHandle h = Make("DejaVu Sans", c.point, 0, 0, 0, c.zoom, c.dpi, false);
    ASSERT_TRUE(h);
    EXPECT_EQ(h.description().height, c.height) << c.point << " " << c.zoom << " " << c.dpi;
  }
  const FontHandle plain = Make("No Such Face Anywhere", 11, 0, 0, 0, 100, 96, false);
  EXPECT_EQ(plain.description().faceName, "No Such Face Anywhere");
  EXPECT_EQ(plain.description().charSet, 1);
  EXPECT_EQ(plain.description().weight, 0);
  EXPECT_FALSE(plain.description().italic || plain.description().underline || plain.description().strikeOut);
  // Style 7 sets bold, italic and strikeout together; underline has its own argument. A rotation
  // of 45 becomes -450, in tenths of a degree with the sign turned.
  const FontHandle styled = Make("No Such Face Anywhere", 11, 7, 1, 45, 100, 96, true);
  EXPECT_EQ(styled.description().weight, 700);
  EXPECT_TRUE(styled.description().italic && styled.description().underline && styled.description().strikeOut);
  EXPECT_EQ(styled.description().escapement, -450);
  EXPECT_EQ(styled.description().charSet, 128);
  EXPECT_EQ(Make("", 11, 0, 0, 0, 100, 96, false).description().faceName, "ＭＳ ゴシック");
  // The face field holds 31 bytes of code page 932: 15 full-width characters.
  EXPECT_EQ(Make("あいうえおかきくけこさしすせそたちつてと", 11, 0, 0, 0, 100, 96, false).description().faceName,
            "あいうえおかきくけこさしすせそ");
}

TEST(ScreenFont, InstalledFaceDescribesItself) {
  platform::LogFont probe;
  if (!platform::FirstInstalledFont("dejavu sans", probe)) GTEST_SKIP() << "DejaVu Sans is not installed";
  EXPECT_EQ(probe.faceName, "dejavu sans");  // as asked; the family matched without regard to case
  EXPECT_EQ(probe.weight, 400);
  EXPECT_FALSE(probe.italic);
  // An installed face supplies its own weight and character set, 400 and 0, where the unknown face
  // above gave 0 and 1.
  const FontHandle h = Make("DejaVu Sans", 11, 0, 0, 0, 100, 96, false);
  EXPECT_EQ(h.description().weight, 400);
  EXPECT_EQ(h.description().charSet, 0);
}

TEST(ScreenFont, TextExtents) {
  platform::LogFont f;
  f.faceName = "DejaVu Sans";
  f.height = -14;
  platform::TextExtent one, two, big;
  if (!platform::MeasureText(f, u"9", one)) GTEST_SKIP() << "no font file can be read";
  ASSERT_TRUE(platform::MeasureText(f, u"99", two));
  EXPECT_GT(one.width, 0);
  EXPECT_EQ(two.width, 2 * one.width);
  EXPECT_GE(one.height, 14);
  EXPECT_EQ(two.height, one.height);
  f.height = -28;
  ASSERT_TRUE(platform::MeasureText(f, u"9", big));
  // Doubling the height may round each advance differently, hence the tolerance of 2.
  EXPECT_NEAR(big.width, 2 * one.width, 2);
  platform::TextExtent empty;
  ASSERT_TRUE(platform::MeasureText(f, u"", empty));
  EXPECT_EQ(empty.width, 0);
  EXPECT_GT(empty.height, 0);
}

}  // namespace
}  // namespace QorvexR
