// The game scene's objects and their editor values.
#include "Scenes/GameScene.h"

#include "Engine/Audio/AudioListener.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Scenes/BlockTemplates.h"
#include "Scenes/PlayerRig.h"
#include "Scenes/BlockIcons.h"
#include "Scenes/Bursts.h"
#include "Scenes/InventoryRig.h"
#include "Scripts/CreateParticles.h"

#include <fmt/format.h>

#include <map>

namespace Quarrystead::Scenes {

using Engine::vec2;
using Engine::vec3;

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

void MakeSun(Engine::Scene& scene) {
  auto sun = scene.CreateGameObject("Sun");
  sun->transform().SetRotation(Engine::Math::Euler(50, -35, 0));
  sun->AddComponent<Engine::Light>();
}

// The hold-to-break bar: a dark frame with a fill that grows from its centre.
void MakeProgressBar(Engine::Scene& scene, GameScene& g) {
  g.canvas = scene.CreateGameObject("Canvas")->AddComponent<Engine::Canvas>();
  auto bar = Engine::RectTransform::Create(scene, "ProgressBar", g.canvas->rectTransform().Get());
  bar->Set(vec2(0.5f), vec2(0.5f), vec2(0.5f), vec2(110, 14));
  auto frame = bar->gameObject().AddComponent<Engine::Image>();
  frame->color = {0.05f, 0.05f, 0.06f, 0.75f};
  frame->raycastTarget = false;
  auto fill = Engine::RectTransform::Create(scene, "ProgressBarFill", bar.Get());
  fill->Set(vec2(0.5f), vec2(0.5f), vec2(0.5f), vec2(104, 8));
  auto fillImage = fill->gameObject().AddComponent<Engine::Image>();
  fillImage->color = {0.98f, 0.78f, 0.22f, 1.0f};
  fillImage->raycastTarget = false;
  fill->transform().SetLocalScale(vec3(0.0f));
  bar->gameObject().SetActive(false);
  g.manager->progressBar = bar->gameObject().Self();
  g.manager->progressBarFill = fill->gameObject().Self();
  g.manager->canvasRectTransform = g.canvas->rectTransform();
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

  MakeGround(scene, 200.0f,
             TexturedMaterial(files, "ground", Engine::Shaders::kLit, Engine::vec4(1.0f)));
  MakeSun(scene);
  auto rig = BuildPlayer(scene, vec3(0.5f, 0.5f, -5.0f),
                         files.Sound("footstep", 0.9f, 1.1f, 0.0f), options.phone);
  g.player = rig.player;
  g.camera = rig.camera;

  g.manager = scene.CreateGameObject("BuildManager")->AddComponent<BuildSystem::BuildManager>();
  g.manager->placementLayer = Engine::LayerMask::GetMask({"Default", "Block"});
  g.manager->maxPlacementDistance = 12.0f;
  g.manager->blockHeight = 1.0f;
  g.manager->playerCamera = g.camera->gameObject().Self();
  auto outline = std::make_shared<Engine::Template>();
  outline->name = "Outline";
  outline->scale = vec3(1.04f);
  auto outlineLook = std::make_shared<Engine::Material>(Engine::Shaders::kUnlitColor, "Outline");
  outlineLook->SetColor({0.08f, 0.08f, 0.1f, 1.0f});
  outline->build = [outlineLook](Engine::GameObject& o) {
    o.SetTag("Outline");
    auto look = o.AddComponent<Engine::MeshRenderer>();
    look->SetMesh(Engine::Mesh::WireCube());
    look->SetSharedMaterial(outlineLook);
  };
  g.manager->outlinePrefab = outline;
  MakeProgressBar(scene, g);

  // A puff of dust wherever a block breaks.
  auto dust = scene.CreateGameObject("BlockDust")->AddComponent<CreateParticles>();
  dust->particles = BurstTemplate(
      "BlockDust", {{0.62f, 0.58f, 0.52f, 0.9f}, {0.4f, 0.37f, 0.33f, 0.9f}, 1, 3, 0.08f, 0.2f, 0.8f, 160});
  std::weak_ptr<CreateParticles> weakDust = dust.Shared();
  auto puff = [weakDust](vec3 at) {
    if (auto d = weakDust.lock(); d && d->IsAlive()) d->Create(at);
  };
  for (const BlockKindData& k : g.kinds) {
    BlockKind kind{k.name, k.transparent, k.yaw,
                   k.buildSound.empty() ? nullptr : files.Sound(k.buildSound, 0.9f, 1.1f, 1.0f),
                   k.breakSound.empty() ? nullptr : files.Sound(k.breakSound, 0.85f, 1.15f, 1.0f),
                   BlockMaterial(files, k), puff};
    auto data = std::make_shared<BuildSystem::BlockData>();
    data->blockPrefab = MakeBlockTemplate(kind);
    // A drawing of the block when a renderer runs; its texture otherwise, and
    // for see-through kinds, which would hardly show on a clear background.
    data->blockIcon = k.transparent ? k.texture : files.Icon(k, *data->blockPrefab);
    g.blockDatas.push_back(data);
  }
  auto inventory = BuildInventory(scene, g.manager, g.blockDatas, g.camera, g.player,
                                  files.Sound("shot", 0.95f, 1.05f, 0.0f));
  g.inventory = inventory.inventory;
  // The game starts on the gun slot; an empty block slot opens the grid.
  g.inventory->SelectSlot(0);
  return g;
}

}  // namespace Quarrystead::Scenes
