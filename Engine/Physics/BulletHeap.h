// Bullet's memory: its small blocks from a pool of their own, the rest
// straight from the C heap.
#pragma once

#include <cstddef>

namespace Engine::detail {

// Bullet's own aligned allocator pads every block by its alignment and a
// pointer so that it can align it by hand: 23 bytes on each collision object,
// broadphase proxy and tree node. Instead, blocks of up to 128 bytes (Bullet's
// broadphase proxies and tree nodes, 16-aligned) come unpadded from a pool
// whose memory is filled 512 KB at a time (a large placement makes a hundred
// thousand of them in one frame, and would otherwise fault in a page every
// 4 KB); larger or wider-aligned ones come from the C heap. Installed once,
// before main, so that every block Bullet frees came from the same allocator;
// calling this again changes nothing.
void UseHeapForBullet();

// Blocks for many of Bullet's objects of one size made together (a large
// batch's proxies, tree leaves and nodes): each is what Bullet's allocator
// would give (16-byte aligned, freed on its own), taken from the pool up to
// 256 at a time under one lock instead of one lock each. `count`: how many
// will be asked for (more come one at a time).
class BulletBlocks {
 public:
  BulletBlocks(std::size_t bytes, std::size_t count) : bytes_(bytes), left_(count) {}
  ~BulletBlocks();  // gives back any taken and not handed out
  BulletBlocks(const BulletBlocks&) = delete;
  BulletBlocks& operator=(const BulletBlocks&) = delete;

  void* Next();

 private:
  std::size_t bytes_;
  std::size_t left_;  // still to be taken
  std::size_t at_ = 0, taken_ = 0;
  void* blocks_[256];
};

// Bytes of the pool's blocks in use (0 under the address sanitizer, where every
// block is a heap block): for counts of what long play keeps.
std::size_t BulletBytesInUse();

}  // namespace Engine::detail
