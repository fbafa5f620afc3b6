// The encoder of the formula compiler: the token records of a conversion to
// the bytes of a parsed expression, BIFF8 or BIFF5.
//
// TOKEN          ID        BIFF8 DATA AFTER THE ID               BIFF5 DATA AFTER THE ID
// operators      03-0E     -                                     -
// + - % ( ) miss 12-16     -                                     -
// string         17        count 1, option 1 (bit 0 UTF-16),     count 1, bytes
//                          characters
// error          1C        code 1                                code 1
// Boolean        1D        0 or 1 (1 byte)                       same
// integer        1E        value 2                               same
// number         1F        IEEE double 8                         same
// fixed call     41        function 2                            same
// call           42        argument count 1, function 2          same
// reference      24 44 64  row 2, column word 2                  row word 2, column 1
// area           25 45 65  first row 2, last row 2,              first row word 2, last row
//                          first column word 2, last column      word 2, first column 1,
//                          word 2                                last column 1
// #REF!          4A        4 zero bytes                          3 zero bytes
// 3-D reference  3A 5A     XTI index 2, row 2, column word 2     -(EXTERNSHEET index) 2,
//                                                                8 zero bytes, first sheet 2,
//                                                                last sheet 2, row word 2,
//                                                                column 1
// 3-D area       3B        XTI index 2, then as an area          as a 3-D reference, then
//                                                                as an area
// array          60        columns - 1 (1), rows - 1 (2),        columns 1 (256 as 0), rows 2,
//                          4 zero bytes                          4 zero bytes
//
// Column word (BIFF8): column, bit 14 column relative, bit 15 row relative.
// Row word (BIFF5): row, bit 14 column relative, bit 15 row relative. Whole
// rows are columns 0-255 and whole columns rows 0 to the last row, both ends
// absolute in the part that was not written. An area's corners are ordered so
// that the first is the upper left one.
//
// After the last token, the data of each array constant in token order:
// columns - 1 (1) and rows - 1 (2) in BIFF8, columns (1) and rows (2) in
// BIFF5; then its elements row by row, each a kind byte and 8 bytes (1 number,
// 4 Boolean and 7 zero bytes, 0 empty and 8 zero bytes) or a string (kind 2;
// BIFF8: count 2, option 1, characters; BIFF5: count 1, bytes).
//
// Every write is checked against the limit first: a result longer than the
// limit is refused, never cut.
#include <algorithm>
#include <array>
#include <utility>

#include "biff/biff_string.h"
#include "formula/siki_cnv.h"

namespace QorvexR {
namespace {

constexpr std::uint16_t kFuncRow = 8, kFuncColumn = 9, kFuncColumns = 77;

class Sink {
 public:
  Sink(std::vector<std::uint8_t>& out, std::size_t limit) : out_(out), limit_(limit) {}
  bool Room(std::size_t n) const { return out_.size() + n <= limit_; }
  void U8(std::uint32_t v) { out_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) { U8(v), U8(v >> 8); }
  void Bytes(std::string_view b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  std::size_t size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t limit_;
};

// Ordered, completed corners of a reference or an area.
struct Span {
  std::uint32_t row1, row2, col1, col2;
  bool row1Rel, row2Rel, col1Rel, col2Rel;
};

Span Normalise(const tagSIKIDAT& r, bool area, bool biff8) {
  std::int32_t c1 = r.nCol1, c2 = area ? r.nCol2 : r.nCol1;
  std::int32_t r1 = r.nRow1, r2 = area ? r.nRow2 : r.nRow1;
  const bool hasCol = (c1 & kSikiNoCol) == 0, hasRow = (r1 & kSikiNoRow) == 0;
  if (hasCol && (c1 & kSikiValueMask) > (c2 & kSikiValueMask)) std::swap(c1, c2);
  if (hasRow && (r1 & kSikiValueMask) > (r2 & kSikiValueMask)) std::swap(r1, r2);
  Span s{};
  if (hasCol) {
    s.col1 = static_cast<std::uint32_t>(c1 & kSikiValueMask), s.col1Rel = !(c1 & kSikiColAbs);
    s.col2 = static_cast<std::uint32_t>(c2 & kSikiValueMask), s.col2Rel = !(c2 & kSikiColAbs);
  } else {
    s.col1 = 0, s.col2 = 255, s.col1Rel = s.col2Rel = false;
  }
  if (hasRow) {
    s.row1 = static_cast<std::uint32_t>(r1 & kSikiValueMask), s.row1Rel = !(r1 & kSikiRowAbs);
    s.row2 = static_cast<std::uint32_t>(r2 & kSikiValueMask), s.row2Rel = !(r2 & kSikiRowAbs);
  } else {
    s.row1 = 0, s.row2 = biff8 ? 65535 : 16383, s.row1Rel = s.row2Rel = false;
  }
  return s;
}

std::uint32_t Flags(bool colRel, bool rowRel) { return (colRel ? 0x4000u : 0) | (rowRel ? 0x8000u : 0); }

// The reference or area part of a token, after any sheet fields.
void PutCells(Sink& out, const Span& s, bool area, bool biff8) {
  if (biff8) {
    out.U16(s.row1);
    if (area) out.U16(s.row2);
    out.U16(s.col1 | Flags(s.col1Rel, s.row1Rel));
    if (area) out.U16(s.col2 | Flags(s.col2Rel, s.row2Rel));
  } else {
    out.U16(s.row1 | Flags(s.col1Rel, s.row1Rel));
    if (area) out.U16(s.row2 | Flags(s.col2Rel, s.row2Rel));
    out.U8(s.col1);
    if (area) out.U8(s.col2);
  }
}

// A string of a token (1-byte count) or of an array element (2-byte count in
// BIFF8): the count, the option byte in BIFF8, and the characters.
std::size_t StringBytes(std::string_view text, bool biff8, bool wideCount,
                        std::array<std::uint8_t, 2 * 255 + 3>& buf) {
  if (!biff8) {
    buf[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), buf.begin() + 1);
    return 1 + text.size();
  }
  UniHeader ush{};
  const std::size_t head = wideCount ? 3 : 2;
  const int n = SetUNI_STRING(ush, std::span<std::uint8_t>(buf).subspan(head), text);
  buf[0] = ush[0];
  if (wideCount) buf[1] = ush[1];
  buf[head - 1] = ush[2];
  return head + static_cast<std::size_t>(n);
}

}  // namespace

bool TSikiCnv::Emit(std::vector<std::uint8_t>& bytes, XtiTable& xti, std::size_t limit) {
  const bool biff8 = IsExcel97 != 0;
  Sink out(bytes, limit);
  std::array<std::uint8_t, 2 * 255 + 3> str{};
  for (std::int32_t i = 0; i < nSiki; ++i) {
    const tagSIKIDAT& r = pSiki[static_cast<std::size_t>(i)];
    const std::uint32_t t = r.dwType;
    if (t & kSikiFunc) {
      const auto no = static_cast<std::uint16_t>(t & 0xFFFF);
      const tagFUNCLIST* f = FindFuncNo(no);
      if (!f || r.nLen < f->minArgs || r.nLen > f->maxArgs) return Fail(kStArgCount);
      const std::uint16_t written = no == kFuncNoCount ? 0 : no;
      const bool var = f->maxArgs != 1 || no == kFuncRow || no == kFuncColumn || no == kFuncColumns;
      if (!out.Room(var ? 4 : 3)) return Fail(kStStream);
      out.U8(var ? 0x42 : 0x41);
      if (var) out.U8(static_cast<std::uint32_t>(r.nLen));
      out.U16(written);
      continue;
    }
    switch (t) {
      case 0x17: {  // string
        const std::size_t n = StringBytes(r.pText, biff8, false, str);
        if (!out.Room(1 + n)) return Fail(kStStream);
        out.U8(t);
        out.Bytes(std::string_view(reinterpret_cast<const char*>(str.data()), n));
        break;
      }
      case 0x1C: case 0x1D: case 0x1E: case 0x1F:  // error, Boolean, integer, number
        if (!out.Room(1 + r.pText.size())) return Fail(kStStream);
        out.U8(t);
        out.Bytes(r.pText);
        break;
      case 0x4A:  // #REF!
        if (!out.Room(biff8 ? 5 : 4)) return Fail(kStStream);
        out.U8(t);
        out.Zeros(biff8 ? 4 : 3);
        break;
      case 0x24: case 0x44: case 0x64:
      case 0x25: case 0x45: case 0x65: {
        const bool area = (t & 0x1F) == 0x05;
        if (!out.Room(1 + (biff8 ? 4 : 3) * (area ? 2 : 1))) return Fail(kStStream);
        out.U8(t);
        PutCells(out, Normalise(r, area, biff8), area, biff8);
        break;
      }
      case 0x3A: case 0x5A: case 0x3B: {
        const bool area = t == 0x3B;
        const std::size_t cells = (biff8 ? 4 : 3) * (area ? 2 : 1);
        if (!out.Room(1 + (biff8 ? 2 : 14) + cells)) return Fail(kStStream);
        const auto s1 = static_cast<std::uint16_t>(r.nSheet1), s2 = static_cast<std::uint16_t>(r.nSheet2);
        int ix = 0;
        if (biff8 && (ix = xti.Lookup(s1, s2)) < 0) return Fail(kStNoMemory);
        out.U8(t);
        if (biff8) {
          out.U16(static_cast<std::uint32_t>(ix));
        } else {
          out.U16(static_cast<std::uint32_t>(-r.nRefSheet));
          out.Zeros(8);
          out.U16(s1);
          out.U16(s2);
        }
        PutCells(out, Normalise(r, area, biff8), area, biff8);
        break;
      }
      case 0x60:  // array constant
        if (!out.Room(8)) return Fail(kStStream);
        out.U8(t);
        out.U8(static_cast<std::uint32_t>(biff8 ? r.nCol1 - 1 : r.nCol1));
        out.U16(static_cast<std::uint32_t>(biff8 ? r.nRow1 - 1 : r.nRow1));
        out.Zeros(4);
        break;
      default:  // operators, parenthesis, signs, percent, missing argument
        if (!out.Room(1)) return Fail(kStStream);
        out.U8(t);
        break;
    }
  }
  nTokenLen = static_cast<std::int32_t>(out.size());

  std::size_t elem = 0;
  for (std::int32_t i = 0; i < nSiki; ++i) {
    const tagSIKIDAT& r = pSiki[static_cast<std::size_t>(i)];
    if (r.dwType != 0x60) continue;
    if (!out.Room(3)) return Fail(kStStream);
    out.U8(static_cast<std::uint32_t>(biff8 ? r.nCol1 - 1 : r.nCol1));
    out.U16(static_cast<std::uint32_t>(biff8 ? r.nRow1 - 1 : r.nRow1));
    const std::size_t count = static_cast<std::size_t>(r.nCol1) * static_cast<std::size_t>(r.nRow1);
    for (std::size_t k = 0; k < count; ++k, ++elem) {
      const tagTABLEDAT& e = pElemTbl[elem];
      if (e.bKind == 2) {
        const std::size_t n = StringBytes(e.pData, biff8, true, str);
        if (!out.Room(1 + n)) return Fail(kStStream);
        out.U8(2);
        out.Bytes(std::string_view(reinterpret_cast<const char*>(str.data()), n));
        continue;
      }
      if (!out.Room(9)) return Fail(kStStream);
      out.U8(e.bKind);
      out.Bytes(e.pData);
      out.Zeros(8 - e.pData.size());
    }
  }
  return true;
}

}  // namespace QorvexR
