// Opens arbitrary bytes as a book for reading and asks every read-back
// query of the public class: the counts, every XF, font and format the book
// declares, and per sheet the merged ranges, the used range and the cells
// the iterator returns with their formats.
//
//   CXX=clang++ cmake -S . -B build/fuzz -DQORVEX_BUILD_FUZZERS=ON && cmake --build build/fuzz
//   build/fuzz/fuzz/read_back_fuzz -dict=fuzz/biff.dict CORPUS_DIR
#include <sys/mman.h>
#include <unistd.h>

#include <qorvex/qorvex.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace QorvexR;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("read_back_fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size != 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Qorvex xl;
  if (xl.ReadBook(path) != 0) {
    ::close(fd);
    return 0;
  }
  std::int32_t xfs = 0, formats = 0, fonts = 0;
  xl.GetAttrCnt(xfs, formats, fonts);
  if (xfs < 0 || formats < 0 || fonts < 0) std::abort();
  std::set<std::int32_t> formatNumbers;
  std::string name;
  double point = 0;
  std::int32_t color = 0, style = 0, uline = 0;
  for (std::int32_t xf = -1; xf <= xfs && xf < 4000; ++xf) {
    CellAttr a;
    xl.GetAttr(xf, a);
    formatNumbers.insert(a.FmtNo);
    xl.GetFont(a.FntNo, name, point, color, style, uline);
  }
  for (std::int32_t f = 0; f <= fonts + 1 && f < 1000; ++f) xl.GetFont(f, name, point, color, style, uline);
  for (std::int32_t f : formatNumbers)
    if (xl.GetFormat(f).size() > 3 * 255) std::abort();  // 255 bytes of code page 932 at most
  for (std::int32_t s = 0; s < xl.SheetCount(); ++s) {
    xl.SheetNo(s);
    const std::int32_t n = xl.GetfMCellCnt();
    if (n < 0) std::abort();
    std::vector<Rect> scope(static_cast<std::size_t>(n < 100000 ? n : 100000));
    xl.GetfMCellScope(scope, static_cast<std::int32_t>(scope.size()));
    xl.MaxData(ptEndPoint);
    xl.MaxArea(ptMaxPoint);
    std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0, next = 0, offset = 0;
    std::string text;
    double number = 0;
    for (int cells = 0; cells < 5000; ++cells) {
      xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
      if (next <= 0) break;
      offset = next;
      CellAttr a;
      xl.GetAttr(xf, a);
    }
    xl.Cell("Print_Area").GetCurrentPos(col, row);
  }
  xl.CloseBook(false);
  ::close(fd);
  return 0;
}
