// The player's building tool, one per game scene, reachable through Instance.
// This holds its core: the list of placed blocks and the hand-back of every
// broken block for removal.
#pragma once

#include "Engine/Core/Component.h"
#include "Scripts/BuildSystem/PlacedBlockList.h"

namespace Quarrystead::BuildSystem {

class BuildManager : public Engine::Component {
 public:
  // The manager created last; never cleared.
  static Engine::Ref<BuildManager> Instance;

  // Takes a broken block back: drops it from the placed list and starts its
  // removal, now-ish (next frame) or after 1 to 3 seconds.
  void DestroyBlock(const Engine::Ref<Engine::GameObject>& block, bool destroyAfterTime);

  // Records a block placed by this manager.
  void AddPlacedBlock(const Engine::Ref<Engine::GameObject>& block) { placedBlocks.Add(block); }
  const PlacedBlockList& PlacedBlocks() const { return placedBlocks; }
  bool isBlockBreaking() const { return blockBreaking; }

 protected:
  void Awake() override;

 private:
  PlacedBlockList placedBlocks;
  // A block has been handed back since the last touch ended.
  bool blockBreaking = false;
};

}  // namespace Quarrystead::BuildSystem
