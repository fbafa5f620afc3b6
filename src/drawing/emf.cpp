/*
 * Checks, builds and plays enhanced metafiles, and reads and writes the bitmaps inside them. Parse
 * walks the records and must return kOk before Embed or Play uses its views, which point into the
 * caller's data; ReadDibLayout plays the same part for a bitmap before DecodeDib or
 * Writer::StretchDib touches it. A Writer gathers whole records in body_, and Finish puts the
 * header, whose totals are known only then, before them and the end record after them. FromImage
 * and Embed build on Writer, while Play tracks a world transform and draws the bitmap records onto
 * a Graphics.
 */
#include "drawing/emf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "drawing/byte_sink.h"
#include "read/record_reader.h"

namespace QorvexR::emf {
namespace {

constexpr std::uint32_t kDibRgb = 0;
constexpr std::uint32_t kDibBitFields = 3;
constexpr std::size_t kInfoHeader = 40;

// Reference device: 1920 x 1080 pixels at 96 dpi.
constexpr std::int32_t kDevicePixelsX = 1920, kDevicePixelsY = 1080;
// At 96 dpi, 1920 pixels are 508 mm and 1080 are 285.75 mm, rounded up.
constexpr std::int32_t kDeviceMmX = 508, kDeviceMmY = 286;

std::int32_t I32(const RecBody& b, std::size_t off) {
  std::uint32_t v = 0;
  b.U32(off, v);
  return static_cast<std::int32_t>(v);
}

// A value cut to the 32-bit range the records hold (one short of the
// lowest, so that an edge can still be moved by one).
std::int32_t Fit32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min() + 1,
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Pixels of the reference device to 0.01 mm.
std::int32_t ToHundredthMm(std::int64_t px) { return Fit32(px * 2540 / kDeviceDpi); }

// A byte range [off, off + n) inside a record of size size.
bool Inside(std::uint32_t off, std::uint32_t n, std::size_t size) {
  // Subtracting cannot wrap once off is known to be within size, while off + n could: 0xFFFFFFF0 +
  // 0x20 is 16 in 32 bits.
  return off <= size && n <= size - off;
}

// Offsets count from the record's start and must lie behind the fixed fields. Only the ranges are
// checked here; the bitmap itself is left to ReadDibLayout.
bool CheckStretchDiBits(const RecBody& rec) {
  std::uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
  if (!rec.U32(48, offBmi) || !rec.U32(52, cbBmi) || !rec.U32(56, offBits) || !rec.U32(60, cbBits)) return false;
  if (cbBmi == 0) return cbBits == 0;  // a record without a bitmap draws nothing
  return offBmi >= kStretchDiBitsFixed && Inside(offBmi, cbBmi, rec.size()) &&
         offBits >= kStretchDiBitsFixed && Inside(offBits, cbBits, rec.size());
}

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16 bytes.
std::size_t RowBytes(std::int32_t width, std::uint16_t bits) {
  return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
}

}  // namespace

// header is filled before the records are walked, so it holds the file's values even when the
// result is kBadRecord, kBadBitmap or kNoEof; records then holds those accepted so far.
int Parse(std::span<const std::uint8_t> data, Header& header, std::vector<RecordView>* records) {
  header = Header{};
  if (records) records->clear();
  const RecBody all(data.data(), data.size());
  // This test lets the fixed fields, the last of them ending at byte 68, be read without looking
  // at each result.
  if (data.size() < kMinHeaderSize) return kTooShort;
  std::uint32_t type = 0, size = 0, signature = 0, bytes = 0, count = 0;
  all.U32(0, type);
  all.U32(4, size);
  all.U32(40, signature);
  if (type != kHeader || signature != kSignature) return kNotEmf;
  all.U32(48, bytes);
  all.U32(52, count);
  if (size < kMinHeaderSize || size % 4 != 0 || bytes < size || bytes > data.size() || bytes % 4 != 0) return kBadSize;
  std::uint32_t nDesc = 0, offDesc = 0;
  all.U32(60, nDesc);
  all.U32(64, offDesc);
  // nDesc counts 16-bit units. Comparing it with size / 2 first keeps nDesc * 2 from wrapping.
  if (nDesc != 0 && (nDesc > size / 2 || offDesc < kMinHeaderSize || !Inside(offDesc, nDesc * 2, size)))
    return kBadSize;  // the description lies inside the header record, after its fixed fields
  header.bounds = {I32(all, 8), I32(all, 12), I32(all, 16), I32(all, 20)};
  header.frame = {I32(all, 24), I32(all, 28), I32(all, 32), I32(all, 36)};
  header.bytes = bytes;
  header.records = count;
  std::uint16_t handles = 0;
  all.U16(56, handles);
  header.handles = handles;
  header.headerSize = size;

  std::size_t pos = 0;
  while (pos < bytes) {
    std::uint32_t rtype = 0, rsize = 0;
    if (!all.U32(pos, rtype) || !all.U32(pos + 4, rsize)) return kBadRecord;
    // A record has at least its type and size, 8 bytes, so pos moves on each time and the loop
    // ends. The first record walked is the header itself.
    if (rsize < 8 || rsize % 4 != 0 || rsize > bytes - pos) return kBadRecord;
    const RecBody rec(data.data() + pos, rsize);
    if (rtype == kStretchDiBits && (rsize < kStretchDiBitsFixed || !CheckStretchDiBits(rec))) return kBadBitmap;
    if (records) records->push_back({rtype, data.subspan(pos, rsize)});
    pos += rsize;
    if (rtype == kEof) return rsize >= 20 ? kOk : kBadRecord;
  }
  return kNoEof;
}

bool ReadDibLayout(std::span<const std::uint8_t> dib, DibLayout& layout) {
  layout = DibLayout{};
  const RecBody b(dib.data(), dib.size());
  std::uint32_t hsize = 0, compression = 0, clrUsed = 0, imageSize = 0;
  std::uint16_t planes = 0, bits = 0;
  if (!b.U32(0, hsize) || (hsize != kInfoHeader && hsize != 108 && hsize != 124) || dib.size() < hsize) return false;
  const std::int32_t width = I32(b, 4), height = I32(b, 8);
  b.U16(12, planes);
  b.U16(14, bits);
  b.U32(16, compression);
  b.U32(20, imageSize);
  b.U32(32, clrUsed);
  // A negative height marks rows stored top first. The lowest 32-bit value has no positive
  // counterpart, so it is refused.
  if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min() || planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  std::size_t colours = 0;
  if (bits <= 8) {
    const std::uint32_t maxColours = 1u << bits;
    if (clrUsed > maxColours) return false;
    // A count of 0 stands for the full table: 4 bits then give 16 colours, 64 bytes.
    colours = clrUsed != 0 ? clrUsed : maxColours;
  } else if (clrUsed <= 256) {
    colours = clrUsed;
  } else {
    return false;
  }
  std::size_t info = hsize + colours * 4;
  if (compression == kDibBitFields) {
    if (bits != 16 && bits != 32) return false;
    if (hsize == kInfoHeader) info += 12;  // the three masks follow the 40-byte header
  } else if (compression != kDibRgb) {
    return false;
  }
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
  const std::size_t row = RowBytes(width, bits);
  // Divides instead of multiplying, so that info plus all rows is known to fit 32 bits; row is at
  // least 4 because width is positive.
  if (rows > (std::numeric_limits<std::uint32_t>::max() - info) / row) return false;
  const std::size_t bitsBytes = row * rows;
  if (info > dib.size() || bitsBytes > dib.size() - info) return false;
  layout = {width, static_cast<std::int32_t>(rows), height < 0, bits, compression, info, bitsBytes};
  return true;
}

// Pixels come out as 0xFFRRGGBB, top row first. img is touched only on success, since the work
// goes into out.
bool DecodeDib(std::span<const std::uint8_t> dib, Image& img) {
  DibLayout l;
  if (!ReadDibLayout(dib, l)) return false;
  std::uint32_t hsize = 0;
  RecBody(dib.data(), dib.size()).U32(0, hsize);
  const std::uint8_t* palette = dib.data() + hsize;
  const std::size_t paletteEntries = l.bitCount <= 8 ? (l.infoBytes - hsize) / 4 : 0;
  if (l.compression == kDibBitFields) {
    // The masks begin at 40 in both cases: behind the short header, or as fields inside the longer
    // ones.
    const RecBody masks(dib.data() + (hsize == kInfoHeader ? hsize : 40), 12);
    std::uint32_t r = 0, g = 0, b = 0;
    masks.U32(0, r);
    masks.U32(4, g);
    masks.U32(8, b);
    // The pixel loop below has fixed shifts, so other masks, such as 16-bit 5-6-5, are refused.
    const bool standard = (l.bitCount == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) ||
                          (l.bitCount == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F);
    if (!standard) return false;
  }
  // Caps the picture at 16,777,216 pixels, 4096 x 4096 for a square one, before 4 bytes for each
  // are allocated.
  if (static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(l.height) > (1u << 24)) return false;
  Image out;
  out.width = l.width;
  out.height = l.height;
  out.pixels.assign(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height), 0xFF000000u);
  const std::size_t row = RowBytes(l.width, l.bitCount);
  const std::uint8_t* bits = dib.data() + l.infoBytes;
  auto fromPalette = [&](std::size_t ix) -> std::uint32_t {
    if (ix >= paletteEntries) return 0xFF000000u;
    const std::uint8_t* p = palette + ix * 4;
    return 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  };
  for (std::int32_t y = 0; y < l.height; ++y) {
    const std::uint8_t* src = bits + static_cast<std::size_t>(y) * row;
    const std::int32_t outRow = l.topDown ? y : l.height - 1 - y;
    std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(outRow) * static_cast<std::size_t>(l.width);
    for (std::int32_t x = 0; x < l.width; ++x) {
      const std::size_t ux = static_cast<std::size_t>(x);
      switch (l.bitCount) {
        case 1: dst[x] = fromPalette((src[ux / 8] >> (7 - ux % 8)) & 1); break;
        case 4: dst[x] = fromPalette((src[ux / 2] >> (ux % 2 ? 0 : 4)) & 0xF); break;
        case 8: dst[x] = fromPalette(src[ux]); break;
        case 16: {
          const std::uint32_t v = src[ux * 2] | (src[ux * 2 + 1] << 8);
          // Repeats the top bits at the bottom so that the full range is reached: 31 becomes 248 |
          // 7 = 255, and 16 becomes 132.
          auto five = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
          dst[x] = 0xFF000000u | (five((v >> 10) & 31) << 16) | (five((v >> 5) & 31) << 8) | five(v & 31);
          break;
        }
        case 24:
          dst[x] = 0xFF000000u | (std::uint32_t{src[ux * 3 + 2]} << 16) | (std::uint32_t{src[ux * 3 + 1]} << 8) |
                   src[ux * 3];
          break;
        default:  // 32: blue, green, red, unused
          dst[x] = 0xFF000000u | (std::uint32_t{src[ux * 4 + 2]} << 16) | (std::uint32_t{src[ux * 4 + 1]} << 8) |
                   src[ux * 4];
          break;
      }
    }
  }
  img = std::move(out);
  return true;
}

std::vector<std::uint8_t> EncodeDib(const Image& img) {
  ByteSink s;
  const std::size_t w = static_cast<std::size_t>(img.width), h = static_cast<std::size_t>(img.height);
  s.U32(kInfoHeader).I32(img.width).I32(img.height).U16(1).U16(32).U32(kDibRgb)
      .U32(static_cast<std::uint32_t>(w * h * 4)).I32(3780).I32(3780).U32(0).U32(0);  // 96 dpi in pixels per metre
  // The positive height written above means bottom row first. The decrement inside the test lets
  // the unsigned y run from h - 1 down to 0.
  for (std::size_t y = h; y-- > 0;)
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t p = img.pixels[y * w + x];
      s.U8(static_cast<std::uint8_t>(p)).U8(static_cast<std::uint8_t>(p >> 8)).U8(static_cast<std::uint8_t>(p >> 16)).U8(0);
    }
  return s.Take();
}

Writer::Writer(RectL bounds) : bounds_(bounds) {}

bool Writer::StretchDib(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                        std::span<const std::uint8_t> dib) {
  DibLayout l;
  if (!ReadDibLayout(dib, l)) return false;
  // ReadDibLayout yields multiples of 4 for both parts, so no padding comes between them. Play
  // depends on that: it draws a bitmap only when offBits equals offBmi + cbBmi.
  const std::size_t info = (l.infoBytes + 3) & ~std::size_t{3};
  const std::size_t bits = (l.bitsBytes + 3) & ~std::size_t{3};
  if (info + bits > std::numeric_limits<std::uint32_t>::max() - kStretchDiBitsFixed) return false;
  const std::uint32_t size = static_cast<std::uint32_t>(kStretchDiBitsFixed + info + bits);
  ByteSink s;
  // The fields before the bitmap come to 80 bytes and must stay where CheckStretchDiBits and Play
  // read them: destination at 24, source at 32, offsets and sizes at 48, destination extent at 72.
  s.U32(kStretchDiBits).U32(size);
  s.I32(x).I32(y).I32(Fit32(std::int64_t{x} + cx - 1)).I32(Fit32(std::int64_t{y} + cy - 1));  // bounds
  s.I32(x).I32(y).I32(0).I32(0).I32(l.width).I32(l.height);  // destination corner, source rectangle
  s.U32(kStretchDiBitsFixed).U32(static_cast<std::uint32_t>(l.infoBytes));
  s.U32(static_cast<std::uint32_t>(kStretchDiBitsFixed + info)).U32(static_cast<std::uint32_t>(l.bitsBytes));
  s.U32(0).U32(kSrcCopy).I32(cx).I32(cy);
  s.Bytes(dib.first(l.infoBytes)).Zeros(info - l.infoBytes);
  s.Bytes(dib.subspan(l.infoBytes, l.bitsBytes)).Zeros(bits - l.bitsBytes);
  Raw(s.bytes());
  return true;
}

// record must be one whole record with its type and size, because each call adds one to the
// header's record count.
void Writer::Raw(std::span<const std::uint8_t> record) {
  body_.insert(body_.end(), record.begin(), record.end());
  ++records_;
}

// Only ever raises the count, so that the handle table is large enough for copied records that use
// objects.
void Writer::NeedHandles(std::uint16_t n) { handles_ = std::max(handles_, n); }

std::vector<std::uint8_t> Writer::Finish() {
  constexpr std::uint32_t kEofSize = 20;
  const std::uint32_t total = static_cast<std::uint32_t>(kHeaderSize + body_.size() + kEofSize);
  ByteSink s;
  // The header's fields come to 108 bytes; kHeaderSize must match, as both the size field and
  // total use it.
  s.U32(kHeader).U32(kHeaderSize);
  s.I32(bounds_.left).I32(bounds_.top).I32(bounds_.right).I32(bounds_.bottom);
  s.I32(ToHundredthMm(bounds_.left)).I32(ToHundredthMm(bounds_.top));
  // The far edge is converted one pixel further and pulled back by one unit: right 95 gives 96
  // pixels, 2540 hundredths of a millimetre, so 2539.
  s.I32(ToHundredthMm(std::int64_t{bounds_.right} + 1) - 1).I32(ToHundredthMm(std::int64_t{bounds_.bottom} + 1) - 1);
  s.U32(kSignature).U32(0x00010000).U32(total).U32(records_ + 2);
  s.U16(handles_).U16(0);
  s.U32(0).U32(0).U32(0);  // no description, no palette
  s.I32(kDevicePixelsX).I32(kDevicePixelsY).I32(kDeviceMmX).I32(kDeviceMmY);
  s.U32(0).U32(0).U32(0);  // no pixel format, no OpenGL
  s.I32(kDeviceMmX * 1000).I32(kDeviceMmY * 1000);
  s.Bytes(body_);
  s.U32(kEof).U32(kEofSize).U32(0).U32(16).U32(kEofSize);
  return s.Take();
}

// Gives an empty vector on failure. The pixel count is tested because EncodeDib indexes by width
// and height alone.
std::vector<std::uint8_t> FromImage(const Image& img) {
  if (img.width <= 0 || img.height <= 0 ||
      img.pixels.size() != static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height))
    return {};
  Writer w({0, 0, img.width - 1, img.height - 1});
  if (!w.StretchDib(0, 0, img.width, img.height, EncodeDib(img))) return {};
  return w.Finish();
}

// Records that only set state count as drawing too; a header and an end record alone do not.
bool DrawsAnything(std::span<const RecordView> records) {
  for (const RecordView& r : records)
    if (r.type != kHeader && r.type != kEof) return true;
  return false;
}

// The source's records are copied unchanged between a saved and a restored state, behind a
// transform; its header and end record are dropped because Finish writes new ones. An empty result
// means that Parse refused src.
std::vector<std::uint8_t> Embed(std::span<const std::uint8_t> src, std::int32_t width, std::int32_t height) {
  Header h;
  std::vector<RecordView> records;
  if (Parse(src, h, &records) != kOk) return {};
  if (width <= 0 || height <= 0 || !DrawsAnything(records)) {
    // Nothing to draw at a size: the picture of an object that draws nothing.
    return Writer({0, 0, 1, 1}).Finish();
  }
  Writer w({0, 0, width - 1, height - 1});
  w.NeedHandles(h.handles);
  const double srcW = static_cast<double>(h.bounds.right) - h.bounds.left + 1;
  const double srcH = static_cast<double>(h.bounds.bottom) - h.bounds.top + 1;
  // With bounds 10 to 109 and width 50, srcW is 100, sx is 0.5 and the shift is -5, so 10 lands on
  // 0 and 110 on 50.
  const float sx = srcW > 0 ? static_cast<float>(width / srcW) : 1.0f;
  const float sy = srcH > 0 ? static_cast<float>(height / srcH) : 1.0f;
  ByteSink save;
  save.U32(kSaveDc).U32(8);
  w.Raw(save.bytes());
  ByteSink xform;  // scale and move the source's bounds onto (0, 0, width, height), applied first
  xform.U32(kModifyWorldTransform).U32(36).F32(sx).F32(0).F32(0).F32(sy);
  xform.F32(static_cast<float>(-static_cast<double>(h.bounds.left) * sx));  // negated as a double: INT32_MIN is a bound too
  xform.F32(static_cast<float>(-static_cast<double>(h.bounds.top) * sy)).U32(2);  // MWT_LEFTMULTIPLY
  w.Raw(xform.bytes());
  for (const RecordView& r : records)
    if (r.type != kHeader && r.type != kEof) w.Raw(r.bytes);
  ByteSink restore;
  // -1 goes back to the latest saved state, which is the one saved above when the source's own
  // saves and restores balance.
  restore.U32(kRestoreDc).U32(12).I32(-1);
  w.Raw(restore.bytes());
  return w.Finish();
}

}  // namespace QorvexR::emf

namespace QorvexR::emf {
namespace {

// The scaling and moving parts of a world transform: x' = sx x + dx.
struct Scale {
  double sx = 1, sy = 1, dx = 0, dy = 0;
};

float F32At(const RecBody& b, std::size_t off) {
  std::uint32_t bits = 0;
  b.U32(off, bits);
  float f;
  std::memcpy(&f, &bits, 4);
  return std::isfinite(f) ? f : 0.0f;
}

// The part (x, y, cx, cy) of img; the whole image when it covers it.
Image Crop(const Image& img, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
  if (x <= 0 && y <= 0 && cx >= img.width && cy >= img.height) return img;
  // The corner is clamped first, then the extent against what is left: from x 80 of 100, 50
  // columns become 20. The part may be empty.
  x = std::clamp(x, 0, img.width);
  y = std::clamp(y, 0, img.height);
  cx = std::clamp(cx, 0, img.width - x);
  cy = std::clamp(cy, 0, img.height - y);
  Image out;
  out.width = cx;
  out.height = cy;
  out.pixels.reserve(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy));
  for (std::int32_t r = 0; r < cy; ++r) {
    const auto from = img.pixels.begin() + (static_cast<std::ptrdiff_t>(y + r) * img.width + x);
    out.pixels.insert(out.pixels.end(), from, from + cx);
  }
  return out;
}

}  // namespace

// Returns true whenever Parse accepts the data, even if nothing gets drawn. Records other than the
// four kinds handled in the switch are passed over.
bool Play(std::span<const std::uint8_t> data, Graphics& g, Rect dest) {
  Header h;
  std::vector<RecordView> records;
  if (Parse(data, h, &records) != kOk) return false;
  const double bw = static_cast<double>(h.bounds.right) - h.bounds.left + 1;
  const double bh = static_cast<double>(h.bounds.bottom) - h.bounds.top + 1;
  if (bw <= 0 || bh <= 0) return true;  // an empty picture
  const double kx = dest.width / bw, ky = dest.height / bh;
  std::vector<Scale> saved;
  Scale world;
  auto toDest = [&](double v, bool horizontal) -> std::int32_t {
    // Applies the world transform first, then the move from the source's bounds to dest. Clamping
    // before the cast avoids an undefined conversion, and 1e9 lets the difference of two results,
    // at most 2e9, still fit 32 bits.
    const double d = horizontal ? dest.x + (world.sx * v + world.dx - h.bounds.left) * kx
                                : dest.y + (world.sy * v + world.dy - h.bounds.top) * ky;
    return std::isfinite(d) ? static_cast<std::int32_t>(std::clamp(std::floor(d + 0.5), -1e9, 1e9)) : 0;
  };
  for (const RecordView& r : records) {
    const RecBody b(r.bytes.data(), r.bytes.size());
    switch (r.type) {
      case kSaveDc: saved.push_back(world); break;
      case kRestoreDc:
        if (!saved.empty()) {
          world = saved.back();
          saved.pop_back();
        }
        break;
      case kModifyWorldTransform: {
        std::uint32_t mode = 0;
        b.U32(32, mode);
        const Scale m{F32At(b, 8), F32At(b, 20), F32At(b, 24), F32At(b, 28)};
        if (mode == 1) {
          world = Scale{};
        } else if (mode == 2) {  // m applied first
          // With world x' = 0.5x + 10 and m x' = 2x + 4, this gives x + 12, while the mode 3
          // branch gives x + 24.
          world = {world.sx * m.sx, world.sy * m.sy, world.sx * m.dx + world.dx, world.sy * m.dy + world.dy};
        } else if (mode == 3) {  // m applied last
          world = {m.sx * world.sx, m.sy * world.sy, m.sx * world.dx + m.dx, m.sy * world.dy + m.dy};
        }
        break;
      }
      case kStretchDiBits: {
        std::uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
        b.U32(48, offBmi);
        b.U32(52, cbBmi);
        b.U32(56, offBits);
        b.U32(60, cbBits);
        if (cbBmi == 0 || offBits != offBmi + cbBmi) break;  // only header, colours and rows in one piece
        Image img;
        // Parse has checked both ranges, so subspan stays inside the record. A bitmap that cannot
        // be decoded is skipped and the rest is still drawn.
        if (!DecodeDib(r.bytes.subspan(offBmi, std::size_t{cbBmi} + cbBits), img)) break;
        const std::int32_t x = I32(b, 24), y = I32(b, 28), cx = I32(b, 72), cy = I32(b, 76);
        const Image part = Crop(img, I32(b, 32), I32(b, 36), I32(b, 40), I32(b, 44));
        const std::int32_t x0 = toDest(x, true), y0 = toDest(y, false);
        const std::int32_t x1 = toDest(static_cast<double>(x) + cx, true), y1 = toDest(static_cast<double>(y) + cy, false);
        g.DrawImage({std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)}, part);
        break;
      }
      default: break;
    }
  }
  return true;
}

}  // namespace QorvexR::emf
