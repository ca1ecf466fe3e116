// The game scene: its parts in order, and the block kinds read from Assets/.
#include "Scenes/GameScene.h"

#include "Engine/Render/Material.h"
#include "Engine/Render/Texture.h"
#include "Scenes/BlockIcons.h"
#include "Scenes/BlockTemplates.h"

#include <fmt/format.h>

#include <map>

namespace Quarrystead::Scenes {

BuildSystem::BlockDataRef GameScene::Kind(const std::string& name) const {
  const BlockKindData* k = FindKind(kinds, name);
  return k ? blockDatas[std::size_t(k - kinds.data())] : nullptr;
}

namespace {

// Every texture, sound and icon is made once however many kinds name it:
// thousands of kinds over a few files start fast and small.
struct SharedFiles {
  std::string assets;
  std::map<std::string, std::shared_ptr<Engine::Texture>> textures;  // null: the file failed
  ClipCache clips;
  std::map<std::string, std::string> icons;  // a look's key -> the sprite drawn for it

  std::shared_ptr<Engine::Texture> Texture(const std::string& name) {
    auto [it, fresh] = textures.try_emplace(name);
    if (fresh && (it->second = Engine::Texture::LoadPng(assets + "/Textures/" + name + ".png")))
      Engine::Texture::Register(name, it->second);  // the block's icon in slots and the grid
    return it->second;
  }
  SoundObjectRef Sound(const std::string& stem, float minPitch, float maxPitch, float is3d) {
    return LoadSoundRecord(assets + "/Sounds", stem, minPitch, maxPitch, is3d, &clips);
  }
  // The sprite of a kind's picture, drawn once per look; its texture without a renderer.
  std::string Icon(const BlockKindData& k, const Engine::Template& block) {
    const std::string look = fmt::format("{}/{}/{}/{}/{}/{}", k.texture, k.color.r, k.color.g,
                                         k.color.b, k.color.a, k.yaw);
    auto [it, fresh] = icons.try_emplace(look);
    if (fresh) it->second = RenderBlockIcon(block, "icon_" + k.name) ? "icon_" + k.name : k.texture;
    return it->second;
  }
};

std::shared_ptr<Engine::Material> TexturedMaterial(SharedFiles& files, const std::string& name,
                                                   const char* shader, Engine::vec4 color) {
  auto m = std::make_shared<Engine::Material>(shader, name);
  m->SetColor(color);
  if (auto t = files.Texture(name)) m->SetMainTexture(t);
  return m;
}

std::shared_ptr<Engine::Material> BlockMaterial(SharedFiles& files, const BlockKindData& k) {
  auto m = TexturedMaterial(files, k.texture,
                            k.transparent ? Engine::Shaders::kIncreaseContrastTransparent
                                          : Engine::Shaders::kLit,
                            k.color);
  if (k.transparent) m->SetFloat("_Alpha", k.color.a);
  return m;
}

// The kinds as templates with their looks, sounds and icons; a broken block of
// any kind puffs dust.
std::vector<BuildSystem::BlockDataRef> MakeKinds(SharedFiles& files, const std::vector<BlockKindData>& kinds,
                                                 const EffectParts& effects,
                                                 const Engine::Ref<World::WorldMesh>& worldMesh) {
  const auto puff = effects.Puff();
  std::vector<BuildSystem::BlockDataRef> out;
  for (const BlockKindData& k : kinds) {
    BlockKind kind{k.name, k.transparent, k.yaw,
                   k.buildSound.empty() ? nullptr : files.Sound(k.buildSound, 0.9f, 1.1f, 1.0f),
                   k.breakSound.empty() ? nullptr : files.Sound(k.breakSound, 0.85f, 1.15f, 1.0f),
                   BlockMaterial(files, k), puff, worldMesh};
    auto data = std::make_shared<BuildSystem::BlockData>();
    data->blockPrefab = MakeBlockTemplate(kind);
    // A drawing of the block when a renderer runs; its texture otherwise, and
    // for see-through kinds, which would hardly show on a clear background.
    data->blockIcon = k.transparent ? k.texture : files.Icon(k, *data->blockPrefab);
    out.push_back(data);
  }
  return out;
}

}  // namespace

GameScene BuildGameScene(Engine::Scene& scene, const GameSceneOptions& options) {
  SharedFiles files{options.assets};
  GameScene g;
  auto loaded = LoadBlockKinds(options.assets + "/blocks.json");
  if (!loaded.error.empty()) {
    g.error = loaded.error;
    return g;
  }
  g.kinds = std::move(loaded.kinds);

  g.ground = BuildGround(scene, {.material = TexturedMaterial(files, "ground", Engine::Shaders::kLit,
                                                              Engine::vec4(1.0f))});
  g.player = BuildPlayer(scene, {.footsteps = files.Sound("footstep", 0.9f, 1.1f, 0.0f),
                                 .phone = options.phone});
  // After the player: in a frame the player reads the flag the watcher left the frame before.
  g.connectivity = BuildConnectivity(scene);
  g.effects = BuildEffects(scene);
  g.building = BuildBuilding(scene, g.player.camera);
  // Standing blocks draw as chunks of their visible faces.
  g.worldMesh = scene.CreateGameObject("WorldMesh")->AddComponent<World::WorldMesh>();
  g.blockDatas = MakeKinds(files, g.kinds, g.effects, g.worldMesh);
  g.inventory = BuildInventory(scene, g.building.manager, g.blockDatas);
  g.gun = BuildGun(scene, {g.player.camera, g.player.controller, g.player.controls->rectTransform()},
                   g.inventory,
                   {.shotSound = files.Sound("shot", 0.95f, 1.05f, 0.0f), .explosions = g.effects.explosions});
  // The inventory's own start selects slot 0, the gun: the game starts with it in hand.
  return g;
}

}  // namespace Quarrystead::Scenes
