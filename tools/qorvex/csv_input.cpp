#include "csv_input.h"

#include <csv.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "text_values.h"

namespace qorvex_cli {
namespace {

// Collects fields and records as libcsv reports them, keeping the line
// each record starts on: every line break outside a field is reported
// (CSV_REPALL_NL), so lines are counted from the terminators and from the
// breaks inside quoted fields.
struct Collector {
  CsvTable* table = nullptr;
  CsvRecord current;
  int line = 1;              // line the next character is on
  int recordLine = 1;        // line the record being read started on
  bool inRecord = false;
  int lastTerminator = 0;    // '\r' right before, so that CR LF counts once
  std::string badField;      // first field that is not UTF-8
  int badLine = 0;

  void Field(const char* data, std::size_t len) {
    if (!inRecord) {
      inRecord = true;
      recordLine = line;
    }
    std::string f(data ? data : "", data ? len : 0);
    if (badLine == 0 && !IsUtf8(f)) badLine = recordLine;
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (f[i] == '\n' && !(i > 0 && f[i - 1] == '\r')) ++line;
      else if (f[i] == '\r') ++line;
    }
    current.fields.push_back(std::move(f));
    lastTerminator = 0;
  }
  void End(int c) {
    if (inRecord) {
      current.line = recordLine;
      table->records.push_back(std::move(current));
      current = CsvRecord{};
      inRecord = false;
    }
    if (c == '\n' && lastTerminator == '\r') {
      lastTerminator = 0;
      return;
    }
    if (c == '\r' || c == '\n') ++line;
    lastTerminator = c;
  }
};

void OnField(void* data, std::size_t len, void* self) {
  static_cast<Collector*>(self)->Field(static_cast<const char*>(data), len);
}
void OnRecord(int c, void* self) { static_cast<Collector*>(self)->End(c); }
// Spaces belong to the field (RFC 4180): none is trimmed.
int NoSpace(unsigned char) { return 0; }

}  // namespace

bool ReadCsvFile(const std::string& path, CsvTable& table, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  std::size_t start = 0;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;

  csv_parser p;
  if (csv_init(&p, CSV_STRICT | CSV_REPALL_NL | CSV_STRICT_FINI) != 0) {
    error = path + ": out of memory";
    return false;
  }
  csv_set_space_func(&p, NoSpace);
  Collector c;
  table = CsvTable{};
  c.table = &table;
  const std::size_t len = bytes.size() - start;
  const std::size_t used = csv_parse(&p, bytes.data() + start, len, OnField, OnRecord, &c);
  const bool ok = used == len && csv_fini(&p, OnField, OnRecord, &c) == 0;
  if (!ok) {
    const int err = csv_error(&p);
    const bool quote = err == CSV_EPARSE;
    error = path + ": line " + std::to_string(c.inRecord ? c.recordLine : c.line) + ": " +
            (quote ? std::string("broken quoting (a quote that does not open or close a quoted field)")
                   : std::string(csv_strerror(err)));
    csv_free(&p);
    return false;
  }
  csv_free(&p);
  if (c.badLine != 0) {
    error = path + ": line " + std::to_string(c.badLine) + ": text is not UTF-8";
    return false;
  }
  return true;
}

}  // namespace qorvex_cli
