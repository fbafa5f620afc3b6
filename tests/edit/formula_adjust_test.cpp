// Reference adjustment for row and column insertion and deletion: token
// streams of both formats before and after, array formulas, and books whose
// formulas and names are walked, saved and decompiled by xlrd.
#include "edit/formula_adjust.h"

#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <map>
#include <string>
#include <vector>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "formula/formula_cell.h"
#include "model/cell_records.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;
using K = AddrEditKind;

// The left operand is taken by value, so token sequences chain with + into one stream and the
// Bytes constants used as operands stay unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// BIFF8 operands; rel = true sets both relative bits.
Bytes Ref8(std::uint8_t id, int row, int col, bool rel = true) {
  // Braces make a vector that holds the single byte id; parentheses would make id zero bytes. With
  // the two words that follow, a cell operand is 5 bytes: Ref8(0x44, 4, 0) gives 44 04 00 00 C0.
  Bytes b{id};
  qtest::Put16(b, static_cast<std::uint16_t>(row));
  // In BIFF8 the relative bits are the top two of the column word, which leaves the row word all
  // 16 bits for rows up to 65535. Column 5 is stored as 0xC005 when relative and as 0x0005 when
  // absolute.
  qtest::Put16(b, static_cast<std::uint16_t>(col | (rel ? 0xC000 : 0)));
  return b;
}
// The operand is 9 bytes: both rows first, then both columns. The relative bits go into both
// column words, so one corner can't be relative while the other is absolute.
Bytes Area8(std::uint8_t id, int r1, int r2, int c1, int c2, bool rel = true) {
  Bytes b{id};
  qtest::Put16(b, static_cast<std::uint16_t>(r1));
  qtest::Put16(b, static_cast<std::uint16_t>(r2));
  qtest::Put16(b, static_cast<std::uint16_t>(c1 | (rel ? 0xC000 : 0)));
  qtest::Put16(b, static_cast<std::uint16_t>(c2 | (rel ? 0xC000 : 0)));
  return b;
}
// The cell part comes from Ref8 with a dummy token id whose byte is dropped again, so the row and
// column encoding stays in one place. The result is 7 bytes: id, XTI index, row, column with the
// relative bits set.
Bytes Ref3d8(std::uint8_t id, int xti, int row, int col) {
  Bytes b{id};
  qtest::Put16(b, static_cast<std::uint16_t>(xti));
  const Bytes cell = Ref8(0, row, col);
  return b + Bytes(cell.begin() + 1, cell.end());
}
// Same construction as Ref3d8, with the area part of Area8 behind the XTI index: 11 bytes in all.
// The formulas and names built with it must carry an index that the scope or the book knows, or
// the edit passes the token by.
Bytes Area3d8(std::uint8_t id, int xti, int r1, int r2, int c1, int c2, bool rel = true) {
  Bytes b{id};
  qtest::Put16(b, static_cast<std::uint16_t>(xti));
  const Bytes area = Area8(0, r1, r2, c1, c2, rel);
  return b + Bytes(area.begin() + 1, area.end());
}
// BIFF5 operands: the relative bits in the row word.
Bytes Ref5(std::uint8_t id, int row, int col) {
  // The row shares its word with the two flag bits, so 14 bits remain and the last row is 16383,
  // stored as 0xFFFF. The column is a single byte, which makes the operand 4 bytes against 5 in
  // BIFF8.
  Bytes b{id};
  qtest::Put16(b, static_cast<std::uint16_t>(row | 0xC000));
  b.push_back(static_cast<std::uint8_t>(col));
  return b;
}
// The flags are set in both row words and the columns are bare bytes, 7 bytes in all. Rewriting a
// row must keep the top two bits: row 4 is 0xC004 and becomes 0xC006 after two inserted rows.
Bytes Area5(std::uint8_t id, int r1, int r2, int c1, int c2) {
  Bytes b{id};
  qtest::Put16(b, static_cast<std::uint16_t>(r1 | 0xC000));
  qtest::Put16(b, static_cast<std::uint16_t>(r2 | 0xC000));
  b.push_back(static_cast<std::uint8_t>(c1));
  b.push_back(static_cast<std::uint8_t>(c2));
  return b;
}
// BIFF5 3-D head: EXTERNSHEET index, 8 unused bytes, first and last sheet.
Bytes Head3d5(std::uint8_t id, int ixals, int s1, int s2) {
  // The head is 15 bytes: 1 + 2 + 8 + 2 + 2. A negative ixals wraps in the cast, so -1 is stored
  // as 0xFFFF. The cell or area part without its own id byte follows directly.
  Bytes b{id};
  qtest::Put16(b, static_cast<std::uint16_t>(ixals));
  b.resize(b.size() + 8, 0);
  qtest::Put16(b, static_cast<std::uint16_t>(s1));
  qtest::Put16(b, static_cast<std::uint16_t>(s2));
  return b;
}
Bytes Ref3d5(std::uint8_t id, int ixals, int s1, int s2, int row, int col) {
  const Bytes cell = Ref5(0, row, col);
  return Head3d5(id, ixals, s1, s2) + Bytes(cell.begin() + 1, cell.end());
}
Bytes Area3d5(std::uint8_t id, int ixals, int s1, int s2, int r1, int r2, int c1, int c2) {
  const Bytes area = Area5(0, r1, r2, c1, c2);
  return Head3d5(id, ixals, s1, s2) + Bytes(area.begin() + 1, area.end());
}
// Row and column are plain words without relative bits, because this token names the anchor cell
// of an array formula and not a reference typed in the formula.
Bytes Exp(int row, int col) {
  Bytes b{0x01};
  qtest::Put16(b, static_cast<std::uint16_t>(row));
  qtest::Put16(b, static_cast<std::uint16_t>(col));
  return b;
}

// Sheet 0 is edited; XTI entry 0 names it, entry 1 names another sheet.
const std::uint8_t kXti[] = {1, 0};

// One token stream and the edit applied to it. The edit is given as kind, sheet, first row or
// column (0-based) and count, so {kInsertRows, 0, 4, 1} inserts one row before row 4 of sheet 0.
// The fields are filled by position, so their order must match the table below.
struct TokenCase {
  const char* name;
  bool biff8;
  bool ownSheet;  // the formula lives on the edited sheet
  AddrEdit edit;
  Bytes before;
  Bytes after;   // equal to before when nothing changes or the edit is refused
  // A token counts once however many of its fields change, and turning into an error token counts
  // too. In DeleteColumnRefBecomesRefErr one reference dies, one moves left and one area shrinks,
  // which gives 3.
  int result;    // tokens changed, or the refusal
};

// Deletions are the least obvious part. Removing rows 4 to 6 from the area 4..9 leaves the old
// rows 7..9, which move up to 4..6; from 1..5 it leaves 1..3. If nothing is left, only the token
// id changes (0x65 to 0x6B) and the old operand bytes remain. An area over all rows keeps its
// ends, while one that merely ends at the last row moves its start alone: 9..65535 becomes
// 10..65535.
const std::vector<TokenCase>& TokenCases() {
  static const std::vector<TokenCase> cases = {
      // --- rows inserted: references at or after the line move, absolute alike
      {"InsertRowMovesRelative", true, true, {K::kInsertRows, 0, 4, 1}, Ref8(0x44, 4, 0), Ref8(0x44, 5, 0), 1},
      {"InsertRowMovesAbsolute", true, true, {K::kInsertRows, 0, 4, 1}, Ref8(0x44, 4, 0, false),
       Ref8(0x44, 5, 0, false), 1},
      {"InsertRowLeavesAbove", true, true, {K::kInsertRows, 0, 4, 1}, Ref8(0x44, 3, 0), Ref8(0x44, 3, 0), 0},
      {"InsertRowsInsideAreaWidens", true, true, {K::kInsertRows, 0, 2, 3}, Area8(0x25, 0, 9, 0, 1),
       Area8(0x25, 0, 12, 0, 1), 1},
      {"InsertRowsAtAreaStartMovesIt", true, true, {K::kInsertRows, 0, 4, 2}, Area8(0x25, 4, 9, 0, 0),
       Area8(0x25, 6, 11, 0, 0), 1},
      {"InsertRowBelowAreaLeavesIt", true, true, {K::kInsertRows, 0, 10, 1}, Area8(0x25, 4, 9, 0, 0),
       Area8(0x25, 4, 9, 0, 0), 0},
      {"WholeColumnKeepsSpanning", true, true, {K::kInsertRows, 0, 0, 5}, Area8(0x25, 0, 65535, 0, 0, false),
       Area8(0x25, 0, 65535, 0, 0, false), 0},
      {"AreaToLastRowKeepsItsEnd", true, true, {K::kInsertRows, 0, 0, 1}, Area8(0x25, 9, 65535, 0, 0),
       Area8(0x25, 10, 65535, 0, 0), 1},
      {"InsertRowPastLastRowRefused", true, true, {K::kInsertRows, 0, 0, 1}, Ref8(0x44, 65535, 0),
       Ref8(0x44, 65535, 0), kAdjustOffSheet},
      {"InsertRowsPushAreaEndPastRefused", true, true, {K::kInsertRows, 0, 100, 2}, Area8(0x25, 0, 65534, 0, 0),
       Area8(0x25, 0, 65534, 0, 0), kAdjustOffSheet},
      // --- rows deleted
      {"DeleteRowRefBecomesRefErr", true, true, {K::kDeleteRows, 0, 4, 1}, Ref8(0x44, 4, 0), Ref8(0x4A, 4, 0),
       1},
      {"DeleteRowMovesBelowUp", true, true, {K::kDeleteRows, 0, 4, 1}, Ref8(0x24, 6, 0, false),
       Ref8(0x24, 5, 0, false), 1},
      {"DeleteRowsThroughArea", true, true, {K::kDeleteRows, 0, 4, 2}, Area8(0x25, 0, 9, 0, 0),
       Area8(0x25, 0, 7, 0, 0), 1},
      {"DeleteRowsShrinksAreaFromTop", true, true, {K::kDeleteRows, 0, 4, 3}, Area8(0x25, 4, 9, 0, 0),
       Area8(0x25, 4, 6, 0, 0), 1},
      {"DeleteRowsShrinksAreaFromBottom", true, true, {K::kDeleteRows, 0, 4, 3}, Area8(0x25, 1, 5, 0, 0),
       Area8(0x25, 1, 3, 0, 0), 1},
      {"DeleteRowsWholeAreaBecomesAreaErr", true, true, {K::kDeleteRows, 0, 4, 3}, Area8(0x65, 4, 6, 0, 2),
       Area8(0x6B, 4, 6, 0, 2), 1},
      {"DeleteRowsLeavesWholeColumn", true, true, {K::kDeleteRows, 0, 0, 10}, Area8(0x25, 0, 65535, 1, 1, false),
       Area8(0x25, 0, 65535, 1, 1, false), 0},
      // --- columns
      {"InsertColumnsMovesRefAndAreaEnd", true, true, {K::kInsertColumns, 0, 2, 3},
       Ref8(0x44, 0, 2) + Ref8(0x44, 0, 1) + Area8(0x25, 0, 0, 1, 3) + Bytes{0x03},
       Ref8(0x44, 0, 5) + Ref8(0x44, 0, 1) + Area8(0x25, 0, 0, 1, 6) + Bytes{0x03}, 2},
      {"InsertColumnsLeavesWholeRow", true, true, {K::kInsertColumns, 0, 0, 2}, Area8(0x25, 0, 0, 0, 255, false),
       Area8(0x25, 0, 0, 0, 255, false), 0},
      {"InsertColumnPastLastColumnRefused", true, true, {K::kInsertColumns, 0, 10, 1}, Ref8(0x44, 0, 255),
       Ref8(0x44, 0, 255), kAdjustOffSheet},
      {"DeleteColumnRefBecomesRefErr", true, true, {K::kDeleteColumns, 0, 1, 1},
       Ref8(0x24, 0, 1) + Ref8(0x24, 0, 2) + Area8(0x25, 0, 0, 0, 2),
       Ref8(0x2A, 0, 1) + Ref8(0x24, 0, 1) + Area8(0x25, 0, 0, 0, 1), 3},
      // --- 3-D references
      {"Ref3dToEditedSheetFollows", true, false, {K::kInsertRows, 0, 0, 2}, Ref3d8(0x5A, 0, 4, 0),
       Ref3d8(0x5A, 0, 6, 0), 1},
      {"Ref3dToOtherSheetStays", true, true, {K::kInsertRows, 0, 0, 2}, Ref3d8(0x5A, 1, 4, 0),
       Ref3d8(0x5A, 1, 4, 0), 0},
      {"PlainRefOfOtherSheetStays", true, false, {K::kInsertRows, 0, 0, 2}, Ref8(0x44, 4, 0), Ref8(0x44, 4, 0),
       0},
      {"Ref3dDeletedBecomesRefErr3d", true, false, {K::kDeleteRows, 0, 4, 1}, Ref3d8(0x5A, 0, 4, 0),
       Ref3d8(0x5C, 0, 4, 0), 1},
      {"Area3dShrinksAndDies", true, false, {K::kDeleteColumns, 0, 1, 2},
       Area3d8(0x3B, 0, 0, 5, 0, 1) + Area3d8(0x3B, 0, 0, 5, 1, 2) + Area3d8(0x3B, 0, 0, 5, 3, 4),
       Area3d8(0x3B, 0, 0, 5, 0, 0) + Area3d8(0x3D, 0, 0, 5, 1, 2) + Area3d8(0x3B, 0, 0, 5, 1, 2), 3},
      {"Xti beyond the list stays", true, true, {K::kInsertRows, 0, 0, 1}, Ref3d8(0x3A, 7, 4, 0),
       Ref3d8(0x3A, 7, 4, 0), 0},
      // --- tokens between references are stepped by their size
      {"StringAttrAndFunctionsStepped", true, true, {K::kInsertRows, 0, 0, 1},
       Bytes{0x17, 3, 0, 'a', 'b', 'c'} + Bytes{0x19, 0x10, 0, 0} + Ref8(0x44, 0, 0) +
           Bytes{0x42, 2, 4, 0} + Bytes{0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F} + Ref8(0x44, 1, 0),
       Bytes{0x17, 3, 0, 'a', 'b', 'c'} + Bytes{0x19, 0x10, 0, 0} + Ref8(0x44, 1, 0) +
           Bytes{0x42, 2, 4, 0} + Bytes{0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F} + Ref8(0x44, 2, 0), 2},
      // --- anchors of array formulas and tables
      {"ExpAnchorFollows", true, true, {K::kInsertRows, 0, 1, 1}, Exp(3, 2), Exp(4, 2), 1},
      {"ExpAnchorDeletedRefused", true, true, {K::kDeleteRows, 0, 3, 1}, Exp(3, 2), Exp(3, 2), kAdjustRefused},
      {"ExpOfOtherSheetStays", true, false, {K::kInsertRows, 0, 1, 1}, Exp(3, 2), Exp(3, 2), 0},
      // --- what the walk refuses
      {"RelativeOffsetInCellRefused", true, true, {K::kInsertRows, 0, 0, 1}, Ref8(0x4C, 1, 0), Ref8(0x4C, 1, 0),
       kAdjustRefused},
      {"UnknownTokenRefused", true, true, {K::kInsertRows, 0, 0, 1}, Ref8(0x44, 4, 0) + Bytes{0x30},
       Ref8(0x44, 4, 0) + Bytes{0x30}, kAdjustRefused},
      {"TokenCutShortRefused", true, true, {K::kInsertRows, 0, 0, 1}, Bytes{0x44, 4, 0, 0},
       Bytes{0x44, 4, 0, 0}, kAdjustRefused},
      {"ErrorAfterChangeLeavesAllUnchanged", true, true, {K::kInsertRows, 0, 0, 1},
       Ref8(0x44, 4, 0) + Ref8(0x44, 65535, 0), Ref8(0x44, 4, 0) + Ref8(0x44, 65535, 0), kAdjustOffSheet},
      // --- BIFF5
      {"Biff5RefMovesKeepingFlags", false, true, {K::kInsertRows, 0, 2, 2}, Ref5(0x44, 4, 1), Ref5(0x44, 6, 1), 1},
      {"Biff5AreaShrinks", false, true, {K::kDeleteRows, 0, 4, 3}, Area5(0x25, 1, 5, 0, 0),
       Area5(0x25, 1, 3, 0, 0), 1},
      {"Biff5RefDeleted", false, true, {K::kDeleteColumns, 0, 1, 1}, Ref5(0x24, 0, 1) + Area5(0x25, 0, 0, 1, 1),
       Ref5(0x2A, 0, 1) + Area5(0x2B, 0, 0, 1, 1), 2},
      {"Biff5WholeColumnKeepsSpanning", false, true, {K::kInsertRows, 0, 0, 3}, Area5(0x25, 0, 16383, 0, 0),
       Area5(0x25, 0, 16383, 0, 0), 0},
      {"Biff5PastLastRowRefused", false, true, {K::kInsertRows, 0, 0, 1}, Ref5(0x44, 16383, 0),
       Ref5(0x44, 16383, 0), kAdjustOffSheet},
      {"Biff5Ref3dToEditedSheetFollows", false, false, {K::kInsertRows, 0, 0, 1},
       Ref3d5(0x5A, -1, 0, 0, 4, 0) + Area3d5(0x3B, -2, 0, 0, 4, 9, 0, 0),
       Ref3d5(0x5A, -1, 0, 0, 5, 0) + Area3d5(0x3B, -2, 0, 0, 5, 10, 0, 0), 2},
      {"Biff5Ref3dOtherSheetsStay", false, true, {K::kInsertRows, 0, 0, 1},
       Ref3d5(0x5A, -1, 1, 1, 4, 0) + Ref3d5(0x5A, -1, 0, 1, 4, 0) + Ref3d5(0x5A, 1, 0, 0, 4, 0),
       Ref3d5(0x5A, -1, 1, 1, 4, 0) + Ref3d5(0x5A, -1, 0, 1, 4, 0) + Ref3d5(0x5A, 1, 0, 0, 4, 0), 0},
      {"Biff5Ref3dDeleted", false, false, {K::kDeleteRows, 0, 4, 1},
       Ref3d5(0x5A, -1, 0, 0, 4, 0) + Area3d5(0x3B, -1, 0, 0, 4, 4, 0, 3),
       Ref3d5(0x5C, -1, 0, 0, 4, 0) + Area3d5(0x3D, -1, 0, 0, 4, 4, 0, 3), 2},
  };
  return cases;
}

// Runs adjust(bytes, checkOnly) as a check, which must leave before as it
// is, then as a rewrite, which must give after; both give result.
template <class Adjust>
void ExpectCheckThenRewrite(const Bytes& before, const Bytes& after, int result, Adjust adjust) {
  // The work is done on a copy, so before remains available for the comparison. The rewrite then
  // runs on the same buffer the check has seen. For refused edits after equals before, so the last
  // comparison also proves that a refusal in rewrite mode leaves no half-changed bytes.
  Bytes b = before;
  EXPECT_EQ(adjust(b, true), result);
  EXPECT_EQ(b, before) << "the check changed the bytes";
  EXPECT_EQ(adjust(b, false), result);
  EXPECT_EQ(b, after);
}

// Runs the token table through FormulateAddrChange alone, without records or a book around the
// tokens.
class TokenWalk : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenWalk, CheckThenRewrite) {
  const TokenCase& c = GetParam();
  AdjustScope scope;
  scope.biff8 = c.biff8;
  scope.ownSheetEdited = c.ownSheet;
  // Indexed by the XTI number of a BIFF8 3-D token: 0 follows the edit, 1 stays, and 7, beyond the
  // two entries, stays as well. BIFF5 tokens carry their sheets in the head instead: a negative
  // ixals with sheets 0 to 0 follows, while sheets 1 to 1, the span 0 to 1 and ixals 1 stay.
  scope.xtiEdited = kXti;
  ExpectCheckThenRewrite(c.before, c.after, c.result,
                         [&](Bytes& t, bool check) { return FormulateAddrChange(t, c.edit, scope, check); });
}

// Test names may hold only letters, digits and underscores, and one case name contains spaces, so
// the names pass through TestNameOf instead of being used directly.
INSTANTIATE_TEST_SUITE_P(Cases, TokenWalk, ::testing::ValuesIn(TokenCases()),
                         [](const auto& info) { return qtest::TestNameOf(info.param.name); });

TEST(FormulaAdjust, EditsOutsideTheSheetAreRefused) {
  AdjustScope scope;
  Bytes t = Ref8(0x44, 4, 0);
  const Bytes before = t;
  // Both the start and the end of the edit are bounded. Start -1 and counts 0 and -3 are refused,
  // column 256 lies one past the last column 255, and two rows from 65535 would reach row 65536.
  // The calls ask for a rewrite, so a missed refusal would show in the bytes.
  for (const AddrEdit& e : {AddrEdit{K::kInsertRows, 0, -1, 1}, AddrEdit{K::kInsertRows, 0, 0, 0},
                            AddrEdit{K::kDeleteRows, 0, 65535, 2}, AddrEdit{K::kInsertColumns, 0, 256, 1},
                            AddrEdit{K::kDeleteColumns, 0, 0, -3}})
    EXPECT_EQ(FormulateAddrChange(t, e, scope, false), kAdjustOffSheet);
  EXPECT_EQ(t, before);
}

TEST(FormulaAdjust, NamesKeepRelativeOffsets) {
  AdjustScope scope;
  // The same 0x4C token is refused in a cell formula. In a name it holds an offset from the cell
  // that uses the name, so it is stepped over unchanged and not counted. The 3-D area behind it
  // moves from rows 4..9 to 5..10, which makes the result 1.
  scope.inName = true;
  scope.xtiEdited = kXti;
  Bytes t = Ref8(0x4C, 1, 0) + Area3d8(0x3B, 0, 4, 9, 0, 0);
  EXPECT_EQ(FormulateAddrChange(t, {K::kInsertRows, 0, 0, 1}, scope, false), 1);
  EXPECT_EQ(t, Ref8(0x4C, 1, 0) + Area3d8(0x3B, 0, 5, 10, 0, 0));
}

// --- stored FORMULA images with ARRAY and TABLE records ----------------------

Bytes FormulaImage(int row, int col, const Bytes& tokens, const Bytes& attached = {}) {
  // The body is row, column and XF (6 bytes), zeros up to offset 20, the token byte count there
  // and the tokens from offset 22. In the whole image, with its 4-byte header, these are offsets
  // 24 and 26, the ones Tokens reads.
  Bytes body;
  qtest::Put16(body, static_cast<std::uint16_t>(row));
  qtest::Put16(body, static_cast<std::uint16_t>(col));
  qtest::Put16(body, 15);
  body.resize(20, 0);
  qtest::Put16(body, static_cast<std::uint16_t>(tokens.size()));
  body = body + tokens;
  Bytes img;
  qtest::Put16(img, kRecFormula);
  // The length covers the FORMULA body alone. An attached ARRAY or TABLE record has its own header
  // and simply follows in the same stored image, so the code under test must look past this length
  // to find it.
  qtest::Put16(img, static_cast<std::uint16_t>(body.size()));
  return img + body + attached;
}
// ARRAY (or TABLE) record with its range, then rest of the body.
Bytes RangeRecord(std::uint16_t id, int r1, int r2, int c1, int c2, const Bytes& rest) {
  // The range takes 6 bytes because rows are words and columns single bytes, unlike the tokens of
  // BIFF8, where columns are words.
  Bytes body;
  qtest::Put16(body, static_cast<std::uint16_t>(r1));
  qtest::Put16(body, static_cast<std::uint16_t>(r2));
  body.push_back(static_cast<std::uint8_t>(c1));
  body.push_back(static_cast<std::uint8_t>(c2));
  body = body + rest;
  Bytes rec;
  qtest::Put16(rec, id);
  qtest::Put16(rec, static_cast<std::uint16_t>(body.size()));
  return rec + body;
}
Bytes ArrayRecord(int r1, int r2, int c1, int c2, const Bytes& tokens) {
  // With the 6-byte range in front, the token count lands at body offset 12 and the tokens at 14.
  // These tokens are the real formula; the FORMULA record before it holds just the anchor token.
  Bytes rest(6, 0);  // options, reserved
  qtest::Put16(rest, static_cast<std::uint16_t>(tokens.size()));
  return RangeRecord(kRecArray, r1, r2, c1, c2, rest + tokens);
}
Bytes TableRecord(int r1, int r2, int c1, int c2, std::uint16_t options, int inRow, int inCol) {
  Bytes rest;
  qtest::Put16(rest, options);
  // The two zeros are a second input cell. With options 0x0004 it must not be treated as a
  // reference: inserting a column at 0 turns the first pair 0, 1 into 0, 2, but leaves 0, 0 as it
  // is.
  for (int v : {inRow, inCol, 0, 0}) qtest::Put16(rest, static_cast<std::uint16_t>(v));
  return RangeRecord(kRecTable, r1, r2, c1, c2, rest);
}

// A stored FORMULA image with whatever record is attached to it. The result counts changed places
// across all its parts: the anchor token, the range of the attached record, the input cell and the
// tokens inside.
struct ImageCase {
  const char* name;
  AddrEdit edit;
  Bytes before, after;
  int result;
};

// ArrayMovesWithInsertAbove inserts two rows at row 1: the anchor goes from row 3 to 5, the range
// from 3..4 to 5..6, and A1:A2 widens from rows 0..1 to 0..3, while B1 in row 0 stays, so the
// result is 3. The FORMULA's own row stays 3 throughout, since moving the cell is not part of this
// step. An edit that would split or cut the array range is refused, because the array must stay
// whole.
const std::vector<ImageCase>& ImageCases() {
  // {=SUM(A1:A2*B1)} over C4:D5, anchor C4 (row 3, column 2).
  const Bytes arrTokens = Area8(0x65, 0, 1, 0, 0) + Ref8(0x44, 0, 1) + Bytes{0x05};
  // The cases hold copies of arrTokens made on the first call, so the returned reference doesn't
  // depend on that local.
  static const std::vector<ImageCase> cases = {
      {"ArrayMovesWithInsertAbove", {K::kInsertRows, 0, 1, 2},
       FormulaImage(3, 2, Exp(3, 2), ArrayRecord(3, 4, 2, 3, arrTokens)),
       FormulaImage(3, 2, Exp(5, 2),
                    ArrayRecord(5, 6, 2, 3, Area8(0x65, 0, 3, 0, 0) + Ref8(0x44, 0, 1) + Bytes{0x05})),
       3},
      {"ArrayCutByInsertRefused", {K::kInsertRows, 0, 4, 1},
       FormulaImage(3, 2, Exp(3, 2), ArrayRecord(3, 4, 2, 3, arrTokens)),
       FormulaImage(3, 2, Exp(3, 2), ArrayRecord(3, 4, 2, 3, arrTokens)), kAdjustRefused},
      {"ArrayCutByDeleteRefused", {K::kDeleteColumns, 0, 3, 1},
       FormulaImage(3, 2, Exp(3, 2), ArrayRecord(3, 4, 2, 3, arrTokens)),
       FormulaImage(3, 2, Exp(3, 2), ArrayRecord(3, 4, 2, 3, arrTokens)), kAdjustRefused},
      {"ArrayLeftOfDeletedColumnsStays", {K::kDeleteColumns, 0, 5, 2},
       FormulaImage(3, 2, Exp(3, 2), ArrayRecord(3, 4, 2, 3, arrTokens)),
       FormulaImage(3, 2, Exp(3, 2), ArrayRecord(3, 4, 2, 3, arrTokens)), 0},
      {"NonFirstArrayCellMovesItsAnchor", {K::kDeleteRows, 0, 0, 2}, FormulaImage(4, 3, Exp(3, 2)),
       FormulaImage(4, 3, Exp(1, 2)), 1},
      {"TableAndInputCellMove", {K::kInsertColumns, 0, 0, 1},
       FormulaImage(2, 2, Bytes{0x02, 2, 0, 2, 0}, TableRecord(2, 4, 2, 2, 0x0004, 0, 1)),
       FormulaImage(2, 2, Bytes{0x02, 2, 0, 3, 0}, TableRecord(2, 4, 3, 3, 0x0004, 0, 2)), 3},
      {"TableInputCellDeletedRefused", {K::kDeleteRows, 0, 0, 1},
       FormulaImage(2, 2, Bytes{0x02, 2, 0, 2, 0}, TableRecord(2, 4, 2, 2, 0x0004, 0, 1)),
       FormulaImage(2, 2, Bytes{0x02, 2, 0, 2, 0}, TableRecord(2, 4, 2, 2, 0x0004, 0, 1)), kAdjustRefused},
  };
  return cases;
}

// Feeds whole images to AdjustFormulaImage, so that the anchor token and the attached record are
// proved to change together or not at all.
class ImageWalk : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageWalk, CheckThenRewrite) {
  const ImageCase& c = GetParam();
  AdjustScope scope;
  // The images hold plain references and anchors, which follow the edit when their own sheet is
  // the edited one. No XTI list is needed because no 3-D token occurs here.
  scope.ownSheetEdited = true;
  ExpectCheckThenRewrite(c.before, c.after, c.result,
                         [&](Bytes& img, bool check) { return AdjustFormulaImage(img, c.edit, scope, check); });
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageWalk, ::testing::ValuesIn(ImageCases()),
                         [](const auto& info) { return qtest::TestNameOf(info.param.name); });

// Three lengths can disagree with the bytes at hand: the record length, the token count of the
// FORMULA and that of the ARRAY. Each is broken alone, and the check pass must already refuse it,
// before a rewrite could touch the book.
TEST(FormulaAdjust, MalformedImagesRefused) {
  AdjustScope scope;
  const AddrEdit e{K::kInsertRows, 0, 0, 1};
  Bytes cut = FormulaImage(0, 0, Ref8(0x44, 4, 0));
  // The header still announces 27 body bytes (22 fixed and 5 of tokens), but 26 are left.
  cut.pop_back();
  EXPECT_EQ(AdjustFormulaImage(cut, e, scope, true), kAdjustRefused);
  Bytes longCce = FormulaImage(0, 0, Ref8(0x44, 4, 0));
  longCce[4 + 20] = 9;  // declares more tokens than the body holds
  EXPECT_EQ(AdjustFormulaImage(longCce, e, scope, true), kAdjustRefused);
  Bytes shortArray = FormulaImage(0, 0, Exp(0, 0), ArrayRecord(0, 0, 0, 0, Ref8(0x44, 4, 0)));
  // Counted from the end: 5 token bytes, then the 2-byte count, so this is the low byte of the
  // count. It was 5 and now claims 40.
  shortArray[shortArray.size() - Ref8(0, 0, 0).size() - 2] = 40;  // ARRAY token count past its body
  EXPECT_EQ(AdjustFormulaImage(shortArray, e, scope, true), kAdjustRefused);
}

// --- whole books ------------------------------------------------------------

// Formula texts xlrd decompiles from a saved book: "F sheet col row" or
// "N name" to the text.
std::map<std::string, std::string> XlrdFormulas(const std::string& path) {
  std::string out;
  // EXPECT is used because ASSERT returns without a value and so works only in void functions. If
  // the script fails, the map is built from whatever was printed and the comparisons in the caller
  // fail as well.
  EXPECT_EQ(qtest::RunPython("xlrd_formulas.py", {path}, out), 0) << out;
  std::map<std::string, std::string> m;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    // The last line may lack its newline; its end is then the end of the text, and start moves
    // past it so the loop stops.
    if (end == std::string::npos) end = out.size();
    const std::vector<std::string> f = qtest::SplitTabs(out.substr(start, end - start));
    start = end + 1;
    // The fields must match in number as well as in tag; other lines are ignored. The key order is
    // sheet, column, row, so "F 0 1 0" is cell B1 of the first sheet.
    if (f.size() == 5 && f[0] == "F") m["F " + f[1] + " " + f[2] + " " + f[3]] = f[4];
    if (f.size() == 3 && f[0] == "N") m["N " + f[1]] = f[2];
  }
  return m;
}

// Every stored image of every sheet and every NAME body, for comparing
// before and after a refused edit.
Bytes Snapshot(CFCB& fcb) {
  // Sheets come in index order and records in list order, so equal snapshots mean equal bytes in
  // equal order. Empty sheet slots are skipped.
  Bytes all;
  for (std::int32_t s = 0; s < fcb.nSheetMax; ++s)
    if (CSCB* scb = fcb.scbCtrl.Get(s))
      scb->cellList.ForEachRecord([&](std::span<const std::uint8_t> img) { all.insert(all.end(), img.begin(), img.end()); });
  fcb.NameList.ForEachImage([&](std::span<const std::uint8_t> img) { all.insert(all.end(), img.begin(), img.end()); });
  return all;
}

// The tokens of the FORMULA at (col, row) of sheet.
Bytes Tokens(CFCB& fcb, int sheet, int col, int row) {
  Bytes out;
  fcb.scbCtrl.Get(sheet)->cellList.ForEachRecord([&](std::span<const std::uint8_t> img) {
    // The record id is tested first, so the token count at offset 24 is read from FORMULA records
    // alone. Tokens of an attached ARRAY record are not included, and a cell without a formula
    // gives an empty result. The sheet must exist.
    if (Rd16(img.data()) == kRecFormula && Rd16(img.data() + 4) == row && Rd16(img.data() + 6) == col)
      out.assign(img.begin() + 26, img.begin() + 26 + Rd16(img.data() + 24));
  });
  return out;
}

// Column comes before row, as XP_WriteFuncW takes them; the token builders above take the row
// first.
struct BookFormula {
  int sheet, col, row;
  const char16_t* text;
};

class BookWalk : public ::testing::Test {
 protected:
  // A test that reached XP_Close has no open book any more. One that stopped early, or never
  // saves, still has it open and drops it here.
  void TearDown() override {
    if (FcbFromId(id)) XP_Cancel(id);
  }
  // A book of three sheets whose first two refer to each other.
  void Build(std::int32_t version, const std::vector<BookFormula>& formulas) {
    ASSERT_EQ(XP_CreateVW(path, 3, version, &id), 0);
    // The sheets a formula may name are registered per sheet before the formulas are written. This
    // gives sheet 0 references to sheet 1, and sheet 1 references to sheets 0 and 2.
    ASSERT_EQ(XP_SetRefSheetW(id, 0, u"Sheet2"), 0);
    ASSERT_EQ(XP_SetRefSheetW(id, 1, u"Sheet1/Sheet3"), 0);
    for (const BookFormula& f : formulas) ASSERT_EQ(XP_WriteFuncW(id, f.sheet, f.col, f.row, f.text), 0) << f.row;
  }
  // A book-level name over Sheet1!$A$5:$A$10 (BIFF8).
  void AddName() {
    CFCB& fcb = *FcbFromId(id);
    // The index must be the book's own entry for sheet 0. With a made-up number the walk would not
    // recognise the name as pointing at the edited sheet.
    const int xti = RefTableAccess(&fcb, 0);
    ASSERT_GE(xti, 0);
    const Bytes tokens = Area3d8(0x3B, xti, 4, 9, 0, 0, false);
    Bytes body{0, 0, 0, 5};  // options, key, name length
    // The token count sits at offset 4. The fixed part ends at 14, where the character-size byte
    // and the five letters follow, so the tokens start at offset 20. A BIFF5 name has no such
    // byte.
    qtest::Put16(body, static_cast<std::uint16_t>(tokens.size()));
    body.resize(14, 0);  // sheet fields, text lengths
    body.push_back(0);   // 8-bit characters
    for (char c : std::string("Total")) body.push_back(static_cast<std::uint8_t>(c));
    body = body + tokens;
    ASSERT_EQ(fcb.NameList.apd(kRecName, static_cast<int>(body.size()), body.data()), 0);
  }
  // Must be declared before path, whose initialiser calls it; members are initialised in the order
  // of declaration.
  qtest::ScratchDir dir;
  std::string path = dir.File("book.xls");
  std::uint32_t id = 0;
};

// All formulas sit in row 0, and the keys in the results keep their places because the walk
// changes references and never moves cells. Sheet2!A5, Sheet3!A5 and the plain A5 on sheet 1 point
// away from sheet 0 and are there to prove that they stay.
const std::vector<BookFormula> kBookFormulas = {
    {0, 1, 0, u"=A5*2"},         {0, 2, 0, u"=$A$5"},           {0, 3, 0, u"=SUM(A5:A10)"},
    {0, 4, 0, u"=Sheet2!A5"},    {0, 5, 0, u"=SUM(A:A)"},       {0, 6, 0, u"=SUM($A$2:B3)"},
    {1, 0, 0, u"=Sheet1!A5+1"},  {1, 1, 0, u"=A5"},             {1, 2, 0, u"=SUM(Sheet1!$A$5:$A$10)"},
    {1, 3, 0, u"=Sheet3!A5"},
};

TEST_F(BookWalk, InsertedRowsFollowedAcrossSheetsAndNames) {
  Build(ver2003, kBookFormulas);
  AddName();
  CFCB& fcb = *FcbFromId(id);
  const AddrEdit edit{K::kInsertRows, 0, 2, 2};
  const Bytes before = Snapshot(fcb);
  // Rows are inserted at row 2, so A5 becomes A7 and $A$2:B3 widens to $A$2:B5, since row 3 lies
  // at the line. SUM(A:A) already spans all rows and is not counted.
  EXPECT_EQ(AdjustBookReferences(fcb, edit, true), 7);  // 6 formulas and the name
  EXPECT_EQ(Snapshot(fcb), before);
  EXPECT_EQ(AdjustBookReferences(fcb, edit, false), 7);
  // Closing writes the book, and only then can xlrd read the file. The fcb reference must not be
  // used after this.
  ASSERT_EQ(XP_Close(id), 0);
  const std::map<std::string, std::string> got = XlrdFormulas(path);
  // xlrd writes a 3-D reference as an area and an integer as a float.
  const std::map<std::string, std::string> want = {
      {"F 0 1 0", "A7*2.0"},          {"F 0 2 0", "$A$7"},
      {"F 0 3 0", "SUM(A7:A12)"},     {"F 0 4 0", "Sheet2!A5:A5"},
      {"F 0 5 0", "SUM(A$1:A$65536)"}, {"F 0 6 0", "SUM($A$2:B5)"},
      {"F 1 0 0", "Sheet1!A7:A7+1.0"}, {"F 1 1 0", "A5"},
      {"F 1 2 0", "SUM(Sheet1!$A$7:$A$12)"}, {"F 1 3 0", "Sheet3!A5:A5"},
      {"N Total", "Sheet1!$A$7:$A$12"},
  };
  EXPECT_EQ(got, want);
}

TEST_F(BookWalk, DeletedRowsShrinkAndBreakReferences) {
  Build(ver2003, kBookFormulas);
  AddName();
  CFCB& fcb = *FcbFromId(id);
  // Rows 4 and 5 go. Three references to A5 turn into error tokens, the two sums and the name
  // shrink from rows 4..9 to 4..7, which makes 6. $A$2:B3 lies above the cut and isn't counted.
  ASSERT_EQ(AdjustBookReferences(fcb, {K::kDeleteRows, 0, 4, 2}, false), 6);
  // xlrd does not decompile the error tokens: their bytes are compared.
  EXPECT_EQ(Tokens(fcb, 0, 1, 0), (Ref8(0x4A, 4, 0) + Bytes{0x1E, 2, 0, 0x05}));  // =#REF!*2
  EXPECT_EQ(Tokens(fcb, 0, 2, 0), Ref8(0x4A, 4, 0, false));                     // =#REF!
  const int sheet1 = RefTableAccess(&fcb, 0);  // the entry the formulas use
  EXPECT_EQ(Tokens(fcb, 1, 0, 0), (Ref3d8(0x5C, sheet1, 4, 0) + Bytes{0x1E, 1, 0, 0x03}));  // =Sheet1!#REF!+1
  ASSERT_EQ(XP_Close(id), 0);
  const std::map<std::string, std::string> got = XlrdFormulas(path);
  EXPECT_EQ(got.at("F 0 3 0"), "SUM(A5:A8)");
  EXPECT_EQ(got.at("F 0 6 0"), "SUM($A$2:B3)");
  EXPECT_EQ(got.at("F 1 1 0"), "A5");
  EXPECT_EQ(got.at("F 1 2 0"), "SUM(Sheet1!$A$5:$A$8)");
  EXPECT_EQ(got.at("N Total"), "Sheet1!$A$5:$A$8");
}

TEST_F(BookWalk, RefusedEditChangesNothing) {
  Build(ver2003, {{0, 1, 0, u"=A5*2"}, {1, 0, 0, u"=Sheet1!A65536"}});
  CFCB& fcb = *FcbFromId(id);
  const Bytes before = Snapshot(fcb);
  EXPECT_EQ(AdjustBookReferences(fcb, {K::kInsertRows, 0, 0, 1}, true), kAdjustOffSheet);
  // A5 on sheet 0 could move, but the reference to the last row on another sheet can't, so the
  // rewrite must refuse before it changes either of them.
  EXPECT_EQ(AdjustBookReferences(fcb, {K::kInsertRows, 0, 0, 1}, false), kAdjustOffSheet);
  // The book has sheets 0 to 2, so this one fails on the sheet number, with a code of its own, and
  // not on the range of the edit.
  EXPECT_EQ(AdjustBookReferences(fcb, {K::kInsertRows, 3, 0, 1}, false), -4);
  EXPECT_EQ(AdjustBookReferences(fcb, {K::kDeleteColumns, 0, -1, 1}, false), kAdjustOffSheet);
  EXPECT_EQ(Snapshot(fcb), before);
  // Sheet 1 references row 65536 of sheet 0 only: inserting on sheet 1 is fine.
  EXPECT_EQ(AdjustBookReferences(fcb, {K::kInsertRows, 1, 0, 1}, false), 0);
}

TEST_F(BookWalk, Biff5BookColumnsInserted) {
  Build(ver95, kBookFormulas);
  CFCB& fcb = *FcbFromId(id);
  // Unlike in the row test, SUM(A:A) moves: it spans all rows but just one column. That makes five
  // formulas on sheet 0 and two on sheet 1. The result shows 16384, the last row of BIFF5.
  EXPECT_EQ(AdjustBookReferences(fcb, {K::kInsertColumns, 0, 0, 1}, false), 7);
  ASSERT_EQ(XP_Close(id), 0);
  const std::map<std::string, std::string> got = XlrdFormulas(path);
  const std::map<std::string, std::string> want = {
      {"F 0 1 0", "B5*2.0"},          {"F 0 2 0", "$B$5"},
      {"F 0 3 0", "SUM(B5:B10)"},     {"F 0 4 0", "Sheet2!A5:A5"},
      {"F 0 5 0", "SUM(B$1:B$16384)"}, {"F 0 6 0", "SUM($B$2:C3)"},
      {"F 1 0 0", "Sheet1!B5:B5+1.0"}, {"F 1 1 0", "A5"},
      {"F 1 2 0", "SUM(Sheet1!$B$5:$B$10)"}, {"F 1 3 0", "Sheet3!A5:A5"},
  };
  EXPECT_EQ(got, want);
}

// A BIFF5 book-level name over Sheet1!A5:A10 and one whose formula runs
// past its record: the first follows the deleted column, the second refuses
// the edit before anything changes.
TEST_F(BookWalk, Biff5NamesAreBoundedAndFollow) {
  Build(ver95, {{0, 1, 0, u"=A5"}});
  CFCB& fcb = *FcbFromId(id);
  // The columns are 1 and 2, so deleting column 0 shifts the area to 0 and 1 without shrinking it.
  // The sheet is given in the token head, so no XTI index has to be looked up.
  const Bytes tokens = Area3d5(0x3B, -1, 0, 0, 4, 9, 1, 2);
  Bytes body{0, 0, 0, 1};  // options, key, name length
  qtest::Put16(body, static_cast<std::uint16_t>(tokens.size()));
  body.resize(14, 0);
  body.push_back('N');
  body = body + tokens;
  ASSERT_EQ(fcb.NameList.apd(kRecName, static_cast<int>(body.size()), body.data()), 0);
  const AddrEdit edit{K::kDeleteColumns, 0, 0, 1};
  Bytes bad = body;
  // The area token is 21 bytes, so the count becomes 22 while the record keeps its size.
  bad[4] = static_cast<std::uint8_t>(tokens.size() + 1);  // one token byte more than the record holds
  ASSERT_EQ(fcb.NameList.apd(kRecName, static_cast<int>(bad.size()), bad.data()), 0);
  const Bytes before = Snapshot(fcb);
  EXPECT_EQ(AdjustBookReferences(fcb, edit, false), kAdjustRefused);
  EXPECT_EQ(Snapshot(fcb), before);
  // The broken name was appended last, so it is the tail. Correcting its count in the stored bytes
  // makes it equal to the first name, and the same edit now goes through.
  ListNode* badNode = fcb.NameList.tailp();
  badNode->body()[4] = static_cast<std::uint8_t>(tokens.size());
  EXPECT_EQ(AdjustBookReferences(fcb, edit, false), 3);  // the formula and both names
  const ListNode* name = fcb.NameList.headp();
  // The tokens start at 15: the 14 fixed bytes and the one letter of the name, with no
  // character-size byte in BIFF5.
  EXPECT_EQ(Bytes(name->body() + 15, name->body() + name->len()), Area3d5(0x3B, -1, 0, 0, 4, 9, 0, 1));
  // The formula pointed at the deleted column itself, so its token id goes from 0x44 to 0x4A and
  // its operand stays.
  EXPECT_EQ(Tokens(fcb, 0, 1, 0), Ref5(0x4A, 4, 0));
}

}  // namespace
}  // namespace QorvexR
