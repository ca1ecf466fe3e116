// The neighbour searches new blocks will make when they start. A burst of
// blocks (a large placement, a blueprint) starts together in one frame; their
// searches are then worked out together, ahead, and each block's own search
// finds its answers ready.
#pragma once

#include "Engine/Math/Math.h"

#include <vector>

namespace Engine {
class Collider;
class PhysicsWorld;
class Scene;
}  // namespace Engine

namespace Quarrystead::BuildSystem {

class NeighborSearches {
 public:
  static NeighborSearches& Of(Engine::Scene& scene);

  // A block was made (or woke) at `origin` in frame `frame`; it will search from there.
  void Expect(Engine::vec3 origin, int frame);
  // At a search: when many are expected, has their answers worked out now,
  // with what `reader` reads of each hit. Either way the expected ones are
  // forgotten (they start now or search alone).
  void PrepareExpected(Engine::PhysicsWorld& physics, const void* (*reader)(const Engine::Collider&), int frame);
  // Whether what the reader read still holds in frame `frame`: it was read in
  // that frame (blocks leave objects only at a frame's end) and no block has
  // woken since (a block that came onto a hit object would change it).
  bool ReadsHold(int frame) const { return readsHold_ && frame == preparedFrame_; }

  std::size_t expected() const { return origins_.size(); }

  // Fewer searches than this are made one by one.
  static constexpr std::size_t kBatch = 2048;

 private:
  std::vector<Engine::vec3> origins_;
  int frame_ = 0;
  bool readsHold_ = false;
  int preparedFrame_ = -1;
};

}  // namespace Quarrystead::BuildSystem
