#include "platform/block_pool.h"

#include <atomic>

namespace QorvexR::platform {

// A run of pool blocks: one allocation carved into kRunBlocks blocks, freed
// when none of them is in use and no thread takes new blocks from it any
// more. live counts the blocks handed out (kept ones included) plus one while
// the run is a thread's current run.
struct BlockRun {
  std::uint8_t* memory = nullptr;
  std::atomic<int> live{0};
};

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define QORVEX_POOL_SANITISED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QORVEX_POOL_SANITISED 1
#endif
#endif

#ifdef QORVEX_POOL_SANITISED
// Every block its own allocation, nothing kept: a use after release is caught.
constexpr int kKeep = 0;
constexpr int kRunBlocks = 1;
#else
constexpr int kKeep = 8;        // 2 MiB a thread at most
constexpr int kRunBlocks = 16;  // 4 MiB a run
#endif

void Unref(BlockRun* run) noexcept {
  if (run->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete[] run->memory;
    delete run;
  }
}

// Set once the thread's kept blocks have been given back at its exit: a block
// released after that (by an object destroyed later) goes straight back to
// its run. Trivially destructible, so it stays readable to the end of the
// thread.
thread_local bool tClosed = false;

struct ThreadBlocks {
  struct Kept {
    std::uint8_t* block;
    BlockRun* run;
  };
  Kept kept[kKeep > 0 ? kKeep : 1] = {};
  int keptCount = 0;
  // The run new blocks are carved from, and how many it has handed out.
  BlockRun* current = nullptr;
  int carved = 0;

  ~ThreadBlocks() {
    for (int i = 0; i < keptCount; ++i) Unref(kept[i].run);
    keptCount = 0;
    if (current != nullptr) Unref(current);
    current = nullptr;
    tClosed = true;
  }

  // A block of the current run, or of a new one. The thread lets go of a
  // run once its last block is handed out. Throws std::bad_alloc.
  Block Carve() {
    if (current == nullptr) {
      auto* run = new BlockRun;
      try {
        run->memory = new std::uint8_t[kPoolBlock * kRunBlocks];
      } catch (...) {
        delete run;
        throw;
      }
      run->live.store(1, std::memory_order_relaxed);  // the thread's hold
      current = run;
      carved = 0;
    }
    BlockRun* run = current;
    run->live.fetch_add(1, std::memory_order_relaxed);
    std::uint8_t* p = run->memory + kPoolBlock * static_cast<std::size_t>(carved++);
    if (carved == kRunBlocks) {
      current = nullptr;
      Unref(run);
    }
    return Block(p, {kPoolBlock, run});
  }
};
thread_local ThreadBlocks tBlocks;

}  // namespace

void BlockRelease::operator()(std::uint8_t* p) const noexcept {
  if (p == nullptr) return;
  if (run == nullptr) {
    delete[] p;
    return;
  }
  if (kKeep > 0 && !tClosed && tBlocks.keptCount < kKeep) {
    tBlocks.kept[tBlocks.keptCount++] = {p, run};
    return;
  }
  Unref(run);
}

Block AllocateBlock(std::size_t n) {
  if (n != kPoolBlock || tClosed) return Block(new std::uint8_t[n], {n, nullptr});
  if (tBlocks.keptCount > 0) {
    const ThreadBlocks::Kept k = tBlocks.kept[--tBlocks.keptCount];
    return Block(k.block, {kPoolBlock, k.run});
  }
  return tBlocks.Carve();
}

}  // namespace QorvexR::platform
