// What a formula may refer to outside its own sheet: the referenced-sheet
// declaration of a sheet ("Sheet2/Sheet3"), the sheet's table of referenced
// sheet names (CRefSheet), and the BIFF8 XTI list of the book.
//
// XTI entry, one per 3-D reference target of a BIFF8 book (EXTERNSHEET body):
//   OFFSET SIZE DESCRIPTION
//   0      2    supporting-book index (the book's own SUPBOOK)
//   2      2    first sheet, 0-based
//   4      2    last sheet, 0-based
//
// CRefSheet: the names a sheet's 3-D references designate, numbered from 1.
// In a BIFF5 book the number of a name is the EXTERNSHEET index written into
// its 3-D tokens, so the table is kept in step with the sheet's EXTERNSHEET
// records: AppendRefSheetNames adds one name per record a declaration writes,
// in record order, and a name that is declared but missing is appended when a
// formula first refers to it (TSikiCnv::GetRefSheets).
#ifndef QORVEX_FORMULA_REF_SHEET_H
#define QORVEX_FORMULA_REF_SHEET_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace QorvexR {

// The sheet's table of referenced sheet names, code page 932 text (the same
// type as the sheet control block's field).
using CRefSheet = std::vector<std::string>;

inline constexpr std::size_t kRefSheetNameMax = 31;  // UTF-16 units of one entry

// Splits a declaration at "/" into its entries, keeping the first maxEntries
// (the book's number of sheets). Returns 0, or -34 (errParam) when a kept
// entry is empty or longer than 31 units, or when there is no entry.
int SplitRefSheetList(std::u16string_view list, std::size_t maxEntries,
                      std::vector<std::u16string_view>& entries);

// Appends the code page 932 form of every entry SplitRefSheetList keeps, in
// order: the EXTERNSHEET records a BIFF5 declaration appends to the sheet.
// Returns what SplitRefSheetList returns; the table is unchanged on failure.
int AppendRefSheetNames(CRefSheet& tbl, std::u16string_view list, std::size_t maxEntries);

// 1-based position of the first name of tbl equal to name without regard to
// case; 0 when none.
int RefSheetFind(const CRefSheet& tbl, std::string_view name);

// Comparison without regard to case of the ASCII letters: in code page 932
// text a double-byte character is compared as it stands (its trail byte is no
// letter), in UTF-16 text every other unit.
bool AnsiEqualNoCase(std::string_view a, std::string_view b) noexcept;
bool Utf16EqualNoCase(std::u16string_view a, std::u16string_view b) noexcept;

struct XtiEntry {
  std::uint16_t iSupBook = 0;
  std::uint16_t itabFirst = 0;
  std::uint16_t itabLast = 0;
  friend bool operator==(const XtiEntry&, const XtiEntry&) = default;
};

inline constexpr std::size_t kXtiMaxEntries = 65535;  // the 16-bit count of EXTERNSHEET
inline constexpr std::size_t kXtiMaxNew = 256;        // new entries one formula may ask for

// The XTI list as one formula conversion sees it: the entries the book holds,
// the supporting-book index of the own book, and the entries the formula
// adds; added[i] gets the index book.size() + i, so the owner appends added to
// its list in order once the formula is stored.
struct XtiTable {
  std::span<const XtiEntry> book;
  std::uint16_t iSupBook = 0;
  std::vector<XtiEntry> added;

  // Index of the entry (iSupBook, first, last): the first such entry of book
  // or of added, else a new entry appended to added. -1 when a new entry
  // would pass kXtiMaxNew or kXtiMaxEntries.
  int Lookup(std::uint16_t first, std::uint16_t last);
};

}  // namespace QorvexR

#endif  // QORVEX_FORMULA_REF_SHEET_H
