#include "formula/formula_param.h"

namespace QorvexR {
namespace {

constexpr std::array<tagFORMULAPARAM, 64> MakeFormulaParam() {
  std::array<tagFORMULAPARAM, 64> t{};
  auto set = [&t](int first, int last, std::uint8_t size, std::uint8_t kind) {
    for (int id = first; id <= last; ++id)
      t[static_cast<std::size_t>(id)] = {static_cast<std::uint8_t>(id), size, kind};
  };
  set(0x00, 0x00, 0, kParamInvalid);
  set(0x01, 0x02, 4, kParamMarker);   // ptgExp, ptgTbl
  set(0x03, 0x16, 0, kParamPlain);    // operators, parenthesis, missing argument
  set(0x17, 0x17, 2, kParamString);   // ptgStr
  set(0x18, 0x18, 4, kParamPlain);
  set(0x19, 0x19, 3, kParamAttr);     // ptgAttr
  set(0x1A, 0x1B, 0, kParamPlain);
  set(0x1C, 0x1D, 1, kParamPlain);    // ptgErr, ptgBool
  set(0x1E, 0x1E, 2, kParamPlain);    // ptgInt
  set(0x1F, 0x1F, 8, kParamPlain);    // ptgNum
  set(0x20, 0x20, 7, kParamPlain);    // ptgArray
  set(0x21, 0x21, 2, kParamPlain);    // ptgFunc
  set(0x22, 0x22, 3, kParamPlain);    // ptgFuncVar
  set(0x23, 0x23, 4, kParamPlain);    // ptgName
  set(0x24, 0x24, 4, kParamRef);      // ptgRef
  set(0x25, 0x25, 8, kParamArea);     // ptgArea
  set(0x26, 0x28, 6, kParamPlain);    // ptgMemArea, ptgMemErr, ptgMemNoMem
  set(0x29, 0x29, 2, kParamPlain);    // ptgMemFunc
  set(0x2A, 0x2A, 4, kParamPlain);    // ptgRefErr
  set(0x2B, 0x2B, 8, kParamPlain);    // ptgAreaErr
  set(0x2C, 0x2C, 4, kParamRef);      // ptgRefN
  set(0x2D, 0x2D, 8, kParamArea);     // ptgAreaN
  set(0x2E, 0x2F, 2, kParamPlain);    // ptgMemAreaN, ptgMemNoMemN: a 2-byte length
  set(0x30, 0x38, 0, kParamRefused);
  set(0x39, 0x39, 6, kParamPlain);    // ptgNameX
  set(0x3A, 0x3A, 6, kParamRef);      // ptgRef3d
  set(0x3B, 0x3B, 10, kParamArea);    // ptgArea3d
  set(0x3C, 0x3C, 6, kParamPlain);    // ptgRefErr3d
  set(0x3D, 0x3D, 10, kParamPlain);   // ptgAreaErr3d
  set(0x3E, 0x3F, 0, kParamRefused);
  return t;
}

// BIFF5 lays out strings, names, references and 3-D tokens otherwise, and
// has no extended or sheet-bracket tokens.
constexpr std::array<tagFORMULAPARAM, 64> MakeFormulaParam5() {
  std::array<tagFORMULAPARAM, 64> t = MakeFormulaParam();
  auto set = [&t](int id, std::uint8_t size, std::uint8_t kind) {
    t[static_cast<std::size_t>(id)] = {static_cast<std::uint8_t>(id), size, kind};
  };
  set(0x17, 1, kParamString);   // ptgStr: count, then 8-bit characters
  set(0x18, 0, kParamInvalid);
  set(0x1A, 0, kParamInvalid);
  set(0x1B, 0, kParamInvalid);
  set(0x23, 14, kParamPlain);   // ptgName
  set(0x24, 3, kParamRef);      // ptgRef
  set(0x25, 6, kParamArea);     // ptgArea
  set(0x2A, 3, kParamPlain);    // ptgRefErr
  set(0x2B, 6, kParamPlain);    // ptgAreaErr
  set(0x2C, 3, kParamRef);      // ptgRefN
  set(0x2D, 6, kParamArea);     // ptgAreaN
  set(0x39, 24, kParamPlain);   // ptgNameX
  set(0x3A, 17, kParamRef);     // ptgRef3d
  set(0x3B, 20, kParamArea);    // ptgArea3d
  set(0x3C, 17, kParamPlain);   // ptgRefErr3d
  set(0x3D, 20, kParamPlain);   // ptgAreaErr3d
  return t;
}

// The step over one token with the rows of table; biff8 tells the string
// layout (an option byte after the count, 16-bit characters when it says so).
int TokenSize(const std::array<tagFORMULAPARAM, 64>& table, bool biff8, std::span<const std::uint8_t> tokens,
              std::size_t pos) noexcept {
  if (pos >= tokens.size() || tokens[pos] >= 0x80) return -1;
  const tagFORMULAPARAM& row = table[FormulaParamRow(tokens[pos])];
  const std::size_t avail = tokens.size() - pos - 1;  // bytes after the id
  std::size_t size = row.size;
  switch (row.kind) {
    case kParamRefused:
    case kParamInvalid:
      return -1;
    case kParamString:
      if (avail < row.size) return -1;
      size += static_cast<std::size_t>(tokens[pos + 1]) * ((biff8 && (tokens[pos + 2] & 0x01)) ? 2 : 1);
      break;
    case kParamAttr:
      if (avail < 3) return -1;
      if (tokens[pos + 1] & 0x04)
        size += 2 * (static_cast<std::size_t>(tokens[pos + 2] | (tokens[pos + 3] << 8)) + 1);
      break;
    default:
      break;
  }
  if (size > avail) return -1;
  return static_cast<int>(size + 1);
}

}  // namespace

const std::array<tagFORMULAPARAM, 64> FormulaParam = MakeFormulaParam();
const std::array<tagFORMULAPARAM, 64> FormulaParam5 = MakeFormulaParam5();

int FormulaTokenSize(std::span<const std::uint8_t> tokens, std::size_t pos) noexcept {
  return TokenSize(FormulaParam, true, tokens, pos);
}

int FormulaTokenSize5(std::span<const std::uint8_t> tokens, std::size_t pos) noexcept {
  return TokenSize(FormulaParam5, false, tokens, pos);
}

}  // namespace QorvexR
