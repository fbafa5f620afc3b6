/*
 * Wraps one POSIX descriptor with a single owner, a negative number meaning no file. Open, move
 * assignment and the destructor run Close first, so taking over a new descriptor does not leak the
 * old one. The transfers loop until the request is complete, resuming after signals and short
 * counts. Writes, syncs and closes also consult the fault hook, so a test can make them fail.
 */
#include "platform/file.h"

#include "platform/fault.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QorvexR::platform {

File::~File() { Close(); }

File& File::operator=(File&& other) noexcept {
  // Without this test a self-assignment would close the descriptor it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::Open(const std::string& path, OpenHow how) {
  // The previous file is closed first, so a failed open leaves the object closed, not on the old
  // file.
  Close();
  int flags = O_CLOEXEC;
  switch (how) {
    case OpenHow::kOpenExisting: flags |= O_RDONLY; break;
    case OpenHow::kOpenReadWrite: flags |= O_RDWR; break;
    case OpenHow::kCreateAlways: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case OpenHow::kOpenAlways: flags |= O_RDWR | O_CREAT; break;
    case OpenHow::kCreateReadWrite: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

int File::Release() noexcept {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

bool File::Close() noexcept {
  if (fd_ < 0) return true;
  // Only a descriptor open for writing has data that a close can lose.
  const bool faultable = FaultHookInstalled() && (::fcntl(fd_, F_GETFL) & O_ACCMODE) != O_RDONLY;
  int rc = ::close(fd_);
  // Cleared whether or not close succeeded: the number may soon belong to another file, so it must
  // not be closed again. A repeated Close returns true.
  fd_ = -1;
  // The real close has already run, so an injected failure leaks no descriptor.
  if (rc == 0 && faultable && InjectFault(FaultPoint::kClose) != 0) rc = -1;
  return rc == 0;
}

std::int64_t File::ReadAt(std::int64_t offset, void* buf, std::size_t n) const {
  if (fd_ < 0 || offset < 0) return -1;
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, offset + static_cast<std::int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file: 100 bytes asked at offset 950 of a 1000-byte file return 50.
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t File::WriteAt(std::int64_t offset, const void* buf, std::size_t n) {
  // The hook is asked once per call, not per pwrite, so a large transfer counts as one write.
  if (fd_ < 0 || offset < 0 || InjectFault(FaultPoint::kWrite) != 0) return -1;
  auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, offset + static_cast<std::int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // Zero bytes written is taken as an error, because retrying could loop without progress.
    if (r == 0) return -1;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t File::Read(void* buf, std::size_t n) {
  if (fd_ < 0) return -1;
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t File::Write(const void* buf, std::size_t n) {
  if (fd_ < 0 || InjectFault(FaultPoint::kWrite) != 0) return -1;
  auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) return -1;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t File::Size() const {
  if (fd_ < 0) return -1;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool File::Truncate(std::int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  int rc;
  do {
    rc = ::ftruncate(fd_, size);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool File::Sync() { return fd_ >= 0 && InjectFault(FaultPoint::kSync) == 0 && ::fsync(fd_) == 0; }

}  // namespace QorvexR::platform
