// qorvex info: what a book holds, as text or JSON.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "common.h"
#include "subcommands.h"

namespace qorvex_cli {
namespace {

using namespace QorvexR;

// A code outside the listed cases, such as 3, comes out as "unknown", so an unfamiliar sheet type
// is still reported and does not stop the command.
std::string_view SheetTypeName(std::int32_t type) {
  switch (type) {
    case 0: return "worksheet";
    case 1: return "macro sheet";
    case 2: return "chart";
    case 6: return "module";
    case 16: return "dialog sheet";
    default: return "unknown";
  }
}

std::string_view VisibilityName(std::int32_t v) {
  switch (v) {
    case 0: return "visible";
    case 1: return "hidden";
    case 2: return "very hidden";
    default: return "unknown";
  }
}

// A negative firstRow means there is no range to name; the empty result stays "" in the JSON and
// is printed as "-" in the text form. Otherwise both corners go through CellName, which takes the
// column first and counts from zero: columns 0 to 3 and rows 0 to 19 give "A1:D20".
std::string UsedRange(const Qorvex::SheetSummary& s) {
  if (s.firstRow < 0) return "";
  return CellName(s.firstCol, s.firstRow) + ":" + CellName(s.lastCol, s.lastRow);
}

}  // namespace

// Gathers everything into one JSON object before printing, so the text and JSON forms report the
// same values and a sheet that cannot be summarized leaves nothing on standard output. The ordered
// type keeps keys in insertion order, so the order of the assignments is the order scripts and
// readers see.
int RunInfo(const InfoOptions& o) {
  Qorvex xl;
  if (int rc = ReadInput(xl, o.book); rc != kExitOk) return rc;
  std::int32_t biff8 = 0;
  xl.GetVersion(biff8);
  nlohmann::ordered_json j;
  j["file"] = o.book;
  j["biff"] = biff8 ? 8 : 5;
  j["codepage"] = xl.CodePage();
  nlohmann::ordered_json sheets = nlohmann::ordered_json::array();
  std::int64_t formulas = 0, drawings = 0, pictures = 0;
  for (std::int32_t i = 0; i < xl.SheetCount(); ++i) {
    Qorvex::SheetSummary s;
    if (xl.GetSheetSummary(i, s) != 0) return Fail(kExitInput, o.book + ": " + LibraryError(xl));
    nlohmann::ordered_json sj;
    sj["name"] = xl.SheetName2(i);
    sj["type"] = SheetTypeName(s.type);
    sj["visibility"] = VisibilityName(s.visibility);
    sj["used_range"] = UsedRange(s);
    sj["cells"] = s.cells;
    sj["formulas"] = s.formulas;
    sj["drawings"] = s.drawings;
    sj["pictures"] = s.pictures;
    formulas += s.formulas;
    drawings += s.drawings;
    pictures += s.pictures;
    sheets.push_back(std::move(sj));
  }
  j["sheets"] = std::move(sheets);
  std::vector<Qorvex::DefinedName> names;
  xl.GetDefinedNames(names);
  nlohmann::ordered_json nj = nlohmann::ordered_json::array();
  for (const Qorvex::DefinedName& n : names) {
    nlohmann::ordered_json e;
    e["name"] = n.name;
    // An index outside the book's sheets, such as -1, becomes null; the text form then leaves out
    // the "(sheet ...)" part. The range test must come before SheetName2 is called with the index.
    e["sheet"] = n.sheet >= 0 && n.sheet < xl.SheetCount() ? nlohmann::ordered_json(xl.SheetName2(n.sheet))
                                                           : nlohmann::ordered_json(nullptr);
    e["built_in"] = n.builtIn;
    e["hidden"] = n.hidden;
    nj.push_back(std::move(e));
  }
  j["names"] = std::move(nj);
  j["formulas"] = formulas;
  j["drawings"] = drawings;
  j["pictures"] = pictures;
  // The printing below uses only j, the options and the totals, so the book is no longer needed.
  // Any new field must be read from it above this line.
  xl.CloseBook(false);

  if (o.json) {
    // By default dump throws on a string that is not valid UTF-8; the replace handler writes
    // U+FFFD instead, so one odd name does not lose the whole report. The false leaves non-ASCII
    // characters unescaped.
    std::cout << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return kExitOk;
  }
  std::cout << "file:      " << o.book << "\n"
            << "format:    BIFF" << j["biff"].get<int>() << "\n"
            << "code page: " << j["codepage"].get<int>() << "\n"
            << "sheets:    " << j["sheets"].size() << "\n";
  int n = 1;
  for (const auto& s : j["sheets"]) {
    std::cout << "  " << n++ << ". " << s["name"].get<std::string>() << " (" << s["type"].get<std::string>()
              << ", " << s["visibility"].get<std::string>() << ")";
    const std::string used = s["used_range"].get<std::string>();
    std::cout << "  used " << (used.empty() ? "-" : used) << ", " << s["cells"].get<int>() << " cells, "
              << s["formulas"].get<int>() << " formulas, " << s["drawings"].get<int>() << " drawings, "
              << s["pictures"].get<int>() << " pictures\n";
  }
  std::cout << "names:     " << j["names"].size() << "\n";
  for (const auto& e : j["names"]) {
    std::cout << "  " << e["name"].get<std::string>();
    if (!e["sheet"].is_null()) std::cout << " (sheet " << e["sheet"].get<std::string>() << ")";
    if (e["hidden"].get<bool>()) std::cout << " hidden";
    std::cout << "\n";
  }
  std::cout << "formulas:  " << formulas << "\n"
            << "drawings:  " << drawings << "\n"
            << "pictures:  " << pictures << "\n";
  return kExitOk;
}

}  // namespace qorvex_cli
