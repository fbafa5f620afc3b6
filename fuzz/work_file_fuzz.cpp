// Reads arbitrary bytes as a drawing work file: the first byte of every
// step chooses which record to read next (canvas records, pictures, cell
// attributes, font and text info, object pictures), until a read moves
// nothing or 500 steps have passed. Every read stays within the file.
//
//   CXX=clang++ cmake -S . -B build/fuzz -DQORVEX_BUILD_FUZZERS=ON && cmake --build build/fuzz
//   build/fuzz/fuzz/work_file_fuzz -dict=fuzz/biff.dict CORPUS_DIR
#include <sys/mman.h>
#include <unistd.h>

#include <qorvex/qorvex.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QorvexR;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int fd = ::memfd_create("work_file_fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  // The first byte chooses the order of the reads; the file is the rest.
  if (size > 1 && ::write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Qorvex xl;
  if (!xl.OpenWorkFile(path)) {
    ::close(fd);
    return 0;
  }
  std::uint32_t choice = data[0];
  std::int32_t t = 0, n = 0, a = 0, b = 0, c = 0, d = 0, e = 0;
  Point p;
  Size sz;
  Color c1, c2;
  bool flag = false;
  double point = 0;
  std::string s1, s2;
  CellAttr attr;
  std::vector<TextInfo> infos(8);
  for (int step = 0; step < 500; ++step) {
    std::int32_t moved = 0;
    switch (choice % 17) {
      case 0: moved = xl.Read(a); break;
      case 1: moved = xl.ReadCanvasBase(t, n, a); break;
      case 2: moved = xl.ReadCanvasMoveTo(t, n, p, a); break;
      case 3: moved = xl.ReadCanvasLineTo(t, n, p, a, b, c, c1, c2); break;
      case 4: moved = xl.ReadCanvasFillColor(t, n, c1, flag); break;
      case 5: moved = xl.ReadCanvasFillPattern(t, n, a, c1, c2); break;
      case 6: moved = xl.ReadCanvasFillTexture(t, n, a); break;
      case 7: moved = xl.ReadCanvasFillGradation(t, n, a, c1, c2); break;
      case 8: moved = xl.ReadCanvasTextRect(t, n, p, sz, a, b, c, d); break;
      case 9: moved = xl.ReadCanvasShape(t, n, p, sz, a, b, c, c1, c2, d, e); break;
      case 10: moved = xl.ReadCanvasTextOut(t, n, p, s1, point, a, b, c1, s2); break;
      case 11: moved = xl.ReadCanvasTextOut2(t, n, s1, point, a, b, c1, s2); break;
      case 12: moved = xl.ReadCanvasImage(t, n, p, sz, a, flag, b, c) ? 1 : 0; break;
      case 13: moved = xl.ReadCellAttr(attr); break;
      case 14: moved = xl.ReadFontInfo(s1, point, a, b, c); break;
      case 15: {
        const std::int32_t count = xl.GetTextInfoCount();
        moved = count >= 0 && count <= 8 ? xl.ReadTextInfo(infos, count) : 0;
        break;
      }
      default: moved = xl.ReadObjectData() ? 1 : 0; break;
    }
    if (moved <= 0) break;
    choice = choice * 1103515245u + 12345u + static_cast<std::uint32_t>(t);
  }
  xl.CloseWorkFile();
  ::close(fd);
  return 0;
}
