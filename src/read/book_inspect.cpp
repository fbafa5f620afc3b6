/*
 * Reads the records of a book's stream to describe what is stored there and to list what is
 * inconsistent. WalkGlobals runs a visitor over the records between the globals' BOF and EOF, and
 * the code page, the defined names and the XF count are gathered that way. The summary and the
 * check of a sheet instead give a visitor to ScanSheetRecords. Both take a cell record's position
 * from ReadCellSpan and test it against the same row and column limits. CheckStoredBook must
 * finish the globals before the sheets, because cells are checked against the XF count found
 * there.
 */
#include "read/book_inspect.h"

#include <string_view>
#include <unordered_set>

#include "biff/sst.h"
#include "model/cell_records.h"
#include "read/record_reader.h"
#include "read/sheet_scan.h"
#include "storage/book_fcb.h"
#include "template/defined_names.h"

namespace QorvexR {
namespace {

constexpr std::uint16_t kObjPicture = 8;
// The summary's kind of a dialog sheet (a worksheet substream whose WSBOOL
// says so).
constexpr std::int32_t kDialogSheetKind = 0x10;
constexpr std::uint16_t kNameHidden = 0x0001;
constexpr std::int32_t kColumns = 256;

// The cell families are matched on their low byte, as older writers store
// FORMULA as 0x0206 or 0x0406.
bool IsFormulaId(std::uint16_t id) { return id == kRecFormula || id == 0x0206 || id == 0x0406; }

// Walks the globals from the stream's first record up to and including
// its EOF: visit(rd) for each record after the BOF. Returns 0 at the EOF,
// -1 when the first record is no BOF, or the position of the record that
// could not be read (as a positive number plus one) when the data ends first.
template <class Visit>
std::int32_t WalkGlobals(TBookFcb& book, Visit&& visit) {
  RecordReader rd(book);
  if (rd.ReadAt(0) != RecordReader::kRead || !IsBof(rd.id())) return -1;
  // Holds the position where the next record should start, so that a failed read can be reported
  // there.
  std::int32_t at = rd.next();
  while (rd.Next() == RecordReader::kRead) {
    if (rd.id() == kRecEof) return 0;
    visit(rd);
    at = rd.next();
  }
  // The added one keeps a position apart from the 0 of success. If the record at 20 cannot be read
  // the result is 21, and the caller subtracts one again.
  return at + 1;
}

// The A1 name of a cell.
std::string CellName(std::int32_t col, std::int32_t row) {
  std::string s;
  // There is no zero digit among the letters, hence the minus one: column 25 is Z, 26 is AA, and
  // 255 gives 255 / 26 - 1 = 8 and 255 % 26 = 21, so IV. Two letters are enough up to column 701.
  if (col >= 26) s += static_cast<char>('A' + col / 26 - 1);
  s += static_cast<char>('A' + col % 26);
  return s + std::to_string(row + 1);
}

std::string Hex4(std::uint16_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 15];
  return s;
}

bool ValidErrorCode(std::uint8_t code) {
  switch (code) {
    case 0x00: case 0x07: case 0x0F: case 0x17: case 0x1D: case 0x24: case 0x2A: return true;
    default: return false;
  }
}

// One cell record: its first and last column and row; false when the body
// is too short for them.
struct CellSpan {
  // Row and columns count from 0. In a record of several cells xf is the format of its first
  // entry.
  std::uint16_t row = 0, first = 0, last = 0, xf = 0;
};
bool ReadCellSpan(const RecordReader& rd, CellSpan& s) {
  const RecBody b = rd.body();
  if (!b.U16(0, s.row) || !b.U16(2, s.first) || !b.U16(4, s.xf)) return false;
  s.last = s.first;
  if (IsMulRecord(rd.id())) {
    const std::size_t esize = static_cast<std::size_t>(MulEntrySize(rd.id()));
    // Such a body is row, first column, the entries and a closing last column, so 6 bytes are not
    // entries. With entries of 6 bytes, a body of 24 holds three and its last column is at 22. The
    // length test comes first so that the subtraction cannot wrap. Whether last agrees with first
    // and with the number of entries is left to the callers.
    if (b.size() < 6 + esize || (b.size() - 6) % esize != 0 || !b.U16(b.size() - 2, s.last)) return false;
  }
  return true;
}

}  // namespace

std::int32_t ReadCodePage(TBookFcb& book) {
  std::int32_t cp = 0;
  // A later CODEPAGE record overrides an earlier one. The result of the walk is not used, so
  // globals that are cut short still give the value found before the break.
  WalkGlobals(book, [&](const RecordReader& rd) {
    std::uint16_t v = 0;
    if (rd.id() == kRecCodePage && rd.body().U16(0, v)) cp = v;
  });
  return cp;
}

std::vector<StoredName> ReadStoredNames(TBookFcb& book) {
  std::vector<StoredName> names;
  WalkGlobals(book, [&](const RecordReader& rd) {
    if (rd.id() != kRecName) return;
    NameView v;
    const RecBody b = rd.body();
    if (!ReadName(std::span<const std::uint8_t>(b.data(), b.size()), book.fBiff8 != 0, v)) return;
    StoredName n;
    n.text = NameDisplayText(v);
    // The stored sheet number counts from 1 and 0 means the whole book, so 0 becomes -1 and 1
    // becomes sheet 0.
    n.sheet = static_cast<std::int32_t>(v.itab) - 1;
    n.builtIn = v.BuiltIn();
    n.hidden = (v.flags & kNameHidden) != 0;
    names.push_back(std::move(n));
  });
  return names;
}

bool SummariseSheet(TBookFcb& book, std::int32_t sheetNo, StoredSheet& out) {
  if (sheetNo < 0 || static_cast<std::size_t>(sheetNo) >= book.pSheetList.size()) return false;
  const std::uint16_t option = book.pSheetList[static_cast<std::size_t>(sheetNo)].option;
  // Cleared after the index test, so a false return leaves the caller's structure as it was.
  out = StoredSheet{};
  // The high byte is the sheet type and the two lowest bits are the visibility: 0x0201 gives kind
  // 2, hidden.
  out.kind = option >> 8;
  out.visibility = option & 0x03;
  // A worksheet the readers show without cells is a dialog sheet.
  if (out.kind == 0 && !SheetHoldsCells(book, sheetNo)) out.kind = kDialogSheetKind;
  const std::int32_t maxRows = MaxRowCountTable[book.fBiff8 != 0 ? 1 : 0];
  // The scan's result is not used: a sheet whose records end early is summarised from those that
  // were read.
  ScanSheetRecords(book, sheetNo, [&](const RecordReader& rd) {
    const std::uint16_t id = rd.id();
    std::uint16_t v = 0;
    if (id == kRecObj) {
      ++out.drawings;
      if (rd.body().U16(4, v) && v == kObjPicture) ++out.pictures;
    } else if (IsSingleCellRecord(id) || IsMulRecord(id) || IsFormulaId(id)) {
      // Only cells inside the sheet count; the record check reports the others.
      CellSpan s;
      if (!ReadCellSpan(rd, s) || s.last < s.first || s.last >= kColumns || s.row >= maxRows) return true;
      out.cells += s.last - s.first + 1;
      if (IsFormulaId(id)) ++out.formulas;
      // The first row and column start at -1, which no real position is below, so the unset state
      // needs its own test. The last ones do without it, since any position exceeds -1.
      if (out.firstRow < 0 || s.row < out.firstRow) out.firstRow = s.row;
      if (s.row > out.lastRow) out.lastRow = s.row;
      if (out.firstCol < 0 || s.first < out.firstCol) out.firstCol = s.first;
      if (s.last > out.lastCol) out.lastCol = s.last;
    }
    return true;
  });
  return true;
}

std::vector<StoredProblem> CheckStoredBook(TBookFcb& book) {
  std::vector<StoredProblem> problems;
  auto report = [&](std::int32_t sheet, std::int32_t offset, std::string what) {
    problems.push_back(StoredProblem{sheet, offset, std::move(what)});
  };

  // The globals: every record readable up to the EOF; the XF table counted.
  std::int32_t xfCount = 0;
  const std::int32_t globals = WalkGlobals(book, [&](const RecordReader& rd) {
    if (rd.id() == kRecXf) ++xfCount;
  });
  if (globals == -1) report(-1, 0, "the workbook stream does not start with a BOF record");
  if (globals > 0)
    report(-1, globals - 1, "the globals end before their EOF record (a record is cut short or runs past the stream)");

  const bool biff8 = book.fBiff8 != 0;
  const std::int32_t maxRows = MaxRowCountTable[biff8 ? 1 : 0];
  RecordReader at(book);
  for (std::size_t i = 0; i < book.pSheetList.size(); ++i) {
    const std::int32_t sheet = static_cast<std::int32_t>(i);
    const std::int32_t bof = book.pSheetList[i].pos;
    if (!at.Inside(bof) || at.ReadAt(bof) != RecordReader::kRead || !IsBof(at.id())) {
      report(sheet, bof, "the sheet's BOUNDSHEET position holds no BOF record");
      continue;
    }
    const bool cellSheet = SheetHoldsCells(book, sheet);
    std::unordered_set<std::uint32_t> seen;
    bool textResultPending = false;
    std::int32_t pendingAt = -1;
    std::string pendingCell;
    const int rc = ScanSheetRecords(book, sheet, [&](const RecordReader& rd) {
      const std::uint16_t id = rd.id();
      // Shared formula, array and table records may stand between a formula and its STRING. Any
      // other record shows that the text is missing, and clearing the flag keeps the formula from
      // being reported again.
      if (textResultPending && id != kRecString && id != kRecShrFmla && id != kRecArray && id != kRecTable) {
        report(sheet, pendingAt, "the text result of the formula at " + pendingCell + " has no STRING record");
        textResultPending = false;
      }
      if (id == kRecString) {
        textResultPending = false;
        return true;
      }
      // Other kinds of sheet are still scanned, so that a missing EOF is noticed there too.
      if (!cellSheet) return true;
      const bool formula = IsFormulaId(id);
      if (!IsSingleCellRecord(id) && !IsMulRecord(id) && !formula) return true;
      CellSpan s;
      const RecBody b = rd.body();
      if (!ReadCellSpan(rd, s)) {
        report(sheet, rd.pos(), "cell record " + Hex4(id) + " is too short for its fields");
        return true;
      }
      const std::string name = CellName(s.first, s.row);
      if (s.row >= maxRows || s.first >= kColumns || s.last >= kColumns || s.last < s.first) {
        report(sheet, rd.pos(), "cell at row " + std::to_string(s.row + 1) + ", column " +
                                    std::to_string(s.first + 1) + " lies outside the sheet");
        return true;
      }
      // The 6 bytes of row, column and XF, plus what the kind needs: 8 for a number make 14, 4 for
      // an RK value or a string index make 10. The older FORMULA ids are folded into one case. The
      // field reads further down ignore their results because this test has already ensured the
      // length.
      std::size_t minLen = 6;
      switch (formula ? static_cast<std::uint16_t>(kRecFormula) : id) {
        case kRecNumber: minLen = 14; break;
        case kRecRk: case kRecLabelSst: minLen = 10; break;
        case kRecBoolErr: minLen = 8; break;
        case kRecFormula: minLen = 20; break;
        case kRecLabel: case kRecRString: minLen = 8; break;
        default: break;
      }
      if (b.size() < minLen) {
        report(sheet, rd.pos(), "cell record at " + name + " is too short for its value");
        return true;
      }
      // Without XF records in the globals there is no table to compare with, and the test is
      // skipped rather than failing for each cell.
      if (xfCount > 0 && s.xf >= xfCount)
        report(sheet, rd.pos(), "cell " + name + " names format XF " + std::to_string(s.xf) + " of " +
                                    std::to_string(xfCount));
      if (IsMulRecord(id)) {
        const std::size_t esize = static_cast<std::size_t>(MulEntrySize(id));
        for (std::size_t e = 0; e < (b.size() - 6) / esize; ++e) {
          std::uint16_t xf = 0;
          // Each entry starts with its XF. With entries of 6 bytes the third one is at 4 + 2 * 6 =
          // 16.
          if (b.U16(4 + e * esize, xf) && xfCount > 0 && xf >= xfCount)
            report(sheet, rd.pos(), "cell " + CellName(s.first + static_cast<std::int32_t>(e), s.row) +
                                        " names format XF " + std::to_string(xf) + " of " +
                                        std::to_string(xfCount));
        }
        // Three entries starting at column 2 have to end at column 4.
        if ((b.size() - 6) / esize != static_cast<std::size_t>(s.last - s.first + 1))
          report(sheet, rd.pos(), "the run of cells from " + name + " does not end at its last column");
      }
      for (std::uint32_t c = s.first; c <= s.last; ++c) {
        // The column is below 256 here and fits the low 8 bits, so each cell has its own key: row
        // 3, column 2 is 3 * 256 + 2 = 770.
        if (!seen.insert((static_cast<std::uint32_t>(s.row) << 8) | c).second)
          report(sheet, rd.pos(), "cell " + CellName(static_cast<std::int32_t>(c), s.row) + " is stored twice");
      }
      if (id == kRecLabelSst) {
        std::uint32_t sst = 0;
        b.U32(6, sst);
        // The empty span gives no room for text, as just the sign of the result matters. A book
        // without a string table fails for every index.
        if (!book.pStrBlock || book.pStrBlock->GetString(sst, std::span<char16_t>()) < 0)
          report(sheet, rd.pos(), "cell " + name + " names shared string " + std::to_string(sst) +
                                      ", which the string table does not hold");
      } else if (id == kRecLabel || id == kRecRString) {
        std::uint16_t cch = 0;
        std::uint8_t opt = 0;
        b.U16(6, cch);
        std::size_t need = 8 + cch;
        // BIFF8 puts an option byte at 8, whose lowest bit selects two bytes per character. Five
        // characters need 13 bytes in BIFF5, and 14 or 19 in BIFF8. An empty text is not required
        // to have the option byte.
        if (biff8 && cch > 0) need = 9 + static_cast<std::size_t>(cch) * (b.U8(8, opt) && (opt & 1) ? 2 : 1);
        if (b.size() < need) report(sheet, rd.pos(), "the text of cell " + name + " runs past its record");
      } else if (id == kRecBoolErr) {
        std::uint8_t value = 0, isError = 0;
        b.U8(6, value);
        b.U8(7, isError);
        if (isError > 1 || (isError == 0 && value > 1) || (isError == 1 && !ValidErrorCode(value)))
          report(sheet, rd.pos(), "cell " + name + " holds an unknown Boolean or error value");
      } else if (formula) {
        std::uint16_t marker = 0;
        std::uint8_t kind = 0;
        b.U16(12, marker);
        b.U8(6, kind);
        // Only a text result is stored outside the formula record. The position and name are kept
        // because the gap is noticed at a later record, while the report has to point at the
        // formula.
        if (marker == 0xFFFF && kind == 0) {
          textResultPending = true;
          pendingAt = rd.pos();
          pendingCell = name;
        }
      }
      return true;
    });
    // The formula may have been the last record visited, with nothing after it to trigger the test
    // inside the scan.
    if (textResultPending)
      report(sheet, pendingAt, "the text result of the formula at " + pendingCell + " has no STRING record");
    if (rc != 0) report(sheet, bof, "the sheet's records end before its EOF record");
  }
  return problems;
}

}  // namespace QorvexR
