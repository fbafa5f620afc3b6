// Opens arbitrary bytes as a template (OpenBookEmbed), writes a text and a
// number into the first sheet and closes with saving. Bytes that are not a
// compound file become the workbook stream of one ("Book" after a BIFF5 BOF,
// else "Workbook"), so that the record walk of the template intake is
// reached as well. Aborts when a rule of the run
// (tests/support/template_fill.h) is broken: a refused open that leaves a
// file, a saved book that does not read back with its two cells, a
// temporary file left behind.
//
// Build (clang, sanitizers on the library too) and run from the project root:
//
//   CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DQORVEX_BUILD_FUZZERS=ON -DQORVEX_SANITIZE=address,undefined \
//     -DQORVEX_BUILD_TESTS=OFF -DQORVEX_BUILD_BENCH=OFF -DQORVEX_BUILD_EXAMPLES=OFF
//   cmake --build build/fuzz -j8 --target template_fuzz
//   mkdir -p build/fuzz/template-corpus
//   cp tests/data/*.xls tests/data/corpus/open/*.xls tests/data/corpus/survive/*.xls \
//     build/fuzz/template-corpus/
//   build/fuzz/fuzz/template_fuzz -max_total_time=1800 -rss_limit_mb=2048 -timeout=10 \
//     -fork=4 -artifact_prefix=build/fuzz/ build/fuzz/template-corpus tests/data/fuzz/template
//
// A crashing or slow input goes (minimised with -minimize_crash=1) into
// tests/data/fuzz/template/, which the test suite replays
// (tests/template/template_fuzz_regression_test.cpp).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/template_fill.h"
#include "support/test_support.h"

namespace {

// The private folder of this process: the output folder, the temporary
// directory of the library (TMPDIR) and the wrapped input.
struct Folders {
  qtest::ScratchDir root;
  std::string out = root.File("out");
  std::string tmp = root.File("tmp");
  std::string wrapped = root.File("wrapped.xls");
  Folders() {
    std::filesystem::create_directory(out);
    std::filesystem::create_directory(tmp);
    if (setenv("TMPDIR", tmp.c_str(), 1) != 0) std::abort();
  }
};

Folders& Private() {
  static Folders folders;
  return folders;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Private();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Folders& f = Private();
  const std::vector<std::uint8_t> bytes(data, data + size);
  const qtest::TemplateFill run = qtest::RunTemplateFill(bytes, f.out, f.wrapped);
  if (!run.fault.empty()) {
    std::fprintf(stderr, "template run (open %d, close %d%s): %s\n", run.open, run.close,
                 run.wrapped ? ", wrapped" : "", run.fault.c_str());
    // The abort skips the destructors: the folder goes first.
    std::error_code ec;
    std::filesystem::remove_all(f.root.path(), ec);
    std::abort();
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(f.out, ec)) std::filesystem::remove(e.path(), ec);
  return 0;
}
