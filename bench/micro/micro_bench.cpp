// Micro-benchmarks of the hot paths: cell append, string table insert, XF
// lookup, record framing, compound-file write, RK decoding, the template
// intake's record copy, value reading with formats and reference adjustment.
//
//   build/release/bench/qorvex_micro [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <qorvex/qorvex.h>

#include <cstring>
#include <string>
#include <vector>

#include "biff/sst.h"
#include "engine/cell_write.h"
#include "engine/fcb.h"
#include "edit/formula_adjust.h"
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

// A 1,000 x 20 book for the reading and template cases, made once: numbers,
// texts and formulas over 50 formats (bold, fill, borders, number formats).
const std::string& FormattedBook() {
  static const std::string path = [] {
    const std::string p = ScratchName("formatted");
    static const char* const kFormats[] = {"0.00", "#,##0", "0.0%", "yyyy-mm-dd", "0.000E+00"};
    Qorvex xl;
    xl.CreateBook(p, 1, ver2003);
    for (int r = 0; r < 1000; ++r) {
      for (int c = 0; c < 20; ++c) {
        const int f = (20 * r + c) % 50;
        xl.Pos(c, r);
        if (c == 19) xl.Func("=SUM(A" + std::to_string(r + 1) + ":S" + std::to_string(r + 1) + ")");
        else if (c % 4 == 3) xl.Str("Text " + std::to_string(f));
        else xl.Double(r * 20.0 + c + 0.5);
        xl.Format(kFormats[f % 5]);
        if (f % 2) xl.FontStyle(xsBold);
        if (f % 3 == 0) xl.BackColor(xcYellow);
        if (f % 5 == 1) xl.Box(lsNormal, btLtc);
      }
    }
    xl.CloseBook(true);
    return p;
  }();
  static const struct Remove {
    ~Remove() { platform::RemoveFile(path); }
  } remove;
  return path;
}

// The template intake: every record of a 20,000-cell sheet carried into a
// new book (opened as a template, then cancelled).
void TemplateRecordCopy(benchmark::State& state) {
  const std::string& tpl = FormattedBook();
  const std::string out = ScratchName("from-template");
  for (auto _ : state) {
    std::uint32_t id = 0;
    if (const std::int32_t rc = XP_OpenW(tpl, out, &id); rc != 0) {
      state.SkipWithError(("template refused: " + std::to_string(rc)).c_str());
      break;
    }
    state.PauseTiming();
    XP_Cancel(id);
    state.ResumeTiming();
  }
  platform::RemoveFile(out);
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(TemplateRecordCopy)->Unit(benchmark::kMillisecond);

// Every cell's value and format read back cell by cell through the public
// class: the value, then its XF, font and number format.
void ValueReadWithFormats(benchmark::State& state) {
  const std::string& book = FormattedBook();
  for (auto _ : state) {
    Qorvex xl;
    xl.ReadBook(book);
    std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0, next = 0, offset = 0;
    double number = 0, sum = 0;
    std::string text, font;
    CellAttr a;
    for (;;) {
      xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
      if (next <= 0) break;
      offset = next;
      xl.GetAttr(xf, a);
      double point = 0;
      std::int32_t color = 0, style = 0, uline = 0;
      xl.GetFont(a.FntNo, font, point, color, style, uline);
      sum += number + point + static_cast<double>(xl.GetFormat(a.FmtNo).size());
    }
    xl.CloseBook(false);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(ValueReadWithFormats)->Unit(benchmark::kMillisecond);

// References of a BIFF8 token stream moved for 100 rows inserted at row 10:
// 1,000 groups of a reference, an area and an addition, half of them below
// the insertion.
void ReferenceAdjustment(benchmark::State& state) {
  std::vector<std::uint8_t> tokens;
  auto u16 = [&](int v) {
    tokens.push_back(static_cast<std::uint8_t>(v & 0xFF));
    tokens.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  for (int i = 0; i < 1000; ++i) {
    const int row = (i * 37) % 40;
    tokens.push_back(0x24);  // ptgRef: row, column with relative flags
    u16(row);
    u16(0xC000 | (i % 200));
    tokens.push_back(0x25);  // ptgArea: rows, then columns
    u16(row);
    u16(row + 5);
    u16(0xC000 | 1);
    u16(0xC000 | 4);
    tokens.push_back(0x03);  // ptgAdd
  }
  const AddrEdit edit{AddrEditKind::kInsertRows, 0, 10, 100};
  AdjustScope scope;
  scope.ownSheetEdited = true;
  std::vector<std::uint8_t> work(tokens.size());
  for (auto _ : state) {
    std::memcpy(work.data(), tokens.data(), tokens.size());
    benchmark::DoNotOptimize(FormulateAddrChange(work, edit, scope, false));
  }
  state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(ReferenceAdjustment);

}  // namespace
}  // namespace QorvexR

BENCHMARK_MAIN();
