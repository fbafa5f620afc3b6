/*
 * Supplies the tests with temporary places to work in, hand-made books to feed the engine, and two
 * ways to look at a saved one. Books are built bottom up: Put16 and Put32 fill record bodies,
 * Frame joins records into stream bytes, and WriteCompoundFile stores those as named streams. They
 * are inspected either as raw records through the engine's own storage code or as text lines
 * printed by a python script in a separate process. TMPDIR is state shared by the whole process:
 * ScratchDir picks its parent directory from it, so a TmpDirEnv made earlier decides where a later
 * ScratchDir lands.
 */
#include "support/test_support.h"

#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/file.h"
#include "storage/compound_file.h"
#include "storage/decrypt.h"

namespace qtest {

// Takes two digits at a time, so an odd last digit is dropped: "414" gives "A". std::stoi throws
// when a pair does not start with a number.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Works byte by byte, so in the C locale a UTF-8 character of three bytes becomes three
// underscores. The cast matters because isalnum is undefined for negative char values.
std::string TestNameOf(const std::string& text) {
  std::string out;
  for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// The old value is copied before setenv, which may invalidate the pointer getenv returned. had_
// tells an unset variable from an empty one, so the destructor can restore either. Nested objects
// must end in reverse order of creation.
TmpDirEnv::TmpDirEnv(const char* value) {
  const char* old = std::getenv("TMPDIR");
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (value) setenv("TMPDIR", value, 1); else unsetenv("TMPDIR");
}

TmpDirEnv::~TmpDirEnv() {
  if (had_) setenv("TMPDIR", old_.c_str(), 1); else unsetenv("TMPDIR");
}


std::string DataPath(const std::string& name) { return std::string(QORVEX_TEST_DATA) + "/" + name; }

ScratchDir::ScratchDir() {
  // Shared by all instances, so names differ within the process even if the random numbers repeat.
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto p = base / ("qorvex-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    // Returns false when the directory already exists, which leads to another try with a new name;
    // other failures throw.
    if (std::filesystem::create_directory(p)) {
      path_ = p.string();
      break;
    }
  }
}

ScratchDir::~ScratchDir() {
  // QORVEX_KEEP_SCRATCH=1 keeps every test's files for a look by hand.
  if (const char* keep = std::getenv("QORVEX_KEEP_SCRATCH"); keep != nullptr && *keep == '1') {
    std::fprintf(stderr, "kept %s\n", path_.c_str());
    return;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> ScratchDir::Entries() const {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
  return names;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::string DefaultOpenPassword() { return QorvexR::platform::Utf16ToUtf8(QorvexR::crypt::kDefaultOpenPassword); }

// Standard error is merged into out, so a script's traceback is there for failure messages.
// Returns -1 when the pipe cannot be opened or the process did not exit normally, for instance
// when a signal ended it.
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string& out) {
  std::string cmd = "/usr/bin/python3 '" + std::string(QORVEX_TEST_TOOLS) + "/" + script + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1";
  out.clear();
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> XlrdDump(const std::string& path, bool withXf) {
  std::string out;
  std::vector<std::string> args;
  if (withXf) args.push_back("--xf");
  args.push_back(path);
  const int rc = RunPython("xlrd_dump.py", args, out);
  std::vector<std::string> lines;
  // Status 1 is let through with 0 so that the line about a refused file reaches the caller.
  if (rc != 0 && rc != 1) return lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    // Empty lines are skipped; a last line without a newline is still kept.
    if (end > start) lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// Gives one field more than there are tabs, keeping empty ones: "a\t\tb" yields "a", "", "b", and
// an empty line yields one empty field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return f;
    start = tab + 1;
  }
}

// Makes the 16 body bytes only; Frame adds the four-byte header.
std::vector<std::uint8_t> Bof8(std::uint16_t type) {
  std::vector<std::uint8_t> b;
  Put16(b, 0x0600);  // version
  Put16(b, type);
  Put16(b, 0x15EC);  // build
  Put16(b, 0x07CD);  // year
  Put32(b, 0x0000C0C1);  // file history
  Put32(b, 0x00000306);  // lowest version
  return b;
}

std::vector<std::uint8_t> Frame(const std::vector<Rec>& records) {
  std::vector<std::uint8_t> out;
  for (const auto& r : records) {
    Put16(out, r.id);
    // The length field has 16 bits and nothing is split into continuation records, so a body must
    // stay within 65535 bytes.
    Put16(out, static_cast<std::uint16_t>(r.body.size()));
    out.insert(out.end(), r.body.begin(), r.body.end());
  }
  return out;
}

std::vector<StreamRec> ReadWorkbookRecords(const std::string& path) {
  std::vector<StreamRec> out;
  std::unique_ptr<QorvexR::cfb::CompoundFile> cf;
  if (QorvexR::cfb::CompoundFile::OpenPath(path, cf) != 0) return out;
  QorvexR::cfb::Stream* s = nullptr;
  // "Book" is tried only when "Workbook" does not open.
  if (cf->Root().OpenStream("Workbook", s) != 0 && cf->Root().OpenStream("Book", s) != 0) return out;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(s->Size()));
  if (!data.empty() && s->Read(data.data(), data.size()) != static_cast<std::int64_t>(data.size())) return out;
  std::size_t pos = 0;
  while (pos + 4 <= data.size()) {
    const std::uint16_t id = static_cast<std::uint16_t>(data[pos] | data[pos + 1] << 8);
    const std::size_t len = static_cast<std::size_t>(data[pos + 2] | data[pos + 3] << 8);
    // A record whose body runs past the end stops the walk, and the records before it are still
    // returned. Each pos is the offset of the record's header: after a BOF with a 16-byte body at
    // 0, the next record is at 20.
    if (pos + 4 + len > data.size()) break;
    out.push_back({id, std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                                 data.begin() + static_cast<std::ptrdiff_t>(pos + 4 + len)),
                   static_cast<std::uint32_t>(pos)});
    pos += 4 + len;
  }
  return out;
}

std::vector<std::vector<StreamRec>> SplitSubstreams(const std::vector<StreamRec>& recs) {
  std::vector<std::vector<StreamRec>> out;
  int depth = 0;
  for (const auto& r : recs) {
    // Only a BOF at depth 0 starts a new group. BOF BOF EOF EOF takes depth through 1, 2, 1, 0 and
    // stays one group. Records before the first BOF are dropped, and those between two substreams
    // join the earlier one.
    if (r.id == 0x0809 && depth++ == 0) out.emplace_back();
    if (!out.empty()) out.back().push_back(r);
    if (r.id == 0x000A && depth > 0) --depth;
  }
  return out;
}

// Replaces an existing file and throws std::runtime_error at the first step that fails, so a test
// cannot go on with a half-made book. An empty stream is created but not written to.
void WriteCompoundFile(const std::string& path,
                       const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& streams) {
  QorvexR::platform::File f;
  if (!f.Open(path, QorvexR::platform::OpenHow::kCreateAlways)) throw std::runtime_error("open " + path);
  std::unique_ptr<QorvexR::cfb::CompoundFile> cf;
  if (QorvexR::cfb::CompoundFile::Create(std::move(f), cf) != 0) throw std::runtime_error("create");
  for (const auto& [name, bytes] : streams) {
    QorvexR::cfb::Stream* s = nullptr;
    if (cf->Root().CreateStream(name, s) != 0) throw std::runtime_error("stream " + name);
    if (!bytes.empty() && s->Write(bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
      throw std::runtime_error("write " + name);
  }
  if (cf->Commit() != 0) throw std::runtime_error("commit");
  cf->Close();
}

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low word first, so 0x0000C0C1 is stored as C1 C0 00 00.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, static_cast<std::uint16_t>(v));
  Put16(b, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace qtest
