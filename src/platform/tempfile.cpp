#include "platform/tempfile.h"

#include "platform/fault.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace QorvexR::platform {
namespace {

constexpr int kCreateAttempts = 128;

// A name generator that differs between processes and between calls.
std::uint32_t NextUnique() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = [] {
    std::uint64_t s = static_cast<std::uint64_t>(::getpid()) << 32;
    s ^= static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    try {
      std::random_device rd;
      s ^= (static_cast<std::uint64_t>(rd()) << 16) ^ rd();
    } catch (...) {
      // The clock and the process id remain.
    }
    return s;
  }();
  // splitmix64 of seed + counter.
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}

// Flushes the directory entry of path; false when it cannot (the rename it
// follows is done either way, so this never throws).
bool SyncDirectoryOf(const std::string& path) noexcept {
  const std::size_t slash = path.rfind('/');
  std::string dir;
  try {
    dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  } catch (...) {
    return false;
  }
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  if (env && *env) {
    struct stat st;
    if (::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string dir(env);
      while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      return dir;
    }
  }
  return "/tmp";
}

int CreateTempFile(const std::string& dir, std::string_view prefix, File& file,
                   std::string& path) {
  if (prefix.find('/') != std::string_view::npos ||
      prefix.find('\0') != std::string_view::npos)
    return -EINVAL;
  std::string base = dir.empty() ? TempDirectory() : dir;
  if (base.back() != '/') base.push_back('/');
  base.append(prefix);
  int err = EEXIST;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(NextUnique()));
    std::string name = base + hex + ".tmp";
    int fd;
    do {
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      file = File(fd);
      path = std::move(name);
      return 0;
    }
    err = errno;
    if (err != EEXIST) break;
  }
  return -err;
}

bool RemoveFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

bool ReplaceFile(const std::string& from, const std::string& to, bool keep_mode_of_target) {
  // An existing file is replaced only by a copy already on the disk, so that
  // a crash leaves the old file or the new one, never an empty one. A new
  // name has nothing to lose and is not flushed.
  struct stat target;
  const bool replacing = ::stat(to.c_str(), &target) == 0;
  {
    File f;
    if (!f.Open(from, OpenHow::kOpenExisting)) return false;
    if (replacing && !f.Sync()) return false;
    if (keep_mode_of_target && replacing && ::fchmod(f.fd(), target.st_mode & 0777) != 0) return false;
    if (!f.Close()) return false;
  }
  if (InjectFault(FaultPoint::kRename) != 0 || ::rename(from.c_str(), to.c_str()) != 0) return false;
  if (replacing) SyncDirectoryOf(to);  // durability of the new name; the rename itself is done
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  try {
    std::error_code ec;
    bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
  } catch (...) {
    return false;
  }
}

}  // namespace QorvexR::platform
