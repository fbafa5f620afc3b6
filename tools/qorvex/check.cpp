// qorvex check: the faults of a book, each with its sheet and record
// position; exit status 0 only for a clean book.
#include <cstdio>
#include <filesystem>

#include "common.h"
#include "subcommands.h"

namespace qorvex_cli {

using namespace QorvexR;

int RunCheck(const CheckOptions& o) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(o.book, ec)) return Fail(kExitInput, o.book + ": no such file");
  Qorvex xl;
  if (xl.ReadBook(o.book) != 0) {
    // A file that is there but is no book the library can read is a fault
    // of the book.
    std::printf("%s: the book cannot be read: %s\n", o.book.c_str(), LibraryError(xl).c_str());
    return kExitFailed;
  }
  std::vector<Qorvex::BookProblem> problems;
  if (xl.CheckBook(problems) < 0) {
    std::printf("%s: the book cannot be checked: %s\n", o.book.c_str(), LibraryError(xl).c_str());
    xl.CloseBook(false);
    return kExitFailed;
  }
  for (const Qorvex::BookProblem& p : problems) {
    std::string where = p.sheet < 0 ? "globals" : "sheet " + std::to_string(p.sheet + 1) + " '" + xl.SheetName2(p.sheet) + "'";
    if (p.offset >= 0) {
      char off[24];
      std::snprintf(off, sizeof off, ", offset 0x%X", static_cast<unsigned>(p.offset));
      where += off;
    }
    std::printf("%s: %s: %s\n", o.book.c_str(), where.c_str(), p.what.c_str());
  }
  xl.CloseBook(false);
  if (!o.quiet || !problems.empty())
    std::printf("%s: %s\n", o.book.c_str(),
                problems.empty() ? "clean" : (std::to_string(problems.size()) + " problem(s)").c_str());
  return problems.empty() ? kExitOk : kExitFailed;
}

}  // namespace qorvex_cli
