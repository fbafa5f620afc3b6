// CSV input: RFC 4180 records (quoted fields with commas, quotes and line
// breaks), UTF-8 with or without a byte order mark, read with libcsv.
#ifndef QORVEX_TOOLS_CSV_INPUT_H
#define QORVEX_TOOLS_CSV_INPUT_H

#include <string>
#include <vector>

namespace qorvex_cli {

struct CsvRecord {
  int line = 0;  // line of the file the record starts on, from 1
  std::vector<std::string> fields;
};

struct CsvTable {
  std::vector<CsvRecord> records;  // empty lines are not records
};

// Reads the whole file. False with a message (file, line and what is wrong)
// when it cannot be read, a quote is broken, or a field is not UTF-8.
bool ReadCsvFile(const std::string& path, CsvTable& table, std::string& error);

}  // namespace qorvex_cli

#endif  // QORVEX_TOOLS_CSV_INPUT_H
