// Number keys 1..9 choose the block kind to place (until the inventory exists).
#pragma once

#include "Engine/Core/Component.h"
#include "Scripts/BuildSystem/BlockData.h"
#include "Scripts/BuildSystem/BuildManager.h"

#include <vector>

class BlockHotkeys : public Engine::Component {
 public:
  Engine::Ref<Quarrystead::BuildSystem::BuildManager> buildManager;
  std::vector<Quarrystead::BuildSystem::BlockDataRef> blockDatas;

 protected:
  void Update() override;
};
