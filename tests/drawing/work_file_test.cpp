// The drawing work file: exact record bytes, round trips, and damaged counts.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include "drawing/drawing_bytes.h"
#include "support/test_support.h"

using namespace QorvexR;

namespace {

using qtest::Le;

// Joins the parts in order without separators, so an expected file can be spelled out record by
// record and compared with the real one as a whole.
std::vector<std::uint8_t> Cat(std::vector<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each UTF-16 unit goes low byte first, then zeros fill up to the given number of bytes, so the
// terminator comes from the padding. With "ab" and 6 the result is 61 00 62 00 00 00. The resize
// would also cut a text longer than the field, so bytes must leave room for the terminator.
std::vector<std::uint8_t> Utf16Field(std::u16string_view s, std::size_t bytes) {
  std::vector<std::uint8_t> out;
  for (char16_t c : s) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  out.resize(bytes, 0);
  return out;
}

// Copies the bit pattern of the double and emits it least significant byte first, which keeps the
// expected bytes independent of the byte order of the machine running the test.
std::vector<std::uint8_t> F64(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return out;
}

// Gives each test its own open work file in a scratch directory. Tests move through it with Seek
// and share no file with one another.
class WorkFileTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on a file that did not
  // open.
  void SetUp() override { ASSERT_TRUE(xl.OpenWorkFile(path)); }
  // The file's bytes after closing it.
  std::vector<std::uint8_t> Bytes() {
    // The file is closed before it is read from disk, so this belongs at the end of a test: xl has
    // no open work file afterwards.
    xl.CloseWorkFile();
    return qtest::ReadBytes(path);
  }
  // The order of these members matters: path is initialised from dir, and xl, declared last, is
  // destroyed before the directory object.
  qtest::ScratchDir dir;
  std::string path = dir.File("work.bin");
  Qorvex xl;
};

// The two colours differ in alpha as well as in hue. The 0x80 alpha of kBlue shows that the whole
// 32-bit value is stored, not just its RGB part.
const Color kRed{0xFFFF0000u};
const Color kBlue{0x800000FFu};

// Each write returns the number of bytes it stored, and for these fixed records the same number
// stands in the third field. The arguments are mostly distinct small numbers, so two exchanged
// fields would change the bytes.
TEST_F(WorkFileTest, CanvasRecordsHaveTheirFixedLayouts) {
  EXPECT_EQ(xl.WriteCanvasBase(1, 2, 3), 16);
  EXPECT_EQ(xl.WriteCanvasMoveTo(4, 5, {10, -20}, 1), 24);
  EXPECT_EQ(xl.WriteCanvasLineTo(6, 7, {30, 40}, 2, 3, 4, kRed, kBlue), 40);
  EXPECT_EQ(xl.WriteCanvasFillColor(8, 9, kRed, true), 20);
  EXPECT_EQ(xl.WriteCanvasFillPattern(10, 11, 5, kRed, kBlue), 24);
  EXPECT_EQ(xl.WriteCanvasFillTexture(12, 13, 6), 16);
  EXPECT_EQ(xl.WriteCanvasFillGradation(14, 15, 7, kBlue, kRed), 24);
  EXPECT_EQ(xl.WriteCanvasTextRect(16, 17, {1, 2}, {3, 4}, 5, 6, 7, 8), 44);
  EXPECT_EQ(xl.WriteCanvasShape(18, 19, {1, 2}, {3, 4}, 5, 6, 7, kRed, kBlue, 90, 9), 56);
  // The records lie back to back with no padding, 264 bytes in all. Colours are stored in argument
  // order, which is why blue precedes red in the gradation but follows it in the pattern.
  const std::vector<std::uint8_t> want = Cat({
      Le({1, 2, 16, 3}),                                          // base: type, next, length, last
      Le({4, 5, 24, 10, -20, 1}),                                 // move to: x, y, arrow
      Le({6, 7, 40, 30, 40, 2, 3, 4, 0xFFFF0000, 0x800000FF}),    // line to: ..., style, weight, colours
      Le({8, 9, 20, 0xFFFF0000, 1}),                              // fill colour, translucent
      Le({10, 11, 24, 5, 0xFFFF0000, 0x800000FF}),                // fill pattern
      Le({12, 13, 16, 6}),                                        // fill texture
      Le({14, 15, 24, 7, 0x800000FF, 0xFFFF0000}),                // fill gradation
      Le({16, 17, 44, 1, 2, 3, 4, 5, 6, 7, 8}),                   // text rectangle
      Le({18, 19, 56, 1, 2, 3, 4, 5, 6, 7, 0xFFFF0000, 0x800000FF, 90, 9}),  // shape
  });
  EXPECT_EQ(Bytes(), want);
}

// The stored length covers only the fixed part, while the return value adds the text. For the
// first record the fixed part is 5 * 4 + 66 + 8 + 4 * 4 = 110 bytes, and "ab" with its terminator
// adds 6, giving 116. The second record has no point, hence 102. The last fixed field counts the
// text in bytes, terminator included.
TEST_F(WorkFileTest, TextOutIsTheRecordAndItsZeroTerminatedText) {
  EXPECT_EQ(xl.WriteCanvasTextOut(1, 2, {3, 4}, "Arial", 10.5, 1, 2, kRed, "ab"), 116);
  EXPECT_EQ(xl.WriteCanvasTextOut2(5, 6, "ＭＳ ゴシック", 9.0, 0, 1, kBlue, "日本"), 102 + 6);
  const std::vector<std::uint8_t> want = Cat({
      Le({1, 2, 110, 3, 4}), Utf16Field(u"Arial", 66), F64(10.5), Le({1, 2, 0xFFFF0000, 6}),
      Utf16Field(u"ab", 6),
      Le({5, 6, 102}), Utf16Field(u"ＭＳ ゴシック", 66), F64(9.0), Le({0, 1, 0x800000FF, 6}),
      Utf16Field(u"日本", 6),
  });
  EXPECT_EQ(Bytes(), want);
}

TEST_F(WorkFileTest, CellAttrAndFontInfoLayouts) {
  CellAttr a;
  a.FntNo = 5;
  a.Hidden = 1;
  EXPECT_EQ(xl.WriteCellAttr(a), 52);
  // Unlike the canvas writes, this returns 1 for success, not a byte count.
  EXPECT_EQ(xl.WriteFontInfo("Arial", 11.0, 10, 3, 1), 1);
  std::vector<std::uint8_t> attr;
  // A cell attribute is 26 values of 16 bits, 52 bytes. Fields left alone are stored as -1, except
  // the one at index 23, whose default is 999; the 5 and the 1 are the two fields set above.
  for (int i = 0; i < 26; ++i) {
    const std::int16_t v = i == 0 ? 5 : i == 23 ? 999 : i == 25 ? 1 : -1;
    attr.push_back(static_cast<std::uint8_t>(v));
    attr.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
  }
  // The font name has no fixed width here. Its byte count goes first, and "Arial" takes (5 + 1) *
  // 2 = 12 bytes with the terminator.
  const std::vector<std::uint8_t> want = Cat({attr, Le({12}), Utf16Field(u"Arial", 12), F64(11.0), Le({10, 3, 1})});
  EXPECT_EQ(Bytes(), want);
}

// Records carry no index, so they must be read in the order they were written; a read that
// consumed too few or too many bytes would upset every check after it.
TEST_F(WorkFileTest, RecordsReadBackAfterSeekingToTheStart) {
  xl.WriteCanvasLineTo(6, 7, {30, 40}, 2, 3, 4, kRed, kBlue);
  xl.WriteCanvasShape(18, 19, {1, 2}, {3, 4}, 5, 6, 7, kRed, kBlue, 90, 9);
  xl.WriteCanvasTextOut(1, 2, {3, 4}, "Arial", 10.5, 1, 2, kRed, "ab");
  xl.WriteCanvasTextOut2(5, 6, "IPAGothic", 9.0, 0, 1, kBlue, "日本語😀");
  CellAttr a;
  a.alcH = 3;
  xl.WriteCellAttr(a);
  xl.WriteFontInfo("ＭＳ Ｐゴシック", 11.5, 10, 3, 1);
  xl.Write(-7);
  ASSERT_EQ(xl.Seek(0, 0), 0);

  std::int32_t type, next, arrow, style, weight, shape, ls, lw, angle, pt;
  Point p;
  Size sz;
  Color c1, c2;
  EXPECT_EQ(xl.ReadCanvasLineTo(type, next, p, arrow, style, weight, c1, c2), 40);
  EXPECT_EQ(std::tie(type, next, p.x, p.y, arrow, style, weight), std::make_tuple(6, 7, 30, 40, 2, 3, 4));
  EXPECT_EQ(c1, kRed);
  EXPECT_EQ(c2, kBlue);
  EXPECT_EQ(xl.ReadCanvasShape(type, next, p, sz, shape, ls, lw, c1, c2, angle, pt), 56);
  EXPECT_EQ(std::tie(type, next, p.x, p.y, sz.width, sz.height, shape, ls, lw, angle, pt),
            std::make_tuple(18, 19, 1, 2, 3, 4, 5, 6, 7, 90, 9));
  std::string font, text;
  double point = 0;
  std::int32_t fstyle, uline;
  Color color;
  EXPECT_EQ(xl.ReadCanvasTextOut(type, next, p, font, point, fstyle, uline, color, text), 116);
  EXPECT_EQ(std::tie(font, text, point, fstyle, uline), std::make_tuple("Arial", "ab", 10.5, 1, 2));
  // The emoji is a surrogate pair, so the text has 3 + 2 units plus the terminator: 6 units, 12
  // bytes.
  EXPECT_EQ(xl.ReadCanvasTextOut2(type, next, font, point, fstyle, uline, color, text), 102 + 12);
  EXPECT_EQ(std::tie(font, text, color.argb), std::make_tuple("IPAGothic", "日本語😀", 0x800000FFu));
  CellAttr b;
  EXPECT_EQ(xl.ReadCellAttr(b), 52);
  EXPECT_EQ(b.alcH, 3);
  // Fields never assigned come back with the defaults that were written for them, 999 here and -1
  // for the font number.
  EXPECT_EQ(b.alcO97, 999);
  EXPECT_EQ(b.FntNo, -1);
  std::int32_t color32;
  EXPECT_EQ(xl.ReadFontInfo(font, point, color32, fstyle, uline), 1);
  EXPECT_EQ(std::tie(font, point, color32, fstyle, uline), std::make_tuple("ＭＳ Ｐゴシック", 11.5, 10, 3, 1));
  std::int32_t v = 0;
  EXPECT_EQ(xl.Read(v), 4);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(xl.Read(v), 0);  // the end
}

TEST_F(WorkFileTest, TranslucenceReadsTrueOnlyForOne) {
  bool translucent = false;
  Color c;
  std::int32_t type, next;
  for (std::int32_t stored : {1, 0, 2, -1}) {
    // Going back to the start makes each round overwrite the same 20-byte record instead of adding
    // another.
    xl.Seek(0, 0);
    xl.WriteCanvasFillColor(1, 2, kRed, true);
    // The translucence flag is the last of the five 32-bit fields, at offset 16. The raw value is
    // written over it because the writer takes a bool and could not store 2 or -1.
    xl.Seek(16, 0);
    xl.Write(stored);
    xl.Seek(0, 0);
    EXPECT_EQ(xl.ReadCanvasFillColor(type, next, c, translucent), 20);
    EXPECT_EQ(translucent, stored == 1) << stored;
  }
}

TEST_F(WorkFileTest, NamesAreCutToTheirFieldsWithoutSplittingACharacter) {
  // 31 units, then a surrogate pair that would take units 32 and 33.
  const std::string name = std::string(31, 'a') + "😀" + "tail";
  xl.WriteCanvasTextOut2(0, 0, name, 1, 0, 0, {}, "");
  // With no surrogate pair at the limit the full 32 units are kept. The 66-byte field holds these
  // and the terminator.
  xl.WriteCanvasTextOut2(0, 0, std::string(40, 'b'), 1, 0, 0, {}, "");
  // Font info allows 64 units. The pair would need units 64 and 65, so the name ends after 63,
  // while the plain name below keeps 64.
  xl.WriteFontInfo(std::string(63, 'c') + "😀", 1, 0, 0, 0);
  xl.WriteFontInfo(std::string(70, 'd'), 1, 0, 0, 0);
  xl.Seek(0, 0);
  std::string font, text;
  double point;
  std::int32_t t, n, s, u, c32;
  Color c;
  xl.ReadCanvasTextOut2(t, n, font, point, s, u, c, text);
  EXPECT_EQ(font, std::string(31, 'a'));
  xl.ReadCanvasTextOut2(t, n, font, point, s, u, c, text);
  EXPECT_EQ(font, std::string(32, 'b'));
  EXPECT_EQ(xl.ReadFontInfo(font, point, c32, s, u), 1);
  EXPECT_EQ(font, std::string(63, 'c'));
  EXPECT_EQ(xl.ReadFontInfo(font, point, c32, s, u), 1);
  EXPECT_EQ(font, std::string(64, 'd'));
}

TEST_F(WorkFileTest, DamagedCountsAreBoundedByTheFile) {
  // A text record whose count claims 2 GB: only the bytes present are read.
  xl.WriteCanvasTextOut(1, 2, {0, 0}, "A", 1, 0, 0, {}, "xyz");
  // The text's byte count is the last field of the 110-byte fixed part, so it starts at 110 - 4 =
  // 106.
  xl.Seek(106, 0);
  xl.Write(0x7FFFFFFF);
  xl.Seek(0, 0);
  std::string font, text;
  double point;
  Point p;
  std::int32_t t, n, s, u;
  Color c;
  // The text is the last thing in the file, so the read stops after its 8 real bytes: three units
  // and the terminator.
  EXPECT_EQ(xl.ReadCanvasTextOut(t, n, p, font, point, s, u, c, text), 110 + 8);
  EXPECT_EQ(text, "xyz");

  // Font info whose name count passes its 130-byte field: refused, nothing changed.
  const std::int32_t at = xl.Seek(0, 2);
  xl.Write(4000);
  // The filler is 4400 bytes, more than the 4000 claimed, so the refusal comes from the field
  // limit and not from reaching the end of the file.
  for (int i = 0; i < 1100; ++i) xl.Write(0x00410041);
  xl.Seek(at, 0);
  font = "kept";
  std::int32_t color = 5;
  EXPECT_EQ(xl.ReadFontInfo(font, point, color, s, u), 0);
  EXPECT_EQ(font, "kept");
  EXPECT_EQ(color, 5);
  // A name count past the end of the file.
  xl.Seek(at, 0);
  xl.Write(100);
  xl.Seek(4, 2);
  EXPECT_EQ(xl.ReadFontInfo(font, point, color, s, u), 0);
}

// Only two of the record's four fields exist. The call returns the 8 bytes it got, and last turns
// from -1 to 0, so callers must check the return value to tell a missing field from a stored zero.
TEST_F(WorkFileTest, ShortReadsAtTheEndLeaveTheMissingFieldsZero) {
  xl.Write(9);
  xl.Write(8);
  xl.Seek(0, 0);
  std::int32_t type = -1, next = -1, last = -1;
  EXPECT_EQ(xl.ReadCanvasBase(type, next, last), 8);
  EXPECT_EQ(std::tie(type, next, last), std::make_tuple(9, 8, 0));
}

// Does not use the fixture, because the work file must never have been opened. Reads still clear
// their outputs, so the sevens become zeros, and none of the calls sets an error number.
TEST(WorkFileClosed, TransfersMoveNothingAndOpenReportsFailure) {
  Qorvex xl;
  qtest::ScratchDir dir;
  EXPECT_FALSE(xl.OpenWorkFile(dir.File("missing/dir/work.bin")));
  EXPECT_FALSE(xl.OpenWorkFile(""));
  EXPECT_EQ(xl.WriteCanvasBase(1, 2, 3), 0);
  EXPECT_EQ(xl.WriteFontInfo("Arial", 1, 0, 0, 0), 0);
  EXPECT_EQ(xl.WriteCanvasTextOut(1, 2, {}, "A", 1, 0, 0, {}, "ab"), 0);
  std::int32_t type = 7, next = 7, last = 7;
  EXPECT_EQ(xl.ReadCanvasBase(type, next, last), 0);
  EXPECT_EQ(std::tie(type, next, last), std::make_tuple(0, 0, 0));
  EXPECT_EQ(xl.Seek(0, 0), 0);
  EXPECT_FALSE(xl.ReadObjectData());
  EXPECT_EQ(xl.ErrorNo(), errNoError);
}

TEST_F(WorkFileTest, SeeksOutsideTheFileAreRefused) {
  xl.Write(1);
  xl.Write(2);
  // Mode 2 counts back from the end: 8 bytes less 4 gives position 4. The next seek, relative to
  // that position, would land at -4.
  EXPECT_EQ(xl.Seek(4, 2), 4);
  EXPECT_EQ(xl.Seek(-8, 1), 0);  // before the start
  EXPECT_EQ(xl.Seek(4, 9), 0);   // unknown mode
  std::int32_t v = 0;
  // A refused seek returns 0, which is also a valid position, so the test seeks again and reads to
  // show that the file is still usable.
  xl.Seek(4, 0);
  xl.Read(v);
  EXPECT_EQ(v, 2);
}

TEST_F(WorkFileTest, ReopeningKeepsWhatWasWrittenAndTheFileIsNotTruncated) {
  xl.Write(11);
  xl.Write(22);
  // Opening again puts the position at 0 and keeps the contents. The next write therefore replaces
  // 11 with 33, while 22 at offset 4 survives.
  ASSERT_TRUE(xl.OpenWorkFile(path));  // without closing first
  std::int32_t v = 0;
  xl.Write(33);  // at position 0, over the first value
  xl.Seek(4, 0);
  xl.Read(v);
  EXPECT_EQ(v, 22);
  EXPECT_EQ(Bytes(), Cat({Le({33, 22})}));
}

TEST_F(WorkFileTest, PicturesRoundTripAsMetafiles) {
  Image img{3, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF808080u}};
  const std::int32_t n = xl.WriteCanvasImage(1, 2, {5, 6}, {7, 8}, 3, true, 4, 5, img);
  const Metafile mf = Metafile::FromImage(img);
  ASSERT_TRUE(mf);
  // A picture record is 45 bytes followed by the metafile's own bytes, so its length depends on
  // the picture.
  EXPECT_EQ(n, 45 + static_cast<std::int32_t>(mf.Bytes().size()));
  // Passing the finished metafile gives the same length as passing the image, as the image is
  // stored in metafile form too.
  EXPECT_EQ(xl.WriteCanvasMetafile(9, 9, {}, {}, 0, false, 0, 0, mf), n);
  EXPECT_EQ(xl.WriteCanvasImage(1, 2, {}, {}, 0, false, 0, 0, Image{}), 0);        // no pixels: nothing
  EXPECT_EQ(xl.WriteCanvasMetafile(1, 2, {}, {}, 0, false, 0, 0, Metafile{}), 0);  // null: nothing
  // The end at exactly two records shows that the two empty pictures above left no bytes behind.
  EXPECT_EQ(xl.Seek(0, 2), 2 * n);
  xl.Seek(0, 0);
  std::int32_t type, next, pos, rx, ry;
  Point p;
  Size sz;
  bool bottom = false;
  const Metafile back = xl.ReadCanvasImage(type, next, p, sz, pos, bottom, rx, ry);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::tie(type, next, p.x, p.y, sz.width, sz.height, pos, bottom, rx, ry),
            std::make_tuple(1, 2, 5, 6, 7, 8, 3, true, 4, 5));
  EXPECT_TRUE(std::equal(back.Bytes().begin(), back.Bytes().end(), mf.Bytes().begin(), mf.Bytes().end()));
  EXPECT_EQ(back.Bounds().width, 3);
  EXPECT_EQ(back.Bounds().height, 2);
  // The second picture with its first byte damaged: no metafile.
  xl.Seek(n + 45, 0);
  xl.Write(2);
  xl.Seek(n, 0);
  EXPECT_FALSE(xl.ReadCanvasImage(type, next, p, sz, pos, bottom, rx, ry));
}

}  // namespace

namespace {

// Text info blocks: the exact bytes of a count of 0 and of one item, the
// round trip of several (Japanese texts, a name cut to 64 units), the
// caller's span, and a damaged stored count.
TEST_F(WorkFileTest, TextInfoBlocks) {
  // A count of 0 is a valid block and still stores its 4-byte count, the leading zero of the
  // expected bytes.
  EXPECT_EQ(xl.WriteTextInfo({}, 0), 1);
  TextInfo one;
  one.nType = 7;
  one.strFontName = "Arial";
  one.dblFontPoint = 10.5;
  one.nFontColor = 10;
  one.nFontStyle = 3;
  one.nFontULine = 1;
  one.clrText = 0xFF00FF00u;  // not stored
  one.strText = "ab";
  EXPECT_EQ(xl.WriteTextInfo(std::span(&one, 1), 1), 1);
  const std::vector<std::uint8_t> want =
      Cat({Le({0}), Le({1, 7, 12}), Utf16Field(u"Arial", 12), F64(10.5), Le({10, 3, 1, 6}), Utf16Field(u"ab", 6)});
  EXPECT_EQ(Bytes(), want);
}

TEST_F(WorkFileTest, TextInfoRoundTrip) {
  std::vector<TextInfo> items(3);
  items[0].strFontName = "ＭＳ Ｐゴシック";
  items[0].strText = "御見積書";
  items[0].dblFontPoint = 11;
  items[1].strFontName = std::string(70, 'f');  // cut to 64 units
  items[1].strText = "";
  items[2].nType = 2;
  items[2].strText = std::string(5000, 'x');
  std::vector<TextInfo> tooFew(1);
  // The count is checked against the span before anything is stored. Had the refused call written
  // its count, the first value read back below would be 4 instead of 3.
  EXPECT_EQ(xl.WriteTextInfo(items, 4), 0);  // more than the span holds
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_EQ(xl.WriteTextInfo(items, 3), 1);
  xl.Seek(0, 0);
  EXPECT_EQ(xl.GetTextInfoCount(), 3);
  // A span too small for the count is refused without moving the position, so the full read that
  // follows still starts at the items.
  EXPECT_EQ(xl.ReadTextInfo(tooFew, 3), 0);
  std::vector<TextInfo> back(3);
  // Set beforehand to show that the read clears the colour, which the file does not hold, instead
  // of leaving the caller's old value.
  back[0].clrText = 1u;
  EXPECT_EQ(xl.ReadTextInfo(back, 3), 1);
  EXPECT_EQ(back[0].strFontName, "ＭＳ Ｐゴシック");
  EXPECT_EQ(back[0].strText, "御見積書");
  EXPECT_EQ(back[0].dblFontPoint, 11.0);
  EXPECT_FALSE(back[0].clrText.has_value());
  EXPECT_EQ(back[1].strFontName, std::string(64, 'f'));
  EXPECT_EQ(back[1].strText, "");
  EXPECT_EQ(back[2].nType, 2);
  EXPECT_EQ(back[2].strText.size(), 5000u);
  EXPECT_EQ(xl.ReadTextInfo(back, 1), 0);  // past the end of the file
}

// The item breaks off at its name count, and the refused read must leave the caller's item as it
// was.
TEST_F(WorkFileTest, TextInfoWithADamagedNameCountIsRefused) {
  xl.Write(1);
  xl.Write(0);        // type
  xl.Write(100000);   // a name count past the field
  xl.Seek(0, 0);
  EXPECT_EQ(xl.GetTextInfoCount(), 1);
  std::vector<TextInfo> back(1);
  back[0].strText = "kept";
  EXPECT_EQ(xl.ReadTextInfo(back, 1), 0);
  EXPECT_EQ(back[0].strText, "kept");
}

}  // namespace
