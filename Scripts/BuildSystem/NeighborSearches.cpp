/*
 * Gathers the points from which new blocks will search and, once at least kBatch are waiting, has
 * the physics world answer them in one pass; smaller groups are simply forgotten.
 */
#include "Scripts/BuildSystem/NeighborSearches.h"

#include "Engine/Core/Scene.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Scripts/BuildSystem/Block.h"

namespace Quarrystead::BuildSystem {

NeighborSearches& NeighborSearches::Of(Engine::Scene& scene) { return scene.Extension<NeighborSearches>(); }

// With frame_ at 10, waiting points are kept in frame 11 but dropped in frame 12.
void NeighborSearches::Expect(Engine::vec3 origin, int frame) {
  // Blocks made and never started (switched off before their first frame)
  // are not kept waiting for.
  if (frame > frame_ + 1) origins_.clear();
  frame_ = frame;
  origins_.push_back(origin);
  readsHold_ = false;
}

void NeighborSearches::PrepareExpected(Engine::PhysicsWorld& physics,
                                       const void* (*reader)(const Engine::Collider&), int frame) {
  if (origins_.empty()) return;
  if (origins_.size() >= kBatch) {
    physics.PrepareAxisRays(origins_, Block::directions, 1.0f, Engine::kDefaultRaycastLayers,
                            Engine::QueryTriggerInteraction::UseGlobal, reader);
    readsHold_ = true;
    preparedFrame_ = frame;
  }
  // Swapping with an empty vector also frees the storage, which clear() would keep after a large
  // burst.
  std::vector<Engine::vec3>().swap(origins_);
}

}  // namespace Quarrystead::BuildSystem
