// The token-size tables of BIFF8 and BIFF5 parsed expressions, and the one
// step every walker of a token stream takes with them.
//
// A token is an id byte and its data. Ids 0x20-0x7F carry a class in bits 5-6;
// the row of a token is its id with the class removed (an id of 0x60 or more
// less 0x40, an id of 0x40-0x5F less 0x20). Kinds:
//   0 plain         data of the fixed size
//   1 cell ref      as 0, the data holds a cell reference (row, column word)
//   2 area          as 0, the data holds an area (rows, then column words)
//   3 marker        shared-formula or table marker (ptgExp, ptgTbl)
//   4 attribute     3 bytes; the choose form (bit 2 of the first data byte)
//                   adds 2 x (count + 1) bytes of jump offsets, count being
//                   the 16-bit value after that byte
//   5 string        BIFF8: 2 bytes (count, option byte) and count characters
//                   of 1 byte, or 2 bytes when bit 0 of the option byte is
//                   set; BIFF5: 1 byte (count) and count 1-byte characters
//   6, 7            not walkable
//
// Ids of 0x80 and above are not tokens of either version.
//
// The BIFF5 rows differ in size where BIFF5 lays a token out otherwise:
//   ROW   TOKEN                        BIFF8  BIFF5 (data bytes after the id)
//   0x17  ptgStr                       2+n    1+n
//   0x18  (extended token)             4      not walkable
//   0x1A  ptgSheet, 0x1B ptgEndSheet   0      not walkable
//   0x23  ptgName                      4      14  (name index, 12 unused)
//   0x24  ptgRef, 0x2C ptgRefN         4      3   (row word with flags, column byte)
//   0x25  ptgArea, 0x2D ptgAreaN       8      6   (two row words, two column bytes)
//   0x2A  ptgRefErr                    4      3
//   0x2B  ptgAreaErr                   8      6
//   0x39  ptgNameX                     6      24  (sheet index, 8 unused, name index, 12 unused)
//   0x3A  ptgRef3d, 0x3C ptgRefErr3d   6      17  (sheet index, 8 unused, first and last
//                                                  sheet, then as ptgRef)
//   0x3B  ptgArea3d, 0x3D ptgAreaErr3d 10     20  (as 0x3A, then as ptgArea)
#ifndef QORVEX_FORMULA_FORMULA_PARAM_H
#define QORVEX_FORMULA_FORMULA_PARAM_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace QorvexR {

inline constexpr std::uint8_t kParamPlain = 0;
inline constexpr std::uint8_t kParamRef = 1;
inline constexpr std::uint8_t kParamArea = 2;
inline constexpr std::uint8_t kParamMarker = 3;
inline constexpr std::uint8_t kParamAttr = 4;
inline constexpr std::uint8_t kParamString = 5;
inline constexpr std::uint8_t kParamRefused = 6;
inline constexpr std::uint8_t kParamInvalid = 7;

struct tagFORMULAPARAM {
  std::uint8_t id;    // the token id without class, equal to the row's index
  std::uint8_t size;  // data bytes after the id (the fixed part for kinds 4, 5)
  std::uint8_t kind;
};

extern const std::array<tagFORMULAPARAM, 64> FormulaParam;
extern const std::array<tagFORMULAPARAM, 64> FormulaParam5;

// The row index of a token id: the id with its class removed.
constexpr std::uint8_t FormulaParamRow(std::uint8_t id) noexcept {
  return static_cast<std::uint8_t>(id >= 0x60 ? id - 0x40 : id >= 0x40 ? id - 0x20 : id);
}

// Whole size (id included) of the token that starts at tokens[pos] of a BIFF8
// stream; -1 when its id is 0x80 or more, when its row is not walkable (kinds
// 6 and 7) or when the token does not end within tokens.
int FormulaTokenSize(std::span<const std::uint8_t> tokens, std::size_t pos) noexcept;
// The same for a BIFF5 stream (FormulaParam5).
int FormulaTokenSize5(std::span<const std::uint8_t> tokens, std::size_t pos) noexcept;

}  // namespace QorvexR

#endif  // QORVEX_FORMULA_FORMULA_PARAM_H
