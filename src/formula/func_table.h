// The function table and the error table of the formula compiler: worksheet
// function names with their BIFF function numbers, argument counts and the
// token classes their arguments take, and the error literals with their BIFF
// error codes. Both are constant, shared by every book and searched linearly.
#ifndef QORVEX_FORMULA_FUNC_TABLE_H
#define QORVEX_FORMULA_FUNC_TABLE_H

#include <cstdint>
#include <string_view>

namespace QorvexR {

// Class bytes added to an argument token: 0x00 keeps the reference class,
// 0x20 gives the value class, 0x40 the array class.
inline constexpr std::uint8_t kFuncClassRef = 0x00;
inline constexpr std::uint8_t kFuncClassValue = 0x20;
inline constexpr std::uint8_t kFuncClassArray = 0x40;

// COUNT is function 0; the table holds it as 0xFFFF and the token carries 0.
inline constexpr std::uint16_t kFuncNoCount = 0xFFFF;

// One function: upper-case name, number, fewest and most arguments (30 for
// open-ended functions), the class byte added to an area argument (ptgArea
// 0x25) and the one added to a cell-reference argument (ptgRef 0x24; 0x00
// there is used as 0x20, so a reference argument is never of reference class).
struct tagFUNCLIST {
  const char* name;
  std::uint16_t number;
  std::uint8_t minArgs;
  std::uint8_t maxArgs;
  std::uint8_t areaClass;
  std::uint8_t refClass;
};

// One error literal and its BIFF error code. "#REF!" is written as the
// reference-error token, not as an error token.
struct tagERRLIST {
  const char* literal;
  std::uint8_t code;
};

// 231 functions in table order, then a row whose name is null.
extern const tagFUNCLIST func[];
inline constexpr int kFuncCount = 231;
// 7 literals, then a row whose literal is null.
extern const tagERRLIST err[];
inline constexpr int kErrCount = 7;

// The first row whose name equals the upper-case name; null when none.
const tagFUNCLIST* FindFunc(std::string_view upperName) noexcept;
// The first row with this number (COUNT as kFuncNoCount); null when none.
const tagFUNCLIST* FindFuncNo(std::uint16_t number) noexcept;
// The first row whose literal equals the upper-case literal; null when none.
const tagERRLIST* FindErr(std::string_view upperLiteral) noexcept;

}  // namespace QorvexR

#endif  // QORVEX_FORMULA_FUNC_TABLE_H
