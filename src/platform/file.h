// Plain files for the rest of the library: an owned POSIX descriptor, always
// opened close-on-exec, with whole-transfer read and write helpers.
#ifndef QORVEX_PLATFORM_FILE_H
#define QORVEX_PLATFORM_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace QorvexR::platform {

// How a file is opened; the names follow the creation modes the engine uses.
enum class OpenHow {
  kOpenExisting,   // read only, the file must exist
  kOpenReadWrite,  // read and write, the file must exist
  kCreateAlways,   // write, created or truncated
  kOpenAlways,     // read and write, created when missing
  kCreateReadWrite,  // read and write, created or truncated
};

class File {
 public:
  File() = default;
  explicit File(int fd) noexcept : fd_(fd) {}
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;

  // Opens path (UTF-8); false with errno set on failure.
  bool Open(const std::string& path, OpenHow how);
  bool IsOpen() const noexcept { return fd_ >= 0; }
  int fd() const noexcept { return fd_; }
  // Gives up ownership of the descriptor.
  int Release() noexcept;
  // Closes the descriptor; false when close reported an error.
  bool Close() noexcept;

  // Positional transfers that retry short reads and writes. Read returns the
  // bytes read (less than n only at the end of the file) or -1 on an error;
  // Write returns n or -1.
  std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) const;
  std::int64_t WriteAt(std::int64_t offset, const void* buf, std::size_t n);
  // Sequential transfers from the descriptor's own position.
  std::int64_t Read(void* buf, std::size_t n);
  std::int64_t Write(const void* buf, std::size_t n);
  // Size in bytes, or -1.
  std::int64_t Size() const;
  bool Truncate(std::int64_t size);
  bool Sync();

 private:
  int fd_ = -1;
};

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_FILE_H
