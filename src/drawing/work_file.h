// The drawing work file: a plain file of consecutive records that the caller
// writes and reads back in the same order. Integers are 32-bit
// little-endian, colours 32-bit ARGB, doubles 8-byte IEEE.
//
// Canvas records begin with type (32), next (32) and their fixed length
// (32); the caller gives type and next. Fields after these three:
//
//   RECORD              LEN  OFFSET: FIELD
//   CanvasBase           16  12 last
//   CanvasImage          45  12 x; 16 y; 20 width; 24 height; 28 position;
//                            32 bottom (1 byte); 33 repeat x; 37 repeat y;
//                            41 metafile byte count n; then n bytes of EMF
//   CanvasMoveTo         24  12 x; 16 y; 20 arrow
//   CanvasLineTo         40  12 x; 16 y; 20 arrow; 24 style; 28 weight;
//                            32 fore colour; 36 back colour
//   CanvasFillColor      20  12 colour; 16 translucent (1 or 0)
//   CanvasFillPattern    24  12 pattern; 16 fore colour; 20 back colour
//   CanvasFillTexture    16  12 texture
//   CanvasFillGradation  24  12 gradation type; 16 colour 1; 20 colour 2
//   CanvasTextOut       110  12 x; 16 y; 20 font name (66 bytes); 86 point
//                            size (double); 94 style; 98 underline;
//                            102 colour; 106 text byte count n; then n bytes
//   CanvasTextRect       44  12 x; 16 y; 20 width; 24 height; 28 horizontal;
//                            32 vertical; 36 orientation; 40 fit
//   CanvasTextOut2      102  12 font name (66 bytes); 78 point size; 86 style;
//                            90 underline; 94 colour; 98 text byte count n;
//                            then n bytes
//   CanvasShape          56  12 x; 16 y; 20 width; 24 height; 28 shape type;
//                            32 line style; 36 line weight; 40 line fore
//                            colour; 44 line back colour; 48 angle; 52 point
//
// A font name field holds at most 32 UTF-16 units and a terminating zero,
// zero-filled; texts are UTF-16 with a terminating zero, n = (units + 1) x 2.
//
// Records without the three-field start:
//   cell attributes  52 bytes: the 26 signed 16-bit fields of CellAttr
//   font info        name byte count n (at most 130: 64 units and the
//                    terminator); the name; point size (double); colour;
//                    style; underline
//   picture          byte count n; n bytes of EMF
#ifndef QORVEX_DRAWING_WORK_FILE_H
#define QORVEX_DRAWING_WORK_FILE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/byte_sink.h"
#include "read/record_reader.h"
#include "storage/file_io.h"

namespace QorvexR::workfile {

// Fixed lengths of the canvas records.
inline constexpr std::int32_t kCanvasBase = 16;
inline constexpr std::int32_t kCanvasImage = 45;
inline constexpr std::int32_t kCanvasMoveTo = 24;
inline constexpr std::int32_t kCanvasLineTo = 40;
inline constexpr std::int32_t kCanvasFillColor = 20;
inline constexpr std::int32_t kCanvasFillPattern = 24;
inline constexpr std::int32_t kCanvasFillTexture = 16;
inline constexpr std::int32_t kCanvasFillGradation = 24;
inline constexpr std::int32_t kCanvasTextOut = 110;
inline constexpr std::int32_t kCanvasTextRect = 44;
inline constexpr std::int32_t kCanvasTextOut2 = 102;
inline constexpr std::int32_t kCanvasShape = 56;

inline constexpr std::int32_t kCellAttrBytes = 52;
inline constexpr std::size_t kFontNameField = 66;   // 32 units and the terminator
inline constexpr std::size_t kInfoNameBytes = 130;  // 64 units and the terminator

// Opens or creates path for reading and writing, at position 0 (an existing
// file is kept as it is, its old bytes past what is written included).
bool Open(CFileIO& file, const std::string& path);

// The start of a canvas record: type, next and its fixed length.
ByteSink CanvasRecord(std::int32_t type, std::int32_t next, std::int32_t length);

// name cut to the units that fit fieldBytes with its terminator (a
// surrogate pair is never split), then zeros up to fieldBytes.
void PutName(ByteSink& s, std::u16string_view name, std::size_t fieldBytes);
// The units of the field at off up to its first zero.
std::u16string GetName(const RecBody& b, std::size_t off, std::size_t fieldBytes);
// UTF-16 text with its terminator; false when its byte count does not fit
// 31 bits.
bool TextBytes(std::u16string_view text, ByteSink& s);
// The units of bytes up to the first zero.
std::u16string TextFromBytes(std::span<const std::uint8_t> bytes);

// Writes bytes at the current position: their count, or 0 when the file is
// not open or the write failed.
std::int32_t Put(CFileIO& file, std::span<const std::uint8_t> bytes);
// Reads n bytes into buf (resized to n and zeroed first): the bytes read,
// fewer at the end of the file, 0 when it is not open.
std::int32_t Get(CFileIO& file, std::vector<std::uint8_t>& buf, std::int32_t n);
// Reads a payload of n bytes whose count was stored in the file: at most the
// bytes that remain. The bytes read.
std::int32_t GetPayload(CFileIO& file, std::vector<std::uint8_t>& buf, std::int32_t n);

// The 32-bit field at off of a record read (0 when it was not read).
std::int32_t Field(const RecBody& b, std::size_t off);

}  // namespace QorvexR::workfile

#endif  // QORVEX_DRAWING_WORK_FILE_H
