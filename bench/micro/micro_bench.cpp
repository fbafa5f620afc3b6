// Micro-benchmarks of the hot paths: cell append, string table insert, XF
// lookup, record framing, compound-file write and RK decoding.
//
//   build/release/bench/qorvex_micro [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "biff/sst.h"
#include "engine/cell_write.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "format/xf_registry.h"
#include "model/list.h"
#include "platform/file.h"
#include "platform/tempfile.h"
#include "storage/book_fcb.h"
#include "storage/compound_file.h"

namespace QorvexR {
namespace {

std::string ScratchName(const char* what) {
  return platform::TempDirectory() + "/qorvex-micro-" + std::to_string(::getpid()) + "-" + what + ".xls";
}

// Cells written row by row, left to right: the append path.
void CellAppend(benchmark::State& state) {
  const std::string path = ScratchName("append");
  for (auto _ : state) {
    state.PauseTiming();
    std::uint32_t id = 0;
    XP_CreateVW(path, 1, 2003, &id);
    state.ResumeTiming();
    for (int y = 0; y < 10000; ++y)
      for (int x = 0; x < 10; ++x) XP_WriteDouble(id, 0, x, y, y * 1.5 + x);
    state.PauseTiming();
    XP_Cancel(id);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(CellAppend)->Unit(benchmark::kMillisecond);

// Strings added to a table: a vocabulary of 1,000 texts, 100,000 adds.
void SstInsert(benchmark::State& state) {
  std::vector<std::u16string> texts;
  for (int k = 0; k < 1000; ++k) texts.push_back(u"String value " + std::u16string(std::to_string(k).begin(), std::to_string(k).end()));
  for (auto _ : state) {
    StrBlock sb;
    for (int i = 0; i < 100000; ++i) sb.WrtStr(texts[static_cast<std::size_t>(i % 1000)]);
    benchmark::DoNotOptimize(sb.isstLast());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(SstInsert)->Unit(benchmark::kMillisecond);

// Staging one attribute onto cells of 50 different formats.
void XfLookup(benchmark::State& state) {
  const std::string path = ScratchName("xf");
  std::uint32_t id = 0;
  XP_CreateVW(path, 1, 2003, &id);
  CFCB* fcb = FcbFromId(id);
  CELLATTR_t staged = UnsetCellAttr();
  staged.alcH = 2;
  std::vector<int> bases;
  for (int i = 0; i < 50; ++i) {
    CELLATTR_t a = UnsetCellAttr();
    a.FmtNo = static_cast<std::int16_t>(i + 1);
    bases.push_back(GetXfor(fcb, DefXfUsr(*fcb), a));
  }
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(GetXforIndex(fcb, bases[static_cast<std::size_t>(i % 50)], staged));
  }
  XP_Cancel(id);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(XfLookup);

// Records appended to a list and framed into a workbook stream.
void RecordFraming(benchmark::State& state) {
  std::uint8_t body[14] = {};
  for (auto _ : state) {
    List list;
    for (int i = 0; i < 10000; ++i) list.apd(0x0203, 14, body);
    std::size_t bytes = 0;
    list.ForEachImage([&](std::span<const std::uint8_t> img) { bytes += img.size(); });
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(RecordFraming);

// A compound file with one 4 MB stream, written and committed.
void CompoundFileWrite(benchmark::State& state) {
  const std::string path = ScratchName("cfb");
  std::vector<std::uint8_t> data(4 << 20, 0x5A);
  for (auto _ : state) {
    platform::File f;
    f.Open(path, platform::OpenHow::kCreateAlways);
    std::unique_ptr<cfb::CompoundFile> cf;
    cfb::CompoundFile::Create(std::move(f), cf);
    cfb::Stream* s = nullptr;
    cf->Root().CreateStream("Workbook", s);
    for (std::size_t at = 0; at < data.size(); at += 8192) s->Write(data.data() + at, 8192);
    cf->Commit();
    cf->Close();
  }
  platform::RemoveFile(path);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(CompoundFileWrite)->Unit(benchmark::kMillisecond);

// RK values of both kinds decoded.
void RkDecode(benchmark::State& state) {
  std::vector<std::int32_t> rks;
  for (int i = 0; i < 1024; ++i) rks.push_back(i % 2 ? (i << 2) | 2 : static_cast<std::int32_t>(0x3FF00000 + (i << 2)) | (i & 1));
  for (auto _ : state) {
    double sum = 0;
    int whole = 0;
    for (std::int32_t rk : rks) sum += TBookFcb::RKtoDOUBLE(rk, &whole);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(RkDecode);

}  // namespace
}  // namespace QorvexR

BENCHMARK_MAIN();
