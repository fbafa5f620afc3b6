#include "platform/block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace QorvexR::platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
#else
constexpr bool kPooling = true;
#endif

TEST(BlockPool, ABlockReleasedByAThreadServesItsNextRequest) {
  std::uint8_t* first = nullptr;
  {
    Block b = AllocateBlock(kPoolBlock);
    ASSERT_NE(b, nullptr);
    std::memset(b.get(), 0xA5, kPoolBlock);  // the whole block is usable
    first = b.get();
  }
  Block again = AllocateBlock(kPoolBlock);
  if (kPooling) {
    EXPECT_EQ(again.get(), first);
  }
  // A block kept by this thread is never handed to another one.
  again.reset();
  std::uint8_t* other = nullptr;
  std::thread([&] { other = AllocateBlock(kPoolBlock).get(); }).join();
  if (kPooling) {
    EXPECT_NE(other, first);
  }
}

TEST(BlockPool, OtherSizesAndBlocksOutlivingTheirThreadAreFreedAsUsual) {
  Block small = AllocateBlock(4096);
  ASSERT_NE(small, nullptr);
  small.reset();
  // Blocks made on a thread and released after it ended (and after its kept
  // blocks were freed) are deleted, not kept: the sanitised build sees no leak.
  Block moved;
  std::thread([&] {
    Block kept = AllocateBlock(kPoolBlock);
    kept.reset();  // kept by the thread, freed at its exit
    moved = AllocateBlock(kPoolBlock);
  }).join();
  ASSERT_NE(moved, nullptr);
  moved.reset();  // released on this thread: kept here or freed
}

TEST(BlockPool, NewBlocksAreCarvedFromRunsThatOutliveTheirThread) {
  // Sixteen new blocks of a thread lie one after the other in one run; the
  // seventeenth starts the next run. The blocks are released on another
  // thread after their own has ended: each run is freed with its last block.
  std::vector<Block> blocks;
  std::thread([&] {
    for (int i = 0; i < 17; ++i) blocks.push_back(AllocateBlock(kPoolBlock));
  }).join();
  for (Block& b : blocks) {
    ASSERT_NE(b, nullptr);
    std::memset(b.get(), 0x5A, kPoolBlock);
  }
  if (kPooling) {
    for (int i = 1; i < 16; ++i) EXPECT_EQ(blocks[i].get(), blocks[i - 1].get() + kPoolBlock);
  }
  blocks.clear();
}

}  // namespace
}  // namespace QorvexR::platform
