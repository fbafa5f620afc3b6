// The benchmark program of the peer harness: one workload per process,
// driving the library only through the public class.
//
//   qorvex_bench W0 OUT        construct the component, exit
//   qorvex_bench W1 OUT        600,000 values
//   qorvex_bench W2 OUT        20,000 cells in 500 formats
//   qorvex_bench W3 OUT        20,000 formulas from text
//   qorvex_bench W4 OUT IN     read every cell of IN, write the summary line
//   qorvex_bench W5 OUT IN     fill a template, insert rows
//   qorvex_bench W6 OUT IN     open IN as a template, change B2 and G3, save as OUT
//   qorvex_bench W7 OUT IN     read every cell's value and format, write the summary line
//
// Outside the harness:
//   qorvex_bench scale OUT CELLS   write CELLS cells (full sheets of 65,536 x 256 first,
//                                  the rest row by row on the last sheet), read them back
//                                  in a child process; time per cell and peak RSS of each
//   qorvex_bench par OUT-DIR N     N W1 books on N threads at once (one Qorvex each);
//                                  books per second
//
// Exit status 0 when done, 3 when the workload is not implemented, 1 on a
// failure (with the error on stderr).
#include <qorvex/qorvex.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

using namespace QorvexR;

namespace {

constexpr int kNotImplemented = 3;

// The string pool S(k): k % 4 == 0 a Japanese text, else ASCII.
std::vector<std::string> StringPool() {
  std::vector<std::string> pool(1000);
  for (int k = 0; k < 1000; ++k)
    pool[static_cast<std::size_t>(k)] = (k % 4 == 0 ? std::string("売上データ項目") : std::string("String value ")) + std::to_string(k);
  return pool;
}

// Internal timings on stderr: the cell writes, and the close that writes the file.
struct Phase {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  void Mark(const char* what) {
    const auto now = std::chrono::steady_clock::now();
    std::fprintf(stderr, "%s %.1f ms\n", what, std::chrono::duration<double, std::milli>(now - start).count());
    start = now;
  }
};

int Check(const Qorvex& xl, const char* what) {
  if (xl.ErrorNo() == errNoError) return 0;
  std::fprintf(stderr, "%s: error %d %s\n", what, xl.ErrorNo(), xl.ErrorMessage().c_str());
  return 1;
}

// A new BIFF8 book of one sheet filled by fill and closed with saving.
template <class Fill>
int WriteBook(const char* out, Fill&& fill) {
  Phase phase;
  Qorvex xl;
  if (xl.CreateBook(out, 1, ver2003) != 0) return Check(xl, "CreateBook");
  fill(xl);
  if (Check(xl, "writing")) return 1;
  phase.Mark("cells");
  xl.CloseBook(true);
  phase.Mark("close");
  return Check(xl, "CloseBook");
}

void W1Cells(Qorvex& xl) {
  const std::vector<std::string> pool = StringPool();
  for (int r = 0; r < 60000; ++r) {
    xl.Pos(0, r).Long(r + 1);
    for (int c = 1; c <= 4; ++c) xl.Pos(c, r).Double(r * 1.5 + c / 7.0);
    for (int c = 5; c <= 8; ++c) xl.Pos(c, r).Str(pool[static_cast<std::size_t>((4 * r + c - 5) % 1000)]);
    xl.Pos(9, r).Long((37 * r) % 1000 - 500);
  }
}

// W2: 1,000 x 20 cells, 500 formats of number format, borders, fill and font.
void W2Cells(Qorvex& xl) {
  static const char* const kNumberFormats[] = {"0.00", "#,##0", "0.0%", "yyyy-mm-dd", "0.000E+00"};
  static const std::int32_t kFills[] = {0, 13, 42, 41, 22};
  for (int r = 0; r < 1000; ++r) {
    for (int c = 0; c < 20; ++c) {
      const int i = 20 * r + c;
      const int f = i % 500;
      xl.Pos(c, r).Double(i + 0.5);
      xl.Format(kNumberFormats[f % 5]);
      switch ((f / 5) % 4) {
        case 1: xl.Box(lsNormal, btLtc); break;
        case 2: xl.Box(lsThick, btLtc); break;
        case 3: xl.LineTop(lsNormal); xl.LineBottom(lsDouble); break;
        default: break;
      }
      if (const std::int32_t fill = kFills[(f / 20) % 5]; fill != 0) xl.BackColor(fill);  // a solid fill
      xl.FontName("Arial");
      switch ((f / 100) % 5) {
        case 0: xl.FontPoint(10); break;
        case 1: xl.FontPoint(10); xl.FontStyle(xsBold); break;
        case 2: xl.FontPoint(10); xl.FontStyle(xsItalic); break;
        case 3: xl.FontPoint(10); xl.FontStyle(xsBold); xl.FontColor(xcRed); break;
        default: xl.FontPoint(14); break;
      }
    }
  }
}

void W3Cells(Qorvex& xl) {
  std::string f;
  for (int r = 0; r < 20000; ++r) {
    const int R = r + 1;
    xl.Pos(0, r).Long(R);
    for (int c = 1; c <= 4; ++c) xl.Pos(c, r).Long(10 * R + c);
    const std::string n = std::to_string(R);
    f = "=A";
    f += n;
    f += "*2+SUM(B";
    f += n;
    f += ":E";
    f += n;
    f += ')';
    xl.Pos(5, r).Func(f);
  }
}

// UTF-16 units of a UTF-8 text: every byte but a continuation byte
// (10xxxxxx) starts a character, and four-byte ones (11110xxx) take two
// units. Eight bytes at a time, the last ones padded with zeros.
std::size_t Utf16Units(const std::string& s) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t cont = 0, four = 0;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  // Flags in the top bit of each byte summed by one multiplication (the sum
  // lands in the top byte).
  auto sum = [](std::uint64_t flags) { return static_cast<std::size_t>(((flags >> 7) * kOnes) >> 56); };
  auto count = [&](std::uint64_t w) {
    cont += sum(w & ~(w << 1) & kHigh);
    four += sum(w & (w << 1) & (w << 2) & (w << 3) & kHigh);
  };
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  std::uint64_t w;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(&w, p + i, 8);
    count(w);
  }
  if (i < n) {
    w = 0;
    std::memcpy(&w, p + i, n - i);
    count(w);
  }
  return n - cont + four;
}

// W4: every cell of every sheet through the sheet iterator.
int W4(const char* out, const char* in) {
  Phase phase;
  Qorvex xl;
  if (xl.ReadBook(in) != 0) return Check(xl, "ReadBook");
  phase.Mark("open");
  long long cells = 0, numbers = 0, strings = 0, chars = 0;
  double sum = 0;
  std::string text;
  for (std::int32_t sheet = 0; sheet < xl.SheetCount(); ++sheet) {
    xl.SheetNo(sheet);
    std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0, next = 0, offset = 0;
    double number = 0;
    do {
      xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
      if (next <= 0) break;
      if (type == 2) {
        ++cells;
        ++numbers;
        sum += number;
      } else if (type == 1) {
        ++cells;
        ++strings;
        chars += static_cast<long long>(Utf16Units(text));
      }
      offset = next;
    } while (true);
  }
  phase.Mark("read");
  xl.CloseBook(false);
  phase.Mark("close");
  std::FILE* f = std::fopen(out, "w");
  if (!f) return 1;
  std::fprintf(f, "cells=%lld numbers=%lld sum=%.6f strings=%lld chars=%lld\n", cells, numbers, sum, strings, chars);
  return std::fclose(f) == 0 ? 0 : 1;
}

// W5: the template IN filled (numbers in A..T, pool texts in U..Y of rows
// 1..200, each cell keeping its template format), 100 empty rows inserted
// before row 10 with the formulas following, saved as OUT.
int W5(const char* out, const char* in) {
  Phase phase;
  Qorvex xl;
  if (xl.OpenBook(out, in) != 0) {
    Check(xl, "OpenBook");
    return 1;
  }
  phase.Mark("open");
  const std::vector<std::string> pool = StringPool();
  for (int r = 1; r <= 200; ++r) {
    for (int c = 0; c < 25; ++c) {
      if (c < 20) xl.Pos(c, r).Double(25.0 * r + c + 0.25);
      else xl.Pos(c, r).Str(pool[static_cast<std::size_t>((25 * r + c) % 1000)]);
    }
  }
  if (Check(xl, "writing")) return 1;
  phase.Mark("fill");
  xl.RowInsert(10, 100);
  if (Check(xl, "RowInsert")) return 1;
  phase.Mark("insert");
  xl.CloseBook(true);
  phase.Mark("close");
  return Check(xl, "CloseBook");
}

// W6: the whole book IN carried through the template path into OUT, with
// two cells changed.
int W6(const char* out, const char* in) {
  Phase phase;
  Qorvex xl;
  if (xl.OpenBook(out, in) != 0) {
    Check(xl, "OpenBook");
    return 1;
  }
  phase.Mark("open");
  xl.Pos(1, 1).Double(12345.5);
  xl.Pos(6, 2).Str("Changed");
  if (Check(xl, "writing")) return 1;
  xl.CloseBook(true);
  phase.Mark("close");
  return Check(xl, "CloseBook");
}


// W7: every cell's value and format (XF, font, number format, lines, fill).
// Colours resolve through the default palette of a BIFF8 book (indexes
// 0-7 fixed, 8-63 the standard colours): the input has no PALETTE record.
constexpr std::uint32_t kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// RGB of a palette index; -1 for automatic or an index without a colour.
long long PaletteRgb(std::int32_t index) {
  if (index >= 0 && index < 8) return kDefaultPalette[index];
  if (index >= 8 && index < 64) return kDefaultPalette[index - 8];
  return -1;
}

struct W7Format {
  int flags = 0;                 // 1 bold, 2 italic, 4 red, 8 size14, 16 filled, 32 bordered
  long long formatCodeSum = 0;   // the character codes of the lower-cased number format
  std::string numberFormat;      // lower-cased
  std::string tuple;             // the full format, for counting distinct ones
};

W7Format DescribeXf(const Qorvex& xl, std::int32_t xf) {
  W7Format f;
  CellAttr a;
  xl.GetAttr(xf, a);
  std::string font;
  double point = 0;
  std::int32_t color = 0, style = 0, uline = 0;
  xl.GetFont(a.FntNo, font, point, color, style, uline);
  f.numberFormat = xl.GetFormat(a.FmtNo);
  if (a.FmtNo == 0 && f.numberFormat.empty()) f.numberFormat = "general";
  for (char& c : f.numberFormat) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (unsigned char c : f.numberFormat) f.formatCodeSum += c;
  const long long fontRgb = color == 0 ? -1 : PaletteRgb(color);
  const bool bold = (style & xsBold) != 0, italic = (style & xsItalic) != 0;
  f.flags = (bold ? 1 : 0) | (italic ? 2 : 0) | (fontRgb == 0xFF0000 ? 4 : 0) | (point == 14.0 ? 8 : 0) |
            (a.fPat == 1 ? 16 : 0) | ((a.sTop | a.sBtm | a.sLft | a.sRit) != 0 ? 32 : 0);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s|%d,%d,%d,%d|%d,%lld,%lld|%s|%d|%d|%g|%lld", f.numberFormat.c_str(), a.sTop,
                a.sBtm, a.sLft, a.sRit, a.fPat, PaletteRgb(a.fPatFG), PaletteRgb(a.fPatBG), font.c_str(), bold,
                italic, point, fontRgb);
  f.tuple = buf;
  return f;
}

int W7(const char* out, const char* in) {
  Phase phase;
  Qorvex xl;
  if (xl.ReadBook(in) != 0) return Check(xl, "ReadBook");
  phase.Mark("open");
  long long cells = 0, bold = 0, italic = 0, red = 0, size14 = 0, filled = 0, bordered = 0;
  double sum = 0, attrSum = 0, formatSum = 0;
  std::unordered_map<std::int32_t, W7Format> byXf;  // each XF described once
  std::set<std::string> tuples, numberFormats;
  std::string text;
  for (std::int32_t sheet = 0; sheet < xl.SheetCount(); ++sheet) {
    xl.SheetNo(sheet);
    std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0, next = 0, offset = 0;
    double number = 0;
    for (;;) {
      xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
      if (next <= 0) break;
      offset = next;
      if (type == 0) continue;  // a blank cell holds no value
      auto it = byXf.find(xf);
      if (it == byXf.end()) {
        it = byXf.emplace(xf, DescribeXf(xl, xf)).first;
        tuples.insert(it->second.tuple);
        numberFormats.insert(it->second.numberFormat);
      }
      const W7Format& f = it->second;
      const double v = type == 2 ? number : 0.0;
      ++cells;
      sum += v;
      bold += (f.flags & 1) != 0;
      italic += (f.flags & 2) != 0;
      red += (f.flags & 4) != 0;
      size14 += (f.flags & 8) != 0;
      filled += (f.flags & 16) != 0;
      bordered += (f.flags & 32) != 0;
      attrSum += v * f.flags;
      formatSum += v * static_cast<double>(f.formatCodeSum);
    }
  }
  phase.Mark("read");
  xl.CloseBook(false);
  std::FILE* f = std::fopen(out, "w");
  if (!f) return 1;
  std::fprintf(f,
               "cells=%lld sum=%.6f formats=%zu bold=%lld italic=%lld red=%lld size14=%lld filled=%lld "
               "bordered=%lld numfmt=%zu attrsum=%.1f nfsum=%.1f\n",
               cells, sum, tuples.size(), bold, italic, red, size14, filled, bordered, numberFormats.size(), attrSum,
               formatSum);
  return std::fclose(f) == 0 ? 0 : 1;
}
// ---- scale: one size per run ------------------------------------------------------

constexpr long long kSheetCells = 65536LL * 256;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double CpuSeconds(bool system) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const timeval& t = system ? u.ru_stime : u.ru_utime;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Cell k of a sheet (row k / 256, column k % 256) takes the kind of W1's
// column k % 10: an integer, four doubles, four pool texts, an integer.
void ScaleCell(Qorvex& xl, const std::vector<std::string>& pool, long long k) {
  const int col = static_cast<int>(k % 256), row = static_cast<int>(k / 256), kind = col % 10;
  xl.Pos(col, row);
  if (kind == 0) xl.Long(row + 1);
  else if (kind <= 4) xl.Double(row * 1.5 + kind / 7.0);
  else if (kind <= 8) xl.Str(pool[static_cast<std::size_t>((4 * row + col) % 1000)]);
  else xl.Long((37 * row) % 1000 - 500);
}

int ScaleRead(const char* in, long long expected) {
  const auto start = std::chrono::steady_clock::now();
  Qorvex xl;
  if (xl.ReadBook(in) != 0) return Check(xl, "ReadBook");
  long long cells = 0;
  std::string text;
  for (std::int32_t sheet = 0; sheet < xl.SheetCount(); ++sheet) {
    xl.SheetNo(sheet);
    std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0, next = 0, offset = 0;
    double number = 0;
    for (;;) {
      xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
      if (next <= 0) break;
      offset = next;
      if (type != 0) ++cells;
    }
  }
  xl.CloseBook(false);
  const double t = Seconds(start);
  std::printf("read  %lld cells  %.3f s  %.1f ns/cell  peak %.1f MB\n", cells, t, 1e9 * t / static_cast<double>(cells),
              PeakMb());
  return cells == expected ? 0 : 1;
}

int Scale(const char* self, const char* out, long long cells) {
  if (cells <= 0) return 2;
  const long long sheets = (cells + kSheetCells - 1) / kSheetCells;
  if (sheets > 255) return 2;
  const auto start = std::chrono::steady_clock::now();
  {
    Qorvex xl;
    if (xl.CreateBook(out, static_cast<std::int32_t>(sheets), ver2003) != 0) return Check(xl, "CreateBook");
    const std::vector<std::string> pool = StringPool();
    for (long long s = 0; s < sheets; ++s) {
      xl.SheetNo(static_cast<std::int32_t>(s));
      const long long n = std::min(kSheetCells, cells - s * kSheetCells);
      for (long long k = 0; k < n; ++k) ScaleCell(xl, pool, k);
      if (Check(xl, "writing")) return 1;
    }
    xl.CloseBook(true);
    if (Check(xl, "CloseBook")) return 1;
  }
  const double t = Seconds(start);
  struct stat st {};
  stat(out, &st);
  const double fileMb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
  std::printf("write %lld cells  %lld sheet(s)  %.3f s  %.1f ns/cell  peak %.1f MB  file %.1f MB  peak/file %.2f\n",
              cells, sheets, t, 1e9 * t / static_cast<double>(cells), PeakMb(), fileMb, PeakMb() / fileMb);
  std::fflush(stdout);
  // The read runs in a process of its own, so that its peak is its own.
  const std::string count = std::to_string(cells);
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    execl(self, self, "scale-read", out, count.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// ---- par: N books at once ---------------------------------------------------------

int Par(const char* dir, int n) {
  if (n <= 0 || n > 256) return 2;
  std::vector<int> results(static_cast<std::size_t>(n), 1);
  std::vector<double> times(static_cast<std::size_t>(n), 0);
  const double user0 = CpuSeconds(false), sys0 = CpuSeconds(true);
  const auto start = std::chrono::steady_clock::now();
  {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      threads.emplace_back([&, i] {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string out = std::string(dir) + "/par-" + std::to_string(i) + ".xls";
        results[static_cast<std::size_t>(i)] = WriteBook(out.c_str(), W1Cells);
        times[static_cast<std::size_t>(i)] = Seconds(t0);
      });
    }
    for (std::thread& t : threads) t.join();
  }
  const double wall = Seconds(start);
  for (int r : results)
    if (r != 0) return 1;
  std::sort(times.begin(), times.end());
  // CPU seconds per book show whether more threads cost more work (locks,
  // the kernel's memory map) or only wait for cores.
  const double user = CpuSeconds(false) - user0, sys = CpuSeconds(true) - sys0;
  std::printf("par %d threads  %.3f s  %.2f books/s  per book median %.3f s max %.3f s  cpu per book user %.3f s sys %.3f s  peak %.1f MB\n",
              n, wall, n / wall, times[times.size() / 2], times.back(), user / n, sys / n, PeakMb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s W0..W7 OUT [IN]\n", argv[0]);
    return 2;
  }
  const std::string w = argv[1];
  if (w == "scale" || w == "scale-read") {
    if (argc < 4) return 2;
    const long long cells = std::atoll(argv[3]);
    return w == "scale" ? Scale("/proc/self/exe", argv[2], cells)
                        : ScaleRead(argv[2], cells);
  }
  if (w == "par") {
    if (argc < 4) return 2;
    return Par(argv[2], std::atoi(argv[3]));
  }
  if (w == "W0") {
    Qorvex xl;
    return 0;
  }
  if (w == "W1") return WriteBook(argv[2], W1Cells);
  if (w == "W2") return WriteBook(argv[2], W2Cells);
  if (w == "W3") return WriteBook(argv[2], W3Cells);
  if (w == "W4") {
    if (argc < 4) return 2;
    return W4(argv[2], argv[3]);
  }
  if (w == "W5") {
    if (argc < 4) return 2;
    return W5(argv[2], argv[3]);
  }
  if (w == "W6") {
    if (argc < 4) return 2;
    return W6(argv[2], argv[3]);
  }
  if (w == "W7") {
    if (argc < 4) return 2;
    return W7(argv[2], argv[3]);
  }
  std::fprintf(stderr, "unknown workload %s\n", argv[1]);
  return 2;
}
