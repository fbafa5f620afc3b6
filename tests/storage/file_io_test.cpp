/*
 * Runs CFileIO over a stream held in memory and over real files in a temporary directory, checking
 * its results, its status codes and the bytes that finally arrive. Writes stay in a cache of
 * sixteen block slots until a block is replaced or the object is closed, reopened or destroyed, so
 * tests look at the stream or file only after one of these. The in-memory stream records reads and
 * write offsets and can be told to fail, which makes cache loads, write-backs and slot replacement
 * observable. A table of scripted calls covers positions and status codes, and a plain vector
 * serves as the reference for random transfers.
 */
#include "storage/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/tempfile.h"

namespace QorvexR {
namespace {

constexpr std::int32_t kBlock = CFileIO::kBlockSize;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// An in-memory stream that counts its transfers and fails on request.
class MemoryStream : public RawStream {
 public:
  explicit MemoryStream(std::size_t size = 0) : data(size) {
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
  std::int64_t Size() const override {
    // A reported size of -1 passes through, so a test can imitate a failed size query; only values
    // below -1 select the real length.
    return reported_size >= -1 ? reported_size : static_cast<std::int64_t>(data.size());
  }
  std::int64_t Seek(std::int64_t p) override {
    // Any position from 0 up is accepted, even beyond the end of data; Write then fills the
    // distance.
    if (fail_seek || p < 0) return -1;
    pos = p;
    return p;
  }
  std::int64_t Read(void* buf, std::size_t n) override {
    ++reads;
    if (fail_read) return -1;
    std::size_t avail = pos < static_cast<std::int64_t>(data.size()) ? data.size() - pos : 0;
    n = std::min(n, avail);
    // Delivers one byte less than it could, for example 9 of 10, and returns the smaller count, so
    // the caller sees a short transfer and not an error.
    if (short_read && n > 0) --n;
    std::memcpy(buf, data.data() + pos, n);
    pos += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
  }
  std::int64_t Write(const void* buf, std::size_t n) override {
    if (fail_write) return -1;
    // Recorded only once the failure check is past, one entry for each call, so the vector's size
    // is the number of successful writes.
    write_offsets.push_back(pos);
    // resize fills new bytes with zero, so a write starting past the end leaves a zeroed gap.
    if (data.size() < pos + n) data.resize(pos + n);
    std::memcpy(data.data() + pos, buf, n);
    pos += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
  }

  std::vector<std::uint8_t> data;
  std::int64_t pos = 0;
  std::int64_t reported_size = -2;  // -2: the size of data
  bool fail_seek = false, fail_read = false, short_read = false, fail_write = false;
  int reads = 0;
  std::vector<std::int64_t> write_offsets;
};

std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> v(n);
  // With seed 5 the first bytes are 5 >> 3 = 0, 36 >> 3 = 4 and 67 >> 3 = 8; the cast keeps the
  // low eight bits.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 31 + seed) >> 3);
  return v;
}

// --- results and status codes, step by step --------------------------------

struct Step {
  enum Op { kSeek, kRead, kWrite, kWriteText, kClose, kTell } op;
  std::int32_t a = 0;     // offset or byte count
  std::uint32_t b = 0;    // seek mode
  std::int32_t result = 0;
  std::uint32_t error = 0;
};

// A sequence of steps run on one fresh stream of initial_size bytes. The final size is compared
// with Size() before the last Close and, for small sizes, with the stream's own length after it.
struct Script {
  const char* name;
  std::size_t initial_size;
  std::vector<Step> steps;
  std::int32_t final_size;
};

// In mode 2 the offset is subtracted from the size: 3 gives 100 - 3 = 97, -1 gives 101 past the
// end, and 101 would give -1 and is refused. A refused seek leaves its code standing through Tell,
// while the next successful seek sets it back to 0. A read that gets fewer bytes than asked is
// still a success; only one that finds nothing at the end reports 0x10001. A write from kMax - 2
// of 5 bytes would end above kMax, so it is refused whole and the size stays 100.
const Script kScripts[] = {
    {"read across the end is shortened, then reports the end", 100,
     {{Step::kSeek, 96, 0, 96, 0}, {Step::kRead, 10, 0, 4, 0}, {Step::kRead, 10, 0, 0, 0x10001}},
     100},
    {"seek mode 2 counts backwards from the end", 100, {{Step::kSeek, 3, 2, 97, 0}}, 100},
    {"seek mode 1 moves from the current position", 100,
     {{Step::kSeek, 10, 0, 10, 0}, {Step::kSeek, -4, 1, 6, 0}, {Step::kSeek, 5, 1, 11, 0}}, 100},
    {"seek below 0 is refused and keeps the position", 100,
     {{Step::kSeek, 10, 0, 10, 0},
      {Step::kSeek, -11, 1, 0, 0x10005},
      {Step::kTell, 0, 0, 10, 0x10005},
      {Step::kSeek, 101, 2, 0, 0x10005},
      {Step::kSeek, -1, 0, 0, 0x10005},
      {Step::kTell, 0, 0, 10, 0x10005}},
     100},
    {"seek above 2^31 - 1 is refused", 100,
     {{Step::kSeek, kMax, 0, kMax, 0}, {Step::kSeek, 1, 1, 0, 0x10005}, {Step::kSeek, -1, 2, 101, 0}},
     100},
    {"unknown seek mode", 100, {{Step::kSeek, 0, 3, 0, 0x10005}}, 100},
    {"write past the end grows the size by the gap", 100,
     {{Step::kSeek, 10, 2, 90, 0}, {Step::kSeek, 110, 0, 110, 0}, {Step::kWrite, 5, 0, 5, 0},
      {Step::kTell, 0, 0, 115, 0}},
     115},
    {"write of length -1 writes the text without its NUL", 100,
     {{Step::kSeek, 0, 2, 100, 0}, {Step::kWriteText, 0, 0, 3, 0}}, 103},
    {"read at the end", 100, {{Step::kSeek, 0, 2, 100, 0}, {Step::kRead, 1, 0, 0, 0x10001}}, 100},
    {"read of nothing before the end", 100, {{Step::kRead, 0, 0, 0, 0}}, 100},
    {"negative counts are refused", 100,
     {{Step::kRead, -5, 0, 0, EINVAL}, {Step::kWrite, -2, 0, 0, EINVAL}}, 100},
    {"a write that would pass 2^31 - 1 writes nothing", 100,
     {{Step::kSeek, kMax - 2, 0, kMax - 2, 0}, {Step::kWrite, 5, 0, 0, 0x10004}}, 100},
    {"empty stream", 0,
     {{Step::kRead, 1, 0, 0, 0x10001}, {Step::kWrite, 3, 0, 3, 0}, {Step::kSeek, 0, 0, 0, 0},
      {Step::kRead, 10, 0, 3, 0}},
     3},
    {"after Close nothing works and a second Close does nothing", 100,
     {{Step::kClose, 0, 0, 1, 0},
      {Step::kClose, 0, 0, 1, 0},
      {Step::kRead, 1, 0, 0, 0x10003},
      {Step::kWrite, 1, 0, 0, 0x10003},
      {Step::kSeek, 0, 0, 0, 0x10003}},
     100},
};

TEST(CFileIO, ScriptTable) {
  for (const Script& s : kScripts) {
    SCOPED_TRACE(s.name);
    MemoryStream stream(s.initial_size);
    CFileIO io(&stream);
    ASSERT_TRUE(io.IsOpen());
    // Zeroed and larger than any count in the table, so it serves both as the source of writes and
    // as the target of reads.
    std::vector<std::uint8_t> buf(64);
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
      const Step& st = s.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      std::int32_t r = 0;
      switch (st.op) {
        case Step::kSeek: r = io.Seek(st.a, st.b); break;
        case Step::kRead: r = io.Read(buf.data(), st.a); break;
        case Step::kWrite: r = io.Write(buf.data(), st.a); break;
        case Step::kWriteText: r = io.Write("abc", -1); break;
        case Step::kClose: r = io.Close() ? 1 : 0; break;
        case Step::kTell: r = io.Tell(); break;
      }
      EXPECT_EQ(r, st.result);
      EXPECT_EQ(io.dwError(), st.error);
    }
    // Also holds for the script that closes the object itself: Size() still gives 100 after Close.
    EXPECT_EQ(io.Size(), s.final_size);
    // Written bytes may still be only in the cache; without this Close the stream's length could
    // not be compared below.
    io.Close();
    if (s.final_size <= kBlock * 4) {
      EXPECT_EQ(static_cast<std::int64_t>(stream.data.size()), s.final_size);
    }
  }
}

// --- bytes on the stream ----------------------------------------------------

TEST(CFileIO, GapBeforeAWriteIsZeroFilled) {
  MemoryStream stream(100);
  const auto original = stream.data;
  {
    // The inner scope ends the object without a Close call, so the checks below also depend on its
    // destructor writing the cache back. The stream is declared outside because it must outlive
    // the object that points to it.
    CFileIO io(&stream);
    ASSERT_EQ(io.Seek(110, 0), 110);
    ASSERT_EQ(io.Write("hello", 5), 5);
  }
  ASSERT_EQ(stream.data.size(), 115u);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), stream.data.begin()));
  EXPECT_EQ(std::vector<std::uint8_t>(stream.data.begin() + 100, stream.data.begin() + 110),
            std::vector<std::uint8_t>(10, 0));
  EXPECT_EQ(std::string(stream.data.begin() + 110, stream.data.end()), "hello");
}

TEST(CFileIO, GapAcrossBlocksIsZeroFilled) {
  MemoryStream stream(10);
  {
    CFileIO io(&stream);
    // One byte written at offset 3 * kBlock + 5 makes the size 3 * kBlock + 6. Everything from
    // byte 10, where the old data ended, up to that byte must read as zero, including whole blocks
    // no call touched.
    ASSERT_EQ(io.Seek(3 * kBlock + 5, 0), 3 * kBlock + 5);
    ASSERT_EQ(io.Write("x", 1), 1);
    EXPECT_EQ(io.Size(), 3 * kBlock + 6);
  }
  ASSERT_EQ(stream.data.size(), std::size_t(3 * kBlock + 6));
  for (std::size_t i = 10; i < stream.data.size() - 1; ++i) ASSERT_EQ(stream.data[i], 0) << i;
  EXPECT_EQ(stream.data.back(), 'x');
}

TEST(CFileIO, WriteTextLeavesTheTerminatorOut) {
  MemoryStream stream;
  {
    CFileIO io(&stream);
    // The literal goes on after an embedded NUL; a length of -1 measures only up to the first one,
    // hence 3.
    ASSERT_EQ(io.Write("abc\0def", -1), 3);
  }
  EXPECT_EQ(std::string(stream.data.begin(), stream.data.end()), "abc");
}

// --- the cache: loads, write-back and rotation ------------------------------

TEST(CFileIO, SequentialWritesReachTheStreamOncePerBlock) {
  MemoryStream stream;
  const auto bytes = Pattern(40 * kBlock + 123, 5);
  {
    CFileIO io(&stream);
    // Small pieces make many writes fall into the same block, so a class that passed each one on
    // would show far more than 41 stream writes.
    for (std::size_t at = 0; at < bytes.size(); at += 13) {
      std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(13, bytes.size() - at));
      ASSERT_EQ(io.Write(bytes.data() + at, n), n);
    }
    EXPECT_TRUE(io.Close());
  }
  EXPECT_EQ(stream.reads, 0);  // new blocks are never loaded
  // Replaced blocks go out in order; the sixteen still cached at Close go
  // out slot by slot. Each block reaches the stream exactly once.
  auto offsets = stream.write_offsets;
  // 40 full blocks and 123 bytes make 41 blocks. Block 16 pushes out block 0 and so on up to block
  // 40, which pushes out block 24: 25 ordered writes. At Close slots 0 to 8 hold blocks 32 to 40
  // and slots 9 to 15 hold blocks 25 to 31, so the rest is sorted before comparing.
  ASSERT_EQ(offsets.size(), 41u);
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(offsets[i], std::int64_t(i) * kBlock);
  std::sort(offsets.begin(), offsets.end());
  for (std::size_t i = 0; i < 41; ++i) EXPECT_EQ(offsets[i], std::int64_t(i) * kBlock);
  EXPECT_EQ(stream.data, bytes);
}

TEST(CFileIO, EmptySlotsFirstThenRotation) {
  MemoryStream stream(20 * kBlock);
  CFileIO io(&stream);
  std::uint8_t b;
  // Reads one byte at the start of a block. The stream's read count rises only if the block had to
  // be loaded, which tells a cached block from a missing one.
  auto touch = [&](int block) {
    io.Seek(block * kBlock, 0);
    ASSERT_EQ(io.Read(&b, 1), 1);
    EXPECT_EQ(b, stream.data[std::size_t(block) * kBlock]);
  };
  for (int i = 0; i < 16; ++i) touch(i);
  EXPECT_EQ(stream.reads, 16);
  // Going backwards makes block 0 the most recently used, yet it is the first to be replaced
  // below: slots are taken in turn, whatever was used last.
  for (int i = 15; i >= 0; --i) touch(i);
  EXPECT_EQ(stream.reads, 16);  // all sixteen cached
  touch(16);                    // replaces slot 0 (block 0)
  touch(1);
  EXPECT_EQ(stream.reads, 17);
  touch(0);                     // replaces slot 1 (block 1)
  EXPECT_EQ(stream.reads, 18);
  touch(2);
  EXPECT_EQ(stream.reads, 18);
  // Block 1 lost slot 1 to block 0, so it must be loaded again, and the count goes from 18 to 19.
  touch(1);
  EXPECT_EQ(stream.reads, 19);
}

TEST(CFileIO, DirtyBlockIsWrittenBackWhenReplaced) {
  MemoryStream stream(20 * kBlock);
  CFileIO io(&stream);
  ASSERT_EQ(io.Write("zz", 2), 2);
  std::uint8_t b;
  // Together with the changed block 0 these fill the sixteen slots exactly, so nothing has to be
  // written yet. Reading block 16 then takes slot 0 and forces the write at offset 0.
  for (int i = 1; i <= 15; ++i) {
    io.Seek(i * kBlock, 0);
    io.Read(&b, 1);
  }
  EXPECT_TRUE(stream.write_offsets.empty());
  io.Seek(16 * kBlock, 0);
  io.Read(&b, 1);
  ASSERT_EQ(stream.write_offsets.size(), 1u);
  EXPECT_EQ(stream.write_offsets[0], 0);
  EXPECT_EQ(stream.data[0], 'z');
  io.Close();
  EXPECT_EQ(stream.write_offsets.size(), 1u);  // clean blocks are not written
}

TEST(CFileIO, RandomTransfersAgreeWithAPlainBuffer) {
  // The fixed seed gives the same sequence of positions, lengths and bytes on every run, so a
  // failure can be repeated.
  std::mt19937 rng(1234);
  MemoryStream stream(5 * kBlock + 77);
  std::vector<std::uint8_t> model = stream.data;
  CFileIO io(&stream);
  std::vector<std::uint8_t> buf(3 * kBlock);
  for (int i = 0; i < 4000; ++i) {
    std::int32_t pos = static_cast<std::int32_t>(rng() % (40 * kBlock));
    // About one transfer in five may span up to three blocks and cross block borders; the others
    // stay below 40 bytes.
    std::int32_t n = static_cast<std::int32_t>(rng() % 5 == 0 ? rng() % (3 * kBlock) : rng() % 40);
    ASSERT_EQ(io.Seek(pos, 0), pos);
    if (rng() % 2) {
      for (std::int32_t k = 0; k < n; ++k) buf[k] = static_cast<std::uint8_t>(rng());
      ASSERT_EQ(io.Write(buf.data(), n), n);
      // Mirrors the gap rule: bytes between the old end and pos become zero before the new data is
      // copied in.
      if (model.size() < std::size_t(pos + n)) model.resize(pos + n, 0);
      std::copy(buf.begin(), buf.begin() + n, model.begin() + pos);
    } else {
      // The first case keeps a position at or past the end from giving a negative count; otherwise
      // a read stops at the end, so 10 bytes asked for 4 before it give 4.
      std::int32_t expect = pos >= std::int32_t(model.size())
                                ? 0
                                : std::min<std::int32_t>(n, std::int32_t(model.size()) - pos);
      ASSERT_EQ(io.Read(buf.data(), n), expect) << i;
      ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + expect, model.begin() + pos)) << i;
    }
    ASSERT_EQ(io.Size(), std::int32_t(model.size()));
  }
  ASSERT_TRUE(io.Close());
  EXPECT_EQ(stream.data, model);
}

// Direct reads see what the cache holds (blocks not yet written back are
// written first), keep the position, and refuse ranges outside the data.
TEST(CFileIO, DirectReadsSeeTheCachedDataAndKeepThePosition) {
  MemoryStream stream(3 * kBlock + 10);
  std::vector<std::uint8_t> model = stream.data;
  CFileIO io(&stream);
  const std::vector<std::uint8_t> w = Pattern(kBlock + 5, 3);
  // The write covers 3 bytes of block 0, all of block 1 and 2 bytes of block 2, so the direct read
  // of everything has to see three changed blocks.
  ASSERT_EQ(io.Seek(kBlock - 3, 0), kBlock - 3);
  ASSERT_EQ(io.Write(w.data(), static_cast<std::int32_t>(w.size())), static_cast<std::int32_t>(w.size()));
  std::copy(w.begin(), w.end(), model.begin() + kBlock - 3);
  const std::int32_t at = io.Tell();
  std::vector<std::uint8_t> buf(model.size());
  ASSERT_TRUE(io.ReadDirect(0, buf.data(), static_cast<std::int32_t>(buf.size())));
  EXPECT_EQ(buf, model);
  ASSERT_TRUE(io.ReadDirect(kBlock + 1, buf.data(), 7));
  EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 7, model.begin() + kBlock + 1));
  EXPECT_EQ(io.Tell(), at);
  // An empty range exactly at the end is accepted, while two bytes starting at the last one reach
  // past it and are refused.
  EXPECT_TRUE(io.ReadDirect(io.Size(), buf.data(), 0));
  EXPECT_FALSE(io.ReadDirect(io.Size() - 1, buf.data(), 2));
  EXPECT_FALSE(io.ReadDirect(-1, buf.data(), 1));
  EXPECT_FALSE(io.ReadDirect(0, buf.data(), -1));
  // Block 0 was just in use through the cache, yet the read fails, which shows that direct reads
  // go to the stream and are not served from a slot.
  stream.fail_read = true;
  EXPECT_FALSE(io.ReadDirect(0, buf.data(), 1));
}

// --- failures of the stream below -------------------------------------------

TEST(CFileIO, FailedLoadFreesTheSlotAndIsReported) {
  // Each entry names a fault flag by pointer to member, so one loop body can switch it on and off
  // in a fresh stream.
  struct {
    const char* what;
    bool MemoryStream::*fault;
  } const faults[] = {
      {"read error", &MemoryStream::fail_read},
      {"short read", &MemoryStream::short_read},
      {"seek error", &MemoryStream::fail_seek},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    MemoryStream stream(3 * kBlock);
    CFileIO io(&stream);
    std::uint8_t buf[10];
    stream.*f.fault = true;
    EXPECT_EQ(io.Read(buf, 10), 0);
    EXPECT_EQ(io.dwError(), CFileIO::kErrBlock);
    // Writing 2 bytes into an existing block needs its other bytes loaded first, so a read fault
    // stops the write too; it is reported with the write code, not the block code.
    EXPECT_EQ(io.Write("ab", 2), 0);
    EXPECT_EQ(io.dwError(), CFileIO::kErrWriteBack);
    stream.*f.fault = false;
    ASSERT_EQ(io.Seek(0, 0), 0);
    ASSERT_EQ(io.Read(buf, 10), 10);  // loaded afresh, not taken from the failed slot
    EXPECT_TRUE(std::equal(buf, buf + 10, stream.data.begin()));
    EXPECT_TRUE(io.Close());
  }
}

TEST(CFileIO, FailedWriteBackKeepsTheDataCached) {
  MemoryStream stream(20 * kBlock);
  CFileIO io(&stream);
  ASSERT_EQ(io.Write("dirty", 5), 5);
  std::uint8_t b;
  for (int i = 1; i < 16; ++i) {
    io.Seek(i * kBlock, 0);
    ASSERT_EQ(io.Read(&b, 1), 1);
  }
  stream.fail_write = true;
  io.Seek(16 * kBlock, 0);
  // Loading block 16 needs slot 0, whose changed data cannot be saved. The read must fail rather
  // than drop that data, and once the fault is gone Close still writes it.
  EXPECT_EQ(io.Read(&b, 1), 0);  // slot 0 cannot be written back
  EXPECT_EQ(io.dwError(), CFileIO::kErrBlock);
  stream.fail_write = false;
  EXPECT_TRUE(io.Close());
  EXPECT_EQ(std::string(stream.data.begin(), stream.data.begin() + 5), "dirty");
}

TEST(CFileIO, CloseReportsAFailedWriteBack) {
  MemoryStream stream;
  CFileIO io(&stream);
  ASSERT_EQ(io.Write("abc", 3), 3);
  stream.fail_write = true;
  // Close returns false but the object is closed all the same, so the caller learns of the lost
  // data only from this result and dwError().
  EXPECT_FALSE(io.Close());
  EXPECT_EQ(io.dwError(), CFileIO::kErrWriteBack);
  EXPECT_FALSE(io.IsOpen());
}

TEST(CFileIO, StreamSizeIsCheckedAtAttach) {
  struct {
    std::int64_t size;
    bool opens;
  } const cases[] = {
      {0, true}, {kMax, true}, {std::int64_t{kMax} + 1, false}, {std::int64_t{1} << 40, false}, {-1, false},
  };
  for (const auto& c : cases) {
    MemoryStream stream;
    stream.reported_size = c.size;
    CFileIO io(&stream);
    EXPECT_EQ(io.IsOpen(), c.opens) << c.size;
    EXPECT_EQ(io.Size(), c.opens ? c.size : 0) << c.size;
  }
  CFileIO none(static_cast<RawStream*>(nullptr));
  EXPECT_FALSE(none.IsOpen());
}

// --- plain files --------------------------------------------------------------

class CFileIOFile : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::File f;
    // The temporary file only supplies a unique name. It is closed and removed, and a directory
    // with that name plus \".d\" takes its place.
    ASSERT_EQ(platform::CreateTempFile("", "QFI", f, dir_), 0);
    f.Close();
    platform::RemoveFile(dir_);
    dir_ += ".d";
    std::filesystem::create_directory(dir_);
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, so comparisons with expected text still
    // fail as they should.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST_F(CFileIOFile, CreateWriteReadBack) {
  const auto bytes = Pattern(20 * kBlock + 9, 3);
  {
    CFileIO io(Path("a.bin"), CFileIO::kCreateAlways);
    ASSERT_TRUE(io.IsOpen());
    ASSERT_EQ(io.Write(bytes.data(), std::int32_t(bytes.size())), std::int32_t(bytes.size()));
    // Block 0 has left the cache: reading it loads it from the file again.
    std::vector<std::uint8_t> back(bytes.size());
    // The 21 blocks exceed the sixteen slots. Reading block 0 takes the slot of block 5, block 1
    // that of block 6 and so on, so each block is gone from the cache before its turn and comes
    // back from the file.
    ASSERT_EQ(io.Seek(0, 0), 0);
    ASSERT_EQ(io.Read(back.data(), std::int32_t(back.size())), std::int32_t(back.size()));
    EXPECT_EQ(back, bytes);
  }
  EXPECT_EQ(Slurp(Path("a.bin")), std::string(bytes.begin(), bytes.end()));
  CFileIO in(Path("a.bin"), CFileIO::kOpenExisting);
  ASSERT_TRUE(in.IsOpen());
  EXPECT_EQ(in.Size(), std::int32_t(bytes.size()));
}

TEST_F(CFileIOFile, OpenFailuresCarryTheSystemError) {
  CFileIO io;
  EXPECT_FALSE(io.Open(Path("missing"), CFileIO::kOpenExisting));
  EXPECT_EQ(io.dwError(), std::uint32_t(ENOENT));
  EXPECT_FALSE(io.Open(Path("x"), 1));  // not a mode of the engine
  EXPECT_EQ(io.dwError(), std::uint32_t(EINVAL));
  EXPECT_FALSE(io.IsOpen());
  CFileIO unnamed("", CFileIO::kOpenAlways);
  EXPECT_FALSE(unnamed.IsOpen());
}

TEST_F(CFileIOFile, OpenAlwaysKeepsTheContent) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before CFileIO opens it.
  std::ofstream(Path("k.bin")) << "keep";
  CFileIO io(Path("k.bin"), CFileIO::kOpenAlways);
  ASSERT_EQ(io.Size(), 4);
  io.Seek(0, 2);
  io.Write("!", 1);
  io.Close();
  EXPECT_EQ(Slurp(Path("k.bin")), "keep!");
}

TEST_F(CFileIOFile, ReopeningWritesThePreviousFileBackFirst) {
  CFileIO io(Path("first.bin"), CFileIO::kOpenAlways);
  ASSERT_EQ(io.Write("first", 5), 5);
  ASSERT_TRUE(io.Open(Path("second.bin"), CFileIO::kCreateAlways));
  // Checked while the object is still open on the second file, so these bytes can only have been
  // written by Open itself.
  EXPECT_EQ(Slurp(Path("first.bin")), "first");
  EXPECT_EQ(io.Size(), 0);
  EXPECT_EQ(io.Tell(), 0);
  ASSERT_EQ(io.Write("2", 1), 1);
  io.Close();
  EXPECT_EQ(Slurp(Path("second.bin")), "2");
}

TEST_F(CFileIOFile, WritesToAReadOnlyOpenFailAtWriteBack) {
  std::ofstream(Path("ro.bin")) << "data";
  CFileIO io(Path("ro.bin"), CFileIO::kOpenExisting);
  // The write succeeds because it only reaches the cache; the refusal by the file shows at Close,
  // so a caller has to check that result.
  ASSERT_EQ(io.Write("XX", 2), 2);  // cached
  EXPECT_FALSE(io.Close());
  EXPECT_EQ(io.dwError(), CFileIO::kErrWriteBack);
  EXPECT_EQ(Slurp(Path("ro.bin")), "data");
}

TEST_F(CFileIOFile, TakesOverAnExclusivelyCreatedFile) {
  platform::File f;
  std::string path;
  ASSERT_EQ(platform::CreateTempFile(dir_, "XLE", f, path), 0);
  CFileIO io;
  ASSERT_TRUE(io.Open(std::move(f)));
  // The handle has moved into the CFileIO, which now has to close it; f is left closed.
  EXPECT_FALSE(f.IsOpen());
  ASSERT_EQ(io.Write("bytes", 5), 5);
  ASSERT_TRUE(io.Close());
  EXPECT_EQ(Slurp(path), "bytes");
  EXPECT_FALSE(io.Open(platform::File()));
  EXPECT_EQ(io.dwError(), std::uint32_t(EBADF));
}

}  // namespace
}  // namespace QorvexR
