// qorvex new: a book made from a CSV file, one cell per field.
#include <filesystem>

#include "common.h"
#include "csv_input.h"
#include "subcommands.h"

namespace qorvex_cli {

using namespace QorvexR;

// Checks the size of the whole table before creating the book, so an oversized CSV fails without
// touching the output. A record's position gives its row and a field's position its column.
int RunNew(const NewOptions& o) {
  CsvTable table;
  std::string error;
  if (!ReadCsvFile(o.csv, table, error)) return Fail(kExitInput, error);
  // The row limit depends on the format, while the limit of 256 columns below holds for both.
  const std::int32_t maxRows = o.biff5 ? 16384 : 65536;
  for (const CsvRecord& r : table.records) {
    if (r.fields.size() > 256)
      return Fail(kExitInput, o.csv + ": line " + std::to_string(r.line) + ": more than 256 fields");
  }
  if (table.records.size() > static_cast<std::size_t>(maxRows))
    return Fail(kExitInput, o.csv + ": more than " + std::to_string(maxRows) + " records");

  Qorvex xl;
  if (xl.CreateBook(o.out, 1, o.biff5 ? ver95 : ver2003) != 0)
    return Fail(kExitOutput, o.out + ": cannot be created: " + LibraryError(xl));
  // Callers build the message, with LibraryError(xl), before the call, so the error text is read
  // before CloseBook runs.
  auto abandon = [&](int status, const std::string& why) {
    xl.CloseBook(false);
    return Fail(status, why);
  };
  xl.SheetNo(0);
  if (!o.sheet.empty()) {
    xl.SheetName(o.sheet);
    if (xl.ErrorNo() != errNoError)
      return abandon(kExitUsage, "--sheet " + o.sheet + ": not a sheet name (1 to 31 characters, none of \\ / : [ ] ? *): " +
                                     LibraryError(xl));
  }
  for (std::size_t y = 0; y < table.records.size(); ++y) {
    const CsvRecord& r = table.records[y];
    for (std::size_t x = 0; x < r.fields.size(); ++x) {
      const TypedValue v = ClassifyText(r.fields[x]);
      // An empty field writes no cell but still takes its column: "a,,b" fills A and C.
      if (v.kind == ValueKind::kEmpty) continue;
      xl.Pos(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
      if (WriteValue(xl, v) != errNoError)
        return abandon(kExitInput, o.csv + ": line " + std::to_string(r.line) + ", field " + std::to_string(x + 1) +
                                       ": cannot be written: " + LibraryError(xl));
    }
    // Pos takes the first column and row, then the last, so three fields give A1:C1, empty ones
    // included.
    if (y == 0 && o.headerBold && !r.fields.empty()) {
      xl.Pos(0, 0, static_cast<std::int32_t>(r.fields.size()) - 1, 0).FontStyle(xsBold);
      if (xl.ErrorNo() != errNoError) return abandon(kExitFailed, "the header row cannot be made bold: " + LibraryError(xl));
    }
  }
  xl.CloseBook(true);
  // Saving can fail too, so success is reported only after the error number is checked once more.
  if (xl.ErrorNo() != errNoError) return Fail(kExitOutput, o.out + ": cannot be written: " + LibraryError(xl));
  return kExitOk;
}

}  // namespace qorvex_cli
