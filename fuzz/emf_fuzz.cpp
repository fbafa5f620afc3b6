// Takes arbitrary bytes as an enhanced metafile, as a DIB and as the cached
// presentation of an embedded object (tests/support/emf_exercise.cpp); every
// metafile the library makes from them must pass its own reader. Seeds and
// findings: tests/data/fuzz/emf, replayed by the tests.
//
// Run: configure with CXX=clang++ -DQORVEX_BUILD_FUZZERS=ON, then
//   build/fuzz/fuzz/emf_fuzz -max_total_time=1800 NEW_DIR tests/data/fuzz/emf
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/emf_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!qtest::ExerciseMetafileBytes(std::span<const std::uint8_t>(data, size))) std::abort();
  return 0;
}
