// CFileIO: sixteen 8192-byte blocks cached over a file or a raw stream.
//
// Mapping of the file (or stream) onto cache blocks:
//
//   OFFSET          SIZE   DESCRIPTION
//   k * 8192        8192   block k; the last block holds size mod 8192 bytes
//
// Only whole blocks (the last one up to the logical size) are read from or
// written to the file: a block is loaded when first touched and written back
// when its slot is reused or the object is closed. The logical size and
// position are kept here; positions are limited to 0 .. 2^31 - 1.
#include "storage/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace QorvexR {

namespace {
// A slot with neither flag is free. kHolds marks a slot whose number is valid, and kDirty marks
// data that the file or stream has not received yet. kDirty is only set on a slot that already
// holds a block.
constexpr std::uint8_t kDirty = 0x01;
constexpr std::uint8_t kHolds = 0x02;
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
constexpr int kBlockShift = 13;
// Block numbers come from a shift and offsets from a mask with kBlockSize - 1, so the size must be
// this power of two. Position 20000 is block 2 (20000 >> 13), offset 3616.
static_assert(CFileIO::kBlockSize == 1 << kBlockShift);
}  // namespace

// Bytes of data past the logical size may be left over from the slot's previous block. They stay
// out of sight because Read stops at nSize_ and Write zeroes any gap before the size grows over
// it.
struct CFileIO::Block {
  std::uint8_t data[kBlockSize];
  std::uint8_t flags;
  std::int32_t number;
};

CFileIO::CFileIO() { EnsureBlocks(); }

// The stream is kept only once its size is accepted, so a refused one leaves the object closed. An
// accepted stream must outlive this object or its Close, which still writes dirty blocks to it.
CFileIO::CFileIO(RawStream* stream) {
  if (!EnsureBlocks()) {
    dwError_ = ENOMEM;
    return;
  }
  if (!stream) {
    dwError_ = kErrNotOpen;
    return;
  }
  std::int64_t size = stream->Size();
  if (size < 0 || size > kMaxSize) {
    dwError_ = size < 0 ? EIO : EFBIG;
    return;
  }
  stream_ = stream;
  nSize_ = static_cast<std::int32_t>(size);
  bOpen_ = true;
}

CFileIO::CFileIO(const std::string& name, std::uint32_t create) {
  if (!EnsureBlocks()) {
    dwError_ = ENOMEM;
    return;
  }
  if (!name.empty()) Open(name, create);
}

// The result of this Close is lost. A caller that must know whether the last blocks were written
// calls Close itself first.
CFileIO::~CFileIO() { Close(); }

bool CFileIO::EnsureBlocks() noexcept {
  if (blocks_) return true;
  try {
    blocks_ = std::make_unique<Block[]>(kBlockCount);  // zeroed
  } catch (...) {
    return false;
  }
  return true;
}

// Drops dirty blocks without writing them, so write-back has to come first. cur_ and curBlock_
// change together; -1 matches no block, which keeps the short paths of Read and Write from using a
// null cur_.
void CFileIO::ResetCache() noexcept {
  if (blocks_)
    for (int i = 0; i < kBlockCount; ++i) blocks_[i].flags = 0;
  nNextSlot_ = 0;
  cur_ = nullptr;
  curBlock_ = -1;
}

// When write-back of the previous file fails, the new open is refused so that the loss is
// reported. The object is closed by then, so a further Open goes ahead.
bool CFileIO::Detach() {
  if (bOpen_ && !Close()) {
    dwError_ = kErrWriteBack;  // the previous file is closed, not complete
    return false;
  }
  dwError_ = 0;
  nSize_ = nPos_ = 0;
  ResetCache();
  if (!EnsureBlocks()) {
    dwError_ = ENOMEM;
    return false;
  }
  return true;
}

bool CFileIO::Open(const std::string& name, std::uint32_t create) {
  if (!Detach()) return false;
  platform::File file;
  bool ok = false;
  switch (create) {
    case kCreateAlways:
      // Read access as well, so that a block written back early can be
      // loaded again; a file that grants writing only is still written.
      ok = file.Open(name, platform::OpenHow::kCreateReadWrite) ||
           (errno == EACCES && file.Open(name, platform::OpenHow::kCreateAlways));
      break;
    case kOpenExisting: ok = file.Open(name, platform::OpenHow::kOpenExisting); break;
    case kOpenAlways: ok = file.Open(name, platform::OpenHow::kOpenAlways); break;
    default: errno = EINVAL; break;
  }
  if (!ok) {
    dwError_ = static_cast<std::uint32_t>(errno);
    return false;
  }
  return Attach(std::move(file));
}

bool CFileIO::Open(platform::File file) {
  if (!Detach()) return false;
  if (!file.IsOpen()) {
    dwError_ = EBADF;
    return false;
  }
  return Attach(std::move(file));
}

// Relies on Detach having run: the position is 0 and no slot holds a block of the previous file.
bool CFileIO::Attach(platform::File file) {
  std::int64_t size = file.Size();
  if (size < 0 || size > kMaxSize) {
    dwError_ = size < 0 ? static_cast<std::uint32_t>(errno) : EFBIG;
    return false;
  }
  file_ = std::move(file);
  stream_ = nullptr;
  rawPos_ = 0;
  nSize_ = static_cast<std::int32_t>(size);
  bOpen_ = true;
  dwError_ = 0;
  return true;
}

bool CFileIO::Close() {
  if (!bOpen_) return true;
  dwError_ = 0;
  bool ok = true;
  for (int i = 0; i < kBlockCount; ++i)
    if (!BlockWrite(i)) ok = false;  // the other blocks are still tried
  dwError_ = ok ? 0 : kErrWriteBack;
  // ok is tested last so that the file is closed even after a failed write-back, whose error code
  // then takes precedence over that of the close.
  if (file_.IsOpen() && !file_.Close() && ok) {
    dwError_ = static_cast<std::uint32_t>(errno);
    ok = false;
  }
  stream_ = nullptr;
  bOpen_ = false;
  ResetCache();
  return ok;
}

std::int32_t CFileIO::Seek(std::int32_t off, std::uint32_t mode) {
  if (!bOpen_) {
    dwError_ = kErrNotOpen;
    return 0;
  }
  // The sum is made in 64 bits so that it can't overflow before the range check. Mode 2 subtracts:
  // off 10 in a 100-byte file gives 90. A position past the end is accepted, and the size stays as
  // it is until something is written there.
  std::int64_t pos;
  switch (mode) {
    case 0: pos = off; break;
    case 1: pos = std::int64_t{nPos_} + off; break;
    case 2: pos = std::int64_t{nSize_} - off; break;
    default: dwError_ = kErrSeek; return 0;
  }
  if (pos < 0 || pos > kMaxSize) {
    dwError_ = kErrSeek;
    return 0;
  }
  nPos_ = static_cast<std::int32_t>(pos);
  dwError_ = 0;
  return nPos_;
}

std::int32_t CFileIO::Read(void* buf, std::int32_t n) {
  if (!bOpen_) {
    dwError_ = kErrNotOpen;
    return 0;
  }
  if (nPos_ >= nSize_) {
    dwError_ = kErrEnd;
    return 0;
  }
  if (n < 0 || (n > 0 && !buf)) {
    dwError_ = EINVAL;
    return 0;
  }
  n = std::min(n, nSize_ - nPos_);
  auto* out = static_cast<std::uint8_t*>(buf);
  const std::int32_t off = nPos_ & (kBlockSize - 1);
  // Short path for a transfer that stays inside the block used last. At position 8190 with n = 10,
  // 8190 + 10 passes 8192, so the loop below takes 2 bytes from block 0 and 8 from block 1.
  if ((nPos_ >> kBlockShift) == curBlock_ && off + n <= kBlockSize) {
    std::memcpy(out, cur_->data + off, static_cast<std::size_t>(n));
    nPos_ += n;
    dwError_ = 0;
    return n;
  }
  std::int32_t left = n;
  while (left > 0) {
    int slot = GetBlock(nPos_ >> kBlockShift);
    if (slot < 0) {
      dwError_ = kErrBlock;
      return 0;
    }
    std::int32_t at = nPos_ & (kBlockSize - 1);
    std::int32_t chunk = std::min(kBlockSize - at, left);
    std::memcpy(out, blocks_[slot].data + at, static_cast<std::size_t>(chunk));
    out += chunk;
    nPos_ += chunk;
    left -= chunk;
  }
  dwError_ = 0;
  return n;
}

bool CFileIO::ReadDirect(std::int32_t pos, void* buf, std::int32_t n) {
  if (!bOpen_) {
    dwError_ = kErrNotOpen;
    return false;
  }
  // Comparing n with nSize_ - pos avoids the overflow that pos + n could have; a pos past the end
  // makes the difference negative and is refused too.
  if (pos < 0 || n < 0 || n > nSize_ - pos || (n > 0 && !buf)) {
    dwError_ = EINVAL;
    return false;
  }
  // The raw read bypasses the cache, so changes held only in dirty blocks must reach the file
  // first. The blocks stay cached.
  if (blocks_)
    for (int i = 0; i < kBlockCount; ++i)
      if (!BlockWrite(i)) return false;
  auto* out = static_cast<std::uint8_t*>(buf);
  std::int64_t done = 0;
  if (RawSeek(pos) != pos) return false;
  while (done < n) {
    const std::int64_t got = RawRead(out + done, static_cast<std::size_t>(n - done));
    if (got <= 0) {
      if (got == 0) dwError_ = kErrEnd;
      return false;
    }
    done += got;
  }
  dwError_ = 0;
  return true;
}

std::int32_t CFileIO::Write(const void* buf, std::int32_t n) {
  if (!bOpen_) {
    dwError_ = kErrNotOpen;
    return 0;
  }
  if (n == -1) {
    n = buf ? static_cast<std::int32_t>(
                  ::strnlen(static_cast<const char*>(buf), static_cast<std::size_t>(kMaxSize)))
            : 0;
  }
  if (n < 0 || (n > 0 && !buf)) {
    dwError_ = EINVAL;
    return 0;
  }
  if (n > kMaxSize - nPos_) {
    dwError_ = kErrWriteBack;  // would pass the largest size
    return 0;
  }
  // Leaves before the gap is filled: an empty write past the end does not grow the file.
  if (n == 0) {
    dwError_ = 0;
    return 0;
  }
  const auto* src = static_cast<const std::uint8_t*>(buf);
  const std::int32_t off = nPos_ & (kBlockSize - 1);
  // A position past the end can lie in the current block too, but must not take this path, since
  // the gap before it would keep stale bytes.
  if ((nPos_ >> kBlockShift) == curBlock_ && off + n <= kBlockSize && nPos_ <= nSize_) {
    std::memcpy(cur_->data + off, src, static_cast<std::size_t>(n));
    cur_->flags |= kDirty;
    nPos_ += n;
    nSize_ = std::max(nSize_, nPos_);
    dwError_ = 0;
    return n;
  }
  // Fills the gap left by a seek past the end with zeros. With size 100 and position 200, a 4-byte
  // write first zeroes 100 to 199, then stores 200 to 203, and the size becomes 204.
  if (nPos_ > nSize_ && !Put(nSize_, nullptr, nPos_ - nSize_)) {
    dwError_ = kErrWriteBack;
    return 0;
  }
  if (!Put(nPos_, src, n)) {
    dwError_ = kErrWriteBack;
    return 0;
  }
  nPos_ += n;
  dwError_ = 0;
  return n;
}

bool CFileIO::Put(std::int32_t pos, const std::uint8_t* src, std::int32_t n) {
  while (n > 0) {
    int slot = GetBlock(pos >> kBlockShift);
    if (slot < 0) return false;
    Block& b = blocks_[slot];
    std::int32_t at = pos & (kBlockSize - 1);
    std::int32_t chunk = std::min(kBlockSize - at, n);
    if (src) {
      std::memcpy(b.data + at, src, static_cast<std::size_t>(chunk));
      src += chunk;
    } else {
      std::memset(b.data + at, 0, static_cast<std::size_t>(chunk));
    }
    b.flags |= kDirty;
    pos += chunk;
    n -= chunk;
    // The size grows chunk by chunk, after GetBlock and not before: loading then never asks for
    // bytes the file lacks, and a block evicted later in the same call is written at its full new
    // length.
    nSize_ = std::max(nSize_, pos);
  }
  return true;
}

// Here pos is a block number, not a byte position. A cached block is used first, then a free slot,
// then the slot whose turn it is, regardless of how recently it was used.
int CFileIO::GetBlock(std::int32_t pos) {
  if (pos == curBlock_) return static_cast<int>(cur_ - blocks_.get());
  int slot = -1;
  for (int i = 0; i < kBlockCount; ++i) {
    const Block& b = blocks_[i];
    if ((b.flags & kHolds) && b.number == pos) {
      cur_ = &blocks_[i];
      curBlock_ = pos;
      return i;
    }
    if (slot < 0 && !(b.flags & kHolds)) slot = i;
  }
  if (slot < 0) {
    slot = nNextSlot_;
    nNextSlot_ = (nNextSlot_ + 1) % kBlockCount;
  }
  Block& b = blocks_[slot];
  if ((b.flags & kDirty) && !BlockWrite(slot)) return -1;  // its data stays cached
  // The slot is about to be overwritten and the load may fail, so the short paths must no longer
  // find the old block in it.
  if (cur_ == &b) {
    cur_ = nullptr;
    curBlock_ = -1;
  }
  b.flags = 0;
  const std::int64_t start = std::int64_t{pos} << kBlockShift;
  // The last block is cut at the logical size: with size 20000, block 2 starts at 16384 and has
  // 3616 bytes. For a block at or after the end the length is not positive and nothing is read.
  const std::int64_t length = std::min(start + kBlockSize, std::int64_t{nSize_}) - start;
  if (length > 0 && (RawSeek(start) != start ||
                     RawRead(b.data, static_cast<std::size_t>(length)) != length)) {
    dwError_ = kErrBlock;  // the slot stays free
    return -1;
  }
  b.flags = kHolds;
  b.number = pos;
  cur_ = &b;
  curBlock_ = pos;
  return slot;
}

// kDirty is cleared only after a complete transfer, so a block that failed to be written can be
// tried again.
bool CFileIO::BlockWrite(int slot) {
  Block& b = blocks_[slot];
  if (!(b.flags & kDirty)) return true;
  const std::int64_t start = std::int64_t{b.number} << kBlockShift;
  const std::int64_t length = std::min(start + kBlockSize, std::int64_t{nSize_}) - start;
  if (length > 0 && (RawSeek(start) != start ||
                     RawWrite(b.data, static_cast<std::size_t>(length)) != length))
    return false;
  b.flags &= static_cast<std::uint8_t>(~kDirty);
  return true;
}

std::int64_t CFileIO::RawSeek(std::int64_t pos) {
  std::int64_t r;
  if (stream_) {
    errno = 0;
    r = stream_->Seek(pos);
  } else {
    // For a file no seek takes place; the position is only noted for the next ReadAt or WriteAt. A
    // stream does its own seek.
    r = (file_.IsOpen() && pos >= 0) ? pos : -1;
    errno = r < 0 ? EBADF : 0;
    if (r >= 0) rawPos_ = r;
  }
  dwError_ = static_cast<std::uint32_t>(r < 0 ? (errno ? errno : EIO) : 0);
  return r;
}

std::int64_t CFileIO::RawRead(void* buf, std::size_t n) {
  // Cleared so that Settle can't report an old errno; a failure that sets none becomes EIO.
  errno = 0;
  return Settle(stream_ ? stream_->Read(buf, n) : file_.ReadAt(rawPos_, buf, n));
}

std::int64_t CFileIO::RawWrite(const void* buf, std::size_t n) {
  errno = 0;
  return Settle(stream_ ? stream_->Write(buf, n) : file_.WriteAt(rawPos_, buf, n));
}

std::int64_t CFileIO::Settle(std::int64_t transferred) {
  // Moves on by the bytes actually transferred, which lets ReadDirect continue after a short read
  // without seeking again.
  if (!stream_ && transferred > 0) rawPos_ += transferred;
  dwError_ = static_cast<std::uint32_t>(transferred < 0 ? (errno ? errno : EIO) : 0);
  return transferred;
}

}  // namespace QorvexR
