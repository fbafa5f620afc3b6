// qorvex dump: the cell values of a book as a listing, CSV or JSON; with
// --text the text each cell shows under its number format.
#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "common.h"
#include "subcommands.h"

namespace qorvex_cli {
namespace {

using namespace QorvexR;

// Columns and rows count from 0 and both ends are inclusive. The default is an empty area, and
// RunDump tests for it by right < 0.
struct Area {
  std::int32_t left = 0, top = 0, right = -1, bottom = -1;  // right -1: nothing
};

// One cell as read: value counts when number is set, text otherwise.
struct DumpCell {
  bool number = false;
  double value = 0;
  std::string text;   // a text cell's text (Booleans and errors as their texts)
  std::int32_t xf = -1;  // -1 when the reader did not give it
};
using CellMap = std::map<std::pair<std::int32_t, std::int32_t>, DumpCell>;  // (row, column)

// A single cell serves as both corners, so B3 gives column 1, row 2 twice. Corners may come in
// either order: D20:A1 ends up as A1:D20. On false, a may be partly set.
bool ParseRange(Qorvex& xl, const std::string& spec, Area& a) {
  const std::size_t colon = spec.find(':');
  const std::string first = spec.substr(0, colon);
  const std::string last = colon == std::string::npos ? first : spec.substr(colon + 1);
  auto cell = [&](const std::string& s, std::int32_t& col, std::int32_t& row) {
    if (s.empty() || s.find_first_of("$!_[],") != std::string::npos) return false;
    const Size p = xl.GetCellPos(s);
    col = p.width;
    row = p.height;
    // 255 and 65535 are the last column and row of an .xls sheet, counted from 0 (IV65536).
    return col >= 0 && row >= 0 && col <= 255 && row <= 65535;
  };
  if (!cell(first, a.left, a.top) || !cell(last, a.right, a.bottom)) return false;
  if (a.left > a.right) std::swap(a.left, a.right);
  if (a.top > a.bottom) std::swap(a.top, a.bottom);
  return true;
}

std::string NumberText(double v) {
  char buf[40];
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, not
  // 0.30000000000000004.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// The display text without the renderer's layout marks (colour switches,
// spaces as wide as a character, fill characters, thousands marks).
std::string PlainDisplay(const std::string& s) {
  std::string out;
  // Steps over one whole UTF-8 character, its length taken from the lead byte (0xE2 gives 3), so
  // that no continuation bytes stay behind in the output. On a truncated character i may pass the
  // end, which the loop condition catches.
  auto skipChar = [&](std::size_t& i) {
    if (i >= s.size()) return;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    i += n;
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    // These marks take the character after them along; \x03 below leaves one space in its place,
    // and \x02 stands alone.
    if (c == '\x0B' || c == '\x04') {
      ++i;
      skipChar(i);
    } else if (c == '\x03') {
      ++i;
      skipChar(i);
      out += ' ';
    } else if (c == '\x02') {
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string CellText(const Qorvex& xl, const DumpCell& c, bool display) {
  if (!display) return c.number ? NumberText(c.value) : c.text;
  std::string format;
  // A cell without a format index, as the read by position leaves it, is shown under General.
  if (c.xf >= 0) {
    CellAttr attr;
    xl.GetAttr(c.xf, attr);
    if (attr.FmtNo >= 0) format = xl.GetFormat(attr.FmtNo);
  }
  if (format.empty()) format = "General";
  return PlainDisplay(xl.FormatCellData(c.number ? 2 : 1, c.text, c.value, format, false));
}

// The cells of the current sheet inside area. The stream walk gives each
// cell with its format; cells it cannot reach (past a drawing record) are
// read by position.
CellMap ReadCells(Qorvex& xl, const Area& a, std::int32_t storedCells) {
  CellMap cells;
  std::int32_t seen = 0, offset = 0, next = 0;
  while (true) {
    std::int32_t col = 0, row = 0, xf = 0, type = 0, integer = 0;
    double number = 0;
    std::string text;
    xl.GetReadBin(col, row, xf, text, type, number, integer, offset, next);
    // A next of 0 or less ends the walk; its sign decides below whether reading by position
    // follows.
    if (next <= 0) break;
    // Counted before the area test, because storedCells is the count for the whole sheet.
    ++seen;
    offset = next;
    if (type == 0 || col < a.left || col > a.right || row < a.top || row > a.bottom) continue;
    // With the row first in the key, the map iterates row by row and left to right, the order in
    // which the listing and JSON print.
    DumpCell& c = cells[{row, col}];
    c.number = type == 2;
    c.value = number;
    c.text = std::move(text);
    c.xf = xf;
  }
  if (next == 0 || seen >= storedCells) return cells;
  for (std::int32_t y = a.top; y <= a.bottom; ++y)
    for (std::int32_t x = a.left; x <= a.right; ++x) {
      // Cells from the walk are kept, as they carry their format index; only the gaps are filled.
      if (cells.count({y, x})) continue;
      const Variant v = xl.Pos(x, y).Value();
      DumpCell c;
      if (const auto* i = std::get_if<std::int32_t>(&v)) {
        c.number = true;
        c.value = *i;
      } else if (const auto* d = std::get_if<double>(&v)) {
        c.number = true;
        c.value = *d;
      } else if (const auto* s = std::get_if<std::string>(&v); s && !s->empty()) {
        c.text = *s;
      } else {
        continue;
      }
      cells[{y, x}] = std::move(c);
    }
  return cells;
}

// Quotes only when needed, doubling inner quotes: a"b becomes "a""b".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

}  // namespace

// Picks the sheets first, then reads and prints them one at a time. JSON is instead gathered into
// one array and printed after the loop. A range given applies to every chosen sheet.
int RunDump(const DumpOptions& o) {
  Qorvex xl;
  if (int rc = ReadInput(xl, o.book); rc != kExitOk) return rc;
  Area wanted;
  const bool ranged = !o.range.empty();
  if (ranged && !ParseRange(xl, o.range, wanted))
    return Fail(kExitUsage, "--range " + o.range + ": not a cell or a range of cells like A1:D20");
  std::vector<std::int32_t> sheets;
  if (!o.sheet.empty()) {
    const std::int32_t s = FindSheet(xl, o.sheet);
    if (s < 0) return Fail(kExitUsage, "--sheet " + o.sheet + ": the book has no such sheet");
    sheets.push_back(s);
  } else {
    for (std::int32_t i = 0; i < xl.SheetCount(); ++i) {
      Qorvex::SheetSummary s;
      if (xl.GetSheetSummary(i, s) == 0 && s.type == 0) sheets.push_back(i);
      if (o.csv && !sheets.empty()) break;  // CSV holds one sheet: the first
    }
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const std::int32_t sheet : sheets) {
    Qorvex::SheetSummary s;
    xl.GetSheetSummary(sheet, s);
    xl.SheetNo(sheet);
    Area a = wanted;
    // Without --range the area is the used bounds from the sheet's summary.
    if (!ranged) a = Area{s.firstCol, s.firstRow, s.lastCol, s.lastRow};
    CellMap cells;
    if (s.type == 0 && a.right >= 0) cells = ReadCells(xl, a, s.cells);
    const std::string name = xl.SheetName2(sheet);
    if (o.json) {
      nlohmann::ordered_json sj;
      sj["sheet"] = name;
      sj["range"] = a.right < 0 ? std::string() : CellName(a.left, a.top) + ":" + CellName(a.right, a.bottom);
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const auto& [pos, c] : cells) {
        nlohmann::ordered_json cj;
        cj["cell"] = CellName(pos.second, pos.first);
        // Map keys count from 0, the output from 1: key (2, 1) gives row 3, column 2.
        cj["row"] = pos.first + 1;
        cj["column"] = pos.second + 1;
        cj["type"] = c.number ? "number" : "text";
        // The double itself goes out here, not the 15-digit text of NumberText.
        if (c.number) cj["value"] = c.value;
        else cj["value"] = c.text;
        if (o.text) cj["text"] = CellText(xl, c, true);
        list.push_back(std::move(cj));
      }
      sj["cells"] = std::move(list);
      out.push_back(std::move(sj));
    } else if (o.csv) {
      // Every row and column of the area is written, so fields keep their positions: A1:C2 with
      // only 5 in B1 gives ",5," and then ",,".
      for (std::int32_t y = a.top; a.right >= 0 && y <= a.bottom; ++y) {
        std::string line;
        for (std::int32_t x = a.left; x <= a.right; ++x) {
          if (x > a.left) line += ',';
          if (auto it = cells.find({y, x}); it != cells.end()) line += CsvField(CellText(xl, it->second, o.text));
        }
        std::cout << line << "\r\n";
      }
    } else {
      std::cout << "[" << name << "]\n";
      for (const auto& [pos, c] : cells)
        std::cout << CellName(pos.second, pos.first) << "\t" << CellText(xl, c, o.text) << "\n";
    }
  }
  // The replace handler puts U+FFFD for invalid UTF-8 in a cell's text; the default handler would
  // throw.
  if (o.json) std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  xl.CloseBook(false);
  return std::cout.good() ? kExitOk : Fail(kExitOutput, "standard output cannot be written");
}

}  // namespace qorvex_cli
