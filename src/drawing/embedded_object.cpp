/*
 * Finds the storage that holds an embedded object and turns its cached picture into an enhanced
 * metafile. XP_GetObjectData scans a sheet for the OBJ record and opens the storage its id names.
 * RenderPresentation goes through such a storage's presentation streams, loading them with
 * ReadStream; RenderPresentationStream steps over a stream's header and picks emf::Embed,
 * RenderDib or RenderWmf by its format. Bitmaps travel as views into the loaded bytes, so those
 * must stay alive until emf::Writer has copied them.
 */
#include "drawing/embedded_object.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "drawing/emf.h"
#include "engine/fcb.h"
#include "read/record_reader.h"
#include "read/sheet_scan.h"

namespace QorvexR {
namespace {

constexpr std::uint32_t kFormatWmf = 3;
constexpr std::uint32_t kFormatDib = 8;
constexpr std::uint32_t kFormatEmf = 14;
constexpr std::uint32_t kAspectContent = 1;
// The escape stops at the O, which is no hexadecimal digit, so this is the byte 2 and seven
// letters.
constexpr std::string_view kPresPrefix = "\x02OlePres";
// Presentation streams larger than this are not read.
constexpr std::int64_t kMaxPresentation = 64 * 1024 * 1024;

// Windows metafile records used here (function numbers).
constexpr std::uint16_t kWmfEof = 0x0000;
constexpr std::uint16_t kWmfSetWindowOrg = 0x020B;
constexpr std::uint16_t kWmfSetWindowExt = 0x020C;
constexpr std::uint16_t kWmfDibBitBlt = 0x0940;
constexpr std::uint16_t kWmfDibStretchBlt = 0x0B41;
constexpr std::uint16_t kWmfStretchDib = 0x0F43;
constexpr std::uint32_t kWmfPlaceableKey = 0x9AC6CDD7;

std::int16_t S16(const RecBody& b, std::size_t off) {
  std::uint16_t v = 0;
  b.U16(off, v);
  return static_cast<std::int16_t>(v);
}

struct WmfBlit {
  std::int32_t x, y, cx, cy;
  std::span<const std::uint8_t> dib;
};

// The bitmap records of a Windows metafile mapped from its window onto
// (0, 0, width, height): kPresentationDrawn when at least one was drawn.
int RenderWmf(std::span<const std::uint8_t> wmf, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& out) {
  RecBody all(wmf.data(), wmf.size());
  std::size_t pos = 0;
  std::uint32_t key = 0;
  std::int32_t orgX = 0, orgY = 0, extX = 0, extY = 0;
  if (all.U32(0, key) && key == kWmfPlaceableKey) {
    // Placeable header: key, handle, bounding box (left, top, right, bottom), units per inch, reserved, checksum.
    orgX = S16(all, 6);
    orgY = S16(all, 8);
    extX = S16(all, 10) - orgX;
    extY = S16(all, 12) - orgY;
    pos = 22;
  }
  std::uint16_t type = 0, headerWords = 0;
  if (!all.U16(pos, type) || !all.U16(pos + 2, headerWords) || (type != 1 && type != 2) || headerWords != 9)
    return kPresentationUnreadable;
  pos += 18;
  std::vector<WmfBlit> blits;
  while (true) {
    std::uint32_t words = 0;
    std::uint16_t fn = 0;
    if (!all.U32(pos, words) || !all.U16(pos + 4, fn)) break;
    // words counts the whole record, its own size field and the function number included; less
    // than 3 cannot be right, and 0 would keep pos from moving on. Dividing the bytes left avoids
    // doubling words. A cut record ends the loop but keeps the bitmaps already collected.
    if (words < 3 || words > (wmf.size() - pos) / 2) break;
    const std::size_t size = static_cast<std::size_t>(words) * 2;
    const RecBody r(wmf.data() + pos, size);
    if (fn == kWmfEof) break;
    std::size_t dibAt = 0;
    WmfBlit b{};
    switch (fn) {
      // Parameters are stored last first, so y comes before x. The bitmaps are mapped after the
      // loop, so the last origin and extent read hold for all of them.
      case kWmfSetWindowOrg: orgY = S16(r, 6); orgX = S16(r, 8); break;
      case kWmfSetWindowExt: extY = S16(r, 6); extX = S16(r, 8); break;
      case kWmfStretchDib:  // rop (4), usage, src h, src w, src y, src x, dest h, dest w, dest y, dest x
        // Offsets count from the record's start: 6 bytes of size and function, 4 of raster
        // operation and nine 16-bit parameters put the bitmap at 28. The two forms below have
        // eight and six parameters, hence 26 and 22.
        b = {S16(r, 26), S16(r, 24), S16(r, 22), S16(r, 20), {}};
        dibAt = 28;
        break;
      case kWmfDibStretchBlt:  // rop (4), src h, src w, src y, src x, dest h, dest w, dest y, dest x
        b = {S16(r, 24), S16(r, 22), S16(r, 20), S16(r, 18), {}};
        dibAt = 26;
        break;
      case kWmfDibBitBlt:  // rop (4), src y, src x, height, width, dest y, dest x
        b = {S16(r, 20), S16(r, 18), S16(r, 16), S16(r, 14), {}};
        dibAt = 22;
        break;
      default: break;
    }
    emf::DibLayout layout;
    if (dibAt != 0 && dibAt < size && emf::ReadDibLayout(r.From(dibAt), layout)) {
      b.dib = r.From(dibAt);
      blits.push_back(b);
    }
    pos += size;
  }
  if (blits.empty()) return kPresentationUnreadable;
  if (extX == 0 || extY == 0) {
    // No window given: the bitmaps' own extent.
    std::int32_t right = 0, bottom = 0;
    orgX = orgY = std::numeric_limits<std::int32_t>::max();
    for (const WmfBlit& b : blits) {
      orgX = std::min(orgX, b.x);
      orgY = std::min(orgY, b.y);
      right = std::max(right, b.x + b.cx);
      bottom = std::max(bottom, b.y + b.cy);
    }
    extX = right - orgX;
    extY = bottom - orgY;
  }
  if (width <= 0 || height <= 0 || extX == 0 || extY == 0) {
    out = emf::Writer({0, 0, 1, 1}).Finish();
    return kPresentationDrawn;
  }
  emf::Writer w({0, 0, width - 1, height - 1});
  // Both edges of a blit are mapped and its width is their difference, so neighbours share an edge
  // and rounding leaves no gap: with orgX 0, extX 3 and width 100, the edges 0, 1, 2, 3 land on 0,
  // 33, 66, 100.
  auto mapX = [&](std::int64_t x) { return static_cast<std::int32_t>((x - orgX) * width / extX); };
  auto mapY = [&](std::int64_t y) { return static_cast<std::int32_t>((y - orgY) * height / extY); };
  for (const WmfBlit& b : blits) {
    const std::int32_t x0 = mapX(b.x), y0 = mapY(b.y);
    w.StretchDib(x0, y0, mapX(std::int64_t{b.x} + b.cx) - x0, mapY(std::int64_t{b.y} + b.cy) - y0, b.dib);
  }
  out = w.Finish();
  return kPresentationDrawn;
}

// Stretches one bitmap over the whole picture. The bitmap is checked before the size, so bad data
// is reported unreadable even when nothing would be drawn.
int RenderDib(std::span<const std::uint8_t> dib, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& out) {
  emf::DibLayout layout;
  if (!emf::ReadDibLayout(dib, layout)) return kPresentationUnreadable;
  if (width <= 0 || height <= 0) {
    out = emf::Writer({0, 0, 1, 1}).Finish();
    return kPresentationDrawn;
  }
  emf::Writer w({0, 0, width - 1, height - 1});
  w.StretchDib(0, 0, width, height, dib);
  out = w.Finish();
  return kPresentationDrawn;
}

// The names of the presentation streams of storage, in order.
std::vector<std::string> PresentationStreams(cfb::Storage& storage) {
  std::vector<std::string> names;
  for (std::string& n : storage.ElementNames())
    if (n.size() > kPresPrefix.size() && n.compare(0, kPresPrefix.size(), kPresPrefix) == 0) names.push_back(std::move(n));
  // The order in which the storage lists its elements is not relied on; numbers of equal length
  // sort as text just as they do by value.
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadStream(cfb::Storage& storage, const std::string& name, std::vector<std::uint8_t>& out) {
  cfb::Stream* s = nullptr;
  if (storage.OpenStream(name, s) != cfb::kOk || s == nullptr) return false;
  const std::int64_t size = s->Size();
  // Checked before the buffer is sized, so an oversized stream costs no memory.
  if (size < 0 || size > kMaxPresentation) return false;
  out.assign(static_cast<std::size_t>(size), 0);
  if (s->Seek(0) != 0) return false;
  return s->Read(out.data(), out.size()) == size;
}

}  // namespace

std::string ObjectStorageName(std::uint32_t id) {
  // Three letters, eight digits and the terminator fill the 12 bytes exactly; id 0x1A2B gives
  // MBD00001a2b.
  char name[12];
  std::snprintf(name, sizeof name, "MBD%08x", id);
  return name;
}

std::int32_t XP_GetObjectData(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t lOffset,
                              cfb::Storage** lpStorage, std::int32_t nObjFlg) {
  if (lpStorage) *lpStorage = nullptr;
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr || !fcb->fReadMode || fcb->pBookFcb == nullptr) return -3;
  TBookFcb& book = *fcb->pBookFcb;
  bool found = false;
  std::uint32_t id = 0;
  // The callback returns true to go on and false to stop. With nObjFlg 1 the first OBJ at or after
  // lOffset ends the search, whether or not an id can be read from it.
  ScanSheetRecords(book, SheetNo, [&](const RecordReader& rd) {
    if (rd.pos() < lOffset || rd.id() != kRecObj) return true;
    if (nObjFlg != 1) return true;  // passed by: the search goes on to the sheet's EOF
    const RecBody& b = rd.body();
    // The size test comes first because the subtraction is unsigned and would wrap on a shorter
    // body. In a body of 60 bytes the id is at 52 and the end sub-record at 56.
    found = b.size() >= 8 && b.U32(b.size() - 8, id);
    return false;
  });
  if (!found || lpStorage == nullptr || !book.pStg) return -1;
  cfb::Storage* storage = nullptr;
  if (book.pStg->Root().OpenStorage(ObjectStorageName(id), storage) != cfb::kOk || storage == nullptr) return -1;
  *lpStorage = storage;
  return 0;
}

int RenderPresentationStream(std::span<const std::uint8_t> stream, std::int32_t width, std::int32_t height,
                             std::vector<std::uint8_t>& emf, std::uint32_t* aspect) {
  emf.clear();
  const RecBody b(stream.data(), stream.size());
  std::uint32_t marker = 0, format = 0, tdSize = 0;
  if (!b.U32(0, marker)) return kPresentationUnreadable;
  std::size_t pos = 4;
  if (marker == 0xFFFFFFFFu || marker == 0xFFFFFFFEu) {
    if (!b.U32(pos, format)) return kPresentationUnreadable;
    pos += 4;
  } else {
    return kPresentationUnreadable;  // no format, or a registered format name: nothing to draw
  }
  // tdSize includes its own 4 bytes: 4 means no target device, 20 means 16 more bytes to skip. The
  // U32 that succeeded at pos keeps the subtraction from wrapping.
  if (!b.U32(pos, tdSize) || tdSize < 4 || tdSize - 4 > stream.size() - pos - 4) return kPresentationUnreadable;
  pos += 4 + (tdSize - 4);
  std::uint32_t asp = 0, size = 0;
  if (!b.U32(pos, asp) || !b.U32(pos + 24, size)) return kPresentationUnreadable;
  // Set before the data is looked at, so it can be filled in even when the result is unreadable.
  if (aspect) *aspect = asp;
  pos += 28;
  if (size > stream.size() - pos) return kPresentationUnreadable;
  const std::span<const std::uint8_t> data = stream.subspan(pos, size);
  switch (format) {
    case kFormatEmf:
      // A name before :: is looked up among namespaces and types only, so the parameter emf does
      // not get in the way.
      emf = emf::Embed(data, width, height);
      return emf.empty() ? kPresentationUnreadable : kPresentationDrawn;
    case kFormatDib: return RenderDib(data, width, height, emf);
    case kFormatWmf: return RenderWmf(data, width, height, emf);
    default: return kPresentationUnreadable;
  }
}

int RenderPresentation(cfb::Storage& storage, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& emf) {
  emf.clear();
  const std::vector<std::string> names = PresentationStreams(storage);
  if (names.empty()) return kNoPresentation;
  // Content first; another aspect (an icon) only when no content can be drawn.
  std::vector<std::uint8_t> fallback;
  for (const std::string& name : names) {
    std::vector<std::uint8_t> bytes, drawn;
    if (!ReadStream(storage, name, bytes)) continue;
    std::uint32_t aspect = 0;
    if (RenderPresentationStream(bytes, width, height, drawn, &aspect) != kPresentationDrawn) continue;
    if (aspect == kAspectContent) {
      emf = std::move(drawn);
      return kPresentationDrawn;
    }
    // Only the first other aspect is kept. Emptiness serves as the flag, since a drawn picture
    // holds at least a header and an end record.
    if (fallback.empty()) fallback = std::move(drawn);
  }
  if (fallback.empty()) return kPresentationUnreadable;
  emf = std::move(fallback);
  return kPresentationDrawn;
}

}  // namespace QorvexR
