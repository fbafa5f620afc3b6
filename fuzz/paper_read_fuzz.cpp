// Opens arbitrary bytes as a book for reading and reads the paper size of
// every sheet (and of sheet numbers past the last): the printer settings
// records are read within their bodies and within their sheet.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/fcb.h"
#include "engine/session.h"
#include "page/paper.h"

using namespace QorvexR;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("paper_read_fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size != 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::uint32_t id = 0;
  if (XP_ReadOpenW(path, &id) == 0) {
    const std::int32_t sheets = XP_GetSheetCount(id);
    for (std::int32_t s = -1; s <= sheets; ++s) {
      std::int32_t length = -1, width = -1;
      std::string name;
      if (XP_GetPaperSize(id, s, &length, &width, &name) != 0) std::abort();
      if (length < 0 || length > 65535 || width < 0 || width > 65535 || name.size() > 3 * 32) std::abort();
    }
    XP_ReadClose(id);
  }
  ::close(fd);
  return 0;
}
