// Enhanced metafiles (EMF) and device-independent bitmaps (DIB): the writer
// of the pictures the library makes and the validating reader of those it is
// given, written from the published formats.
//
// Every record: type (32), size in bytes (32, a multiple of 4, at least 8),
// then the record's fields. Integers are little-endian.
//
// EMR_HEADER (type 1), written 108 bytes long:
//   OFFSET SIZE DESCRIPTION
//   0      4    type 1
//   4      4    size of the header record
//   8      16   bounds: left, top, right, bottom in device pixels (inclusive)
//   24     16   frame: the same rectangle in 0.01 mm
//   40     4    signature 0x464D4520 (" EMF")
//   44     4    version 0x00010000
//   48     4    size of the whole metafile in bytes
//   52     4    number of records, header and EOF included
//   56     2    number of object handles (at least 1: handle 0 is reserved)
//   58     2    reserved, 0
//   60     4    description length in UTF-16 units (0: none)
//   64     4    description offset
//   68     4    palette entries
//   72     8    reference device in pixels
//   80     8    reference device in millimetres
//   88     4    pixel-format size (0)
//   92     4    pixel-format offset (0)
//   96     4    OpenGL records present (0)
//   100    8    reference device in micrometres
//
// EMR_STRETCHDIBITS (type 81): a bitmap drawn into a destination rectangle:
//   8 bounds (16); 24 xDest; 28 yDest; 32 xSrc; 36 ySrc; 40 cxSrc; 44 cySrc;
//   48 offBmiSrc; 52 cbBmiSrc; 56 offBitsSrc; 60 cbBitsSrc (offsets from the
//   record start); 64 usage (0 RGB colours); 68 raster operation
//   (0x00CC0020 source copy); 72 cxDest; 76 cyDest; 80 the bitmap header,
//   colour table and bits.
//
// EMR_EOF (type 14), 20 bytes: 8 palette entries (0); 12 palette offset
// (16); 16 size of this record again (20).
//
// A DIB: a BITMAPINFOHEADER (40 bytes; 108 and 124 byte forms read too):
//   0 header size; 4 width; 8 height (negative: rows top down); 12 planes
//   (1); 14 bits per pixel; 16 compression (0 RGB, 3 bit fields); 20 image
//   size; 24, 28 resolution; 32 colours used; 36 colours important; then
//   the colour table (4 bytes an entry; three masks for bit fields) and the
//   rows, each padded to 4 bytes.
#ifndef QORVEX_DRAWING_EMF_H
#define QORVEX_DRAWING_EMF_H

#include <cstdint>
#include <span>
#include <vector>

#include <qorvex/qorvex.h>

namespace QorvexR::emf {

inline constexpr std::uint32_t kHeader = 1;
inline constexpr std::uint32_t kEof = 14;
inline constexpr std::uint32_t kSaveDc = 33;
inline constexpr std::uint32_t kRestoreDc = 34;
inline constexpr std::uint32_t kModifyWorldTransform = 36;
inline constexpr std::uint32_t kStretchDiBits = 81;

inline constexpr std::uint32_t kSignature = 0x464D4520;
inline constexpr std::uint32_t kHeaderSize = 108;
inline constexpr std::uint32_t kMinHeaderSize = 88;
inline constexpr std::uint32_t kStretchDiBitsFixed = 80;
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;

// The reference device of the metafiles written: a 96 dpi screen.
inline constexpr std::int32_t kDeviceDpi = 96;

struct RectL {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Header {
  RectL bounds;
  RectL frame;
  std::uint32_t bytes = 0;
  std::uint32_t records = 0;
  std::uint16_t handles = 0;
  std::uint32_t headerSize = 0;
};

struct RecordView {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> bytes;  // the whole record, type and size included
};

// Results of the readers.
enum Result : int {
  kOk = 0,
  kTooShort = -1,      // fewer bytes than the header needs
  kNotEmf = -2,        // no header record or signature
  kBadSize = -3,       // a size field disagrees with the data
  kBadRecord = -4,     // a record size below 8, not a multiple of 4, or past the end
  kNoEof = -5,         // the records end without EOF
  kBadBitmap = -6,     // a bitmap record whose offsets or sizes leave the record
};

// Checks data as a whole metafile: the header's sizes against the data, every
// record's size, the bitmap records' offsets and sizes, the EOF record last.
// With records, the records (header and EOF included) are listed.
int Parse(std::span<const std::uint8_t> data, Header& header, std::vector<RecordView>* records = nullptr);

// Where the parts of a DIB lie.
struct DibLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;       // rows, positive
  bool topDown = false;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::size_t infoBytes = 0;     // header and colour table
  std::size_t bitsBytes = 0;     // the rows
};

// Checks a DIB whose bits follow its header and colour table in dib (extra
// bytes after the bits are allowed). False when a size is unusable or the
// data is shorter than the DIB.
bool ReadDibLayout(std::span<const std::uint8_t> dib, DibLayout& layout);

// Decodes the pixels of a DIB (1, 4, 8, 24, 32 bits, RGB, or 16 and 32 bits
// with the standard masks, up to 2^24 pixels) into img; false for other
// forms.
bool DecodeDib(std::span<const std::uint8_t> dib, Image& img);

// A 32-bit bottom-up DIB of img (header and rows).
std::vector<std::uint8_t> EncodeDib(const Image& img);

// Builds a metafile: a header for the given bounds, the records added, EOF.
class Writer {
 public:
  // bounds inclusive, in pixels of the reference device.
  explicit Writer(RectL bounds);
  // Draws the DIB dib (checked with ReadDibLayout) into the rectangle
  // (x, y, cx, cy). False, nothing added, when dib is not a usable DIB.
  bool StretchDib(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                  std::span<const std::uint8_t> dib);
  // Copies a whole record (type and size included; checked by the caller).
  void Raw(std::span<const std::uint8_t> record);
  // Object handles the records use (the header says at least 1).
  void NeedHandles(std::uint16_t n);
  std::vector<std::uint8_t> Finish();

 private:
  RectL bounds_;
  std::vector<std::uint8_t> body_;
  std::uint32_t records_ = 0;
  std::uint16_t handles_ = 1;
};

// A metafile of the image drawn at (0, 0) with its own size; empty for an
// image without pixels.
std::vector<std::uint8_t> FromImage(const Image& img);

// Draws the metafile src into a new metafile with the bounds (0, 0, width,
// height): its records scaled from its own bounds, between a saved and a
// restored device state. An empty vector when src is not a valid metafile.
std::vector<std::uint8_t> Embed(std::span<const std::uint8_t> src, std::int32_t width, std::int32_t height);

// Plays the metafile data onto g, its bounds mapped onto dest (logical
// units of g): the bitmap records, under the scaling and moving parts of the
// world transforms the metafile sets (saved and restored with the device
// state). Other records are passed by. False when data is not a valid
// metafile.
bool Play(std::span<const std::uint8_t> data, Graphics& g, Rect dest);

// True when the records between header and EOF draw anything.
bool DrawsAnything(std::span<const RecordView> records);

}  // namespace QorvexR::emf

#endif  // QORVEX_DRAWING_EMF_H
