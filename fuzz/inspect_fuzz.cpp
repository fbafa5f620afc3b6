// Opens arbitrary bytes as a book for reading and asks every inspection
// query of the public class: the code page, the defined names, each sheet's
// summary and the record check. A summary must hold together: counts not
// negative, pictures among the drawings, a used range inside the sheet.
//
//   CXX=clang++ cmake -S . -B build/fuzz -DQORVEX_BUILD_FUZZERS=ON && cmake --build build/fuzz
//   build/fuzz/fuzz/inspect_fuzz -dict=fuzz/biff.dict CORPUS_DIR
#include <sys/mman.h>
#include <unistd.h>

#include <qorvex/qorvex.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QorvexR;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("inspect_fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size != 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Qorvex xl;
  if (xl.ReadBook(path) != 0) {
    ::close(fd);
    return 0;
  }
  if (xl.CodePage() < 0) std::abort();
  std::vector<Qorvex::DefinedName> names;
  if (xl.GetDefinedNames(names) != static_cast<std::int32_t>(names.size())) std::abort();
  for (std::int32_t s = 0; s < xl.SheetCount(); ++s) {
    Qorvex::SheetSummary sum;
    if (xl.GetSheetSummary(s, sum) != 0) std::abort();
    if (sum.cells < 0 || sum.formulas < 0 || sum.pictures < 0 || sum.pictures > sum.drawings) std::abort();
    if ((sum.cells == 0) != (sum.firstRow < 0)) std::abort();  // a used range exactly when there are cells
    if (sum.firstRow > sum.lastRow || sum.firstCol > sum.lastCol || sum.lastCol > 255 || sum.lastRow > 65535)
      std::abort();
  }
  std::vector<Qorvex::BookProblem> problems;
  if (xl.CheckBook(problems) != static_cast<std::int32_t>(problems.size())) std::abort();
  for (const Qorvex::BookProblem& p : problems)
    if (p.what.empty() || p.sheet < -1 || p.sheet >= xl.SheetCount()) std::abort();
  xl.CloseBook(false);
  ::close(fd);
  return 0;
}
