// Cell record images: building, splitting and decoding (layouts in
// cell_records.h).
//
//   RK value (32 bits)
//   BIT  DESCRIPTION
//   0    value divided by 100
//   1    integer: bits 2..31 are a signed 30-bit integer; otherwise they are
//        the high 30 bits of an IEEE double whose low 34 bits are zero
#include "model/cell_records.h"

#include <cmath>

namespace QorvexR {

// Decodes RK numbers and builds, cuts and measures record images. GenRecBE and GenRecBD both end
// in BuildRun, which chooses the single or multiple-cell form from the count, and MulToSgl feeds
// it a slice of an existing body. FormulaImageSize and CheckAttachedRecords step through the
// records behind a formula, one to measure them and the other to accept or reject them. No state
// is kept, and the caller supplies the output buffers.
double DecodeRk(std::uint32_t rk) {
  double v;
  if (rk & 2) {
    // The signed shift keeps the sign and drops the two flag bits: 0x0000000F gives 3, then 0.03
    // after the division.
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100.0 : v;
}

bool DoubleToInt32(double v, std::int32_t* out) {
  // The negated range test also turns away NaN, and it must pass before the cast, which is
  // undefined for values out of range.
  if (!(v >= -2147483648.0 && v <= 2147483647.0) || std::trunc(v) != v) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

namespace {

std::size_t BuildRun(std::uint16_t single, std::uint16_t mul, int esize, int xcnt,
                     const std::uint8_t* entries, int sy, int wsx, std::uint8_t* out) {
  if (xcnt < 1 || xcnt > 256) return 0;
  std::uint8_t* b = out + 4;
  Wr16(b, static_cast<std::uint32_t>(sy));
  Wr16(b + 2, static_cast<std::uint32_t>(wsx));
  std::memcpy(b + 4, entries, static_cast<std::size_t>(esize) * xcnt);
  std::size_t len = 4 + static_cast<std::size_t>(esize) * xcnt;
  std::uint16_t id = single;
  if (xcnt > 1) {
    // Only the multiple form ends with a last column: three RK cells from column 5 store 7 there,
    // for a body of 4 + 18 + 2 = 24 bytes.
    Wr16(b + len, static_cast<std::uint32_t>(wsx + xcnt - 1));
    len += 2;
    id = mul;
  }
  Wr16(out, id);
  Wr16(out + 2, static_cast<std::uint32_t>(len));
  return len + 4;
}

}  // namespace

std::size_t GenRecBE(int xcnt, const std::uint16_t* xftbl, int sy, int wsx, std::uint8_t* out) {
  if (xcnt < 1 || xcnt > 256) return 0;
  std::uint8_t xfs[2 * 256];
  for (int i = 0; i < xcnt; ++i) Wr16(xfs + 2 * i, xftbl[i]);
  return BuildRun(kRecBlank, kRecMulBlank, 2, xcnt, xfs, sy, wsx, out);
}

std::size_t GenRecBD(int xcnt, const std::uint8_t* entries, int sy, int wsx, std::uint8_t* out) {
  return BuildRun(kRecRk, kRecMulRk, 6, xcnt, entries, sy, wsx, out);
}

int MulToSgl(std::uint16_t id, const std::uint8_t* pMulRec, std::size_t mulLen, int spos, int dcnt,
             std::uint8_t* pNewRec, std::uint16_t* len) {
  if (!IsMulRecord(id) || mulLen < 6) return 0;
  const int esize = MulEntrySize(id);
  // The 6 bytes outside the entries are row, first column and last column; a 24-byte MULRK body
  // therefore holds (24 - 6) / 6 = 3 entries.
  const int n = static_cast<int>((mulLen - 6) / esize);
  if (spos < 0 || dcnt < 1 || spos + dcnt > n || dcnt > 256) return 0;
  const int first = Rd16(pMulRec + 2);
  const std::uint8_t* src = pMulRec + 4 + static_cast<std::size_t>(esize) * spos;
  std::size_t size = id == kRecMulRk
      ? BuildRun(kRecRk, kRecMulRk, 6, dcnt, src, Rd16(pMulRec), first + spos, pNewRec)
      : BuildRun(kRecBlank, kRecMulBlank, 2, dcnt, src, Rd16(pMulRec), first + spos, pNewRec);
  // The image size includes the 4-byte header, which the reported body length leaves out.
  if (len) *len = static_cast<std::uint16_t>(size - 4);
  return 1;
}

std::size_t FormulaImageSize(const std::uint8_t* p, std::size_t avail, std::size_t size) {
  // The subtraction is unsigned, so size must not exceed avail on entry; the test on next keeps
  // that true for later passes.
  while (avail - size >= 4 && IsAttachedRecord(Rd16(p + size))) {
    std::size_t next = size + 4 + Rd16(p + size + 2);
    if (next > avail) break;
    size = next;
  }
  return size;
}

// Complete STRING / ARRAY records from len to dlen.
int CheckAttachedRecords(const std::uint8_t* dt, std::size_t len, std::size_t dlen) {
  std::size_t pos = len;
  std::uint16_t last = 0;
  while (pos < dlen) {
    if (dlen - pos < 4) return -1;
    const std::uint16_t id = Rd16(dt + pos);
    // A STRING's text may run on into CONTINUE records.
    const bool continues = id == kRecContinue && (last == kRecString || last == kRecContinue);
    if (!IsAttachedRecord(id) && !continues) return -1;
    last = id;
    std::size_t next = pos + 4 + Rd16(dt + pos + 2);
    if (next > dlen) return -1;
    pos = next;
  }
  return 0;
}

}  // namespace QorvexR
