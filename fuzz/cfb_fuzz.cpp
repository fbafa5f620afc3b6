// Opens arbitrary bytes as a compound file and reads every stream of every
// storage. A file that reads without error is then rewritten in place
// (Commit) and must read back with the same elements and bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "storage/compound_file.h"

using namespace QorvexR;
using namespace QorvexR::cfb;

namespace {

platform::File MemoryFile(const std::uint8_t* data, std::size_t size) {
  platform::File f(::memfd_create("cfb_fuzz", MFD_CLOEXEC));
  if (f.IsOpen() && size != 0 && f.WriteAt(0, data, size) != static_cast<std::int64_t>(size)) std::abort();
  return f;
}

// Path, size and a checksum of every stream, or an empty list after an error.
std::vector<std::string> ReadEverything(CompoundFile& cf, bool& ok) {
  std::vector<std::string> seen;
  std::vector<std::pair<Storage*, std::string>> work{{&cf.Root(), ""}};
  std::vector<std::uint8_t> buf(8192);
  ok = true;
  while (!work.empty()) {
    auto [st, prefix] = work.back();
    work.pop_back();
    for (const std::string& name : st->ElementNames()) {
      Storage* sub = nullptr;
      if (st->OpenStorage(name, sub) == kOk) {
        seen.push_back("D " + prefix + name);
        work.emplace_back(sub, prefix + name + "/");
        continue;
      }
      Stream* s = nullptr;
      if (st->OpenStream(name, s) != kOk) {
        ok = false;
        continue;
      }
      std::uint64_t sum = 0, total = 0;
      for (;;) {
        const std::int64_t got = s->Read(buf.data(), buf.size());
        if (got < 0) {
          ok = false;
          break;
        }
        if (got == 0) break;
        for (std::int64_t i = 0; i < got; ++i) sum = sum * 131 + buf[static_cast<std::size_t>(i)];
        total += static_cast<std::uint64_t>(got);
      }
      if (total != static_cast<std::uint64_t>(s->Size()) && ok) std::abort();
      seen.push_back("S " + prefix + name + " " + std::to_string(total) + " " + std::to_string(sum));
    }
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<CompoundFile> cf;
  if (CompoundFile::Open(MemoryFile(data, size), false, cf) != kOk) return 0;
  bool ok = false;
  const auto before = ReadEverything(*cf, ok);
  if (!ok) return 0;

  // Readable: a rewrite must succeed and keep everything.
  platform::File f = MemoryFile(data, size);
  const int fd = ::dup(f.fd());
  if (CompoundFile::Open(std::move(f), true, cf) != kOk) std::abort();
  if (const int rc = cf->Commit(); rc != kOk) std::abort();
  cf.reset();
  if (CompoundFile::Open(platform::File(fd), false, cf) != kOk) std::abort();
  const auto after = ReadEverything(*cf, ok);
  if (!ok || after != before) std::abort();
  return 0;
}
