// The drawing objects of a sheet of a stored book: shapes, groups, text
// boxes and the pictures of the blip store.
//
// Records read (BIFF8):
//   MSODRAWINGGROUP (0x00EB) globals; OfficeArt drawing-group container,
//                            continued by further MSODRAWINGGROUP and
//                            CONTINUE records
//   MSODRAWING (0x00EC)      sheet; OfficeArt data of one object (the first
//                            one also opens the sheet's drawing container)
//   OBJ (0x005D)             4 object type (16)
//   TXO (0x01B6)             0 options (16: bits 1-3 horizontal, 4-6 vertical
//                            alignment, 14 locked), 2 rotation (16),
//                            10 characters (16), 12 run bytes (16)
//   CONTINUE (0x003C)        after MSODRAWING: more OfficeArt data of the
//                            same object; after TXO: the text (first byte 1:
//                            UTF-16, else 8-bit), then the runs (8 bytes
//                            each: character index, font index, 4 reserved)
//
// OfficeArt records inside those bodies:
//   OFFSET SIZE DESCRIPTION
//   0      2    version (bits 0-3, 15 = container) and instance (bits 4-15)
//   2      2    record type
//   4      4    length of the data that follows
// Types read: 0xF000 drawing group, 0xF001 blip store (instance: entries),
// 0xF007 blip entry (instance: blip type), 0xF002 drawing, 0xF003 group,
// 0xF004 shape, 0xF009 group rectangle (left, top, right, bottom: 32 each),
// 0xF00A shape atom (id 32, flags 32: 0x4 patriarch, 0x40 flip horizontal,
// 0x80 flip vertical; instance: shape type), 0xF00B property table
// (instance: entries of 6 bytes, then the complex data in entry order),
// 0xF00F child anchor (four 32-bit coordinates), 0xF010 client anchor (flags
// 16, then column, 1/1024 offset, row, 1/256 offset of both corners, 16 each).
//
// Every offset, length, count and index is checked against the bytes present;
// a walk over a sheet's records goes through the per-sheet scan, so it never
// runs into an embedded chart or the next sheet.
#ifndef QORVEX_DRAWING_SHAPE_READER_H
#define QORVEX_DRAWING_SHAPE_READER_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace QorvexR {

// One shape's attributes (colours as GetPaletteRGB gives them).
struct SHAPEDATA_t {
  std::uint16_t FigureNo = 0;  // shape type x 16 + 2
  std::int32_t YelowPoint = 0, YelowPoint2 = 0;
  std::int32_t LineColor = 0, LineDash = 0, LineStyle = 0, LineWidth = 0, LinePattern = 0;
  std::int32_t LineFcolor = 0, LineBcolor = 0, Angle = 0, ArrowDirect = 0;
  std::int32_t SArrowStyl = 0, SArrowSize = 0, EArrowStyl = 0, EArrowSize = 0;
  std::int32_t NoFillFlg = 0, HalfClsFlg = 0, FillColor = 0, FillEffect = 0;
  std::int32_t TextureNo = 0, PatternNo = 0;
  std::u16string BitMapFile;  // whole characters that fit 255 bytes of code page 932
  std::int32_t ColorType = 0, PatFcolor = 0, PatBcolor = 0, GradFcolor = 0, GradBcolor = 0;
  std::int32_t FixedType = 0, Gradation = 0, Variation = 0;
  std::int32_t MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;  // 0.1 mm
  std::int32_t OleFlg = 0;
};

// A shape's cell anchor; all 65535 for a group.
struct SHAPEPOS_t {
  std::uint16_t Sx = 0, Sxh = 0, Sy = 0, Syv = 0, Ex = 0, Exh = 0, Ey = 0, Eyv = 0;
};

struct TEXTBOX_t {
  std::int16_t alcH = 1, alcV = 1, rot = 0;
  std::int32_t SpaceFlg = 0;
  std::uint16_t cchTxt = 0;  // characters x 2
  std::uint16_t cbRuns = 0;  // runs
};

// The caller's buffers: text (terminated within its size) and the two run
// tables; what is copied never exceeds their sizes.
struct TEXTDATA_t {
  std::span<char16_t> strText;
  std::span<std::int16_t> StrFirst;
  std::span<std::int16_t> FntNo;
  std::int32_t textLen = 0;  // units copied (without the terminator)
  std::int32_t runCount = 0;  // runs copied
};

// The walk state of a book: the records of the sheet being walked, the blip
// tables and the open group. Owned by the book's control block.
struct ShapeReadState;
void DeleteShapeReadState(ShapeReadState* p);
struct ShapeReadStateDeleter {
  void operator()(ShapeReadState* p) const { DeleteShapeReadState(p); }
};
using ShapeReadStatePtr = std::unique_ptr<ShapeReadState, ShapeReadStateDeleter>;

// The engine functions take a negative lOffset as the sheet's BOF. Each gives
// -3 without a book, -4 for a sheet outside the book and -6 for a book that
// is not opened for reading (its drawings are only in its stream once it is
// written).
//
// Position of the first shape record of the sheet, SCnt the number of shapes
// (groups and their members each count); -1 with SCnt 0 when there is none.
std::int32_t XP_GetShapeCnt(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t* SCnt);
// From lOffset: nType the object type of the next object (-1 when none);
// result the position of the record that holds the following one's data, -1
// at the end of the sheet.
std::int32_t XP_GetShapeType(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t* nType, std::int32_t lOffset);
// The attributes and anchor of the shape whose data is the first drawing
// record from lOffset; 0, or -35 (both left at their defaults) when an object
// or the end of the sheet comes first.
std::int32_t XP_GetShapeData(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t lOffset, SHAPEDATA_t* pShape,
                             SHAPEPOS_t* pSpPos);
// 0 and the fields when a TXO with text stands between lOffset and lNextPos
// (a negative lNextPos: the end of the sheet); -1 otherwise.
std::int32_t XP_GetTextBox(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t lOffset, std::int32_t lNextPos,
                           TEXTBOX_t* pTxtBox);
// The text and runs of the first TXO from lOffset, as much as is stored, the
// TXO declares and the buffers hold. 0.
std::int32_t XP_GetTextData(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t lOffset, TEXTDATA_t* pTxtData);

}  // namespace QorvexR

#endif  // QORVEX_DRAWING_SHAPE_READER_H
