// Block kinds as templates, with the pitch ranges the game plays their sounds at.
#include "Scenes/BlockKindsBuilder.h"

#include "Engine/Render/Material.h"
#include "Scenes/BlockTemplates.h"

namespace Quarrystead::Scenes {

std::shared_ptr<Engine::Material> BlockKindMaterial(AssetFiles& files, const BlockKindData& k) {
  auto m = files.Material(k.texture,
                          k.transparent ? Engine::Shaders::kIncreaseContrastTransparent : Engine::Shaders::kLit,
                          k.color);
  if (k.transparent) m->SetFloat("_Alpha", k.color.a);
  return m;
}

BlockKindParts BuildBlockKinds(Engine::Scene& scene, AssetFiles& files, const std::vector<BlockKindData>& kinds,
                               const EffectParts& effects) {
  BlockKindParts parts;
  // Standing blocks draw as chunks of their visible faces.
  parts.worldMesh = scene.CreateGameObject("WorldMesh")->AddComponent<World::WorldMesh>();
  const auto puff = effects.Puff();
  for (const BlockKindData& k : kinds) {
    BlockKind kind{k.name, k.transparent, k.yaw,
                   k.buildSound.empty() ? nullptr : files.Sound(k.buildSound, 0.9f, 1.1f, 1.0f),
                   k.breakSound.empty() ? nullptr : files.Sound(k.breakSound, 0.85f, 1.15f, 1.0f),
                   BlockKindMaterial(files, k), puff, parts.worldMesh};
    auto data = std::make_shared<BuildSystem::BlockData>();
    data->blockPrefab = MakeBlockTemplate(kind);
    // The picture the icon tool made of the kind, see-through kinds included.
    data->blockIcon = files.Icon(k.name, k.texture);
    parts.blockDatas.push_back(data);
  }
  return parts;
}

}  // namespace Quarrystead::Scenes
