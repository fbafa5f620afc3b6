#include "platform/block_pool.h"

namespace QorvexR::platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kKeep = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kKeep = 0;
#else
constexpr int kKeep = 8;  // 2 MiB a thread at most
#endif
#else
constexpr int kKeep = 8;  // 2 MiB a thread at most
#endif

// Set once the thread's kept blocks have been freed at its exit: a block
// released after that (by an object destroyed later) is deleted. Trivially
// destructible, so it stays readable to the end of the thread.
thread_local bool tClosed = false;

struct Kept {
  std::uint8_t* blocks[kKeep > 0 ? kKeep : 1] = {};
  int count = 0;
  ~Kept() {
    for (int i = 0; i < count; ++i) delete[] blocks[i];
    count = 0;
    tClosed = true;
  }
};
thread_local Kept tKept;

}  // namespace

void BlockRelease::operator()(std::uint8_t* p) const noexcept {
  if (p == nullptr) return;
  if (kKeep > 0 && size == kPoolBlock && !tClosed && tKept.count < kKeep) {
    tKept.blocks[tKept.count++] = p;
    return;
  }
  delete[] p;
}

Block AllocateBlock(std::size_t n) {
  if (kKeep > 0 && n == kPoolBlock && !tClosed && tKept.count > 0) return Block(tKept.blocks[--tKept.count], {n});
  return Block(new std::uint8_t[n], {n});
}

}  // namespace QorvexR::platform
