// Opens arbitrary bytes as a book for reading and reads every cell of every
// sheet: once sheet-wide with the iterator, then each cell the iterator
// returned by position, and the rows of the sheet through the row lookups.
// A cell the iterator returns must be found by position as well. The page
// settings of each sheet are read too.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/fcb.h"
#include "engine/session.h"
#include "page/page_read.h"
#include "read/cell_read.h"

using namespace QorvexR;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("cell_read_fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size != 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::uint32_t id = 0;
  if (XP_ReadOpenW(path, &id) != 0) {
    ::close(fd);
    return 0;
  }
  static std::array<char16_t, 32769> text;
  const std::int32_t sheets = XP_GetSheetCount(id);
  TBookFcb& book = *FcbFromId(id)->pBookFcb;
  for (std::int32_t s = 0; s < sheets; ++s) {
    struct Cell { std::int32_t x, y; };
    std::vector<Cell> seen;
    std::int32_t offset = 0;
    const std::int64_t stepLimit = 64 * static_cast<std::int64_t>(size) + 1000;
    for (std::int64_t step = 0;; ++step) {
      if (step > stepLimit) std::abort();  // the iteration does not end
      std::int32_t x = -1, y = -1, xf = 0, type = 0, lng = 0;
      double dbl = 0;
      const std::int32_t next = XP_GetReadBinW(id, s, x, y, xf, text, type, dbl, lng, offset);
      if (next <= 0 || next == 1) break;
      if (x < 0 || x > 255 || y < 0 || y > 65535) std::abort();
      if (seen.size() < 20000) seen.push_back({x, y});
      offset = next;
    }
    for (const Cell& c : seen) {
      std::int32_t type = 0, lng = 0, xf = 0;
      double dbl = 0;
      if (XP_ReadW(id, s, c.x, c.y, type, lng, dbl, text) != 0) std::abort();
      XP_GetCellDataW(id, s, c.x + 1, c.y, lng, dbl, text, xf);
      XP_GetCellDataW(id, s, c.x, c.y + 1, lng, dbl, text, xf);
      GetRowOffSet(book, s, c.y);
    }
    PageMargins margins;
    PageModeInfo mode;
    SheetModeInfo sheetMode;
    XP_GetMargin(id, s, margins);
    XP_GetPageMode2(id, s, mode);
    XP_GetSheetMode(id, s, sheetMode);
    std::int32_t vcount = 0, hcount = 0;
    if (XP_GetBreakCnt(id, s, vcount, hcount) == 0) {
      if (vcount < 0 || vcount > 4096 || hcount < 0 || hcount > 4096) std::abort();
      std::vector<std::int32_t> breaks(static_cast<std::size_t>(std::max(vcount, hcount)) + 1);
      XP_GetVBreak(id, s, breaks, vcount + 1);
      XP_GetHBreak(id, s, breaks, hcount + 1);
    }
    if (s < static_cast<std::int32_t>(book.pSheetList.size())) {
      const std::int32_t bof = book.pSheetList[static_cast<std::size_t>(s)].pos;
      for (std::int32_t row : {0, 1, 31, 32, 100}) GetYPos(book, bof, row);
    }
  }
  XP_ReadClose(id);
  ::close(fd);
  return 0;
}
