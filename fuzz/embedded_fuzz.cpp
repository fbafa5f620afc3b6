// Opens arbitrary bytes as a book for reading and, on every sheet, finds
// each embedded object's storage from every OBJ record on and draws its
// cached presentation; every metafile drawn must pass our own reader.
// Seeds: tests/data/embedded_objects.xls (two objects, one with
// presentations).
//
// Run: configure with CXX=clang++ -DQORVEX_BUILD_FUZZERS=ON, then
//   build/fuzz/fuzz/embedded_fuzz -max_total_time=600 NEW_DIR SEED_DIR
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/embedded_object.h"
#include "drawing/emf.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "read/sheet_scan.h"

using namespace QorvexR;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("embedded_fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size != 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::uint32_t id = 0;
  if (XP_ReadOpenW(path, &id) != 0) {
    ::close(fd);
    return 0;
  }
  TBookFcb& book = *FcbFromId(id)->pBookFcb;
  for (std::int32_t s = 0; s < static_cast<std::int32_t>(book.pSheetList.size()); ++s) {
    std::vector<std::int32_t> objects;
    ScanSheetRecords(book, s, [&](const RecordReader& rd) {
      if (rd.id() == kRecObj) objects.push_back(rd.pos());
      return objects.size() < 64;
    });
    objects.push_back(-1);
    for (std::int32_t pos : objects) {
      cfb::Storage* storage = nullptr;
      if (XP_GetObjectData(id, s, pos, &storage, 1) != 0) continue;
      if (storage == nullptr) std::abort();
      std::vector<std::uint8_t> emf;
      if (RenderPresentation(*storage, 32, 16, emf) == kPresentationDrawn) {
        emf::Header h;
        if (emf::Parse(emf, h) != emf::kOk) std::abort();
      }
    }
  }
  XP_ReadClose(id);
  ::close(fd);
  return 0;
}
