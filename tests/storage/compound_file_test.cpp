/*
 * Tests the compound file reader and writer: names, class ids, the bytes on disk, the interface's
 * error codes and the handling of damaged files. Most writing tests create a file in a TempDir,
 * fill it, Commit, let the CompoundFile go and then look at the file again. What comes back is
 * checked twice, by our own reader and by Python scripts run in a shell, whose listing must match
 * ours line for line. The damage tests patch single fields of a good file through Layout, which
 * finds them by offset without the code under test, and expect an error code from OpenAndReadAll.
 */
#include "storage/compound_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "storage/cfb_names.h"

namespace QorvexR::cfb {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::string kData = QORVEX_TEST_DATA;
const std::string kTools = QORVEX_TEST_TOOLS;
constexpr const char* kPython = "/usr/bin/python3";

// --- helpers ------------------------------------------------------------------

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a buffer it may write to.
    std::string templ = (fs::temp_directory_path() / "qorvex_cfb_XXXXXX").string();
    if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor. Tests
  // declare their TempDir before the files they open in it, so those are closed before the
  // directory goes.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// A file that can't be opened gives empty bytes and no error, so callers see the problem as a
// wrong size or content.
Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Exit status and standard output of a shell command.
std::pair<int, std::string> Run(const std::string& cmd) {
  std::string out;
  // Standard error joins the output, so that a script's error message ends up in the text the
  // tests print on failure.
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return {-1, out};
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  // A command ended by a signal has no exit status and counts as -1, the same as one that could
  // not be started.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// args is pasted into a shell command as it is, so callers put single quotes round each path. The
// check for the interpreter doesn't stop the test: the command then fails and its status shows
// that too.
std::pair<int, std::string> Python(const std::string& script, const std::string& args) {
  EXPECT_TRUE(fs::exists(kPython)) << kPython << " is needed (apt-get install python3 python3-olefile)";
  return Run(std::string(kPython) + " " + kTools + "/" + script + " " + args);
}

// The common CRC-32: reflected polynomial, start value and final XOR of all ones. It has to agree
// with the checksums in the script's listing. An empty stream gives 0, since the two XORs cancel
// out.
std::uint32_t Crc32(const Bytes& b) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t x : b) c = table[(c ^ x) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Repeatable filler bytes: the same n and seed give the same data, so a test can build the
// expected content again instead of keeping it. A shorter pattern is the beginning of a longer one
// with the same seed, which is why streams of one file get different seeds.
Bytes Pattern(std::size_t n, std::uint32_t seed) {
  Bytes b(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after a very short
    // period.
    v = static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

// The first three groups are stored little-endian, so their bytes are printed in reverse: 20 08 02
// 00 on disk becomes 00020820. The last eight bytes are printed in disk order. An all-zero id
// becomes "-", as in the script's listing.
std::string ClsidText(const Clsid& c) {
  if (c == Clsid{}) return "-";
  const auto& b = c.bytes;
  char s[40];
  std::snprintf(s, sizeof s, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[3], b[2],
                b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return s;
}

// Control characters turn into visible text, so that names such as "\x05SummaryInformation" fit on
// a line of the listing. Bytes from 0x80 up, parts of UTF-8 sequences, pass unchanged.
std::string Escaped(const std::string& name) {
  std::string out;
  // unsigned matters: where char is signed, UTF-8 bytes would be negative, compare below 0x20 and
  // be escaped.
  for (unsigned char c : name) {
    if (c < 0x20) {
      char s[8];
      std::snprintf(s, sizeof s, "\\x%02x", c);
      out += s;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reads a whole stream; a negative result of any call fails the test.
Bytes ReadAll(Stream* s) {
  Bytes b(static_cast<std::size_t>(s->Size()));
  EXPECT_EQ(s->Seek(0), 0);
  std::size_t done = 0;
  while (done < b.size()) {
    const std::int64_t got = s->Read(b.data() + done, std::min<std::size_t>(8192, b.size() - done));
    EXPECT_GT(got, 0);
    // Without this a read that yields nothing would repeat forever, as the expectation above
    // doesn't leave the loop.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return b;
}

// The lines olecheck.py prints for a file (without the tree line), from our
// reader.
void ListStorage(Storage& st, const std::string& prefix, std::vector<std::string>& lines) {
  for (const std::string& name : st.ElementNames()) {
    const std::string path = prefix + Escaped(name);
    Stream* s = nullptr;
    Storage* sub = nullptr;
    // The type of an element is found by trying: OpenStream refuses a storage, and then
    // OpenStorage has to succeed. An element that opens as neither fails the test with its path.
    if (st.OpenStream(name, s) == kOk) {
      const Bytes b = ReadAll(s);
      char crc[16];
      std::snprintf(crc, sizeof crc, "%08x", Crc32(b));
      lines.push_back("stream " + path + " " + std::to_string(b.size()) + " " + crc);
    } else {
      ASSERT_EQ(st.OpenStorage(name, sub), kOk) << path;
      lines.push_back("storage " + path + " " + ClsidText(sub->GetClass()));
      // Depth first, with the parent's path as prefix, so a stream inside a storage is listed as
      // "MBD0001A2B3/Contents".
      ListStorage(*sub, path + "/", lines);
    }
  }
}

std::vector<std::string> OurListing(CompoundFile& cf) {
  std::vector<std::string> lines{"root " + ClsidText(cf.Root().GetClass())};
  ListStorage(cf.Root(), "", lines);
  // The root line stays first and the rest is sorted, so the comparison doesn't depend on the
  // order in which either reader walks the tree.
  std::sort(lines.begin() + 1, lines.end());
  return lines;
}

// olefile's listing; tree is set to the tree verdict line.
std::vector<std::string> OlefileListing(const std::string& path, std::string* tree = nullptr) {
  auto [rc, out] = Python("olecheck.py", "list '" + path + "'");
  EXPECT_EQ(rc, 0) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // True for lines that begin with "tree ". The verdict is kept out of the list because our own
    // listing has no such line.
    if (line.rfind("tree ", 0) == 0) {
      if (tree) *tree = line;
    } else {
      lines.push_back(line);
    }
  }
  // With no output at all, begin() + 1 would lie past the end.
  if (lines.size() > 1) std::sort(lines.begin() + 1, lines.end());
  return lines;
}

// Opens for reading only: changes through the result give kReadOnly. A failed open is recorded
// without stopping the test, so callers check the pointer before they use it.
std::unique_ptr<CompoundFile> OpenRead(const std::string& path) {
  std::unique_ptr<CompoundFile> cf;
  EXPECT_EQ(CompoundFile::OpenPath(path, cf), kOk) << path;
  return cf;
}

// Opens an existing file for changes. The file handle moves into the CompoundFile, and the true
// asks for write access. Changes reach the disk with Commit.
std::unique_ptr<CompoundFile> OpenWritable(const std::string& path) {
  platform::File f;
  EXPECT_TRUE(f.Open(path, platform::OpenHow::kOpenReadWrite)) << path;
  std::unique_ptr<CompoundFile> cf;
  EXPECT_EQ(CompoundFile::Open(std::move(f), true, cf), kOk) << path;
  return cf;
}

std::unique_ptr<CompoundFile> CreateAt(const std::string& path) {
  platform::File f;
  EXPECT_TRUE(f.Open(path, platform::OpenHow::kOpenAlways));
  std::unique_ptr<CompoundFile> cf;
  EXPECT_EQ(CompoundFile::Create(std::move(f), cf), kOk);
  return cf;
}

// Writes data in 8 KB pieces, as the block cache above does.
void WriteStream(Storage& st, const std::string& name, const Bytes& data) {
  Stream* s = nullptr;
  ASSERT_EQ(st.CreateStream(name, s), kOk) << name;
  // Empty data skips the loop, which leaves a stream of size 0. A failed ASSERT returns from this
  // helper only; the calling test goes on and is marked as failed.
  for (std::size_t at = 0; at < data.size(); at += 8192) {
    const std::size_t n = std::min<std::size_t>(8192, data.size() - at);
    ASSERT_EQ(s->Write(data.data() + at, n), static_cast<std::int64_t>(n));
  }
}

// Opens path and reads every stream of every storage: the first negative
// result, or 0.
int OpenAndReadAll(const std::string& path) {
  // Uses no test expectations, unlike ReadAll, so that the damage tests can compare the code it
  // returns. Errors may come from opening the file, from opening an element or from a later read.
  std::unique_ptr<CompoundFile> cf;
  if (const int rc = CompoundFile::OpenPath(path, cf); rc != kOk) return rc;
  // A std::function, because the lambda has to call itself for nested storages.
  std::function<int(Storage&)> walk = [&](Storage& st) -> int {
    for (const std::string& name : st.ElementNames()) {
      Stream* s = nullptr;
      Storage* sub = nullptr;
      // Storages are tried first here. If that fails, the element is opened as a stream, and it is
      // the result of OpenStream that gets reported.
      if (st.OpenStorage(name, sub) == kOk) {
        if (const int rc = walk(*sub); rc != kOk) return rc;
        continue;
      }
      if (const int rc = st.OpenStream(name, s); rc != kOk) return rc;
      std::vector<std::uint8_t> buf(8192);
      for (;;) {
        const std::int64_t got = s->Read(buf.data(), buf.size());
        // Read returns either a byte count or a negative error code in one 64-bit value; the codes
        // fit an int. Zero means the end of the stream.
        if (got < 0) return static_cast<int>(got);
        if (got == 0) break;
      }
    }
    return kOk;
  };
  return walk(cf->Root());
}

// FromString fills an output argument, so a lambda called on the spot is what allows the constant
// to be const.
const Clsid kBiff8Class = [] {
  Clsid c;
  Clsid::FromString("{00020820-0000-0000-C000-000000000046}", c);
  return c;
}();

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift: as a promoted int, a value from 0x80 up
  // would be shifted into the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Positions inside a version 3 file, for making damaged copies.
struct Layout {
  // A reference, not a copy: lookups follow changes made to the bytes, including damage already
  // done. The bytes must outlive the Layout.
  const Bytes& b;
  // The header takes the first 512 bytes, so sector 0 starts at 512 and sector 1 at 1024.
  static std::size_t Sector(std::uint32_t s) { return (std::size_t{s} + 1) * 512; }
  // The header lists FAT sectors from offset 76 on, and each holds 128 links of 4 bytes. For
  // sector 200 that is the second listed FAT sector (offset 80) and link 72, at byte 288 in it.
  // The header has room for 109 FAT sectors, so this works for sectors below 109 * 128 = 13952.
  std::size_t FatEntry(std::uint32_t s) const { return Sector(Le32(b, 76 + 4 * (s / 128))) + 4 * (s % 128); }
  std::uint32_t Next(std::uint32_t s) const { return Le32(b, FatEntry(s)); }
  // Offset of the directory entry named name (ASCII), or of entry id.
  std::size_t DirEntryAt(std::uint32_t id) const {
    // Follows the directory chain from its first sector, with four entries of 128 bytes to a
    // sector. Entry 6 takes one step along the chain and then lies 256 bytes into that sector.
    std::uint32_t s = Le32(b, 48);
    for (std::uint32_t k = 0; k < id / 4; ++k) s = Next(s);
    return Sector(s) + 128 * (id % 4);
  }
  std::size_t DirEntryNamed(const std::string& name) const {
    // The search has no end condition, so the name must exist. It goes through the table by entry
    // number and ignores the tree, so it also finds elements inside storages.
    for (std::uint32_t id = 0;; ++id) {
      const std::size_t at = DirEntryAt(id);
      // The length field counts bytes of UTF-16 with the closing null: "Small" has 2 * (5 + 1) =
      // 12. The low byte is enough, as 64 is the largest valid length.
      bool same = b[at + 64] == 2 * (name.size() + 1);
      for (std::size_t i = 0; same && i < name.size(); ++i) same = b[at + 2 * i] == name[i];
      if (same) return at;
    }
  }
  // Looks at the first mini FAT sector only, so m must be below 128.
  std::size_t MiniFatEntry(std::uint32_t m) const { return Sector(Le32(b, 60)) + 4 * m; }
};

// --- names and class ids ----------------------------------------------------

TEST(CfbNames, OrderIsLengthThenUpperCase) {
  struct Case {
    std::u16string a, b;
    int sign;
  } cases[] = {
      {u"Book", u"Workbook", -1},          // shorter first, whatever the letters
      {u"Zz", u"aaa", -1},
      {u"Workbook", u"WORKBOOK", 0},       // case does not count
      {u"abc", u"ABD", -1},
      {u"_VBA", u"ABCD", 1},               // '_' (0x5F) after 'A'..'Z' once upper-cased
      {u"\u00e9t\u00e9", u"\u00c9T\u00c9", 0},  // Latin-1 letters fold too
      {u"\u0101", u"\u0100", 0},           // Latin Extended-A pairs
      {u"\u044f", u"\u042f", 0},           // Cyrillic
      {u"\uff41", u"\uff21", 0},           // full-width Latin
      {u"\u00df", u"SS", -1},              // sharp s has no one-unit capital: it stays
  };
  for (const Case& c : cases) {
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
    const int r = CompareNames(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << NameToUtf8(c.a) << " vs " << NameToUtf8(c.b);
    // The swapped call must give the opposite sign; otherwise sorting and searching by this order
    // could disagree.
    EXPECT_EQ(-((r > 0) - (r < 0)), (CompareNames(c.b, c.a) > 0) - (CompareNames(c.b, c.a) < 0));
  }
}

// Directory names are UTF-16 units that need not form valid text, so a surrogate without its
// partner must survive the way to UTF-8 and back. It is built from a char16_t because a string
// literal can't contain it as an escape.
TEST(CfbNames, Utf8RoundTripKeepsLoneSurrogates) {
  const std::u16string names[] = {u"\x05SummaryInformation", u"\u30c7\u30fc\u30bf", u"\U0001F600x",
                                  std::u16string(1, char16_t(0xD800)) + u"a"};
  for (const auto& n : names) {
    std::u16string back;
    ASSERT_TRUE(NameFromUtf8(NameToUtf8(n), back));
    EXPECT_EQ(back, n);
  }
  std::u16string out;
  EXPECT_FALSE(NameFromUtf8("\xC0\x80", out));  // overlong
  EXPECT_FALSE(NameFromUtf8("\xE3\x81", out));  // cut short
}

TEST(CfbClsid, ParsesIntoDiskOrder) {
  Clsid c;
  ASSERT_TRUE(Clsid::FromString("{00020820-0000-0000-C000-000000000046}", c));
  const std::array<std::uint8_t, 16> want = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  EXPECT_EQ(c.bytes, want);
  ASSERT_TRUE(Clsid::FromString("{0123abcd-4567-89ef-0A1B-2c3D4e5F6a7b}", c));
  // Hex digits of either case are accepted. ClsidText undoes the byte order of the first three
  // groups, so the same id must come out, in capitals.
  EXPECT_EQ(ClsidText(c), "0123ABCD-4567-89EF-0A1B-2C3D4E5F6A7B");
  // In turn: no braces, a digit that is not hex, a wrong separator, and nothing between the
  // braces.
  for (const char* bad : {"00020820-0000-0000-C000-000000000046", "{00020820-0000-0000-C000-00000000004G}",
                          "{00020820+0000-0000-C000-000000000046}", "{}"}) {
    EXPECT_FALSE(Clsid::FromString(bad, c)) << bad;
  }
}

// --- writing ------------------------------------------------------------------

TEST(CompoundFile, EmptyFileHasExactLayout) {
  TempDir dir;
  const std::string path = dir / "empty.cfb";
  auto cf = CreateAt(path);
  ASSERT_EQ(cf->Root().SetClass(kBiff8Class), kOk);
  ASSERT_EQ(cf->Commit(), kOk);
  // Closes the file before it is read back through another handle.
  cf.reset();
  const Bytes b = ReadFileBytes(path);
  ASSERT_EQ(b.size(), 3u * 512);  // header, directory sector 0, FAT sector 1
  Bytes header(512, 0);
  const std::uint8_t fixed[] = {
      0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1,  // signature
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header class id
      0x3E, 0x00, 0x03, 0x00,                          // minor 0x3E, major 3
      0xFE, 0xFF, 0x09, 0x00, 0x06, 0x00,              // byte order, sector shift 9, mini shift 6
      0, 0, 0, 0, 0, 0,                                // reserved
      0, 0, 0, 0,                                      // directory sectors (0 in version 3)
      1, 0, 0, 0,                                      // FAT sectors
      0, 0, 0, 0,                                      // first directory sector
      0, 0, 0, 0,                                      // transaction signature
      0x00, 0x10, 0, 0,                                // mini stream cutoff 4096
      0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,              // no mini FAT
      0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,              // no DIFAT sectors
      1, 0, 0, 0,                                      // FAT sector 0 is sector 1
  };
  // The table is 80 bytes long and ends with the first FAT sector number at offset 76. The other
  // 108 slots of 4 bytes fill the header exactly: 80 + 432 = 512.
  std::memcpy(header.data(), fixed, sizeof fixed);
  std::fill(header.begin() + 80, header.end(), 0xFF);  // other DIFAT entries free
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 512), header);

  // Root entry: name, length 22, type 5, black, no links, class id, no mini stream.
  Bytes root(128, 0);
  const char16_t* name = u"Root Entry";
  // Stores the low byte of each UTF-16 unit; the high bytes stay zero, as the name is ASCII. The
  // length is (10 + 1) * 2 = 22 with the closing null.
  for (int i = 0; name[i]; ++i) root[2 * i] = static_cast<std::uint8_t>(name[i]);
  root[64] = 22;
  root[66] = 5;
  root[67] = 1;
  // Left sibling, right sibling and child, 4 bytes each; all ones means there is none.
  std::fill(root.begin() + 68, root.begin() + 80, 0xFF);
  std::copy(kBiff8Class.bytes.begin(), kBiff8Class.bytes.end(), root.begin() + 80);
  Put32(root, 116, 0xFFFFFFFE);
  EXPECT_EQ(Bytes(b.begin() + 512, b.begin() + 640), root);
  // Unused entries in the cleared form.
  Bytes unused(128, 0);
  // Unlike the root entry, an unused entry has 0 and not the end-of-chain mark as its start
  // sector.
  std::fill(unused.begin() + 68, unused.begin() + 80, 0xFF);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(Bytes(b.begin() + 512 + 128 * k, b.begin() + 640 + 128 * k), unused);
  // FAT: directory ends at once, sector 1 is the FAT, the rest is free.
  EXPECT_EQ(Le32(b, 1024), 0xFFFFFFFEu);
  EXPECT_EQ(Le32(b, 1028), 0xFFFFFFFDu);
  // The 126 links left in the sector. ASSERT stops at the first wrong one instead of reporting
  // each.
  for (std::size_t at = 1032; at < 1536; at += 4) ASSERT_EQ(Le32(b, at), 0xFFFFFFFFu);
}

// A book as the engine writes it: a big workbook stream in 8 KB writes,
// small property streams, an embedded object storage.
struct Book {
  // The header lists 109 FAT sectors, which cover 109 * 128 = 13952 sectors or 7,143,424 bytes.
  // This stream alone takes 14649 sectors.
  Bytes workbook = Pattern(7'500'000, 1);  // > 109 FAT sectors: needs a DIFAT sector
  Bytes summary = Pattern(200, 2);
  Bytes below = Pattern(4095, 3);  // the largest mini stream
  Bytes at = Pattern(4096, 4);     // the smallest regular stream
  Bytes ole = Pattern(20, 5);
  Bytes inner = Pattern(9000, 6);
  Clsid objClass = [] {
    Clsid c;
    Clsid::FromString("{00020906-0000-0000-C000-000000000046}", c);
    return c;
  }();

  // Expects a file without elements, since creating a name twice is an error. It doesn't commit;
  // that is left to the caller.
  void Write(CompoundFile& cf) const {
    Storage& root = cf.Root();
    ASSERT_EQ(root.SetClass(kBiff8Class), kOk);
    WriteStream(root, "Workbook", workbook);
    WriteStream(root, "\x05SummaryInformation", summary);
    WriteStream(root, "Below", below);
    WriteStream(root, "AtCutoff", at);
    WriteStream(root, "Empty", {});
    Storage* obj = nullptr;
    ASSERT_EQ(root.CreateStorage("MBD0001A2B3", obj), kOk);
    ASSERT_EQ(obj->SetClass(objClass), kOk);
    WriteStream(*obj, "\x01Ole", ole);
    WriteStream(*obj, "Contents", inner);
  }

  void Check(CompoundFile& cf) const {
    Storage& root = cf.Root();
    EXPECT_EQ(root.GetClass(), kBiff8Class);
    // The order of the directory tree: shorter names first, then by capital letters. That puts
    // "Empty" (5) before "AtCutoff" (8), and "\x05SummaryInformation" (19) last although it starts
    // with a control character.
    EXPECT_EQ(root.ElementNames(), (std::vector<std::string>{"Below", "Empty", "AtCutoff", "Workbook",
                                                             "MBD0001A2B3", "\x05SummaryInformation"}));
    const std::pair<const char*, const Bytes*> streams[] = {
        {"Workbook", &workbook}, {"\x05SummaryInformation", &summary}, {"Below", &below}, {"AtCutoff", &at}};
    for (auto [name, want] : streams) {
      Stream* s = nullptr;
      ASSERT_EQ(root.OpenStream(name, s), kOk) << name;
      EXPECT_EQ(s->Size(), static_cast<std::int64_t>(want->size())) << name;
      EXPECT_TRUE(ReadAll(s) == *want) << name;
    }
    Storage* obj = nullptr;
    ASSERT_EQ(root.OpenStorage("mbd0001a2b3", obj), kOk);  // names ignore case
    EXPECT_EQ(obj->GetClass(), objClass);
    Stream* s = nullptr;
    ASSERT_EQ(obj->OpenStream("Contents", s), kOk);
    EXPECT_TRUE(ReadAll(s) == inner);
    ASSERT_EQ(obj->OpenStream("\x01Ole", s), kOk);
    EXPECT_TRUE(ReadAll(s) == ole);
  }
};

TEST(CompoundFile, BigBookRoundTripsAndOlefileAgrees) {
  TempDir dir;
  const std::string path = dir / "book.xls";
  const Book book;
  {
    auto cf = CreateAt(path);
    book.Write(*cf);
    ASSERT_EQ(cf->Commit(), kOk);
  }
  const Bytes b = ReadFileBytes(path);
  // Makes sure that the test data really reaches the DIFAT case; a smaller workbook would pass the
  // rest without testing it.
  EXPECT_GT(Le32(b, 44), 109u);  // FAT sectors
  EXPECT_EQ(Le32(b, 72), 1u);    // one DIFAT sector
  EXPECT_EQ((b.size() - 512) % 512, 0u);

  auto cf = OpenRead(path);
  ASSERT_TRUE(cf);
  book.Check(*cf);
  std::string tree;
  // Two independent readers have to see the same names, sizes, checksums and class ids, so a
  // mistake shared by our writer and our reader still shows up.
  EXPECT_EQ(OlefileListing(path, &tree), OurListing(*cf));
  EXPECT_EQ(tree, "tree ok");
}

TEST(CompoundFile, DestroyAndRecreateKeepsEverythingElse) {
  TempDir dir;
  const std::string first = dir / "first.xls";
  const std::string second = dir / "second.xls";
  Book book;
  // Small enough that the header alone can list the FAT sectors; the DIFAT case has its own test.
  book.workbook = Pattern(300'000, 9);
  {
    auto cf = CreateAt(first);
    book.Write(*cf);
    ASSERT_EQ(cf->Commit(), kOk);
  }
  fs::copy_file(first, second);
  const Bytes fresh = Pattern(5000, 10);
  {
    auto cf = OpenWritable(second);
    ASSERT_TRUE(cf);
    Stream* old = nullptr;
    ASSERT_EQ(cf->Root().OpenStream("Workbook", old), kOk);
    // Spelled in capitals on purpose: the stream was created as "Workbook", and lookup ignores
    // case.
    ASSERT_EQ(cf->Root().DestroyElement("WORKBOOK"), kOk);
    EXPECT_EQ(old->Size(), kNotFound);  // a stale stream object is refused, not used
    EXPECT_EQ(old->Read(nullptr, 0), kNotFound);
    EXPECT_FALSE(cf->Root().HasElement("Workbook"));
    WriteStream(cf->Root(), "Workbook", fresh);
    ASSERT_EQ(cf->Commit(), kOk);
  }
  // The two workbook streams differ, 300,000 bytes against 5,000, so the name is passed as the one
  // element that may; everything else has to match.
  auto [rc, out] = Python("olecheck.py", "same '" + first + "' '" + second + "' Workbook");
  EXPECT_EQ(rc, 0) << out;
  auto cf = OpenRead(second);
  ASSERT_TRUE(cf);
  Stream* s = nullptr;
  ASSERT_EQ(cf->Root().OpenStream("Workbook", s), kOk);
  EXPECT_TRUE(ReadAll(s) == fresh);
  std::string tree;
  EXPECT_EQ(OlefileListing(second, &tree), OurListing(*cf));
  EXPECT_EQ(tree, "tree ok");
}

TEST(CompoundFile, ManyElementsFormValidTrees) {
  TempDir dir;
  const std::string path = dir / "many.cfb";
  {
    auto cf = CreateAt(path);
    Storage* sub = nullptr;
    ASSERT_EQ(cf->Root().CreateStorage("Sub", sub), kOk);
    // 37 and 150 have no common factor, so i * 37 % 150 yields each number from 0 to 149 once, in
    // mixed order.
    for (int i = 0; i < 150; ++i) {
      // Mixed lengths and cases, created out of order.
      const int k = (i * 37) % 150;
      // For k = 1 this is two letters 'b' and the number, "bb1"; for k = 0 it is "A0". The number
      // at the end keeps the names distinct even where case is ignored.
      const std::string name = std::string(1 + k % 7, static_cast<char>((k % 2 ? 'a' : 'A') + k % 26)) +
                               std::to_string(k);
      // Sizes run from 0 to 149 * 41 = 6109 bytes. From k = 100 (4100 bytes) on they pass the
      // cutoff of 4096, so both the mini stream and regular sectors are used.
      WriteStream(cf->Root(), name, Pattern(static_cast<std::size_t>(k * 41), static_cast<std::uint32_t>(k)));
      if (i < 20) WriteStream(*sub, name, Pattern(10, 1));
    }
    ASSERT_EQ(cf->Commit(), kOk);
  }
  auto cf = OpenRead(path);
  ASSERT_TRUE(cf);
  const auto names = cf->Root().ElementNames();
  // The 150 streams and the storage "Sub".
  ASSERT_EQ(names.size(), 151u);
  for (std::size_t i = 1; i < names.size(); ++i) {
    std::u16string a, b;
    NameFromUtf8(names[i - 1], a);
    NameFromUtf8(names[i], b);
    // Strictly less for each pair of neighbours: the list is sorted and holds no name twice.
    EXPECT_LT(CompareNames(a, b), 0);
  }
  std::string tree;
  EXPECT_EQ(OlefileListing(path, &tree), OurListing(*cf));
  EXPECT_EQ(tree, "tree ok");
}

// --- reading files of other programs -----------------------------------------

TEST(CompoundFile, ReadsEveryFixtureAsOlefileDoes) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(kData)) {
    if (entry.path().extension() != ".xls") continue;
    ++count;
    const std::string path = entry.path().string();
    auto cf = OpenRead(path);
    ASSERT_TRUE(cf) << path;
    EXPECT_EQ(OlefileListing(path), OurListing(*cf)) << path;
  }
  // Without a minimum, an empty or wrong data directory would let the test pass without checking
  // anything.
  EXPECT_GE(count, 10);
}

TEST(CompoundFile, FixtureWorkbookSizeMatchesOlefile) {
  auto cf = OpenRead(kData + "/lo97_values.xls");
  ASSERT_TRUE(cf);
  Stream* s = nullptr;
  ASSERT_EQ(cf->Root().OpenStream("Workbook", s), kOk);
  EXPECT_EQ(s->Size(), 29867);  // as olefile reports it
  // A name the file doesn't have gives kNotFound, which callers can tell apart from damage.
  EXPECT_EQ(cf->Root().OpenStream("Book", s), kNotFound);
}

TEST(CompoundFile, ReadsVersion4Files) {
  TempDir dir;
  const std::string path = dir / "v4.cfb";
  auto [rc, out] = Python("make_v4.py", "'" + path + "'");
  ASSERT_EQ(rc, 0) << out;
  auto cf = OpenRead(path);
  ASSERT_TRUE(cf);
  EXPECT_EQ(OlefileListing(path), OurListing(*cf));
  Stream* s = nullptr;
  ASSERT_EQ(cf->Root().OpenStream("Big", s), kOk);
  // The same byte rule as the script that made the file, so content is compared and not just size.
  Bytes want(10000);
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = static_cast<std::uint8_t>((i * 7) % 251);
  EXPECT_TRUE(ReadAll(s) == want);
  // A read across a sector boundary from the middle.
  ASSERT_EQ(s->Seek(4000), 4000);
  // Sectors of version 4 have 4096 bytes, so this read takes 96 bytes from the first sector and
  // 104 from the second.
  std::uint8_t buf[200];
  ASSERT_EQ(s->Read(buf, sizeof buf), 200);
  EXPECT_TRUE(std::equal(buf, buf + 200, want.begin() + 4000));
  Storage* sub = nullptr;
  ASSERT_EQ(cf->Root().OpenStorage("Sub", sub), kOk);
  EXPECT_EQ(sub->GetClass(), kBiff8Class);
  // The file is closed here; s and sub came from it and are not used again until they are set
  // anew.
  cf.reset();

  // Rewritten in place it becomes a version 3 file with the same elements.
  const std::string v3 = dir / "v3.cfb";
  fs::copy_file(path, v3);
  cf = OpenWritable(v3);
  ASSERT_TRUE(cf);
  // Nothing was changed, yet Commit writes the whole file again, which is what turns version 4
  // into version 3.
  ASSERT_EQ(cf->Commit(), kOk);
  cf.reset();
  // Offset 26 of the header holds the major version.
  EXPECT_EQ(ReadFileBytes(v3)[26], 3);
  std::tie(rc, out) = Python("olecheck.py", "same '" + path + "' '" + v3 + "'");
  EXPECT_EQ(rc, 0) << out;

  // In version 4 the whole 64-bit size counts: 2^32 + 10000 bytes is too large.
  const std::string huge = dir / "v4huge.cfb";
  std::tie(rc, out) = Python("make_v4.py", "'" + huge + "' --huge");
  ASSERT_EQ(rc, 0) << out;
  cf = OpenRead(huge);
  ASSERT_TRUE(cf);
  // The size is judged when the stream is opened: the file itself opens, and its other stream
  // stays readable.
  EXPECT_EQ(cf->Root().OpenStream("Big", s), kTooLarge);
  EXPECT_EQ(cf->Root().OpenStream("Small", s), kOk);
}

TEST(CompoundFile, ReadingNeverWritesTheFile) {
  TempDir dir;
  const std::string path = dir / "copy.xls";
  fs::copy_file(kData + "/poi_drawings.xls", path);
  const Bytes before = ReadFileBytes(path);
  EXPECT_EQ(OpenAndReadAll(path), kOk);
  {
    auto cf = OpenWritable(path);  // writable, changed, but never committed
    ASSERT_TRUE(cf);
    Stream* s = nullptr;
    ASSERT_EQ(cf->Root().OpenStream("Workbook", s), kOk);
    // Cuts the stream and then destroys it, both in memory. Without a Commit, letting the
    // CompoundFile go must drop these changes.
    ASSERT_EQ(s->SetSize(10), kOk);
    ASSERT_EQ(cf->Root().DestroyElement("Workbook"), kOk);
  }
  // Covers both parts above, the plain reading and the changes that were not committed.
  EXPECT_TRUE(ReadFileBytes(path) == before);
}

// A file of ours whose storage and streams carry state bits and timestamps,
// as files of other programs do.
std::string StampedFile(const TempDir& dir) {
  const std::string path = dir / "stamped.xls";
  Book book;
  // Keeps the file small: the directory entries are found through Layout, which knows just the FAT
  // sectors listed in the header.
  book.workbook = Pattern(50'000, 12);
  {
    auto cf = CreateAt(path);
    book.Write(*cf);
    EXPECT_EQ(cf->Commit(), kOk);
  }
  Bytes b = ReadFileBytes(path);
  Layout l{b};
  const std::pair<const char*, std::uint32_t> stamps[] = {
      {"MBD0001A2B3", 0x00000011}, {"Root Entry", 0}, {"Contents", 0x80000000}};
  for (auto [name, state] : stamps) {
    // "Contents" lies inside the storage, but the search goes through the whole table and finds it
    // as well.
    const std::size_t at = l.DirEntryNamed(name);
    Put32(b, at + 96, state);
    // Sixteen different bytes that are not zero, 0x31 to 0x40, so that times which are dropped,
    // swapped or shifted by the rewrite are noticed.
    for (int k = 0; k < 16; ++k) b[at + 100 + k] = static_cast<std::uint8_t>(0x31 + k);  // two FILETIMEs
  }
  WriteFileBytes(path, b);
  return path;
}

TEST(CompoundFile, TemplateRewrittenInPlaceKeepsOtherStreams) {
  TempDir dir;
  // The new workbook is once larger and once below the 4096-byte cutoff, so that it moves from
  // regular sectors to the mini stream.
  const struct {
    std::string source;
    std::size_t workbook;  // size of the new workbook stream
  } cases[] = {
      {kData + "/poi_drawings.xls", 123'457},  // grows
      {kData + "/lo97_drawings.xls", 1000},    // shrinks into the mini stream
      {StampedFile(dir), 70'000},              // storage with class id, state bits, times
  };
  for (const auto& c : cases) {
    const std::string path = dir / "template.xls";
    // Each case uses the same path, so the copy must replace the file left by the case before.
    fs::copy_file(c.source, path, fs::copy_options::overwrite_existing);
    const Bytes fresh = Pattern(c.workbook, 11);
    {
      auto cf = OpenWritable(path);
      ASSERT_TRUE(cf);
      ASSERT_EQ(cf->Root().DestroyElement("Workbook"), kOk);
      WriteStream(cf->Root(), "Workbook", fresh);
      ASSERT_EQ(cf->Commit(), kOk) << c.source;
    }
    auto [rc, out] = Python("olecheck.py", "same '" + c.source + "' '" + path + "' Workbook");
    EXPECT_EQ(rc, 0) << c.source << "\n" << out;
    std::string tree;
    const auto lines = OlefileListing(path, &tree);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(fresh));
    // Built by hand in the form of the script's lines, because the script compares the files
    // without the workbook stream.
    const std::string want = "stream Workbook " + std::to_string(c.workbook) + " " + crc;
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << c.source;
    EXPECT_EQ(tree, "tree ok") << c.source;
    auto cf = OpenRead(path);
    ASSERT_TRUE(cf);
    EXPECT_EQ(lines, OurListing(*cf)) << c.source;
  }
}

// --- interface rules --------------------------------------------------------

TEST(CompoundFile, RefusesWhatTheInterfaceForbids) {
  TempDir dir;
  const std::string path = dir / "api.cfb";
  auto cf = CreateAt(path);
  Storage& root = cf->Root();
  Stream* s = nullptr;
  Storage* st = nullptr;
  Storage* folder = nullptr;
  ASSERT_EQ(root.CreateStream("Data", s), kOk);
  ASSERT_EQ(root.CreateStorage("Folder", folder), kOk);

  // Streams and storages share one set of names, compared without regard to case, so "data" is
  // refused as a storage too.
  EXPECT_EQ(root.CreateStream("DATA", s), kExists);
  EXPECT_EQ(root.CreateStorage("data", st), kExists);
  // The empty name, the four forbidden characters, a name of 32 units and bytes that are not
  // UTF-8. The name field has 32 units, one of them for the closing null, which leaves 31.
  for (const char* bad : {"", "a/b", "a\\b", "a:b", "a!b", "abcdefghijklmnopqrstuvwxyz012345", "\xFF"}) {
    EXPECT_EQ(root.CreateStream(bad, s), kInvalid) << bad;
  }
  EXPECT_EQ(root.CreateStream("abcdefghijklmnopqrstuvwxyz01234", s), kOk);  // 31 units fit
  // An element of the other type gives kInvalid; kNotFound is kept for names that don't exist.
  EXPECT_EQ(root.OpenStream("Folder", s), kInvalid);
  EXPECT_EQ(root.OpenStorage("Data", st), kInvalid);
  EXPECT_EQ(root.OpenStream("Missing", s), kNotFound);
  EXPECT_EQ(root.DestroyElement("Missing"), kNotFound);

  ASSERT_EQ(root.OpenStream("Data", s), kOk);
  EXPECT_EQ(s->Seek(-1), -1);
  EXPECT_EQ(s->Seek(std::int64_t{1} << 31), -1);
  // Seeking beyond the end is allowed and doesn't enlarge the stream. One byte written at 2^31 - 1
  // would make it 2^31 bytes long, so the write below is refused.
  EXPECT_EQ(s->Seek((std::int64_t{1} << 31) - 1), (std::int64_t{1} << 31) - 1);
  EXPECT_EQ(s->Write("x", 1), kTooLarge);
  EXPECT_EQ(s->SetSize(std::int64_t{1} << 31), kTooLarge);
  EXPECT_EQ(s->SetSize(-1), kInvalid);
  // A write after the end leaves zeros in the gap; SetSize cuts and grows.
  ASSERT_EQ(s->Seek(5), 5);
  ASSERT_EQ(s->Write("abc", 3), 3);
  // 5 + 3: the refused calls above left the size at 0.
  EXPECT_EQ(s->Size(), 8);
  ASSERT_EQ(s->SetSize(6), kOk);
  ASSERT_EQ(s->SetSize(7), kOk);
  // After the write the stream is five zeros and "abc". Cutting it to 6 drops 'b' and 'c', and
  // growing it to 7 must add a zero, not bring the old 'b' back.
  EXPECT_EQ(ReadAll(s), (Bytes{0, 0, 0, 0, 0, 'a', 0}));
  char c;
  EXPECT_EQ(s->Read(&c, 1), 0);  // at the end

  // Destroying a storage takes what is below it.
  Storage* inner = nullptr;
  ASSERT_EQ(folder->CreateStorage("Inner", inner), kOk);
  ASSERT_EQ(root.DestroyElement("Folder"), kOk);
  // Objects for destroyed storages can still be called and answer kNotFound, including one two
  // levels below the root.
  EXPECT_EQ(inner->CreateStream("x", s), kNotFound);
  EXPECT_EQ(folder->OpenStorage("Inner", inner), kNotFound);
  EXPECT_EQ(root.ElementNames(), (std::vector<std::string>{"Data", "abcdefghijklmnopqrstuvwxyz01234"}));

  ASSERT_EQ(cf->Close(), kOk);
  // A closed file can't be committed any more; the answer is an error code and not a crash.
  EXPECT_EQ(cf->Commit(), kIo);

  // A file opened for reading refuses every change.
  auto ro = OpenRead(kData + "/lo97_values.xls");
  ASSERT_TRUE(ro);
  ASSERT_EQ(ro->Root().OpenStream("Workbook", s), kOk);
  EXPECT_EQ(s->Write("x", 1), kReadOnly);
  EXPECT_EQ(s->SetSize(0), kReadOnly);
  EXPECT_EQ(ro->Root().CreateStream("New", s), kReadOnly);
  EXPECT_EQ(ro->Root().DestroyElement("Workbook"), kReadOnly);
  EXPECT_EQ(ro->Root().SetClass(kBiff8Class), kReadOnly);
  EXPECT_EQ(ro->Commit(), kReadOnly);
}

// --- damaged files ------------------------------------------------------------

// A good file with the structures the cases below damage.
Bytes MakeGoodFile(const std::string& path, std::size_t workbookSize) {
  {
    // The sizes decide which cases are possible. "Workbook" and "Data1" (5000 bytes, 10 sectors)
    // have chains in the FAT. "Small" (300 bytes, 5 mini sectors), "Data2" and "Inner" lie in the
    // mini stream, which gives the file a mini FAT to damage.
    auto cf = CreateAt(path);
    WriteStream(cf->Root(), "Workbook", Pattern(workbookSize, 1));
    WriteStream(cf->Root(), "Small", Pattern(300, 2));
    WriteStream(cf->Root(), "Data1", Pattern(5000, 3));
    WriteStream(cf->Root(), "Data2", Pattern(100, 4));
    Storage* st = nullptr;
    EXPECT_EQ(cf->Root().CreateStorage("MBD00000001", st), kOk);
    WriteStream(*st, "Inner", Pattern(200, 5));
    EXPECT_EQ(cf->Commit(), kOk);
  }
  return ReadFileBytes(path);
}

// Damage: a 32-bit field of the directory entry called name.
std::function<void(Bytes&)> SetField(const char* name, std::size_t offset, std::uint32_t value) {
  // The entry is looked up when the damage is applied, in the bytes passed in. The offsets used
  // are 72 for the right sibling, 116 for the first sector and 120 for the size.
  return [=](Bytes& b) { Put32(b, Layout{b}.DirEntryNamed(name) + offset, value); };
}
// Damage: the FAT link after the first sector of stream name.
std::function<void(Bytes&)> Relink(const char* name, std::uint32_t next) {
  return [=](Bytes& b) {
    Layout l{b};
    // An early end mark, a free mark or a sector outside the file can be put here; each leaves the
    // chain shorter than the stream's size requires.
    Put32(b, l.FatEntry(Le32(b, l.DirEntryNamed(name) + 116)), next);
  };
}

TEST(CompoundFile, DamagedFilesGiveErrors) {
  TempDir dir;
  const Bytes good = MakeGoodFile(dir / "good.cfb", 20000);
  // The file must be readable before it is damaged, so that each error below comes from the
  // damage.
  ASSERT_EQ(OpenAndReadAll(dir / "good.cfb"), kOk);

  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    int want;  // 0: any negative result
  };
  // Some cases differ just in the code they want. A size of 0x7FFFFFF0 is within the 2 GB limit
  // and fails because the file has no sectors for it (kCorrupt), while 0x80000000 is over the
  // limit and gives kTooLarge. Where the damage may show up in more than one place, any error will
  // do.
  const Case cases[] = {
      {"truncated to the header", [](Bytes& b) { b.resize(512); }, 0},
      {"truncated inside the header", [](Bytes& b) { b.resize(300); }, kNotCompound},
      {"empty", [](Bytes& b) { b.clear(); }, kNotCompound},
      {"truncated inside the workbook stream", [](Bytes& b) { b.resize(512 + 10 * 512 + 100); }, 0},
      {"bad signature", [](Bytes& b) { b[0] = 0xD1; }, kNotCompound},
      {"bad byte order", [](Bytes& b) { Put16(b, 28, 0xFEFF); }, kNotCompound},
      {"sector shift 10", [](Bytes& b) { Put16(b, 30, 10); }, kNotCompound},
      {"version 3 with 4096-byte sectors", [](Bytes& b) { Put16(b, 30, 12); }, kNotCompound},
      {"version 5", [](Bytes& b) { Put16(b, 26, 5); }, kNotCompound},
      {"mini sector shift 7", [](Bytes& b) { Put16(b, 32, 7); }, kNotCompound},
      {"FAT sector count beyond the file", [](Bytes& b) { Put32(b, 44, 0xFFFFFFFF); }, kCorrupt},
      {"FAT sector outside the file", [](Bytes& b) { Put32(b, 76, 100000); }, kCorrupt},
      {"FAT sector listed twice", [](Bytes& b) { Put32(b, 44, 2), Put32(b, 80, Le32(b, 76)); }, kCorrupt},
      {"looping FAT chain",
       [](Bytes& b) {
         Layout l{b};
         const std::uint32_t s = Le32(b, l.DirEntryNamed("Workbook") + 116);
         // The second sector of the workbook points back to the first. 20,000 bytes need 40
         // sectors, so a reader that just counted sectors would go round the two and return wrong
         // data.
         Put32(b, l.FatEntry(l.Next(s)), s);
       },
       kCorrupt},
      {"FAT chain leaving the file", Relink("Workbook", 0x00FFFFFF), kCorrupt},
      {"FAT chain ending early", Relink("Workbook", 0xFFFFFFFE), kCorrupt},
      {"FREESECT inside a chain", Relink("Data1", 0xFFFFFFFF), kCorrupt},
      {"two streams sharing sectors",
       [](Bytes& b) {
         Layout l{b};
         // Both chains are sound taken alone; the fault is that they start at the same sector.
         Put32(b, l.DirEntryNamed("Data1") + 116, Le32(b, l.DirEntryNamed("Workbook") + 116));
       },
       kCorrupt},
      {"looping directory chain", [](Bytes& b) { Layout l{b}; Put32(b, l.FatEntry(Le32(b, 48)), Le32(b, 48)); },
       kCorrupt},
      {"looping directory tree",
       [](Bytes& b) {
         Layout l{b};
         // Offset 76 of the root entry is its child, the top of the tree of names.
         const std::size_t top = l.DirEntryAt(Le32(b, l.DirEntryAt(0) + 76));
         Put32(b, top + 68, Le32(b, l.DirEntryAt(0) + 76));  // the top is its own left sibling
       },
       kCorrupt},
      {"child index outside the table", [](Bytes& b) { Layout l{b}; Put32(b, l.DirEntryAt(0) + 76, 5000); },
       kCorrupt},
      {"sibling index outside the table", SetField("Small", 72, 0x7FFFFFFF), kCorrupt},
      {"root entry of the wrong type", [](Bytes& b) { Layout l{b}; b[l.DirEntryAt(0) + 66] = 1; }, kCorrupt},
      {"child that is a root entry", [](Bytes& b) { Layout l{b}; b[l.DirEntryNamed("Small") + 66] = 5; },
       kCorrupt},
      {"name length 66", [](Bytes& b) { Layout l{b}; Put16(b, l.DirEntryNamed("Small") + 64, 66); }, kCorrupt},
      {"odd name length", [](Bytes& b) { Layout l{b}; Put16(b, l.DirEntryNamed("Small") + 64, 7); }, kCorrupt},
      {"duplicate names in one storage",
       [](Bytes& b) {
         Layout l{b};
         const std::size_t at = l.DirEntryNamed("Data2");
         // A character takes two bytes, so offset 2 is the second letter and offset 8 the fifth:
         // "Data2" becomes "DAta1".
         b[at + 2] = 'A', b[at + 8] = '1';  // "DAta1" is "Data1" to the format
       },
       kCorrupt},
      {"stream size beyond the file", SetField("Workbook", 120, 0x7FFFFFF0), kCorrupt},
      {"stream of 2^31 bytes", SetField("Workbook", 120, 0x80000000), kTooLarge},
      {"stream of 4 GB - 1", SetField("Data1", 120, 0xFFFFFFFF), kTooLarge},
      {"looping mini FAT chain",
       [](Bytes& b) {
         Layout l{b};
         const std::uint32_t m = Le32(b, l.DirEntryNamed("Small") + 116);
         // 300 bytes need five mini sectors of 64, so reading "Small" goes on past m + 1 and runs
         // into the loop.
         Put32(b, l.MiniFatEntry(m + 1), m);
       },
       kCorrupt},
      {"mini chain outside the mini stream", SetField("Inner", 116, 100000), kCorrupt},
      {"looping chain of the mini FAT itself",
       [](Bytes& b) { Layout l{b}; Put32(b, l.FatEntry(Le32(b, 60)), Le32(b, 60)); }, kCorrupt},
      {"mini stream larger than the file", SetField("Root Entry", 120, 0x7FFFFFC0), kCorrupt},
      {"directory chain through the FAT", [](Bytes& b) { Put32(b, 48, Le32(b, 76)); }, kCorrupt},
  };
  for (const Case& c : cases) {
    // Each case damages a new copy, so the damage doesn't add up from one case to the next.
    Bytes b = good;
    c.damage(b);
    const std::string path = dir / "bad.cfb";
    WriteFileBytes(path, b);
    const int rc = OpenAndReadAll(path);
    if (c.want == 0) {
      // Printing the description tells the cases apart, as they share one loop and one path.
      EXPECT_LT(rc, 0) << c.what;
    } else {
      EXPECT_EQ(rc, c.want) << c.what;
    }
  }
}

TEST(CompoundFile, CommitOfADamagedFileWritesNothing) {
  TempDir dir;
  const std::string path = dir / "damaged.cfb";
  Bytes b = MakeGoodFile(path, 20000);
  Relink("Data1", 0xFFFFFFFF)(b);  // a stream nobody opens is damaged
  WriteFileBytes(path, b);
  auto cf = OpenWritable(path);
  // Opening succeeds: a broken chain is noticed when its stream is needed, not at the start.
  ASSERT_TRUE(cf);
  ASSERT_EQ(cf->Root().DestroyElement("Workbook"), kOk);
  WriteStream(cf->Root(), "Workbook", Pattern(100, 1));
  // Commit has to carry "Data1" over into the new file, and there it meets the broken chain.
  EXPECT_EQ(cf->Commit(), kCorrupt);
  cf.reset();
  // The error must be found before the first byte is written; otherwise the old file would be lost
  // and the new one incomplete.
  EXPECT_TRUE(ReadFileBytes(path) == b);
}

TEST(CompoundFile, DifatLoopIsRefused) {
  TempDir dir;
  const std::string path = dir / "difat.cfb";
  // At least 14258 sectors, more than the 13952 covered by the header, so the file gets a DIFAT
  // sector.
  Bytes b = MakeGoodFile(path, 7'300'000);
  ASSERT_EQ(Le32(b, 72), 1u);
  // Claim 127 more FAT sectors than exist, so that the reader must follow the
  // DIFAT sector's next link, which points back at itself.
  const std::uint32_t difat = Le32(b, 68);
  // A DIFAT sector holds 127 numbers and, at offset 508, the link to the next one. The true count
  // is above 109, so with 127 more the header and this one sector can't satisfy it.
  Put32(b, 44, Le32(b, 44) + 127);
  Put32(b, Layout::Sector(difat) + 508, difat);
  WriteFileBytes(path, b);
  EXPECT_EQ(OpenAndReadAll(path), kCorrupt);
}

TEST(CompoundFile, Version3IgnoresHighSizeBits) {
  TempDir dir;
  const std::string path = dir / "high.cfb";
  Bytes b = MakeGoodFile(path, 20000);
  Layout l{b};
  // The upper half of the 64-bit size field. If it counted, the stream would have 2^32 + 20,000
  // bytes and be refused as too large.
  Put32(b, l.DirEntryNamed("Workbook") + 124, 1);
  WriteFileBytes(path, b);
  auto cf = OpenRead(path);
  ASSERT_TRUE(cf);
  Stream* s = nullptr;
  ASSERT_EQ(cf->Root().OpenStream("Workbook", s), kOk);
  EXPECT_EQ(s->Size(), 20000);
  EXPECT_TRUE(ReadAll(s) == Pattern(20000, 1));
}

}  // namespace
}  // namespace QorvexR::cfb
