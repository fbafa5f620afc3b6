// One run of the template path on arbitrary bytes, shared by the template
// fuzz target and the test that replays its findings: the bytes are opened
// as a template with OpenBookEmbed, two cells of the first sheet are
// written and the book is closed with saving. Bytes that are not a compound
// file are first made the workbook stream of one, so that the record walk
// itself is reached: the "Book" stream (BIFF5) when they start with a BOF
// record of version 0x0500, else the "Workbook" stream (BIFF8).
#ifndef QORVEX_TESTS_SUPPORT_TEMPLATE_FILL_H
#define QORVEX_TESTS_SUPPORT_TEMPLATE_FILL_H

#include <cstdint>
#include <string>
#include <vector>

namespace qtest {

// The values written into A1 and B1 of the first sheet.
inline constexpr const char* kFillText = "Filled by the template run";
inline constexpr double kFillNumber = 12345.5;

struct TemplateFill {
  bool wrapped = false;     // the bytes were made a workbook stream
  std::int32_t open = 0;    // result of OpenBookEmbed
  bool written = false;     // both cells were written without an error
  std::int32_t close = 0;   // ErrorNo() after CloseBook(true); 0 when not closed
  std::string out;          // the output file (dir/out.xls)
  // Empty when every rule held, else the first rule broken:
  // - a refused open leaves nothing in dir;
  // - a close reported as done leaves exactly the output in dir; its
  //   workbook stream starts with a BOF, holds no second BOF before the
  //   globals' EOF, ends with an EOF, each BOUNDSHEET points at a BOF, and
  //   it reads back (ReadBook) with the two cells when they were written;
  // - no temporary file of the library ("XL...") is left in the temporary
  //   directory (TMPDIR).
  std::string fault;
};

// True when bytes start with the compound file signature.
bool IsCompoundFile(const std::vector<std::uint8_t>& bytes);
// The stream that bytes that are not a compound file are wrapped as.
const char* StreamNameFor(const std::vector<std::uint8_t>& bytes);

// Runs the template path with dir (existing, empty) as the output directory.
// A wrapped input is written to wrapPath, outside dir.
TemplateFill RunTemplateFill(const std::vector<std::uint8_t>& bytes, const std::string& dir,
                             const std::string& wrapPath);

}  // namespace qtest

#endif  // QORVEX_TESTS_SUPPORT_TEMPLATE_FILL_H
