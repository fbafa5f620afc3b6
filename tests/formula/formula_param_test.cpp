/*
 * Checks the table that gives the operand size and kind of each BIFF5 token, and the function that
 * uses it to measure one token in a byte stream. The table is compared with its BIFF8 counterpart,
 * so an unintended change in either shows up as a wrong number of differences. The measuring
 * function must return the full length, id byte included, or -1 when a token is unknown or cut
 * off, because a caller steps through a formula by adding these lengths.
 */
#include "formula/formula_param.h"

#include <gtest/gtest.h>

#include <vector>

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FormulaParam5, RowsDifferFromBiff8WhereBiff5LaysTokensOut) {
  struct Row {
    int id, size, kind;
  } rows[] = {
      {0x17, 1, kParamString}, {0x18, 0, kParamInvalid}, {0x1A, 0, kParamInvalid}, {0x1B, 0, kParamInvalid},
      {0x23, 14, kParamPlain}, {0x24, 3, kParamRef},     {0x25, 6, kParamArea},    {0x2A, 3, kParamPlain},
      {0x2B, 6, kParamPlain},  {0x2C, 3, kParamRef},     {0x2D, 6, kParamArea},    {0x39, 24, kParamPlain},
      {0x3A, 17, kParamRef},   {0x3B, 20, kParamArea},   {0x3C, 17, kParamPlain},  {0x3D, 20, kParamPlain},
  };
  // Rows are found by using the id as index, so each must stand at its own position.
  for (int id = 0; id < 64; ++id) EXPECT_EQ(FormulaParam5[static_cast<std::size_t>(id)].id, id);
  int differing = 0;
  for (int id = 0; id < 64; ++id) {
    const tagFORMULAPARAM& a = FormulaParam[static_cast<std::size_t>(id)];
    const tagFORMULAPARAM& b = FormulaParam5[static_cast<std::size_t>(id)];
    if (a.size != b.size || a.kind != b.kind) ++differing;
  }
  // Equals the number of rows listed above. A further row that departs from BIFF8 raises the count
  // even though the list does not name it.
  EXPECT_EQ(differing, 16);
  for (const Row& r : rows) {
    const tagFORMULAPARAM& p = FormulaParam5[static_cast<std::size_t>(r.id)];
    EXPECT_EQ(p.size, r.size) << r.id;
    EXPECT_EQ(p.kind, r.kind) << r.id;
  }
}

// A size is the id byte plus the operand: 17 02 a b is 1 + 1 + 2 = 4, and the choose attribute
// with count 1 is 4 + 2 x 2 = 8. Class bits are ignored, so 0x4C is measured as 0x2C.
TEST(FormulaParam5, WalkerStepsOverWholeBiff5Tokens) {
  struct Step {
    Bytes tokens;
    int size;
  } steps[] = {
      {{0x17, 0x02, 'a', 'b'}, 4},                           // no option byte
      {{0x17, 0x02, 0x01, 'b'}, 4},                          // a 1 after the count is a character
      {{0x19, 0x04, 0x01, 0x00, 4, 0, 7, 0}, 8},             // attribute: choose, 1 + 1 offsets
      {{0x4C, 0xFF, 0xFF, 0x01}, 4},                         // ptgRefN
      {{0x6D, 0xFF, 0xFF, 0x00, 0x80, 0x00, 0x05}, 7},       // ptgAreaN, array class
      {Bytes(15, 0x23), 15},                                 // ptgName
      {Bytes(25, 0x39), 25},                                 // ptgNameX
      {Bytes(18, 0x5A), 18},                                 // ptgRef3d
      {Bytes(21, 0x3B), 21},                                 // ptgArea3d
      {{0x26, 0, 0, 0, 0, 3, 0}, 7},                         // ptgMemArea: its sub-expression follows
      {{0x22, 0x02, 0x04, 0x00}, 4},
      {{0x18, 0x01, 0x00, 0x00, 0x00}, -1},
      {{0x1A}, -1},
      {{0x4C, 0xFF, 0xFF}, -1},                              // cut off
      {{0x17, 0x03, 'a', 'b'}, -1},
      {Bytes(17, 0x3A), -1},
      {{0x80}, -1},
      {{0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1},
  };
  for (const Step& s : steps) EXPECT_EQ(FormulaTokenSize5(s.tokens, 0), s.size) << int(s.tokens[0]);
}

TEST(FormulaParam, IdsFrom0x80AreNoTokens) {
  for (int id = 0x80; id <= 0xFF; ++id) {
    // Eleven bytes follow the id, enough for the largest BIFF8 operand of 10, so there the -1 is
    // owed to the id and not to a short buffer.
    const Bytes t = {static_cast<std::uint8_t>(id), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(FormulaTokenSize(t, 0), -1) << id;
    EXPECT_EQ(FormulaTokenSize5(t, 0), -1) << id;
  }
}

}  // namespace
}  // namespace QorvexR
