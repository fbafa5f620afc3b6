// Opens arbitrary bytes as a book for reading and walks the drawings of
// every sheet through the public members: the count, then shape by shape
// the type, the data, the text box and its text with runs. The walk must end
// within as many steps as the sheet has records, and every answer must stay
// inside what the types allow.
//
// Build with CXX=clang++ -DQORVEX_BUILD_FUZZERS=ON; run for example
//   build/fuzz/fuzz/drawing_fuzz -max_len=65536 corpus-dir tests/data/fuzz/drawing
#include <sys/mman.h>
#include <unistd.h>

#include <qorvex/qorvex.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace QorvexR;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("drawing_fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size != 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  {
    Qorvex xl;
    if (xl.ReadBook(path) == 0) {
      const std::int32_t sheets = xl.SheetCount();
      for (std::int32_t s = 0; s < sheets; ++s) {
        xl.SheetNo(s);
        std::int32_t count = 0, pos = -1;
        xl.GetShapeCnt(count, pos);
        if (count < 0 || (count == 0) != (pos < 0)) std::abort();
        // Every step moves on by at least one record of four bytes.
        const std::int64_t stepLimit = static_cast<std::int64_t>(size) / 4 + 2;
        for (std::int64_t step = 0; pos >= 0; ++step) {
          if (step > stepLimit) std::abort();
          const std::int32_t at = pos;
          std::int32_t type = 0;
          xl.GetShapeType(type, pos);
          if (pos >= 0 && pos <= at) std::abort();
          std::array<ShapeData, 1> shape;
          std::array<ShapePos, 1> anchor;
          xl.GetShapeData(at, 1, shape, anchor);
          if (shape[0].BitMapFile.size() > 255 * 3 / 2 + 1) std::abort();
          TextBox box;
          if (xl.GetTextBox(at, pos, box)) {
            TextData text;
            xl.GetTextData(at, text, box.cchTxt / 2, box.cbRuns);
            if (text.StrFirst.size() < box.cbRuns) std::abort();
          }
        }
      }
      xl.CloseBook(false);
    }
  }
  ::close(fd);
  return 0;
}
