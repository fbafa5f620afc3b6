// qorvex fill: template books filled from --set values and a JSON file, or
// one book per CSV record on several threads.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "common.h"
#include "csv_input.h"
#include "subcommands.h"

namespace qorvex_cli {
namespace {

using namespace QorvexR;
namespace fs = std::filesystem;

// What one variable gets: a value for all its cells, values for its cells
// one by one in reading order, or detail rows (one row per element, each
// element naming the variables of the row).
struct Assignment {
  enum Kind { kValue, kList, kRows } kind = kValue;
  std::string name;  // the variable, keyword included (kRows: the array's key)
  TypedValue value;
  std::vector<TypedValue> list;
  std::vector<std::map<std::string, TypedValue>> rows;  // variable -> value
};

struct Outcome {
  int status = kExitOk;
  std::string error;
};

constexpr int kOpenTries = 20;

Outcome Failed(int status, std::string error) { return Outcome{status, std::move(error)}; }

// Exit status for a failed open from a template: the template's faults are
// input faults, the rest concern the output.
int OpenFailureStatus(xlErrorNo no) {
  switch (no) {
    case errTempOpen:
    case errStream:
    case errPassword:
    case errProtect:
    case errEmbedFile: return kExitInput;
    default: return kExitOutput;
  }
}

// Fills the detail row of the variables of a's elements on the current
// sheet: the row is copied below itself once per further element (rows
// inserted after it, so that a total over the row and the one below grows
// with them). False when the sheet does not hold the row's variables.
bool FillRows(Qorvex& xl, const Assignment& a, std::set<std::string>& found, std::string& error) {
  std::set<std::string> keys;
  for (const auto& row : a.rows)
    for (const auto& [k, v] : row) keys.insert(k);
  if (keys.empty()) return true;
  std::map<std::string, std::int32_t> column;
  std::int32_t row = -1;
  for (const std::string& k : keys) {
    std::int32_t x = 0, y = 0;
    if (xl.GetVarPos(k, 0, x, y) != 0) {
      if (column.empty()) return true;  // another sheet's row
      error = a.name + ": " + k + " is not on the detail row of " + *keys.begin();
      return false;
    }
    if (row >= 0 && y != row) {
      error = a.name + ": " + k + " is not on the same row as " + column.begin()->first;
      return false;
    }
    row = y;
    column[k] = x;
  }
  const std::int32_t n = static_cast<std::int32_t>(a.rows.size());
  if (n > 1) {
    xl.RowInsert(row + 1, n - 1);
    if (xl.ErrorNo() == errNoError) xl.RowCopy(row, -1);
    for (std::int32_t i = 1; i < n && xl.ErrorNo() == errNoError; ++i) xl.RowPaste(row + i);
    if (xl.ErrorNo() != errNoError) {
      error = a.name + ": the detail row cannot be copied: " + LibraryError(xl);
      return false;
    }
  }
  for (std::int32_t i = 0; i < std::max(n, 1); ++i) {
    for (const auto& [k, x] : column) {
      TypedValue v;
      if (i < n) {
        if (auto it = a.rows[static_cast<std::size_t>(i)].find(k); it != a.rows[static_cast<std::size_t>(i)].end())
          v = it->second;
      }
      xl.Pos(x, row + i);
      if (WriteValue(xl, v) != errNoError) {
        error = a.name + "[" + std::to_string(i) + "]." + k + ": cannot be written: " + LibraryError(xl);
        return false;
      }
    }
  }
  for (const std::string& k : keys) found.insert(k);
  found.insert(a.name);
  return true;
}

// Writes the next values of a's list into the cells of its variable on the
// current sheet, in reading order; used counts the values written on the
// sheets before, so that the occurrences of the book are filled in sheet
// order.
bool FillList(Qorvex& xl, const Assignment& a, std::size_t& used, std::set<std::string>& found,
              std::string& error) {
  const std::int32_t n = xl.VarCount(a.name);
  if (n <= 0) return true;
  found.insert(a.name);
  for (std::int32_t i = 0; i < n && used < a.list.size(); ++i, ++used) {
    std::int32_t x = 0, y = 0;
    xl.GetVarPos(a.name, i, x, y);
    xl.Pos(x, y);
    if (WriteValue(xl, a.list[used]) != errNoError) {
      error = a.name + "[" + std::to_string(used) + "]: cannot be written: " + LibraryError(xl);
      return false;
    }
  }
  return true;
}

// Writes v to the cells and text boxes of variable name on the current
// sheet: errVarPoint when the sheet shows no such variable. A text box shows
// only texts: a number or date that finds no cell goes there as its text.
xlErrorNo WriteVariable(Qorvex& xl, const std::string& name, const TypedValue& v) {
  xl.Cell(name);
  xlErrorNo no = WriteValue(xl, v);
  if (no == errVarPoint && v.kind != ValueKind::kText && v.kind != ValueKind::kEmpty) {
    xl.Cell(name).Str(v.source);
    no = xl.ErrorNo();
  }
  return no;
}

// Opens templ into out, writes the assignments on every sheet that holds
// their variables and saves; nothing is written when anything fails.
Outcome FillBook(Qorvex& xl, const std::string& templ, const std::string& out, const std::vector<Assignment>& as) {
  // The library opens one book at a time in a process and gives up after a
  // while (errMutex): with many threads at work that is a reason to wait on.
  std::int32_t rc = 0;
  int tries = 0;
  do {
    rc = xl.OpenBook(out, templ);
  } while (rc != 0 && xl.ErrorNo() == errMutex && ++tries < kOpenTries);
  if (rc != 0) {
    const xlErrorNo no = xl.ErrorNo();
    return Failed(OpenFailureStatus(no), (OpenFailureStatus(no) == kExitInput ? templ : out) +
                                             ": cannot be opened: " + LibraryError(xl));
  }
  std::set<std::string> found;
  std::string error;
  auto abandon = [&](std::string why) {
    xl.CloseBook(false);
    return Failed(kExitFailed, std::move(why));
  };
  // Detail rows first: their rows move what lies below them.
  std::vector<std::size_t> used(as.size(), 0);
  for (int pass = 0; pass < 3; ++pass) {
    for (std::int32_t sheet = 0; sheet < xl.SheetCount(); ++sheet) {
      xl.SheetNo(sheet);
      for (std::size_t i = 0; i < as.size(); ++i) {
        const Assignment& a = as[i];
        if (a.kind == Assignment::kRows && pass == 0) {
          if (!FillRows(xl, a, found, error)) return abandon(error);
        } else if (a.kind == Assignment::kList && pass == 1) {
          if (!FillList(xl, a, used[i], found, error)) return abandon(error);
        } else if (a.kind == Assignment::kValue && pass == 2) {
          const xlErrorNo no = WriteVariable(xl, a.name, a.value);
          if (no == errNoError) found.insert(a.name);
          else if (no != errVarPoint) return abandon(a.name + ": cannot be written: " + LibraryError(xl));
        }
      }
    }
  }
  for (std::size_t i = 0; i < as.size(); ++i) {
    const Assignment& a = as[i];
    if (!found.count(a.name)) return abandon("the template has no variable " + a.name);
    if (a.kind == Assignment::kList && used[i] < a.list.size())
      return abandon(a.name + ": " + std::to_string(a.list.size()) + " values for " + std::to_string(used[i]) +
                     " cells");
  }
  xl.CloseBook(true);
  if (xl.ErrorNo() != errNoError) return Failed(kExitOutput, out + ": cannot be written: " + LibraryError(xl));
  return {};
}

// ---- Inputs ----------------------------------------------------------------

bool FromJsonScalar(const nlohmann::json& j, TypedValue& v) {
  if (j.is_null()) {
    v = TypedValue{};
  } else if (j.is_boolean()) {
    const std::string text = j.get<bool>() ? "TRUE" : "FALSE";
    v = TypedValue{ValueKind::kText, 0, text, text};
  } else if (j.is_number()) {
    v = TypedValue{ValueKind::kNumber, j.get<double>(), {}, j.dump()};
  } else if (j.is_string()) {
    v = ClassifyDateOrText(j.get<std::string>());
  } else {
    return false;
  }
  return true;
}

bool ReadJson(const std::string& path, const std::string& keyword, std::vector<Assignment>& as, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened";
    return false;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = path + ": not a JSON object of variables";
    return false;
  }
  for (const auto& [key, value] : j.items()) {
    Assignment a;
    a.name = VariableText(key, keyword);
    if (value.is_array() && value.empty()) continue;  // nothing to fill: the cells stay blank
    if (value.is_array()) {
      const bool objects = !value.empty() && value.front().is_object();
      a.kind = objects ? Assignment::kRows : Assignment::kList;
      for (const auto& e : value) {
        if (objects != e.is_object()) {
          error = path + ": " + key + ": an array holds either values or objects, not both";
          return false;
        }
        if (objects) {
          std::map<std::string, TypedValue> row;
          for (const auto& [k, v] : e.items()) {
            if (!FromJsonScalar(v, row[VariableText(k, keyword)])) {
              error = path + ": " + key + "." + k + ": not a text, number, Boolean or null";
              return false;
            }
          }
          a.rows.push_back(std::move(row));
        } else {
          TypedValue v;
          if (!FromJsonScalar(e, v)) {
            error = path + ": " + key + ": an array element is not a text, number, Boolean or null";
            return false;
          }
          a.list.push_back(std::move(v));
        }
      }
    } else if (!FromJsonScalar(value, a.value)) {
      error = path + ": " + key + ": not a text, number, Boolean, null or array";
      return false;
    }
    as.push_back(std::move(a));
  }
  return true;
}

// A record's value of the name column as a file name inside the output
// directory: no path separators, no "..", no leading "-" or ".", no control
// characters; empty when nothing is left.
std::string SafeFileName(const std::string& value) {
  std::string s;
  for (const char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '.' && !s.empty() && s.back() == '.') {
      s.back() = '_';  // no ".."
      s += '_';
      continue;
    }
    s += (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\') ? '_' : ch;
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  std::size_t lead = 0;
  while (lead < s.size() && s[lead] == ' ') ++lead;
  s.erase(0, lead);
  if (s.empty()) return s;
  if (s[0] == '-' || s[0] == '.') s[0] = '_';
  // At most 200 bytes, cut before a UTF-8 continuation byte.
  if (s.size() > 200) {
    std::size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
  }
  std::string lower = s.size() >= 4 ? s.substr(s.size() - 4) : "";
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == ".xls" ? s : s + ".xls";
}

std::string Duration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

int FillRecords(const FillOptions& o) {
  CsvTable table;
  std::string error;
  if (!ReadCsvFile(o.records, table, error)) return Fail(kExitInput, error);
  if (table.records.empty()) return Fail(kExitInput, o.records + ": no header line naming the variables");
  const CsvRecord header = table.records.front();
  table.records.erase(table.records.begin());
  std::int32_t nameColumn = -1;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    if (header.fields[i].empty()) return Fail(kExitInput, o.records + ": column " + std::to_string(i + 1) + " has no name");
    if (!o.nameColumn.empty() && header.fields[i] == o.nameColumn) nameColumn = static_cast<std::int32_t>(i);
    for (std::size_t k = 0; k < i; ++k)
      if (VariableText(header.fields[k], o.keyword) == VariableText(header.fields[i], o.keyword))
        return Fail(kExitInput, o.records + ": columns " + std::to_string(k + 1) + " and " + std::to_string(i + 1) +
                                    " name the same variable");
  }
  if (!o.nameColumn.empty() && nameColumn < 0)
    return Fail(kExitUsage, "--name " + o.nameColumn + ": the CSV has no such column");

  std::error_code ec;
  const bool made = !fs::exists(o.outDir, ec) && fs::create_directories(o.outDir, ec);
  // A run refused before its first book leaves no directory it made.
  auto refuse = [&](int status, const std::string& why) {
    if (made) fs::remove(o.outDir, ec);
    return Fail(status, why);
  };
  if (!fs::is_directory(o.outDir, ec) || ::access(o.outDir.c_str(), W_OK | X_OK) != 0)
    return refuse(kExitOutput, o.outDir + ": the output directory cannot be made or written");

  // The template once: it opens, and holds a variable for every column
  // (the name column may be one or not).
  std::vector<bool> isVariable(header.fields.size(), false);
  {
    Qorvex xl;
    const std::string probe = (fs::path(o.outDir) / ".qorvex-probe.xls").string();
    if (xl.OpenBook(probe, o.templ) != 0)
      return refuse(OpenFailureStatus(xl.ErrorNo()), o.templ + ": cannot be opened: " + LibraryError(xl));
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
      const std::string var = VariableText(header.fields[i], o.keyword);
      for (std::int32_t s = 0; s < xl.SheetCount() && !isVariable[i]; ++s) {
        xl.SheetNo(s);
        isVariable[i] = WriteVariable(xl, var, ClassifyText("x")) == errNoError;
      }
      if (!isVariable[i] && static_cast<std::int32_t>(i) != nameColumn) {
        xl.CloseBook(false);
        return refuse(kExitInput, o.records + ": column " + header.fields[i] + ": the template has no variable " + var);
      }
    }
    xl.CloseBook(false);
  }

  // Output names, decided before any book is written.
  const std::size_t total = table.records.size();
  std::vector<std::string> outName(total);
  std::vector<Outcome> outcome(total);
  const std::string stem = fs::path(o.templ).stem().string();
  std::set<std::string> taken;
  for (std::size_t r = 0; r < total; ++r) {
    const CsvRecord& rec = table.records[r];
    if (rec.fields.size() > header.fields.size()) {
      outcome[r] = Failed(kExitFailed, "more fields than the header names");
      continue;
    }
    std::string name;
    if (nameColumn >= 0) {
      const std::string value =
          static_cast<std::size_t>(nameColumn) < rec.fields.size() ? rec.fields[static_cast<std::size_t>(nameColumn)] : "";
      name = SafeFileName(value);
      if (name.empty()) {
        outcome[r] = Failed(kExitFailed, "the name column " + o.nameColumn + " is empty");
        continue;
      }
    } else {
      name = SafeFileName(stem + "-" + std::to_string(rec.line));
    }
    if (!taken.insert(name).second) {
      outcome[r] = Failed(kExitFailed, "the output name " + name + " is taken by an earlier record");
      continue;
    }
    outName[r] = name;
  }

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs = std::min<std::size_t>(o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : cores,
                                                 std::max<std::size_t>(total, 1));
  std::atomic<std::size_t> next{0}, done{0};
  auto worker = [&] {
    Qorvex xl;
    for (std::size_t r; (r = next.fetch_add(1)) < total; done.fetch_add(1)) {
      if (outName[r].empty()) continue;
      const CsvRecord& rec = table.records[r];
      std::vector<Assignment> as;
      for (std::size_t i = 0; i < header.fields.size(); ++i) {
        if (!isVariable[i]) continue;
        Assignment a;
        a.name = VariableText(header.fields[i], o.keyword);
        a.value = ClassifyText(i < rec.fields.size() ? rec.fields[i] : std::string());
        as.push_back(std::move(a));
      }
      const fs::path final = fs::path(o.outDir) / outName[r];
      const fs::path part = fs::path(o.outDir) / ("." + outName[r] + ".part");
      outcome[r] = FillBook(xl, o.templ, part.string(), as);
      std::error_code rec_ec;
      if (outcome[r].status == kExitOk) {
        fs::rename(part, final, rec_ec);
        if (rec_ec) outcome[r] = Failed(kExitOutput, final.string() + ": cannot be written: " + rec_ec.message());
      }
      if (outcome[r].status != kExitOk) fs::remove(part, rec_ec);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < jobs; ++t) threads.emplace_back(worker);
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  while (terminal && done.load() < total) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t d = std::min(done.load(), total);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = elapsed > 0 ? static_cast<double>(d) / elapsed : 0;
    const int width = 30;
    const int filled = total ? static_cast<int>(width * d / total) : width;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu records, %.0f/s, %s left ", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), '.').c_str(), d, total, rate,
                 rate > 0 ? Duration(static_cast<double>(total - d) / rate).c_str() : "-:--");
  }
  for (std::thread& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (terminal) std::fprintf(stderr, "\n");

  std::size_t failed = 0;
  for (std::size_t r = 0; r < total; ++r) {
    if (outcome[r].status == kExitOk) continue;
    ++failed;
    Fail(kExitFailed, o.records + ": line " + std::to_string(table.records[r].line) + ": " + outcome[r].error);
  }
  std::printf("filled %zu of %zu records into %s in %.2f s on %zu threads", total - failed, total, o.outDir.c_str(),
              elapsed, jobs);
  if (failed) std::printf(" (%zu failed)", failed);
  std::printf("\n");
  return failed ? kExitFailed : kExitOk;
}

}  // namespace

int RunFill(const FillOptions& o) {
  std::error_code ec;
  if (!fs::is_regular_file(o.templ, ec)) return Fail(kExitInput, o.templ + ": no such file");
  Qorvex keyword;
  keyword.KeyWord(o.keyword);  // the keyword of templates is the process's
  if (keyword.ErrorNo() != errNoError) return Fail(kExitUsage, "--keyword: " + LibraryError(keyword));
  if (!o.records.empty()) {
    if (o.outDir.empty()) return Fail(kExitUsage, "--records needs --out-dir");
    if (!o.out.empty() || !o.sets.empty() || !o.json.empty())
      return Fail(kExitUsage, "--records fills one book per record: give no OUT, --set or --json");
    return FillRecords(o);
  }
  if (o.out.empty()) return Fail(kExitUsage, "fill needs OUT, or --records with --out-dir");
  if (fs::equivalent(o.templ, o.out, ec)) return Fail(kExitUsage, o.out + ": is the template itself");
  std::vector<Assignment> as;
  std::string error;
  if (!o.json.empty() && !ReadJson(o.json, o.keyword, as, error)) return Fail(kExitInput, error);
  for (const std::string& s : o.sets) {
    const std::size_t eq = s.find('=');
    if (eq == 0 || eq == std::string::npos) return Fail(kExitUsage, "--set " + s + ": not NAME=VALUE");
    if (!IsUtf8(s)) return Fail(kExitUsage, "--set " + s + ": not UTF-8");
    Assignment a;
    a.name = VariableText(s.substr(0, eq), o.keyword);
    a.value = ClassifyText(s.substr(eq + 1));
    as.push_back(std::move(a));
  }
  Qorvex xl;
  const Outcome r = FillBook(xl, o.templ, o.out, as);
  if (r.status != kExitOk) return Fail(r.status, r.error);
  return kExitOk;
}

}  // namespace qorvex_cli
