// Embedded objects: the storage an OBJ names, its cached presentation drawn
// into the work file, the corpus books, and LibreOffice reading what we drew.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/embedded_object.h"
#include "drawing/emf.h"
#include "storage/compound_file.h"
#include "drawing/drawing_bytes.h"
#include "support/test_support.h"

using namespace QorvexR;

namespace {

// poi-ole2-embedding.xls: sheet 0 holds two embedded objects, the OBJ at
// stream position 13135 naming storage MBD06CAB431 and the one at 13347
// naming MBD06CAC85A. Neither storage has a cached presentation.
constexpr const char* kBook = "corpus/open/poi-ole2-embedding.xls";
constexpr std::int32_t kSecondObj = 13347;

using qtest::Append;
using qtest::Le;

// A presentation stream: standard clipboard format, no target device,
// aspect, lindex -1, advise flags, reserved, size in 0.01 mm, data.
std::vector<std::uint8_t> Presentation(std::uint32_t format, std::uint32_t aspect, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> s = Le({0xFFFFFFFF, format, 4, aspect, -1, 2, 0, 1000, 500,
                                    static_cast<std::int64_t>(data.size())});
  s.insert(s.end(), data.begin(), data.end());
  return s;
}

// A Windows metafile of one STRETCHDIB record drawing dib into (0, 0, 20, 10)
// of a window 20 x 10.
std::vector<std::uint8_t> WmfWithDib(const std::vector<std::uint8_t>& dib) {
  std::vector<std::uint8_t> w;
  auto u16 = [&](std::uint16_t v) {
    w.push_back(static_cast<std::uint8_t>(v));
    w.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) { u16(static_cast<std::uint16_t>(v)); u16(static_cast<std::uint16_t>(v >> 16)); };
  const std::uint32_t dibWords = static_cast<std::uint32_t>(dib.size() / 2);
  u16(1); u16(9); u16(0x300); u32(9 + 5 + 5 + 14 + dibWords + 3); u16(0); u32(14 + dibWords); u16(0);
  u32(5); u16(0x020B); u16(0); u16(0);    // SETWINDOWORG y, x
  u32(5); u16(0x020C); u16(10); u16(20);  // SETWINDOWEXT y, x
  u32(14 + dibWords); u16(0x0F43); u32(0x00CC0020); u16(0);  // STRETCHDIB: rop, usage
  u16(2); u16(2); u16(0); u16(0);         // source height, width, y, x
  u16(10); u16(20); u16(0); u16(0);       // destination height, width, y, x
  w.insert(w.end(), dib.begin(), dib.end());
  u32(3); u16(0);                          // EOF
  return w;
}

const Image kQuad{2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u}};

// A copy of the book at path whose first object storage holds the streams.
void AddStreams(const std::string& path, const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams) {
  platform::File file;
  ASSERT_TRUE(file.Open(path, platform::OpenHow::kOpenReadWrite));
  std::unique_ptr<cfb::CompoundFile> cf;
  ASSERT_EQ(cfb::CompoundFile::Open(std::move(file), true, cf), cfb::kOk);
  cfb::Storage* stg = nullptr;
  ASSERT_EQ(cf->Root().OpenStorage("MBD06CAB431", stg), cfb::kOk);
  for (const auto& [name, bytes] : streams) {
    cfb::Stream* s = nullptr;
    ASSERT_EQ(stg->CreateStream(name, s), cfb::kOk);
    ASSERT_EQ(s->Write(bytes.data(), bytes.size()), static_cast<std::int64_t>(bytes.size()));
  }
  ASSERT_EQ(cf->Commit(), cfb::kOk);
  ASSERT_EQ(cf->Close(), cfb::kOk);
}

class EmbeddedTest : public ::testing::Test {
 protected:
  // The book with the given presentation streams, read, and a work file open.
  void Open(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams) {
    qtest::WriteBytes(book, qtest::ReadBytes(qtest::DataPath(kBook)));
    if (!streams.empty()) AddStreams(book, streams);
    ASSERT_EQ(xl.ReadBook(book), 0);
    ASSERT_TRUE(xl.OpenWorkFile(dir.File("work.bin")));
  }
  // The sheet's first object drawn at width x height into the empty work
  // file and read back; null when nothing was written at position 0.
  Metafile FirstPicture(std::int32_t width, std::int32_t height) {
    std::int32_t offset = -5;
    xl.WriteObjectData(-1, width, height, true, offset);
    if (offset != 0) return {};
    xl.Seek(offset, 0);
    return xl.ReadObjectData();
  }
  qtest::ScratchDir dir;
  std::string book = dir.File("book.xls");
  Qorvex xl;
};

TEST(EmbeddedObject, StorageNameIsMbdAndEightLowerCaseHexDigits) {
  EXPECT_EQ(ObjectStorageName(107187), "MBD0001a2b3");
  EXPECT_EQ(ObjectStorageName(0x06CAB431), "MBD06cab431");
}

TEST_F(EmbeddedTest, TheObjRecordsStorageIdNamesTheStorage) {
  // The first OBJ made to carry the storage id 107187 (0x1A2B3), and a storage
  // MBD0001a2b3 holding a presentation; the original storage is left as it is.
  qtest::WriteBytes(book, qtest::ReadBytes(qtest::DataPath(kBook)));
  {
    platform::File file;
    ASSERT_TRUE(file.Open(book, platform::OpenHow::kOpenReadWrite));
    std::unique_ptr<cfb::CompoundFile> cf;
    ASSERT_EQ(cfb::CompoundFile::Open(std::move(file), true, cf), cfb::kOk);
    cfb::Stream* wb = nullptr;
    ASSERT_EQ(cf->Root().OpenStream("Workbook", wb), cfb::kOk);
    const std::vector<std::uint8_t> id = Le({107187});
    ASSERT_EQ(wb->Seek(13135 + 4 + 78 - 8), 13135 + 4 + 78 - 8);  // OBJ body offset length - 8
    ASSERT_EQ(wb->Write(id.data(), id.size()), 4);
    cfb::Storage* stg = nullptr;
    ASSERT_EQ(cf->Root().CreateStorage("MBD0001a2b3", stg), cfb::kOk);
    cfb::Stream* s = nullptr;
    const std::vector<std::uint8_t> pres = Presentation(8, 1, emf::EncodeDib(kQuad));
    ASSERT_EQ(stg->CreateStream("\x02OlePres000", s), cfb::kOk);
    ASSERT_EQ(s->Write(pres.data(), pres.size()), static_cast<std::int64_t>(pres.size()));
    ASSERT_EQ(cf->Commit(), cfb::kOk);
    ASSERT_EQ(cf->Close(), cfb::kOk);
  }
  ASSERT_EQ(xl.ReadBook(book), 0);
  ASSERT_TRUE(xl.OpenWorkFile(dir.File("work.bin")));
  const Metafile mf = FirstPicture(12, 12);
  ASSERT_TRUE(mf);
  EXPECT_EQ(mf.Bounds().width, 12);
}

TEST_F(EmbeddedTest, ObjectsWithoutACachedPresentationWriteNothing) {
  Open({});
  std::int32_t offset = -5;
  xl.WriteObjectData(-1, 100, 50, true, offset);
  EXPECT_EQ(xl.ErrorNo(), errNoData);
  xl.WriteObjectData(kSecondObj, 100, 50, true, offset);
  EXPECT_EQ(xl.ErrorNo(), errNoData);
  EXPECT_EQ(offset, -5);
  EXPECT_EQ(xl.Seek(0, 2), 0);  // nothing written
}

TEST_F(EmbeddedTest, DibPresentationIsDrawnAtTheRequestedBounds) {
  Open({{"\x02OlePres000", Presentation(8, 1, emf::EncodeDib(kQuad))}});
  std::int32_t first = -5, second = -5;
  xl.WriteObjectData(-1, 40, 30, true, first);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  xl.WriteObjectData(-1, 80, 60, true, second);
  EXPECT_EQ(first, 0);
  EXPECT_GT(second, first);
  // The second object has no presentation, and oleflg false changes nothing.
  std::int32_t untouched = -5;
  xl.WriteObjectData(kSecondObj, 10, 10, true, untouched);
  xl.WriteObjectData(-1, 10, 10, false, untouched);
  EXPECT_EQ(untouched, -5);
  const std::int32_t end = xl.Seek(0, 2);

  xl.Seek(first, 0);
  const Metafile a = xl.ReadObjectData();
  const Metafile b = xl.ReadObjectData();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(xl.Seek(0, 1), end);
  EXPECT_EQ(a.Bounds().width, 40);
  EXPECT_EQ(a.Bounds().height, 30);
  EXPECT_EQ(b.Bounds().width, 80);
  ImageSurface g(40, 30);
  xl.DrawMetafile(g, a, {0, 0, 40, 30}, {0, 0}, {0, 0, 40, 30});
  EXPECT_EQ(g.image().pixels[0], 0xFFFF0000u);                        // top left red
  EXPECT_EQ(g.image().pixels[39], 0xFF00FF00u);                       // top right green
  EXPECT_EQ(g.image().pixels[29 * 40], 0xFF0000FFu);                  // bottom left blue
}

TEST_F(EmbeddedTest, ContentIsPreferredToAnIconAndUnreadableStreamsArePassedBy) {
  const std::vector<std::uint8_t> icon = emf::EncodeDib(Image{1, 1, {0xFF00FF00u}});
  std::vector<std::uint8_t> broken = Presentation(8, 1, emf::EncodeDib(kQuad));
  broken.resize(broken.size() - 4);  // data shorter than its size field
  Open({{"\x02OlePres000", Presentation(8, 4, icon)},
        {"\x02OlePres001", broken},
        {"\x02OlePres002", Presentation(14, 1, emf::FromImage(kQuad))}});
  const Metafile mf = FirstPicture(20, 20);
  ASSERT_TRUE(mf);
  ImageSurface g(20, 20);
  xl.DrawMetafile(g, mf, {0, 0, 20, 20}, {0, 0}, {0, 0, 20, 20});
  EXPECT_EQ(g.image().pixels[0], 0xFFFF0000u);  // the content's picture, not the green icon
}

TEST_F(EmbeddedTest, ObjectThatDrawsNothingStillGivesAPicture) {
  Open({{"\x02OlePres000", Presentation(14, 1, emf::Writer({0, 0, 99, 99}).Finish())}});
  const Metafile mf = FirstPicture(50, 50);
  ASSERT_TRUE(mf);
  EXPECT_EQ(mf.Bounds().x, 0);
  EXPECT_EQ(mf.Bounds().width, 2);   // bounds (0, 0, 1, 1)
  EXPECT_EQ(mf.Bounds().height, 2);
}

TEST_F(EmbeddedTest, DamagedPictureRecordsReadAsNull) {
  Open({});
  xl.Write(0x7FFFFFF0);  // a count far past the file
  xl.Write(1);
  xl.Seek(0, 0);
  EXPECT_FALSE(xl.ReadObjectData());
}

TEST(EmbeddedPresentation, StreamsThatCannotBeDrawnAreReported) {
  const std::vector<std::uint8_t> dib = emf::EncodeDib(kQuad);
  std::vector<std::uint8_t> vectorOnly = WmfWithDib(dib);
  vectorOnly.resize(18 + 10 + 10);  // header and the two window records, no bitmap
  Append(vectorOnly, Le({3}));
  vectorOnly.push_back(0);
  vectorOnly.push_back(0);
  std::vector<std::uint8_t> named = Le({6});  // a registered format named "Embed" (6 bytes with the NUL)
  for (char c : std::string("Embed")) named.push_back(static_cast<std::uint8_t>(c));
  named.push_back(0);
  Append(named, Le({4, 1, -1, 2, 0, 10, 10, 0}));
  std::vector<std::uint8_t> badDevice = Presentation(8, 1, dib);
  badDevice[8] = 2;  // a target device size below its own 4 bytes
  std::vector<std::uint8_t> bigDevice = Presentation(8, 1, dib);
  bigDevice[11] = 0x7F;  // a target device past the stream
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    int want;
  };
  const Case cases[] = {
      {"DIB", Presentation(8, 1, dib), kPresentationDrawn},
      {"Windows metafile with a bitmap", Presentation(3, 1, WmfWithDib(dib)), kPresentationDrawn},
      {"Windows metafile without one", Presentation(3, 1, vectorOnly), kPresentationUnreadable},
      {"EMF that is not one", Presentation(14, 1, dib), kPresentationUnreadable},
      {"bitmap of the device", Presentation(2, 1, dib), kPresentationUnreadable},
      {"no format", Le({0, 4, 1, -1, 2, 0, 10, 10, 0}), kPresentationUnreadable},
      {"registered format name", named, kPresentationUnreadable},
      {"target device size below 4", badDevice, kPresentationUnreadable},
      {"target device past the stream", bigDevice, kPresentationUnreadable},
      {"cut inside the header", Le({-1, 8, 4}), kPresentationUnreadable},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> emf;
    EXPECT_EQ(RenderPresentationStream(c.stream, 10, 10, emf), c.want) << c.what;
    EXPECT_EQ(emf.empty(), c.want != kPresentationDrawn) << c.what;
  }
}

TEST(EmbeddedCorpus, EveryObjectOfTheCorpusBooksIsAnsweredWithoutAPicture) {
  // The corpus books with object storages; none caches a presentation, so
  // each object reports it and nothing is written.
  for (const char* name : {"corpus/open/poi-ole2-embedding.xls", "corpus/open/poi-WithEmbeddedObjects.xls",
                           "corpus/open/poi-drawings.xls"}) {
    SCOPED_TRACE(name);
    Qorvex xl;
    qtest::ScratchDir dir;
    ASSERT_EQ(xl.ReadBook(qtest::DataPath(name)), 0);
    ASSERT_TRUE(xl.OpenWorkFile(dir.File("work.bin")));
    int objects = 0;
    for (std::int32_t sheet = 0; sheet < xl.SheetCount(); ++sheet) {
      xl.SheetNo(sheet);
      for (const qtest::StreamRec& r : qtest::ReadWorkbookRecords(qtest::DataPath(name))) {
        if (r.id != 0x005D) continue;
        std::int32_t offset = -5;
        xl.WriteObjectData(static_cast<std::int32_t>(r.pos), 64, 64, true, offset);
        EXPECT_EQ(offset, -5);
        EXPECT_EQ(xl.ErrorNo(), errNoData);
        ++objects;
      }
    }
    EXPECT_GT(objects, 0);
    EXPECT_EQ(xl.Seek(0, 2), 0);
  }
}

// One LibreOffice run converts our pictures (an image, and objects drawn from
// DIB, EMF and Windows-metafile presentations) to PNG; each must show the red,
// green and blue of the picture.
TEST_F(EmbeddedTest, LibreOfficeConvertsWhatWeDrewToVisiblePictures) {
  Open({});
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pictures;
  pictures.emplace_back("image", emf::FromImage(Image{40, 40, [] {
    std::vector<std::uint32_t> p(1600);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = (i % 40) < 20 ? ((i / 40) < 20 ? 0xFFFF0000u : 0xFF0000FFu) : 0xFF00FF00u;
    return p;
  }()}));
  std::vector<std::uint8_t> drawn;
  ASSERT_EQ(RenderPresentationStream(Presentation(8, 1, emf::EncodeDib(kQuad)), 60, 60, drawn), kPresentationDrawn);
  pictures.emplace_back("object_dib", drawn);
  ASSERT_EQ(RenderPresentationStream(Presentation(14, 1, emf::FromImage(kQuad)), 60, 60, drawn), kPresentationDrawn);
  pictures.emplace_back("object_emf", drawn);
  ASSERT_EQ(RenderPresentationStream(Presentation(3, 1, WmfWithDib(emf::EncodeDib(kQuad))), 60, 30, drawn),
            kPresentationDrawn);
  pictures.emplace_back("object_wmf", drawn);
  std::vector<std::string> args{dir.path()};
  for (const auto& [name, bytes] : pictures) {
    ASSERT_TRUE(Metafile::FromBytes(bytes)) << name;  // our reader first
    qtest::WriteBytes(dir.File(name + ".emf"), bytes);
    args.push_back(dir.File(name + ".emf"));
  }
  std::string out;
  const int rc = qtest::RunPython("emf_to_png.py", args, out);
  if (rc == 77) GTEST_SKIP() << "LibreOffice is not installed";
  ASSERT_EQ(rc, 0) << out;
  std::istringstream lines(out);
  std::string name, first;
  int seen = 0;
  while (lines >> name >> first) {
    SCOPED_TRACE(name);
    ASSERT_NE(first, "missing");
    long height, nonwhite, red, green, blue;
    lines >> height >> nonwhite >> red >> green >> blue;
    EXPECT_GT(std::stol(first), 0);
    EXPECT_GT(nonwhite, 0);
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);
    EXPECT_GT(blue, 0);
    ++seen;
  }
  EXPECT_EQ(seen, 4) << out;
  RecordProperty("libreoffice", out);
}

// The embedded-object fuzz target's seeds and findings: each book opens or
// is refused, and every object of it is answered without a fault; a picture
// written reads back as a valid metafile.
TEST(EmbeddedFuzzCorpus, EveryBookIsWalkedWithoutAFault) {
  int books = 0;
  for (const auto& entry : std::filesystem::directory_iterator(qtest::DataPath("fuzz/embedded"))) {
    SCOPED_TRACE(entry.path().string());
    Qorvex xl;
    qtest::ScratchDir dir;
    ++books;
    if (xl.ReadBook(entry.path().string()) != 0) continue;
    ASSERT_TRUE(xl.OpenWorkFile(dir.File("work.bin")));
    for (std::int32_t sheet = 0; sheet < xl.SheetCount(); ++sheet) {
      xl.SheetNo(sheet);
      for (const qtest::StreamRec& r : qtest::ReadWorkbookRecords(entry.path().string())) {
        if (r.id != 0x005D) continue;
        std::int32_t offset = -1;
        xl.WriteObjectData(static_cast<std::int32_t>(r.pos), 16, 16, true, offset);
        if (offset < 0) continue;
        xl.Seek(offset, 0);
        EXPECT_TRUE(xl.ReadObjectData());
      }
    }
  }
  EXPECT_GT(books, 0);
}

}  // namespace
