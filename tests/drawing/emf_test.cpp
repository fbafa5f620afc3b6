// Enhanced metafiles: the exact bytes written, the reader's checks, playing
// onto a drawing surface, and DrawMetafile's origin and clip.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "drawing/emf.h"
#include "support/emf_exercise.h"
#include "drawing/drawing_bytes.h"
#include "support/test_support.h"

using namespace QorvexR;

namespace {

using qtest::Append;
using qtest::Le;

void Put32(std::vector<std::uint8_t>& b, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(EmfWriter, OnePixelImageIsHeaderStretchDibitsAndEof) {
  const std::vector<std::uint8_t> emf = emf::FromImage(Image{1, 1, {0xFFFF0000u}});
  std::vector<std::uint8_t> want = Le({1, 108,             // EMR_HEADER, its size
                                       0, 0, 0, 0,         // bounds (inclusive pixels)
                                       0, 0, 25, 25,       // frame, 0.01 mm: one pixel at 96 dpi is 26
                                       0x464D4520, 0x10000, 252, 3});  // signature, version, bytes, records
  Append(want, {1, 0, 0, 0});                              // handles 1, reserved
  Append(want, Le({0, 0, 0, 1920, 1080, 508, 286, 0, 0, 0, 508000, 286000}));
  Append(want, Le({81, 124, 0, 0, 0, 0,                    // EMR_STRETCHDIBITS, size, bounds
                   0, 0, 0, 0, 1, 1,                       // destination corner, source rectangle
                   80, 40, 120, 4, 0, 0x00CC0020, 1, 1,    // bitmap header and bits, RGB, source copy, size
                   40, 1, 1}));                            // BITMAPINFOHEADER: size, width, height
  Append(want, {1, 0, 32, 0});                             // planes, bits per pixel
  Append(want, Le({0, 4, 3780, 3780, 0, 0}));              // RGB, image size, 96 dpi, colours
  Append(want, {0x00, 0x00, 0xFF, 0x00});                  // the pixel: blue, green, red
  Append(want, Le({14, 20, 0, 16, 20}));                   // EMR_EOF
  EXPECT_EQ(emf, want);
  emf::Header h;
  std::vector<emf::RecordView> records;
  ASSERT_EQ(emf::Parse(emf, h, &records), emf::kOk);
  EXPECT_EQ(records.size(), 3u);
  EXPECT_EQ(h.records, 3u);
}

TEST(EmfReader, RefusesWhatDisagreesWithTheData) {
  const std::vector<std::uint8_t> good = emf::FromImage(Image{2, 2, {1, 2, 3, 4}});
  struct Case {
    const char* what;
    std::size_t off;  // 32-bit field to change, or SIZE_MAX to cut the data
    std::uint32_t value;
    int want;
  };
  const std::size_t stretch = 108, eof = good.size() - 20;
  const Case cases[] = {
      {"cut below the header", SIZE_MAX, 80, emf::kTooShort},
      {"cut before EOF", SIZE_MAX, static_cast<std::uint32_t>(eof), emf::kBadSize},
      {"signature", 40, 0x12345678, emf::kNotEmf},
      {"first record not a header", 0, 2, emf::kNotEmf},
      {"header size below 88", 4, 80, emf::kBadSize},
      {"bytes past the data", 48, static_cast<std::uint32_t>(good.size() + 4), emf::kBadSize},
      {"description outside the header", 60, 10, emf::kBadSize},
      {"record size 0", stretch + 4, 0, emf::kBadRecord},
      {"record size not a multiple of 4", stretch + 4, 126, emf::kBadRecord},
      {"record past the end", stretch + 4, 4096, emf::kBadRecord},
      {"bitmap header past the record", stretch + 48, 4000, emf::kBadBitmap},
      {"bitmap bits past the record", stretch + 60, 4000, emf::kBadBitmap},
      {"EOF replaced", eof, 70, emf::kNoEof},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    if (c.off == SIZE_MAX) {
      bad.resize(c.value);
    } else {
      Put32(bad, c.off, c.value);
    }
    emf::Header h;
    EXPECT_EQ(emf::Parse(bad, h), c.want) << c.what;
    EXPECT_FALSE(Metafile::FromBytes(bad)) << c.what;
  }
  EXPECT_TRUE(Metafile::FromBytes(good));
}

TEST(EmfReader, DibLayoutsAreCheckedAgainstTheData) {
  std::vector<std::uint8_t> dib = emf::EncodeDib(Image{3, 2, std::vector<std::uint32_t>(6, 0xFF102030u)});
  emf::DibLayout l;
  ASSERT_TRUE(emf::ReadDibLayout(dib, l));
  EXPECT_EQ(l.infoBytes, 40u);
  EXPECT_EQ(l.bitsBytes, 24u);
  std::vector<std::uint8_t> cut(dib.begin(), dib.end() - 1);
  EXPECT_FALSE(emf::ReadDibLayout(cut, l));
  std::vector<std::uint8_t> huge = dib;
  Put32(huge, 8, 0x7FFFFFFF);  // rows far past the data
  EXPECT_FALSE(emf::ReadDibLayout(huge, l));
  std::vector<std::uint8_t> palette = dib;
  Put32(palette, 14, 8);  // 8 bits: a 256-entry colour table that is not there
  EXPECT_FALSE(emf::ReadDibLayout(palette, l));
}

TEST(EmfPlay, BitmapsLandInTheDestinationAndDrawMetafileRestoresTheSurface) {
  // Left column red, right column blue.
  const Metafile mf = Metafile::FromImage(Image{2, 1, {0xFFFF0000u, 0xFF0000FFu}});
  ASSERT_TRUE(mf);
  Qorvex xl;
  ImageSurface g(10, 4);
  // Drawn at (2, 0, 4 x 2) with the origin moved right by 1: surface columns 3..6.
  // The region (0, 0) to (5, 1) after the origin: columns 1..5, row 0 only.
  xl.DrawMetafile(g, mf, {2, 0, 4, 2}, {1, 0}, {0, 0, 5, 1});
  EXPECT_EQ(g.ViewportOrigin().x, 0);
  EXPECT_EQ(g.Clip().width, 10);
  const auto px = [&](int x, int y) { return g.image().pixels[static_cast<std::size_t>(y * 10 + x)]; };
  EXPECT_EQ(px(2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(px(3, 0), 0xFFFF0000u);
  EXPECT_EQ(px(4, 0), 0xFFFF0000u);
  EXPECT_EQ(px(5, 0), 0xFF0000FFu);
  EXPECT_EQ(px(6, 0), 0xFFFFFFFFu);  // clipped: the region ends at column 6
  EXPECT_EQ(px(3, 1), 0xFFFFFFFFu);  // clipped: row 1 is below the region
}

TEST(EmfEmbed, AnotherMetafileIsScaledOntoTheBounds) {
  const std::vector<std::uint8_t> src = emf::FromImage(Image{2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u}});
  const std::vector<std::uint8_t> out = emf::Embed(src, 8, 6);
  const Metafile mf = Metafile::FromBytes(out);
  ASSERT_TRUE(mf);
  EXPECT_EQ(mf.Bounds().width, 8);
  EXPECT_EQ(mf.Bounds().height, 6);
  ImageSurface g(8, 6);
  Qorvex xl;
  xl.DrawMetafile(g, mf, {0, 0, 8, 6}, {0, 0}, {0, 0, 8, 6});
  const auto px = [&](int x, int y) { return g.image().pixels[static_cast<std::size_t>(y * 8 + x)]; };
  EXPECT_EQ(px(0, 0), 0xFFFF0000u);
  EXPECT_EQ(px(7, 0), 0xFF00FF00u);
  EXPECT_EQ(px(0, 5), 0xFF0000FFu);
  EXPECT_EQ(px(7, 5), 0xFF000000u);
  // A metafile that draws nothing becomes a picture of bounds (0, 0, 1, 1).
  const std::vector<std::uint8_t> empty = emf::Writer({0, 0, 9, 9}).Finish();
  const Metafile none = Metafile::FromBytes(emf::Embed(empty, 8, 6));
  ASSERT_TRUE(none);
  EXPECT_EQ(none.Bounds().width, 2);
  EXPECT_EQ(none.Bounds().height, 2);
}

// The fuzz target's seeds and findings: every metafile made from them passes
// our reader, and none crashes one of the readers.
TEST(EmfFuzzCorpus, EveryFileIsReadWithoutAFault) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(qtest::DataPath("fuzz/emf"))) {
    const std::vector<std::uint8_t> bytes = qtest::ReadBytes(entry.path().string());
    EXPECT_TRUE(qtest::ExerciseMetafileBytes(bytes)) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
