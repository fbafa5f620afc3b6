// Reference adjustment for structural edits: when rows or columns of a sheet
// are inserted or deleted, every reference of the book's formulas and
// defined names that points at a moved cell follows it.
//
// The rules, for absolute and relative parts alike:
//   - a plain reference (ptgRef, ptgArea of any class) lies on the sheet of
//     its formula: it follows only when that sheet is the edited one; a 3-D
//     reference follows only when it names exactly the edited sheet of the
//     book itself (first sheet == last sheet == edited sheet), from any sheet;
//   - an inserted block moves what lies at or after its first row (column);
//     a deleted block moves what lies after it back by its size;
//   - an area spanning every row (column) keeps spanning; an area whose last
//     end is on the last row (column) keeps it there; an area with an end
//     inside a deleted block shrinks to what remains; an area or reference
//     wholly inside it becomes the error token of its class and size;
//   - a reference pushed past the last row or column refuses the edit;
//   - ptgExp and ptgTbl name the anchor cell of their array formula or data
//     table: it follows like a reference; an edit that cuts an array range or
//     a table range, or deletes its anchor or an input cell, is refused.
//
// Every walk runs as a check first: when the check of a stream passes, its
// rewrite cannot fail, and a stream that fails is never changed.
#ifndef QORVEX_EDIT_FORMULA_ADJUST_H
#define QORVEX_EDIT_FORMULA_ADJUST_H

#include <cstdint>
#include <span>

namespace QorvexR {

class CFCB;

enum class AddrEditKind : std::uint8_t { kInsertRows, kDeleteRows, kInsertColumns, kDeleteColumns };

// One structural edit: count rows or columns inserted before, or deleted
// from, row or column first of sheet.
struct AddrEdit {
  AddrEditKind kind = AddrEditKind::kInsertRows;
  std::int32_t sheet = 0;
  std::int32_t first = 0;
  std::int32_t count = 0;
};

// Refusals of the walks.
inline constexpr int kAdjustRefused = -4;    // a token the walk cannot adjust, an array or table cut
inline constexpr int kAdjustOffSheet = -32;  // errLocate: a reference pushed past the last row or column

// What the references of one token stream point at.
struct AdjustScope {
  bool biff8 = true;
  // Plain references lie on the edited sheet (the formula lives there).
  bool ownSheetEdited = false;
  // The stream is a defined name's formula: relative-offset tokens (ptgRefN,
  // ptgAreaN) are relative to the cell that uses the name and stay as they
  // are. In a cell formula they cannot be adjusted and refuse the edit.
  bool inName = false;
  // BIFF8: for each XTI index, non-zero when the entry names exactly the
  // edited sheet of the book itself. BIFF5 3-D tokens carry their sheets.
  std::span<const std::uint8_t> xtiEdited;
};

// Adjusts the references of a BIFF8 or BIFF5 token stream for edit, in
// place; the stream keeps its length. Returns the number of tokens changed
// (or, with checkOnly, that would change), kAdjustRefused or kAdjustOffSheet;
// on a refusal nothing is changed.
int FormulateAddrChange(std::span<std::uint8_t> tokens, const AddrEdit& edit, const AdjustScope& scope,
                        bool checkOnly);

// Adjusts one stored FORMULA image (header, body, then its ARRAY, TABLE and
// STRING records) of a formula at its own row and column: the tokens, and
// when the formula lives on the edited sheet the range of its ARRAY or TABLE
// record, the tokens of its ARRAY and the input cells of its TABLE.
// Results as FormulateAddrChange; kAdjustRefused for an image that is not a
// complete FORMULA.
int AdjustFormulaImage(std::span<std::uint8_t> image, const AddrEdit& edit, const AdjustScope& scope,
                       bool checkOnly);

// Adjusts every FORMULA record of every sheet of the book and the formulas
// of the book's NAME records for edit. It runs before the cells move: the
// formulas of cells inside a deleted block are passed over (they go with
// their cells). Everything is checked before anything changes; with
// checkOnly nothing is changed at all. Returns the number of formulas and
// names changed (or that would change), or: -32 (errLocate) for an edit
// whose position or count is outside the sheet or that pushes a reference
// past the last row or column, -4 for a sheet number outside the book or a
// formula or name the walk cannot adjust (see the refusals above).
int AdjustBookReferences(CFCB& fcb, const AddrEdit& edit, bool checkOnly);

}  // namespace QorvexR

#endif  // QORVEX_EDIT_FORMULA_ADJUST_H
