// Opens arbitrary bytes as a book for reading and walks the drawings of
// every sheet through the public members (the walk and its rules are
// WalkRulesBroken of tests/drawing/shape_walk.h, which the regression test
// of tests/data/fuzz/drawing runs as well); a broken rule aborts.
//
// Build with CC=clang CXX=clang++ -DQORVEX_BUILD_FUZZERS=ON
// -DQORVEX_SANITIZE=address,undefined; run for example
//   build/fuzz/fuzz/drawing_fuzz -max_len=262144 corpus-dir tests/data/fuzz/drawing
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drawing/shape_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("drawing_fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size != 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string broken = QorvexR::WalkRulesBroken("/proc/self/fd/" + std::to_string(fd), size);
  ::close(fd);
  if (!broken.empty()) {
    std::fprintf(stderr, "drawing walk: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
