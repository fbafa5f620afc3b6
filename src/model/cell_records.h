// Cell record images: building, splitting and decoding.
//
// A record image is the frame header followed by the body. The cell records
// handled here (all fields little-endian):
//
//   BLANK 0x0201, RK 0x027E, NUMBER 0x0203, LABELSST 0x00FD, BOOLERR 0x0205
//   OFFSET SIZE DESCRIPTION
//   0      2    row
//   2      2    column
//   4      2    XF index
//   6      ...  value (RK 4, NUMBER 8, LABELSST 4, BOOLERR value 1 + type 1)
//
//   MULBLANK 0x00BE (entry size 2) and MULRK 0x00BD (entry size 6)
//   OFFSET   SIZE DESCRIPTION
//   0        2    row
//   2        2    first column
//   4        e*n  entries: XF (2), for MULRK followed by the RK value (4)
//   4 + e*n  2    last column
//
//   FORMULA 0x0006
//   OFFSET SIZE DESCRIPTION
//   0      6    row, column, XF
//   6      8    cached result (a double, or a special result when the
//                 16-bit value at 12 is 0xFFFF: byte 6 = kind, byte 8 = value)
//   14     2    options
//   16     4    reserved
//   20     2    token length
//   22     n    tokens
//
// A FORMULA image may be followed by complete ARRAY and STRING records that
// belong to it; they travel with the formula as one stored image.
#ifndef QORVEX_MODEL_CELL_RECORDS_H
#define QORVEX_MODEL_CELL_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "biff/record_ids.h"

namespace QorvexR {

inline std::uint16_t Rd16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Rd32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void Wr16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Wr32(std::uint8_t* p, std::uint32_t v) {
  Wr16(p, v);
  Wr16(p + 2, v >> 16);
}
inline double RdDouble(const std::uint8_t* p) {
  std::uint64_t bits = Rd32(p) | (static_cast<std::uint64_t>(Rd32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Largest number of bytes a stored cell keeps after its 4-byte header (the
// record body plus the records stored with it).
inline constexpr int kMaxStoredCell = 16900;

// Sort key of a cell node: (row << 16) | (first column << 8) | (last column & 0xFF).
inline constexpr std::uint32_t CellNodeKey(std::uint32_t row, std::uint32_t first, std::uint32_t last) {
  return (row << 16) | ((first & 0xFF) << 8) | (last & 0xFF);
}

inline constexpr bool IsMulRecord(std::uint16_t id) { return id == kRecMulBlank || id == kRecMulRk; }
// Entry size of a MULBLANK (2) or MULRK (6).
inline constexpr int MulEntrySize(std::uint16_t id) { return id == kRecMulRk ? 6 : 2; }

// Single-cell records whose body starts with row, column and XF.
inline constexpr bool IsSingleCellRecord(std::uint16_t id) {
  switch (id) {
    case kRecBlank: case kRecNumber: case kRecLabel: case kRecLabelSst: case kRecRk:
    case kRecBoolErr: case kRecFormula: case kRecRString:
      return true;
    default:
      return false;
  }
}

// Records that are stored only after a FORMULA, never on their own.
inline constexpr bool IsAttachedRecord(std::uint16_t id) {
  return id == kRecString || id == kRecArray || id == kRecTable;
}

// Decoded RK value.
double DecodeRk(std::uint32_t rk);
// True when the value converts to a 32-bit integer without loss; *out gets it.
bool DoubleToInt32(double v, std::int32_t* out);

// Largest images GenRecBE and GenRecBD build (256 columns).
inline constexpr std::size_t kMaxBlankRunImage = 4 + 6 + 2 * 256;
inline constexpr std::size_t kMaxRkRunImage = 4 + 6 + 6 * 256;

// Builds into out the image of a BLANK (xcnt 1) or MULBLANK (xcnt > 1) for
// columns wsx..wsx+xcnt-1 of row sy, one XF per column from xftbl. Returns the
// image size, 0 when xcnt is outside 1..256. out holds kMaxBlankRunImage bytes.
std::size_t GenRecBE(int xcnt, const std::uint16_t* xftbl, int sy, int wsx, std::uint8_t* out);
// The same for an RK (xcnt 1) or MULRK; entries holds xcnt packed 6-byte
// (XF, RK value) pairs as in the MULRK body. out holds kMaxRkRunImage bytes.
std::size_t GenRecBD(int xcnt, const std::uint8_t* entries, int sy, int wsx, std::uint8_t* out);

// Builds into pNewRec the image of a record for dcnt consecutive entries of the
// MULBLANK or MULRK body pMulRec (mulLen bytes) starting at entry spos: a BLANK
// or RK when dcnt is 1. *len receives the body length of the result. Returns
// 1, or 0 when id is not a multiple-cell record or the entries are outside the
// record. pNewRec holds kMaxRkRunImage bytes.
int MulToSgl(std::uint16_t id, const std::uint8_t* pMulRec, std::size_t mulLen, int spos, int dcnt,
             std::uint8_t* pNewRec, std::uint16_t* len);

// The size of a FORMULA image at p whose header and body take size bytes,
// with the records stored after it, bounded by avail.
std::size_t FormulaImageSize(const std::uint8_t* p, std::size_t avail, std::size_t size);

// Bytes of the stored cell image at p (header, body and any records stored
// with a FORMULA), bounded by avail; 0 when the header does not fit.
inline std::size_t StoredImageSize(const std::uint8_t* p, std::size_t avail) {
  if (avail < 4) return 0;
  const std::size_t size = 4 + static_cast<std::size_t>(Rd16(p + 2));
  if (size > avail) return 0;
  return Rd16(p) == kRecFormula ? FormulaImageSize(p, avail, size) : size;
}

// Checks a cell record about to be stored: record id, body length len and
// the dlen bytes at dt (the body, then what is stored after it): body of at
// least 6 bytes starting with row sy and column sx, columns inside 0..255, a
// multiple-cell body whose entries run from sx to its last column ex, and
// bytes after the body only for a FORMULA, made of complete STRING, ARRAY and
// TABLE records (a STRING followed by the CONTINUE records of its text).
// Returns 0 or -1.
int CheckAttachedRecords(const std::uint8_t* dt, std::size_t len, std::size_t dlen);
inline int CheckCellRecord(std::uint16_t id, std::size_t len, const std::uint8_t* dt, std::size_t dlen, int sy,
                           int sx, int ex) {
  if (dlen > static_cast<std::size_t>(kMaxStoredCell) || IsAttachedRecord(id) || len < 6 ||
      len > static_cast<std::size_t>(kMaxRecordBody) || len > dlen)
    return -1;
  if (sy < 0 || sy > 0xFFFF || sx < 0 || sx > 255 || ex < sx || ex > 255) return -1;
  if (Rd16(dt) != sy || Rd16(dt + 2) != sx) return -1;
  if (IsMulRecord(id)) {
    const std::size_t esize = static_cast<std::size_t>(MulEntrySize(id));
    if ((len - 6) % esize != 0) return -1;
    const std::size_t n = (len - 6) / esize;
    if (n < 1 || Rd16(dt + len - 2) != ex || static_cast<std::size_t>(ex - sx) + 1 != n) return -1;
  } else if (ex != sx) {
    return -1;
  }
  // Bytes after the body only for a FORMULA.
  if (len == dlen) return 0;
  return id == kRecFormula ? CheckAttachedRecords(dt, len, dlen) : -1;
}

}  // namespace QorvexR

#endif  // QORVEX_MODEL_CELL_RECORDS_H
