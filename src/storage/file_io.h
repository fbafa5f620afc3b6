// CFileIO: a cache of sixteen 8192-byte blocks over a plain file or a
// compound-file stream. Callers issue many small reads and writes (record
// headers and bodies); the file or stream sees whole-block transfers only.
//
// Sizes and positions are 32-bit: files and streams up to 2^31 - 1 bytes.
#ifndef QORVEX_STORAGE_FILE_IO_H
#define QORVEX_STORAGE_FILE_IO_H

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"

namespace QorvexR {

// The unbuffered stream below a CFileIO attached to a stream (a compound-file
// stream, through a small adapter of its owner). Positions are absolute.
class RawStream {
 public:
  virtual ~RawStream() = default;
  virtual std::int64_t Size() const = 0;
  // New position, or -1.
  virtual std::int64_t Seek(std::int64_t pos) = 0;
  // Bytes transferred, or -1.
  virtual std::int64_t Read(void* buf, std::size_t n) = 0;
  virtual std::int64_t Write(const void* buf, std::size_t n) = 0;
};

class CFileIO {
 public:
  static constexpr std::int32_t kBlockSize = 8192;
  static constexpr std::int32_t kBlockCount = 16;

  // Status codes of dwError() besides 0 and errno values.
  static constexpr std::uint32_t kErrEnd = 0x10001;        // read at or after the end
  static constexpr std::uint32_t kErrBlock = 0x10002;      // block not available during a read
  static constexpr std::uint32_t kErrNotOpen = 0x10003;    // no file or stream attached
  static constexpr std::uint32_t kErrWriteBack = 0x10004;  // block not written back
  static constexpr std::uint32_t kErrSeek = 0x10005;       // bad seek mode or position

  // Creation modes (as the engine names them): 2 create always (write),
  // 3 open existing (read), 4 open always (read and write).
  static constexpr std::uint32_t kCreateAlways = 2;
  static constexpr std::uint32_t kOpenExisting = 3;
  static constexpr std::uint32_t kOpenAlways = 4;

  CFileIO();
  // Attaches a stream (not owned); a stream of 2^31 bytes or more is refused
  // (the object stays closed).
  explicit CFileIO(RawStream* stream);
  // Opens name when it is not empty; stays closed otherwise.
  CFileIO(const std::string& name, std::uint32_t create);
  ~CFileIO();
  CFileIO(const CFileIO&) = delete;
  CFileIO& operator=(const CFileIO&) = delete;

  // Opening an open object writes it back and closes it first.
  bool Open(const std::string& name, std::uint32_t create);
  // Takes over an open descriptor (for files created exclusively).
  bool Open(platform::File file);
  bool Close();

  // Modes: 0 from the start, 1 from the current position, 2 backwards from
  // the end. Returns the new position, 0 on error.
  std::int32_t Seek(std::int32_t off, std::uint32_t mode);
  // Bytes transferred, 0 on error. Write with n = -1 writes the NUL-terminated
  // text in buf without its terminator.
  std::int32_t Read(void* buf, std::int32_t n);
  std::int32_t Write(const void* buf, std::int32_t n);
  // Reads the n bytes at pos into buf in as few transfers as the file or
  // stream allows, past the cache (blocks not yet written back are written
  // first). The position is kept. False for a range outside the file and on
  // an error.
  bool ReadDirect(std::int32_t pos, void* buf, std::int32_t n);

  std::uint32_t dwError() const noexcept { return dwError_; }
  std::int32_t Size() const noexcept { return nSize_; }
  std::int32_t Tell() const noexcept { return nPos_; }
  bool IsOpen() const noexcept { return bOpen_; }

 private:
  struct Block;
  int GetBlock(std::int32_t pos);
  bool BlockWrite(int slot);
  std::int64_t RawSeek(std::int64_t pos);
  std::int64_t RawRead(void* buf, std::size_t n);
  std::int64_t RawWrite(const void* buf, std::size_t n);
  void ResetCache() noexcept;
  bool EnsureBlocks() noexcept;
  // Writes back and closes an open object, then empties the cache.
  bool Detach();
  bool Attach(platform::File file);
  // Records the outcome of a raw transfer; returns it.
  std::int64_t Settle(std::int64_t transferred);
  // Copies n bytes from src (zeros when src is null) into the cache at pos,
  // growing the logical size; false when a block is not available.
  bool Put(std::int32_t pos, const std::uint8_t* src, std::int32_t n);

  std::uint32_t dwError_ = 0;
  platform::File file_;
  bool bOpen_ = false;
  std::unique_ptr<Block[]> blocks_;
  std::int32_t nSize_ = 0;
  std::int32_t nNextSlot_ = 0;
  std::int32_t nPos_ = 0;
  RawStream* stream_ = nullptr;
  // The block used last, for the transfers that stay inside it.
  Block* cur_ = nullptr;
  std::int32_t curBlock_ = -1;
  // Position of the next raw transfer on the file.
  std::int64_t rawPos_ = 0;
};

}  // namespace QorvexR

#endif  // QORVEX_STORAGE_FILE_IO_H
