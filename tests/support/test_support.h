// Helpers shared by the tests: scratch directories, file bytes, independent
// readers run through the system's python3, and small synthetic books.
#ifndef QORVEX_TESTS_SUPPORT_TEST_SUPPORT_H
#define QORVEX_TESTS_SUPPORT_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qtest {

// A test-name suffix made of text: letters and digits kept, anything else
// becomes '_'.
std::string TestNameOf(const std::string& text);

// The bytes of a text of hexadecimal digit pairs ("414a" -> "AJ").
std::string FromHex(const std::string& hex);

// Path of a file under tests/data.
std::string DataPath(const std::string& name);
// A fresh, empty directory for one test, removed by the destructor (kept
// when QORVEX_KEEP_SCRATCH is 1).
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries of the directory.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// Sets TMPDIR (or unsets it for nullptr) for the life of the object, so that
// a test sees only the temporary files it makes itself.
class TmpDirEnv {
 public:
  explicit TmpDirEnv(const char* value);
  ~TmpDirEnv();
  TmpDirEnv(const TmpDirEnv&) = delete;
  TmpDirEnv& operator=(const TmpDirEnv&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool Exists(const std::string& path);

// The format's default password (the library's constant) as UTF-8, for the
// tools that decrypt books independently.
std::string DefaultOpenPassword();

// Runs tests/tools/<script> with /usr/bin/python3 and the given arguments;
// returns its exit status and puts its standard output into out.
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string& out);

// Runs tests/tools/xlrd_dump.py on path (with --xf when withXf) and returns
// its lines (see the script for their form); the first line is "refused ..."
// when xlrd refuses the file. Any other failure of the script gives no lines.
std::vector<std::string> XlrdDump(const std::string& path, bool withXf = false);
// The lines of lines that start with prefix.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

// One BIFF record.
struct Rec {
  std::uint16_t id;
  std::vector<std::uint8_t> body;
};
std::vector<std::uint8_t> Frame(const std::vector<Rec>& records);

// A record of a workbook stream with its stream position.
struct StreamRec {
  std::uint16_t id;
  std::vector<std::uint8_t> body;
  std::uint32_t pos;
};
// The records of the "Workbook" (or "Book") stream of a compound file; empty
// when the file has neither stream.
std::vector<StreamRec> ReadWorkbookRecords(const std::string& path);
// The substreams of a record sequence: the globals first, then each
// BOF..EOF substream in order (embedded substreams stay inside their parent).
std::vector<std::vector<StreamRec>> SplitSubstreams(const std::vector<StreamRec>& recs);

// Writes a compound file with the given root streams (name, bytes).
void WriteCompoundFile(const std::string& path,
                       const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams);

// The fields of a tab-separated line.
std::vector<std::string> SplitTabs(const std::string& line);
// Body of a BIFF8 BOF record of substream type (0x0005 globals, 0x0010 sheet).
std::vector<std::uint8_t> Bof8(std::uint16_t type);

// Little-endian helpers for building bodies.
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v);
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v);

}  // namespace qtest

#endif  // QORVEX_TESTS_SUPPORT_TEST_SUPPORT_H
