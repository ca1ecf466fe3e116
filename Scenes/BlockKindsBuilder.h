// The block kinds of the game scene: each kind read from blocks.json as a
// template with its look, sounds and icon, standing blocks drawn by one world
// mesh, and a puff of dust when one breaks.
#pragma once

#include "Engine/Core/Scene.h"
#include "Scenes/AssetFiles.h"
#include "Scenes/BlockKinds.h"
#include "Scenes/EffectsBuilder.h"
#include "Scripts/BuildSystem/BlockData.h"
#include "Scripts/World/WorldMesh.h"

#include <vector>

namespace Quarrystead::Scenes {

struct BlockKindParts {
  Engine::Ref<World::WorldMesh> worldMesh;            // draws the standing blocks
  std::vector<BuildSystem::BlockDataRef> blockDatas;  // in the order of the kinds
};

// The look of a kind: its texture in its colour, see-through kinds blended.
std::shared_ptr<Engine::Material> BlockKindMaterial(AssetFiles& files, const BlockKindData& k);

BlockKindParts BuildBlockKinds(Engine::Scene& scene, AssetFiles& files, const std::vector<BlockKindData>& kinds,
                               const EffectParts& effects);

}  // namespace Quarrystead::Scenes
