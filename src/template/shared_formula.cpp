// z_cnv: a shared formula's tokens made into one cell's tokens.
//
// The tokens of a SHRFMLA hold their relative references as ptgRefN and
// ptgAreaN (of any class), whose relative parts are offsets from the cell
// that evaluates the formula. Each becomes the ptgRef or ptgArea of the same
// class (bit 3 of the id cleared) with the cell's position added to its
// relative parts. Every other token keeps its bytes; the walk steps over each
// by its whole size (formula/formula_param.h).
//
// ptgRefN, BIFF8 (data after the id):
//   OFFSET SIZE DESCRIPTION
//   0      2    row; an offset (16-bit wrap-around) when bit 15 of the column word is set
//   2      2    column word: bits 0-7 column, an offset (mod 256) when bit 14 is set;
//               bits 8-13 written as 0, bits 14 and 15 kept
// ptgAreaN, BIFF8:
//   0      2    first row, with the flags of the first column word
//   2      2    last row, with the flags of the last column word
//   4      2    first column word
//   6      2    last column word
// ptgRefN, BIFF5:
//   0      2    row word: bits 0-13 row, an offset (14-bit wrap-around) when
//               bit 15 is set; bit 14 set when the column is an offset; both kept
//   2      1    column, an offset (8-bit wrap-around) when bit 14 of the row word is set
// ptgAreaN, BIFF5:
//   0      2    first row word
//   2      2    last row word
//   4      1    first column, with the flags of the first row word
//   5      1    last column, with the flags of the last row word
#include "template/shared_formula.h"

#include <cstddef>
#include <span>

#include "formula/formula_param.h"

namespace QorvexR {
namespace {

constexpr std::uint8_t kRowRefN = 0x2C;   // ptgRefN without class
constexpr std::uint8_t kRowAreaN = 0x2D;  // ptgAreaN without class
constexpr std::uint8_t kRelativeBit = 0x08;

constexpr std::uint16_t kRowRelative = 0x8000;
constexpr std::uint16_t kColRelative = 0x4000;
constexpr std::uint16_t kFlags = kRowRelative | kColRelative;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// One BIFF8 corner: row at row, column word at col.
void Corner8(std::uint8_t* row, std::uint8_t* col, std::uint32_t sx, std::uint32_t sy) {
  const std::uint16_t word = Get16(col);
  std::uint32_t c = word & 0xFFu;
  if (word & kRowRelative) Put16(row, static_cast<std::uint16_t>((Get16(row) + sy) & 0xFFFFu));
  if (word & kColRelative) c = (c + sx) & 0xFFu;
  Put16(col, static_cast<std::uint16_t>((word & kFlags) | c));
}

// One BIFF5 corner: row word at row, column byte at col.
void Corner5(std::uint8_t* row, std::uint8_t* col, std::uint32_t sx, std::uint32_t sy) {
  const std::uint16_t word = Get16(row);
  if (word & kColRelative) *col = static_cast<std::uint8_t>((*col + sx) & 0xFFu);
  if (word & kRowRelative)
    Put16(row, static_cast<std::uint16_t>((word & kFlags) | (((word & 0x3FFFu) + sy) & 0x3FFFu)));
}

// Rewrites the relative reference whose id is at t.
void Convert(std::uint8_t* t, std::uint8_t row, bool biff8, std::uint32_t sx, std::uint32_t sy) {
  t[0] = static_cast<std::uint8_t>(t[0] & ~kRelativeBit);
  std::uint8_t* d = t + 1;
  if (biff8) {
    if (row == kRowRefN) {
      Corner8(d, d + 2, sx, sy);
    } else {
      Corner8(d, d + 4, sx, sy);
      Corner8(d + 2, d + 6, sx, sy);
    }
  } else {
    if (row == kRowRefN) {
      Corner5(d, d + 2, sx, sy);
    } else {
      Corner5(d, d + 4, sx, sy);
      Corner5(d + 2, d + 5, sx, sy);
    }
  }
}

}  // namespace

int z_cnv(std::int32_t sx, std::int32_t sy, std::uint8_t* sptr, std::int32_t len, std::int32_t Ver) {
  if (len < 0 || (len > 0 && sptr == nullptr) || (Ver != 0 && Ver != 1)) return -1;
  const bool biff8 = Ver == 1;
  const std::span<const std::uint8_t> tokens(sptr, static_cast<std::size_t>(len));
  auto step = [biff8, tokens](std::size_t pos) {
    return biff8 ? FormulaTokenSize(tokens, pos) : FormulaTokenSize5(tokens, pos);
  };

  // Every token is measured before any is changed: a token that is unknown
  // or cut off leaves the whole formula as it was. The sizes depend only on
  // bytes that the conversion does not touch, so the second walk takes the
  // same steps.
  for (std::size_t pos = 0; pos < tokens.size();) {
    const int n = step(pos);
    if (n < 0) return -1;
    pos += static_cast<std::size_t>(n);
  }

  const std::uint32_t ux = static_cast<std::uint32_t>(sx);
  const std::uint32_t uy = static_cast<std::uint32_t>(sy);
  for (std::size_t pos = 0; pos < tokens.size();) {
    const int n = step(pos);
    const std::uint8_t row = FormulaParamRow(sptr[pos]);
    if (row == kRowRefN || row == kRowAreaN) Convert(sptr + pos, row, biff8, ux, uy);
    pos += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace QorvexR
