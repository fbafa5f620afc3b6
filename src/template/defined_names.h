// Defined names: the NAME records of a book (its NameList), their definition
// and replacement, their bounded reading, and their renumbering when sheets
// are inserted or deleted.
#ifndef QORVEX_TEMPLATE_DEFINED_NAMES_H
#define QORVEX_TEMPLATE_DEFINED_NAMES_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace QorvexR {

class CFCB;

inline constexpr std::uint16_t kNameBuiltIn = 0x0020;  // option flag: built-in name
inline constexpr std::uint8_t kNamePrintArea = 0x06;
inline constexpr std::uint8_t kNamePrintTitles = 0x07;
inline constexpr std::size_t kNameMaxChars = 255;

// One NAME body taken apart. Every field lies inside the body: the name's
// characters and the formula's cce bytes included.
struct NameView {
  std::uint16_t flags = 0;
  std::uint16_t itab = 0;       // sheet number + 1; 0 for a book-level name
  std::u16string text;          // the name; a built-in name's one-character code
  std::size_t formulaAt = 0;    // body offset of the formula
  std::span<const std::uint8_t> formula;

  bool BuiltIn() const { return (flags & kNameBuiltIn) != 0; }
};

// Takes a NAME body apart (BIFF8: option byte before the characters; BIFF5:
// code page 932 bytes). False when the body cannot hold what it declares.
bool ReadName(std::span<const std::uint8_t> body, bool biff8, NameView& out);

// The text of built-in name code (0x00 Consolidate_Area ... 0x0D
// _FilterDatabase); empty for an unknown code.
std::u16string_view BuiltInNameText(std::uint8_t code);

// The name as a caller writes it: a built-in name's text for its code, else
// the stored text.
std::u16string NameDisplayText(const NameView& v);

// Defines a name of sheet SheetNo for the cell or area (sx, sy)-(ex, ey):
// the built-in name with code SpecialOption & 0xFF when SpecialOption is not
// 0, else the user name szName. ex or ey of -1 repeat sx or sy; all four -1
// remove the name. A name of the same sheet and text (letter case ignored) is
// replaced where it stands, so that formulas naming it by position keep it.
// 0, or -3 (no book), -4 (sheet), -32 (coordinates), -34 (BIFF5 book, book
// linking other books, empty name or one over 255 characters), -6 (removing
// it would move a name carried from the template that its formulas may
// name by position), -40 (memory), -100 (XTI list full). Only the names this
// function stores are known not to be named by position; every other NAME of
// the list (the template's, or one appended by other code) counts as carried.
int XP_SetNameW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                std::int32_t ey, std::int32_t SpecialOption, std::u16string_view szName);

// Renumbers the sheets that the XTI entries of the own book, the names' own
// sheet numbers and (BIFF5) the sheet indexes of the names' 3-D tokens refer
// to, after nSheetCnt sheets were inserted at nSheetNo (bInsertMode non-zero)
// or deleted from nSheetNo on. Names local to a deleted sheet are removed;
// references that lose all their sheets become 0xFFFF. 0, or -3 (no book),
// -34 (negative position or a count below 1).
int Set_NameLst(std::uint32_t dwID, int bInsertMode, std::int32_t nSheetNo, std::int32_t nSheetCnt);

}  // namespace QorvexR

#endif  // QORVEX_TEMPLATE_DEFINED_NAMES_H
