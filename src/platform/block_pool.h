// Memory blocks for the large buffers of a book: the cell list's arena and
// the compound file's stream buffer.
//
// Both take their memory in blocks of kPoolBlock bytes, and a book being
// saved releases arena blocks while its stream buffer takes new ones. Each
// thread keeps a few released blocks of that size and hands them out again,
// so that a save neither returns memory to the system nor maps fresh memory
// for every block: fewer changes to the process's memory map (which all its
// threads wait for) and no new page faults on memory already touched.
// New pool blocks are carved from runs of 16 blocks (4 MiB), one allocation
// each, which is freed once all its blocks are released: the system maps
// and unmaps memory once per run instead of once per block, and unmapping
// stops every thread of the process for a moment. Blocks of other sizes
// come from the heap as usual. Sanitised builds keep nothing and carve
// every block on its own, so that a use after release is still caught.
#ifndef QORVEX_PLATFORM_BLOCK_POOL_H
#define QORVEX_PLATFORM_BLOCK_POOL_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace QorvexR::platform {

inline constexpr std::size_t kPoolBlock = 256 * 1024;

struct BlockRun;

// Releases a block of size bytes: a pool block (one of run) is kept by the
// calling thread when there is room, else given back to its run; any other
// is deleted.
struct BlockRelease {
  std::size_t size = 0;
  BlockRun* run = nullptr;
  void operator()(std::uint8_t* p) const noexcept;
};
using Block = std::unique_ptr<std::uint8_t[], BlockRelease>;

// n bytes (n > 0), not cleared: a block kept by this thread when n is
// kPoolBlock, else new memory. Throws std::bad_alloc.
Block AllocateBlock(std::size_t n);

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_BLOCK_POOL_H
