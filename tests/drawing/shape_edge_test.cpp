// The drawing walk on small books built here record by record: one
// rectangle with every default, the property table's effects, text boxes
// with their texts and runs (also when the records hold more than the TXO
// declares or the caller has room for), a group taller than 256 rows, a
// group without extent, the blip store split over several records, records
// cut short, and the answers for books that are not read.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "drawing/shape_walk.h"
#include "read/cell_read_support.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::Bytes;
using qtest::Put16;
using qtest::Put32;
using qtest::Rec;

// An OfficeArt record: version/instance word, type, length, data.
Bytes Art(std::uint16_t ver, std::uint16_t inst, std::uint16_t type, const Bytes& data) {
  Bytes b;
  // The version takes the low four bits and the instance the twelve above, so version 2 with
  // instance 1 gives 0x12. The length that follows leaves out these eight header bytes.
  Put16(b, static_cast<std::uint16_t>(ver | (inst << 4)));
  Put16(b, type);
  Put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
// Version 15 is OfficeArt's mark for a record whose data is a run of further records.
Bytes Container(std::uint16_t type, const Bytes& data) { return Art(15, 0, type, data); }

// One entry of the property table, six bytes when written. In the id, bit 0x4000 marks a blip
// index and bit 0x8000 a property whose value is the byte length of data stored behind the table.
struct Prop {
  std::uint16_t id;
  std::uint32_t value;
};
// The record's instance carries the number of entries, and complex data comes after the last
// entry, not after the entry it belongs to. Without properties this still writes an eight-byte
// record that claims 0 entries.
Bytes Opt(const std::vector<Prop>& props, const Bytes& complex = {}) {
  Bytes d;
  for (const Prop& p : props) {
    Put16(d, p.id);
    Put32(d, p.value);
  }
  d.insert(d.end(), complex.begin(), complex.end());
  return Art(3, static_cast<std::uint16_t>(props.size()), 0xF00B, d);
}
// The shape type travels in the instance, not in the data. Every shape gets the id 1025, so
// nothing in these books can be told apart by id. With its header the record is 16 bytes long,
// which the offset of a patched byte and the size of the drawing's head rely on.
Bytes Sp(std::uint16_t shapeType, std::uint32_t flags) {
  Bytes d;
  Put32(d, 1025);
  Put32(d, flags);
  return Art(2, shapeType, 0xF00A, d);
}
// The eight values are start column and offset, start row and offset, then the same for the end.
// Offsets count 1/1024 of a column's width and 1/256 of a row's height. The leading word holds the
// anchor's flags.
Bytes ClientAnchor(std::array<std::uint16_t, 8> v) {
  Bytes d;
  Put16(d, 0);
  for (std::uint16_t x : v) Put16(d, x);
  return Art(0, 0, 0xF010, d);
}
// Left, top, right and bottom in the coordinates of the enclosing group, which the group's own
// Rect16 record defines.
Bytes ChildAnchor(std::array<std::int32_t, 4> v) {
  Bytes d;
  for (std::int32_t x : v) Put32(d, static_cast<std::uint32_t>(x));
  return Art(0, 0, 0xF00F, d);
}
Bytes Rect16(std::array<std::int32_t, 4> v) {
  Bytes d;
  for (std::int32_t x : v) Put32(d, static_cast<std::uint32_t>(x));
  return Art(1, 0, 0xF009, d);
}
// Empty by design of the format: it stands for the OBJ record that follows the drawing data in the
// sheet.
Bytes ClientData() { return Art(0, 0, 0xF011, {}); }

// A shape container anchored to cells.
Bytes Shape(std::uint16_t type, std::uint32_t flags, const std::vector<Prop>& props,
            std::array<std::uint16_t, 8> anchor, const Bytes& complex = {}) {
  // 0xA00 says that the shape has an anchor (0x200) and a shape type (0x800). Sp has to stay
  // first, because a test patches the property table at a fixed offset behind it.
  return Container(0xF004, Cat({Sp(type, flags | 0xA00), Opt(props, complex), ClientAnchor(anchor), ClientData()}));
}

// One common-data block (id 0x15, 0x12 bytes of data) and the four zero bytes that end the list.
// The resize pads the block to 4 + 18 = 22 bytes, so the body is 26 bytes long.
Bytes ObjBody(std::uint16_t type) {
  Bytes b;
  Put16(b, 0x15);
  Put16(b, 0x12);
  Put16(b, type);
  Put16(b, 1);
  Put16(b, 0x6011);
  b.resize(4 + 0x12, 0);
  Put32(b, 0);
  return b;
}
// The resizes fill the reserved gaps, which puts the character count at offset 10 and the length
// of the runs, in bytes, at offset 12 of an 18-byte body.
Bytes TxoBody(std::uint16_t options, std::uint16_t chars, std::uint16_t runBytes) {
  Bytes b;
  Put16(b, options);
  Put16(b, 0);
  b.resize(10, 0);
  Put16(b, chars);
  Put16(b, runBytes);
  b.resize(18, 0);
  return b;
}
// The leading 0 byte says one byte per character, so this suits characters up to 0xFF; Text16
// writes a 1 there and two bytes per character.
Bytes Text8(const std::string& s) {
  Bytes b(1 + s.size(), 0);
  for (std::size_t i = 0; i < s.size(); ++i) b[1 + i] = static_cast<std::uint8_t>(s[i]);
  return b;
}
Bytes Text16(const std::u16string& s) {
  Bytes b{1};
  for (char16_t c : s) Put16(b, c);
  return b;
}
// Eight bytes per run: first character, font, four reserved bytes. Two runs therefore need 16 as
// the TXO's run length and five need 40. The last run closes the list, with the text's length as
// its first character and font 0.
Bytes Runs(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& runs) {
  Bytes b;
  for (auto [first, font] : runs) {
    Put16(b, first);
    Put16(b, font);
    Put32(b, 0);
  }
  return b;
}

// The sheet's drawing: the first MSODRAWING opens the drawing container
// (drawing record, top group, its own shape: 80 bytes) and holds the first
// object's data; every further object's data is a record of its own.
struct Object {
  // Its size counts towards the lengths of the drawing's containers, so it must be complete before
  // Drawing is called.
  Bytes art;           // the object's OfficeArt data
  std::uint16_t type;  // OBJ type
  std::vector<Rec> after;  // records after its OBJ (text box record, TXO, CONTINUE)
};
std::vector<Rec> Drawing(const std::vector<Object>& objects) {
  // The containers opened in the first record span the data of every object, although that data is
  // spread over several records, so the sum is needed before the head can be written.
  std::size_t total = 0;
  for (const Object& o : objects) total += o.art.size();
  // Flags 0x5 mark the topmost group shape. It gets no OBJ record and is not among the shapes the
  // walk counts.
  const Bytes patriarch = Container(0xF004, Cat({Rect16({0, 0, 0, 0}), Sp(0, 0x5)}));
  Bytes dg;
  Put32(dg, 1);
  Put32(dg, 1025);
  Bytes head;
  Put16(head, 0x000F);
  Put16(head, 0xF002);
  // Behind this header come the drawing record (16 bytes), the header of the top group (8), the
  // group's own shape (48) and the objects.
  Put32(head, static_cast<std::uint32_t>(16 + 8 + patriarch.size() + total));
  head = Cat({head, Art(0, 1, 0xF008, dg)});
  Put16(head, 0x000F);
  Put16(head, 0xF003);
  Put32(head, static_cast<std::uint32_t>(patriarch.size() + total));
  head = Cat({head, patriarch});
  // 8 + 16 + 8 + 48 bytes: outer header, drawing record, group header and the group's own shape.
  EXPECT_EQ(head.size(), 80u);
  std::vector<Rec> out;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The OBJ record must directly follow the drawing data it belongs to, and an object's text
    // records come after that OBJ.
    out.push_back({0x00EC, i == 0 ? Cat({head, objects[i].art}) : objects[i].art});
    out.push_back({0x005D, ObjBody(objects[i].type)});
    for (const Rec& r : objects[i].after) out.push_back(r);
  }
  return out;
}

std::string Book(qtest::ScratchDir& dir, const std::vector<Rec>& sheet, const std::vector<Rec>& globals = {}) {
  // The path is the same on each call, so a test that builds several books takes a new scratch
  // directory for each.
  const std::string path = dir.File("drawing.xls");
  qtest::WriteBook(path, globals, {[&](std::int32_t) { return sheet; }}, true, false);
  return path;
}

// From a quarter into column B and row 2 (256 of 1024, 64 of 256) to the middle of column D and
// row 5. Columns and rows count from 0.
constexpr std::array<std::uint16_t, 8> kB2toD5{1, 256, 1, 64, 3, 512, 4, 128};

TEST(ShapeEdge, OneRectangleWithEveryDefault) {
  qtest::ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(Book(dir, Drawing({{Shape(1, 0, {}, kB2toD5), 2, {}}}))), 0);
  std::int32_t count = 0, pos = 0;
  xl.GetShapeCnt(count, pos);
  EXPECT_EQ(count, 1);
  // Kept because GetShapeType moves pos on to the next shape, while GetShapeData and GetTextBox
  // need the position of this one.
  const std::int32_t first = pos;
  EXPECT_GT(first, 0);
  std::int32_t type = 0;
  xl.GetShapeType(type, pos);
  EXPECT_EQ(type, 2);
  // There is no further shape, and -1 marks the end of the walk.
  EXPECT_EQ(pos, -1);
  std::array<ShapeData, 1> d;
  std::array<ShapePos, 1> p;
  xl.GetShapeData(first, 1, d, p);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  const ShapeData& s = d[0];
  // The figure number is the first word of the shape record: shape type 1 x 16 + version 2 = 18.
  EXPECT_EQ(s.FigureNo, 18);
  EXPECT_EQ(p[0].Sx, 1);
  EXPECT_EQ(p[0].Sxh, 256);
  EXPECT_EQ(p[0].Sy, 1);
  EXPECT_EQ(p[0].Syv, 64);
  EXPECT_EQ(p[0].Ex, 3);
  EXPECT_EQ(p[0].Exh, 512);
  EXPECT_EQ(p[0].Ey, 4);
  EXPECT_EQ(p[0].Eyv, 128);
  // The combined fields hold the column or row in the low half and the offset in the high half: 1
  // + 256 x 65536 = 16777217.
  EXPECT_EQ(p[0].nSx, 1 | (256 << 16));
  EXPECT_EQ(p[0].nEy, 4 | (128 << 16));
  EXPECT_EQ(s.YelowPoint, 0);
  // A 1 in the top byte marks a palette index instead of an RGB value; 0x40 and 0x41 are the
  // indexes 64 and 65.
  EXPECT_EQ(s.LineColor, 0x01000040);
  // In EMU, 12700 to the point: 9525 is 0.75 pt.
  EXPECT_EQ(s.LineWidth, 9525);
  EXPECT_EQ(s.LineFcolor, 0x01000040);
  EXPECT_EQ(s.LineBcolor, 0x01000041);
  EXPECT_EQ(s.FillColor, 0x01000041);
  EXPECT_EQ(s.FillEffect, 0);
  EXPECT_EQ(s.PatFcolor, 0x01000040);
  EXPECT_EQ(s.PatBcolor, 0x01000041);
  EXPECT_EQ(s.GradFcolor, 0x01000041);
  EXPECT_EQ(s.GradBcolor, 0x01000040);
  EXPECT_EQ(s.Angle, 0);
  EXPECT_EQ(s.ArrowDirect, 0);
  EXPECT_EQ(s.SArrowSize, 0);
  EXPECT_EQ(s.EArrowSize, 0);
  EXPECT_FALSE(s.NoFillFlg);
  EXPECT_FALSE(s.OleFlg);
  EXPECT_EQ(s.BitMapFile, "");
  EXPECT_EQ(s.TxtBoxMrg.x, 5);
  EXPECT_EQ(s.TxtBoxMrg.y, 0);
  EXPECT_EQ(s.TxtBoxMrg.width, 0);
  EXPECT_EQ(s.TxtBoxMrg.height, 0);
  // No text box; count 0 and a span too short are refused.
  TextBox box;
  EXPECT_FALSE(xl.GetTextBox(first, -1, box));
  // Both spans have room for one shape, so asking for two must fail before anything is written
  // past them.
  xl.GetShapeData(first, 2, d, p);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.GetShapeData(first, 0, d, p);
  EXPECT_EQ(xl.ErrorNo(), errParam);
}

// One shape per row: its properties and what they give.
struct PropCase {
  const char* name;
  std::uint16_t shapeType;
  std::vector<Prop> props;
  // The bytes stored behind the property table, for entries whose id has bit 0x8000.
  Bytes complex;
  std::function<void(const ShapeData&, const ShapePos&)> check;
};

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }
Bytes Utf16Bytes(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) Put16(b, c);
  return b;
}

TEST(ShapeEdge, PropertiesGiveTheirAttributes) {
  // The name is 201 UTF-16 units with its terminator, so its entry declares 402 bytes.
  const std::u16string longName = Repeat(u'絵', 200) + u'\0';  // 400 bytes in code page 932
  const std::vector<PropCase> cases = {
      {"rotated 45.5 degrees", 1, {{0x0004, (45u << 16) | 0x8000u}}, {},
       [](const ShapeData& s, const ShapePos&) { EXPECT_EQ(s.Angle, 46); }},
      {"rounded rectangle without adjust", 2, {}, {},
       [](const ShapeData& s, const ShapePos&) { EXPECT_EQ(s.YelowPoint, 3600); }},
      {"adjust values", 2, {{0x0147, 1234}, {0x0148, 99}}, {},
       [](const ShapeData& s, const ShapePos&) {
         EXPECT_EQ(s.YelowPoint, 1234);
         EXPECT_EQ(s.YelowPoint2, 99);
       }},
      {"end arrow of width 2 and length 0", 20, {{0x01D1, 1}, {0x01D4, 2}, {0x01D5, 0}}, {},
       [](const ShapeData& s, const ShapePos&) {
         EXPECT_EQ(s.EArrowStyl, 1);
         // The size combines both values as width x 3 + length: 2 x 3 + 0 = 6. An arrow without
         // sizes counts as 1 and 1, which gives the 4 of the next case.
         EXPECT_EQ(s.EArrowSize, 6);
         EXPECT_EQ(s.SArrowSize, 0);
       }},
      {"end arrow without sizes", 20, {{0x01D1, 1}}, {},
       [](const ShapeData& s, const ShapePos&) { EXPECT_EQ(s.EArrowSize, 4); }},
      {"flipped horizontally", 1, {}, {},
       [](const ShapeData& s, const ShapePos& p) {
         EXPECT_EQ(s.ArrowDirect, 1);
         // A horizontal flip exchanges the start and end columns with their offsets and leaves the
         // rows in order.
         EXPECT_EQ(p.Sx, 3);
         EXPECT_EQ(p.Sxh, 512);
         EXPECT_EQ(p.Ex, 1);
         EXPECT_EQ(p.Exh, 256);
         EXPECT_EQ(p.Sy, 1);
       }},
      {"text margins in EMU", 202, {{0x0081, 91440}, {0x0082, 45720}, {0x0083, 360000}, {0x0084, 0xFFFFFFFF}}, {},
       [](const ShapeData& s, const ShapePos&) {
         EXPECT_EQ(s.TxtBoxMrg.x, 25);  // 91440 x 100 / 360000
         EXPECT_EQ(s.TxtBoxMrg.y, 12);
         // Width and height are right minus left and bottom minus top, each converted first, so
         // they can be negative. 360000 EMU are 10 mm, that is 100 units; 45720 gives 12.7, cut to
         // 12.
         EXPECT_EQ(s.TxtBoxMrg.width, 100 - 25);
         EXPECT_EQ(s.TxtBoxMrg.height, 0 - 12);  // -1 EMU is 0 in 0.1 mm
       }},
      {"palette line, no fill, half transparent", 1,
       {{0x0182, 0x8000}, {0x01BF, 0x00100000}, {0x01C0, 0x0800000A}, {0x01CB, 12700}, {0x01D7, 0}}, {},
       [](const ShapeData& s, const ShapePos&) {
         EXPECT_TRUE(s.HalfClsFlg);
         // In 0x01BF the high half says which switches are given and the low half holds their
         // values. 0x00100000 gives the fill switch with the value off.
         EXPECT_TRUE(s.NoFillFlg);
         // The property marks its palette index with 0x08 in the top byte and the answer with
         // 0x01; the index 10 stays.
         EXPECT_EQ(s.LineColor, 0x0100000A);
         EXPECT_EQ(s.LineFcolor, 0x0100000A);
         EXPECT_EQ(s.LineWidth, 12700);
         EXPECT_EQ(s.LineDash, 3);
       }},
      {"pattern fill with a blip index outside the store", 1, {{0x0180, 1}, {0x0181, 0x00FF0000}, {0x4186, 5}}, {},
       [](const ShapeData& s, const ShapePos&) {
         EXPECT_EQ(s.FillEffect, 1);
         EXPECT_EQ(s.PatFcolor, 0x00FF0000);
         // This book is written without a blip store, so index 5 finds no entry and the number
         // stays 0.
         EXPECT_EQ(s.PatternNo, 0);
       }},
      {"texture fill with blip index 0", 1, {{0x0180, 2}, {0x4186, 0}}, {},
       [](const ShapeData& s, const ShapePos&) { EXPECT_EQ(s.TextureNo, 0); }},
      {"gradient of preset colours", 1, {{0x0180, 7}, {0x018B, 0xFFA60000}, {0xC197, 0}}, {},
       [](const ShapeData& s, const ShapePos&) {
         // Fill type 7 is reported as effect 4. The angle 0xFFA60000 is -90 degrees in 16.16 fixed
         // point, and the entry 0xC197 declares 0 bytes, so nothing follows the table for it.
         EXPECT_EQ(s.FillEffect, 4);
         EXPECT_EQ(s.Gradation, 2);
         EXPECT_EQ(s.ColorType, 3);
       }},
      {"picture fill named longer than 255 bytes", 1,
       {{0x0180, 3}, {0xC187, static_cast<std::uint32_t>(longName.size() * 2)}, {0x03BF, 0}}, Utf16Bytes(longName),
       [](const ShapeData& s, const ShapePos&) {
         EXPECT_EQ(s.FillEffect, 3);
         // 127 whole characters: 254 bytes in code page 932.
         std::string want;
         // A 128th character would end at byte 256, past the limit of 255, and half a character
         // must not be kept. The entry 0x03BF after the name also checks that the name is read
         // from behind the whole table.
         for (int i = 0; i < 127; ++i) want += "絵";
         EXPECT_EQ(s.BitMapFile, want);
       }},
      {"embedded object", 75, {{0x010B, 1}}, {},
       [](const ShapeData& s, const ShapePos&) { EXPECT_TRUE(s.OleFlg); }},
      {"property table longer than its record", 1, {{0x0004, 10u << 16}}, {},
       [](const ShapeData& s, const ShapePos&) { EXPECT_EQ(s.Angle, 10); }},
  };
  for (const PropCase& c : cases) {
    SCOPED_TRACE(c.name);
    qtest::ScratchDir dir;
    // The flip is a flag of the shape record, not a property, so this case is picked by its name;
    // the string here must match the one in the table.
    Bytes art = Shape(c.shapeType, std::string(c.name) == "flipped horizontally" ? 0x40 : 0, c.props, kB2toD5,
                      c.complex);
    // Offset 24 lies behind the container header (8) and the shape record (16), on the first byte
    // of the property table. 0x13 becomes 0x33: the version stays 3 and the claimed count grows
    // from 1 to 3, while the record still holds one entry. The reader has to stop at the record's
    // length and keep the angle.
    if (std::string(c.name) == "property table longer than its record") art[8 + 16 + 0] = 0x33;  // 51 entries claimed
    Qorvex xl;
    ASSERT_EQ(xl.ReadBook(Book(dir, Drawing({{art, 2, {}}}))), 0);
    std::int32_t count = 0, pos = 0;
    xl.GetShapeCnt(count, pos);
    ASSERT_EQ(count, 1);
    std::array<ShapeData, 1> d;
    std::array<ShapePos, 1> p;
    xl.GetShapeData(pos, 1, d, p);
    EXPECT_EQ(d[0].FigureNo, c.shapeType * 16 + 2);
    c.check(d[0], p[0]);
  }
}

Bytes TextBoxShape() { return Shape(202, 0, {}, kB2toD5); }
// The empty text box record sits in a drawing record of its own, between the shape's OBJ and the
// TXO.
Rec TextBoxRecord() { return {0x00EC, Art(0, 0, 0xF00D, {})}; }

TEST(ShapeEdge, TextBoxWithTenCharactersAndTwoRuns) {
  qtest::ScratchDir dir;
  // Horizontal alignment sits in bits 1 to 3 of the options, vertical alignment in bits 4 to 6,
  // and bit 14 comes back as SpaceFlg.
  const std::vector<Rec> after = {TextBoxRecord(), {0x01B6, TxoBody((2 << 1) | (3 << 4) | (1 << 14), 10, 16)},
                                  {0x003C, Text8("0123456789")}, {0x003C, Runs({{0, 5}, {10, 0}})}};
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(Book(dir, Drawing({{TextBoxShape(), 6, after}, {Shape(1, 0, {}, kB2toD5), 2, {}}}))), 0);
  std::int32_t count = 0;
  const std::vector<WalkedShape> shapes = WalkSheet(xl, 0, count);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].type, 6);
  ASSERT_TRUE(shapes[0].hasText);
  // Two for each of the 10 characters, so this is a size for the caller's room and not the length
  // of the text.
  EXPECT_EQ(shapes[0].box.cchTxt, 20);
  // A number of runs: the TXO's 16 bytes divided by 8 per run.
  EXPECT_EQ(shapes[0].box.cbRuns, 2);
  EXPECT_EQ(shapes[0].box.alcH, 2);
  EXPECT_EQ(shapes[0].box.alcV, 3);
  EXPECT_TRUE(shapes[0].box.SpaceFlg);
  EXPECT_EQ(shapes[0].text.strText, "0123456789");
  EXPECT_EQ(shapes[0].text.StrFirst, (std::vector<std::int16_t>{0, 10}));
  EXPECT_EQ(shapes[0].text.FntNo, (std::vector<std::int16_t>{5, 0}));
  // The rectangle after the text box is the next step, without text.
  EXPECT_EQ(shapes[1].type, 2);
  EXPECT_FALSE(shapes[1].hasText);
}

TEST(ShapeEdge, TextIsCutToTheTxoTheRecordsAndTheCallersRoom) {
  qtest::ScratchDir dir;
  // The TXO declares 4 characters, its CONTINUE holds 12, its run record 5
  // runs; a second text box holds a character outside the BMP.
  const std::vector<Rec> first = {TextBoxRecord(), {0x01B6, TxoBody(0, 4, 40)}, {0x003C, Text8("abcdefghijkl")},
                                  {0x003C, Runs({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}})}};
  const std::vector<Rec> second = {TextBoxRecord(), {0x01B6, TxoBody(0, 4, 16)}, {0x003C, Text16(u"ab\U0001F600")},
                                   {0x003C, Runs({{0, 0}, {4, 0}})}};
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(Book(dir, Drawing({{TextBoxShape(), 6, first}, {TextBoxShape(), 6, second}}))), 0);
  std::int32_t count = 0, pos = 0;
  xl.GetShapeCnt(count, pos);
  ASSERT_EQ(count, 2);
  const std::int32_t p1 = pos;
  std::int32_t type = 0;
  // This step has to pass the first box's TXO and both CONTINUE records to reach the second shape.
  xl.GetShapeType(type, pos);
  const std::int32_t p2 = pos;
  TextData t;
  // The smallest limit wins: room for 100 characters, 12 in the record, but 4 declared. Of the
  // five runs the caller takes 2.
  xl.GetTextData(p1, t, 100, 2);
  EXPECT_EQ(t.strText, "abcd");
  EXPECT_EQ(t.StrFirst, (std::vector<std::int16_t>{0, 1}));
  EXPECT_EQ(t.FntNo, (std::vector<std::int16_t>{1, 2}));
  TextData cut;
  xl.GetTextData(p1, cut, 3, 0);
  EXPECT_EQ(cut.strText, "abc");
  EXPECT_TRUE(cut.StrFirst.empty());
  // A cut between the halves of a surrogate pair keeps neither.
  TextData pair;
  // The text is four UTF-16 units, the last two being one character. Room for 3 would end inside
  // it, so 2 are returned, while room for 4 returns everything.
  xl.GetTextData(p2, pair, 3, 1);
  EXPECT_EQ(pair.strText, "ab");
  xl.GetTextData(p2, pair, 4, 1);
  EXPECT_EQ(pair.strText, "ab\U0001F600");
  xl.GetTextData(p2, pair, -1, 1);
  EXPECT_EQ(xl.ErrorNo(), errParam);
}

TEST(ShapeEdge, TxoWithoutTextIsNoTextBox) {
  qtest::ScratchDir dir;
  // A TXO that declares no characters has no CONTINUE records. The walk must report no text here
  // and still find the shape behind it.
  const std::vector<Rec> after = {TextBoxRecord(), {0x01B6, TxoBody(0, 0, 0)}};
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(Book(dir, Drawing({{TextBoxShape(), 6, after}, {Shape(3, 0, {}, kB2toD5), 3, {}}}))), 0);
  std::int32_t count = 0;
  const std::vector<WalkedShape> shapes = WalkSheet(xl, 0, count);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_FALSE(shapes[0].hasText);
  EXPECT_EQ(shapes[1].type, 3);
}

// A group: its own container with the coordinate rectangle, then members
// anchored in those coordinates.
std::vector<Object> Group(std::array<std::int32_t, 4> rect, std::array<std::uint16_t, 8> anchor,
                          const std::vector<std::array<std::int32_t, 4>>& members) {
  // Flags 0x201 mark a group with an anchor. The group itself is anchored to cells, while its
  // rectangle sets the coordinates its members use.
  Bytes own = Container(0xF004, Cat({Rect16(rect), Sp(0, 0x201), Opt({}), ClientAnchor(anchor), ClientData()}));
  std::vector<Bytes> children;
  std::size_t total = own.size();
  for (const auto& m : members) {
    // Flag 0x2 marks the shape as a member of a group, so it carries a child anchor in place of a
    // cell anchor.
    children.push_back(Container(0xF004, Cat({Sp(1, 0xA02), Opt({}), ChildAnchor(m), ClientData()})));
    total += children.back().size();
  }
  Bytes head;
  Put16(head, 0x000F);
  Put16(head, 0xF003);
  // The length covers the group's own shape and all members, although each member is stored in a
  // later record. The end of this length is what ends the group for the shapes that follow.
  Put32(head, static_cast<std::uint32_t>(total));
  std::vector<Object> out{{Cat({head, own}), 0, {}}};
  for (const Bytes& c : children) out.push_back({c, 2, {}});
  return out;
}

TEST(ShapeEdge, GroupTallerThan256RowsPlacesItsMembers) {
  qtest::ScratchDir dir;
  // Columns A:C and rows 1 to 300 (default sizes), coordinates 0..1000 by
  // 0..3000; a rectangle after the group stands on its own again.
  std::vector<Object> objects =
      Group({0, 0, 1000, 3000}, {0, 0, 0, 0, 3, 0, 300, 0}, {{0, 1500, 500, 3000}, {500, 0, 1000, 100}});
  objects.push_back({Shape(1, 0, {}, kB2toD5), 2, {}});
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(Book(dir, Drawing(objects))), 0);
  std::int32_t count = 0;
  const std::vector<WalkedShape> shapes = WalkSheet(xl, 0, count);
  ASSERT_EQ(count, 4);
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[0].type, 0);
  // A group reports 65535 as its column, not a place on the sheet, so callers have to look at the
  // type before using the position.
  EXPECT_EQ(shapes[0].pos.Sx, 65535);
  const ShapePos& a = shapes[1].pos;
  EXPECT_EQ(a.Sx, 0);
  EXPECT_EQ(a.Sxh, 0);
  // 3000 units over 300 rows are 10 per row, so the top at 1500 is row 150 and the bottom at 3000
  // is row 300, a number that does not fit in one byte.
  EXPECT_EQ(a.Sy, 150);
  EXPECT_EQ(a.Syv, 0);
  EXPECT_EQ(a.Ex, 1);
  // 500 of 1000 units over three columns is 1.5 columns: column 1 and 512 of 1024.
  EXPECT_EQ(a.Exh, 512);
  EXPECT_EQ(a.Ey, 300);
  EXPECT_EQ(a.Eyv, 0);
  const ShapePos& b = shapes[2].pos;
  EXPECT_EQ(b.Sx, 1);
  EXPECT_EQ(b.Sxh, 512);
  EXPECT_EQ(b.Ex, 3);
  EXPECT_EQ(b.Exh, 0);
  EXPECT_EQ(b.Sy, 0);
  EXPECT_EQ(b.Ey, 10);
  // Back to the cell anchor of the rectangle itself, untouched by the group's scaling.
  EXPECT_EQ(shapes[3].pos.Sx, 1);
  EXPECT_EQ(shapes[3].pos.Sxh, 256);
  EXPECT_EQ(shapes[3].pos.Ey, 4);
}

// A group inside a group places its members in its own coordinates, which
// lie in its parent's; after it ends, the parent's members use the parent's.
TEST(ShapeEdge, GroupInsideAGroupPlacesItsMembersThroughBoth) {
  qtest::ScratchDir dir;
  auto header = [](std::size_t length) {
    Bytes h;
    Put16(h, 0x000F);
    Put16(h, 0xF003);
    Put32(h, static_cast<std::uint32_t>(length));
    return h;
  };
  auto member = [](std::array<std::int32_t, 4> a) {
    return Container(0xF004, Cat({Sp(1, 0xA02), Opt({}), ChildAnchor(a), ClientData()}));
  };
  // Outer: columns A:D, rows 1 to 10, coordinates 0..1000 both ways.
  const Bytes outerOwn = Container(
      0xF004, Cat({Rect16({0, 0, 1000, 1000}), Sp(0, 0x201), Opt({}), ClientAnchor({0, 0, 0, 0, 4, 0, 10, 0}),
                   ClientData()}));
  // Inner: the right half of the outer group, coordinates 0..100.
  const Bytes innerOwn = Container(
      0xF004, Cat({Rect16({0, 0, 100, 100}), Sp(0, 0x203), Opt({}), ChildAnchor({500, 0, 1000, 1000}), ClientData()}));
  const Bytes innerMember = member({0, 0, 50, 100});
  const Bytes outerMember = member({0, 0, 250, 1000});
  const std::size_t innerLen = innerOwn.size() + innerMember.size();
  // The 8 is the header of the inner group's container, which innerLen leaves out.
  const std::size_t outerLen = outerOwn.size() + 8 + innerLen + outerMember.size();
  const std::vector<Object> objects = {{Cat({header(outerLen), outerOwn}), 0, {}},
                                       {Cat({header(innerLen), innerOwn}), 0, {}},
                                       {innerMember, 2, {}},
                                       {outerMember, 2, {}}};
  const std::vector<WalkedShape> shapes = WalkBookSheet(Book(dir, Drawing(objects)), 0);
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[1].type, 0);
  EXPECT_EQ(shapes[1].pos.Sx, 65535);
  // The inner group starts at 500 of 1000 over four columns, which is column 2. Its member's right
  // edge, 50 of 100, is 750 in the outer coordinates, which is column 3.
  EXPECT_EQ(shapes[2].pos.Sx, 2);  // 0..50 of the inner 0..100: columns C to D
  EXPECT_EQ(shapes[2].pos.Sxh, 0);
  EXPECT_EQ(shapes[2].pos.Ex, 3);
  EXPECT_EQ(shapes[2].pos.Exh, 0);
  EXPECT_EQ(shapes[2].pos.Ey, 10);
  EXPECT_EQ(shapes[3].pos.Sx, 0);  // 0..250 of the outer 0..1000: column A
  EXPECT_EQ(shapes[3].pos.Ex, 1);
  EXPECT_EQ(shapes[3].pos.Exh, 0);
}

TEST(ShapeEdge, GroupWithoutExtentHasNoScaling) {
  qtest::ScratchDir dir;
  Qorvex xl;
  // Both the coordinate rectangle and the cell anchor have zero width and height, so a scale made
  // by dividing one by the other would divide by zero.
  ASSERT_EQ(xl.ReadBook(Book(dir, Drawing(Group({0, 0, 0, 0}, {2, 0, 2, 0, 2, 0, 2, 0}, {{0, 0, 5000, 5000}})))), 0);
  std::int32_t count = 0;
  const std::vector<WalkedShape> shapes = WalkSheet(xl, 0, count);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  // 255 is the last column of a sheet in this format; the member's 5000 units must not carry it
  // beyond.
  EXPECT_LE(shapes[1].pos.Ex, 255);
}

// The blip store as POI writes it, over an MSODRAWINGGROUP and a CONTINUE:
// a DIB entry whose tag is pattern 200 and a JPEG entry with tag 10.
std::vector<Rec> DrawingGroup() {
  auto bse = [](std::uint16_t blipType, std::uint16_t blipRecord, std::uint8_t tag) {
    // The fixed part of a store entry, which begins with the blip type written twice; the blip
    // record follows it directly.
    Bytes d(36, 0);
    d[0] = static_cast<std::uint8_t>(blipType);
    d[1] = static_cast<std::uint8_t>(blipType);
    Bytes blip(16, 0xAB);  // identifier
    blip.push_back(tag);   // entry offset 68
    blip.resize(40, 0);
    // The blip's record type is 0xF018 plus the blip type, here 0xF01F for the DIB and 0xF01D for
    // the JPEG. The tag's offset 68 is made of 8 + 36 + 8 + 16 bytes.
    return Art(2, blipType, 0xF007, Cat({d, Art(0, blipRecord, static_cast<std::uint16_t>(0xF018 + blipType), blip)}));
  };
  // Shapes name entries by their place in the store counting from 1, so the order here decides
  // which tag an index gives.
  const Bytes store = Cat({bse(7, 0x7A8, 200), bse(5, 0x46A, 10)});
  Bytes dgg(16, 0);
  const Bytes all = Container(0xF000, Cat({Art(0, 0, 0xF006, dgg), Art(15, 2, 0xF001, store)}));
  // The first entry starts at byte 40, so the cut falls 20 bytes into it. Its tag at byte 108
  // lands in the CONTINUE and is found only when the records are joined.
  const std::size_t cut = 60;
  return {{0x00EB, Bytes(all.begin(), all.begin() + cut)}, {0x003C, Bytes(all.begin() + cut, all.end())}};
}

TEST(ShapeEdge, BlipIdsComeFromAStoreSplitOverRecords) {
  qtest::ScratchDir dir;
  const std::vector<Object> objects = {
      {Shape(1, 0, {{0x0180, 1}, {0x4186, 1}}, kB2toD5), 2, {}},
      {Shape(1, 0, {{0x0180, 2}, {0x4186, 2}}, kB2toD5), 2, {}},
      {Shape(1, 0, {{0x0180, 2}, {0x4186, 3}, {0x41C5, 1}}, kB2toD5), 2, {}},
  };
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(Book(dir, Drawing(objects), DrawingGroup())), 0);
  std::int32_t count = 0;
  const std::vector<WalkedShape> shapes = WalkSheet(xl, 0, count);
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].data.PatternNo, 200);
  EXPECT_EQ(shapes[1].data.TextureNo, 10);
  EXPECT_EQ(shapes[2].data.TextureNo, 0);  // index 3 of a store of 2
  // The line's property 0x41C5 looks up the same store: index 1 is the entry with tag 200.
  EXPECT_EQ(shapes[2].data.LinePattern, 200);
}

TEST(ShapeEdge, RecordsCutShortGiveNoData) {
  qtest::ScratchDir dir;
  Bytes cut = Shape(1, 0, {{0x0004, 5u << 16}}, kB2toD5);
  // The 14 bytes are the client data record (8) and the last 6 of the anchor's 18 data bytes. The
  // property table lies before the cut and stays whole.
  cut.resize(cut.size() - 14);  // the anchor breaks off
  std::vector<Rec> sheet = Drawing({{cut, 2, {}}});
  sheet.push_back({0x005D, {0x15, 0}});  // an OBJ too short for its type
  sheet.push_back({0x01B6, {1, 2, 3}});  // a TXO too short for its counts
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(Book(dir, sheet)), 0);
  std::int32_t count = 0;
  const std::vector<WalkedShape> shapes = WalkSheet(xl, 0, count);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].data.Angle, 5);
  // An incomplete anchor is dropped as a whole, so even the start column, which is still present,
  // reads as 0.
  EXPECT_EQ(shapes[0].pos.Sx, 0);
  EXPECT_EQ(shapes[0].pos.Ey, 0);
  EXPECT_FALSE(shapes[0].hasText);
  // A position after the last drawing record holds no shape.
  std::array<ShapeData, 1> d;
  std::array<ShapePos, 1> p;
  xl.GetShapeData(1 << 30, 1, d, p);
  EXPECT_EQ(xl.ErrorNo(), errNoData);
  // The failing call still fills the shape with its defaults, such as the line width, instead of
  // leaving the caller's old values.
  EXPECT_EQ(d[0].LineWidth, 9525);
}

TEST(ShapeEdge, BooksThatAreNotReadHaveNoDrawingsToWalk) {
  qtest::ScratchDir dir;
  Qorvex xl;
  // Start values that no answer here uses, to show that a failing call overwrites both.
  std::int32_t count = 7, pos = 7;
  xl.GetShapeCnt(count, pos);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pos, -1);
  ASSERT_EQ(xl.CreateBook(dir.File("new.xls"), 1, ver2003), 0);
  xl.GetShapeCnt(count, pos);
  // A newly created book is open but was not read from a file, which gives a different error from
  // having no book at all.
  EXPECT_EQ(xl.ErrorNo(), errAction);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pos, -1);
  std::int32_t type = 0;
  pos = 0;
  xl.GetShapeType(type, pos);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(pos, -1);  // a failing step ends the walk
  xl.CloseBook(false);
}

}  // namespace
}  // namespace QorvexR
