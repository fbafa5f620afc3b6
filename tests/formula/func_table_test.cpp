/*
 * Checks the lookup tables behind formula compilation: functions, error literals, and BIFF8 token
 * sizes. The function table is walked up to its null name for general rules and then sampled for
 * exact numbers, argument limits and classes. Lookups by name and by number must lead back to the
 * same row. The token-size rows are tested directly and through the function that measures a
 * token, which returns -1 for what it cannot step over.
 */
#include "formula/func_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "formula/formula_param.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FuncTable, Holds231FunctionsWithDistinctUpperCaseNamesAndNumbers) {
  std::set<std::string> names;
  std::set<int> numbers;
  int n = 0;
  // The walk stops at the row with a null name, so that end row has to stay last.
  for (const tagFUNCLIST* f = func; f->name; ++f, ++n) {
    const std::string name = f->name;
    // insert reports false in second for a value already in the set, which exposes a duplicate
    // name or number.
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_TRUE(numbers.insert(f->number).second) << name;
    for (char c : name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') << name;
    EXPECT_LE(f->minArgs, f->maxArgs) << name;
    EXPECT_LE(f->maxArgs, 30) << name;
    EXPECT_TRUE(f->areaClass == kFuncClassRef || f->areaClass == kFuncClassValue ||
                f->areaClass == kFuncClassArray) << name;
    // Unlike areaClass, refClass is never the reference class.
    EXPECT_TRUE(f->refClass == kFuncClassValue || f->refClass == kFuncClassArray) << name;
    // Compares addresses, not contents: a lookup that stopped at another row would fail.
    EXPECT_EQ(FindFunc(name), f);
    EXPECT_EQ(FindFuncNo(f->number), f);
  }
  // The constant is checked against the walk and against a literal, so table and constant cannot
  // change together unnoticed.
  EXPECT_EQ(n, kFuncCount);
  EXPECT_EQ(n, 231);
}

TEST(FuncTable, RowsCarryNumberArgumentsAndClasses) {
  struct Row {
    const char* name;
    // area and ref are the classes given to area and single-cell arguments. They are added to the
    // token id: for SUM an area stays 0x25 + 0x00 and a cell becomes 0x24 + 0x20 = 0x44, while for
    // MMULT they become 0x65 and 0x64.
    int number, min, max, area, ref;
  } rows[] = {
      {"COUNT", 0xFFFF, 1, 30, 0x00, 0x20}, {"IF", 1, 2, 3, 0x20, 0x20},
      {"SUM", 4, 1, 30, 0x00, 0x20},        {"ROW", 8, 1, 1, 0x00, 0x20},
      {"COLUMN", 9, 1, 1, 0x00, 0x20},      {"NA", 10, 0, 0, 0x00, 0x20},
      {"NPV", 11, 2, 30, 0x00, 0x20},       {"ROUND", 27, 2, 2, 0x00, 0x20},
      {"LEN", 32, 1, 1, 0x20, 0x20},        {"NOW", 74, 0, 0, 0x20, 0x20},
      {"COLUMNS", 77, 1, 1, 0x00, 0x20},    {"OFFSET", 78, 3, 5, 0x00, 0x20},
      {"MMULT", 165, 2, 2, 0x40, 0x40},     {"DOLLAR", 204, 1, 2, 0x00, 0x20},
      {"VDB", 222, 5, 7, 0x00, 0x20},       {"SUMPRODUCT", 228, 1, 30, 0x40, 0x40},
      {"ERROR.TYPE", 261, 1, 1, 0x20, 0x20}, {"CONCATENATE", 336, 1, 30, 0x20, 0x20},
      {"ROMAN", 354, 1, 2, 0x00, 0x20},
  };
  for (const Row& r : rows) {
    const tagFUNCLIST* f = FindFunc(r.name);
    ASSERT_NE(f, nullptr) << r.name;
    EXPECT_EQ(f->number, r.number) << r.name;
    EXPECT_EQ(f->minArgs, r.min) << r.name;
    EXPECT_EQ(f->maxArgs, r.max) << r.name;
    EXPECT_EQ(f->areaClass, r.area) << r.name;
    EXPECT_EQ(f->refClass, r.ref) << r.name;
  }
  // Table order: COUNT first, ROMAN last.
  EXPECT_STREQ(func[0].name, "COUNT");
  EXPECT_STREQ(func[kFuncCount - 1].name, "ROMAN");
  // The end row is part of the array, so reading at index kFuncCount is valid.
  EXPECT_EQ(func[kFuncCount].name, nullptr);
  // FindFunc does not fold case itself, so its caller must pass the name in upper case.
  EXPECT_EQ(FindFunc("Sum"), nullptr);  // names are compared upper-cased
  EXPECT_EQ(FindFunc("FOO"), nullptr);
  // Number 0 therefore finds nothing, although the token written for COUNT carries function number
  // 0.
  EXPECT_EQ(FindFuncNo(0), nullptr);    // COUNT is held as 0xFFFF
}

TEST(FuncTable, ErrorLiteralsHaveTheirCodes) {
  const std::pair<const char*, int> want[] = {{"#DIV/0!", 0x07}, {"#N/A", 0x2A},   {"#NAME?", 0x1D},
                                              {"#NULL!", 0x00},  {"#NUM!", 0x24},  {"#REF!", 0x4A},
                                              {"#VALUE!", 0x0F}};
  int n = 0;
  for (const tagERRLIST* e = err; e->literal; ++e, ++n) {
    // The expected list is read in step with the table, so this fixes the order of the rows as
    // well as their content.
    EXPECT_STREQ(e->literal, want[n].first);
    EXPECT_EQ(e->code, want[n].second);
    EXPECT_EQ(FindErr(e->literal), e);
  }
  EXPECT_EQ(n, kErrCount);
  // As with function names, the caller folds case before the lookup.
  EXPECT_EQ(FindErr("#div/0!"), nullptr);
}

TEST(FormulaParam, RowsGiveSizeAndKindByIdWithoutClass) {
  struct Row {
    // The size leaves out the id byte and, for kinds of variable length, the part that depends on
    // the data. For 0x17 the 2 covers only the character count and the option byte.
    int id, size, kind;
  } rows[] = {
      {0x00, 0, 7},  {0x01, 4, 3},  {0x02, 4, 3},  {0x03, 0, 0},  {0x16, 0, 0},  {0x17, 2, 5},
      {0x18, 4, 0},  {0x19, 3, 4},  {0x1A, 0, 0},  {0x1C, 1, 0},  {0x1D, 1, 0},  {0x1E, 2, 0},
      {0x1F, 8, 0},  {0x20, 7, 0},  {0x21, 2, 0},  {0x22, 3, 0},  {0x23, 4, 0},  {0x24, 4, 1},
      {0x25, 8, 2},  {0x26, 6, 0},  {0x28, 6, 0},  {0x29, 2, 0},  {0x2A, 4, 0},  {0x2B, 8, 0},
      {0x2C, 4, 1},  {0x2D, 8, 2},  {0x2E, 2, 0},  {0x2F, 2, 0},  {0x30, 0, 6},  {0x38, 0, 6},
      {0x39, 6, 0},  {0x3A, 6, 1},  {0x3B, 10, 2}, {0x3C, 6, 0},  {0x3D, 10, 0}, {0x3E, 0, 6},
      {0x3F, 0, 6},
  };
  for (int id = 0; id < 64; ++id) EXPECT_EQ(FormulaParam[static_cast<std::size_t>(id)].id, id);
  for (const Row& r : rows) {
    const tagFORMULAPARAM& p = FormulaParam[static_cast<std::size_t>(r.id)];
    EXPECT_EQ(p.size, r.size) << r.id;
    EXPECT_EQ(p.kind, r.kind) << r.id;
  }
  // The class bits are removed and the result is the reference-class id: 0x44 and 0x24 share row
  // 0x24. An id already in that form, such as 0x3B, is unchanged.
  EXPECT_EQ(FormulaParamRow(0x44), 0x24);
  EXPECT_EQ(FormulaParamRow(0x65), 0x25);
  EXPECT_EQ(FormulaParamRow(0x5A), 0x3A);
  EXPECT_EQ(FormulaParamRow(0x3B), 0x3B);
}

// Worked sizes: two UTF-16 characters take 3 + 2 x 2 = 7 bytes, and a choose attribute with count
// 2 has three offsets, so 4 + 3 x 2 = 10. Anything that would run past the end gives -1 instead of
// a partial length.
TEST(FormulaParam, WalkerStepsOverWholeTokens) {
  struct Step {
    Bytes tokens;
    int size;
  } steps[] = {
      {{0x03}, 1},
      {{0x1E, 0x01, 0x00}, 3},
      {{0x17, 0x02, 0x00, 'a', 'b'}, 5},                     // 8-bit characters
      {{0x17, 0x02, 0x01, 0xE5, 0x65, 0x2C, 0x67}, 7},       // UTF-16 characters
      {{0x19, 0x10, 0x00, 0x00}, 4},                         // attribute: sum
      {{0x19, 0x04, 0x02, 0x00, 1, 0, 2, 0, 3, 0}, 10},      // attribute: choose, 2 + 1 offsets
      {{0x2E, 0x00, 0x01}, 3},                               // sub-expression length only
      {{0x5A, 0, 0, 0, 0, 0, 0xC0}, 7},
      {{0x3B, 0, 0, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0}, 11},
      {{0x60, 0, 0, 0, 0, 0, 0, 0}, 8},
      {{0x30}, -1},                                          // not walkable
      {{0x00}, -1},
      {{0x44, 0, 0, 0}, -1},                                 // cut off
      {{0x17, 0x03, 0x00, 'a'}, -1},
      {{0x19, 0x04, 0x05, 0x00, 0, 0}, -1},
      {{}, -1},
  };
  // The empty stream has no first byte to name in the message, hence the -1.
  for (const Step& s : steps) EXPECT_EQ(FormulaTokenSize(s.tokens, 0), s.size) << int(s.tokens.empty() ? -1 : s.tokens[0]);
}

}  // namespace
}  // namespace QorvexR
