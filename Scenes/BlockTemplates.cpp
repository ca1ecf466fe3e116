// Block and ground wiring shared by the game scene, tools and tests.
#include "Scenes/BlockTemplates.h"

#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Scripts/BuildSystem/Block.h"
#include "Scripts/World/WorldMesh.h"

#include <filesystem>

namespace Quarrystead::Scenes {

// Prepares what the blocks of a kind have in common once, then leaves a build function that adds
// the components to each new object.
Engine::TemplateRef MakeBlockTemplate(const BlockKind& kind) {
  auto t = std::make_shared<Engine::Template>();
  t->name = kind.name;
  t->rotation = Engine::Math::Euler(0, kind.yaw, 0);
  std::shared_ptr<BuildSystem::BlockKindShared> shared;
  // One record serves the blocks built from this template, instead of a listener list in each. It
  // is filled here and captured as const below, so building a block can't alter it.
  if (kind.onBreak || kind.worldMesh) {
    shared = std::make_shared<BuildSystem::BlockKindShared>();
    if (kind.onBreak) shared->breakEvents.AddListener(kind.onBreak);
    // Without a material the block has no look, so the record gets no world mesh to draw it.
    if (kind.material) shared->worldMesh = kind.worldMesh;
  }
  // `kind` is captured by value, so the template may outlive the caller's BlockKind.
  t->build = [kind, shared = std::shared_ptr<const BuildSystem::BlockKindShared>(shared)](Engine::GameObject& o) {
    o.SetTag("Block");
    o.SetLayer(kBlockLayer);
    // No handles kept: a standing block's parts pay no lifelines until asked for.
    o.AddComponentUnheld<Engine::BoxCollider>();
    auto& rb = o.AddComponentUnheld<Engine::Rigidbody>();
    rb.SetMass(1.0f);
    rb.SetDrag(0.1f);
    // A kinematic body isn't moved by gravity or collisions, so placed blocks stay in their cells.
    rb.SetKinematic(true);
    auto& block = o.AddComponentUnheld<BuildSystem::Block>();
    block.isTransparent = kind.isTransparent;
    block.buildSound = kind.buildSound;
    block.breakSound = kind.breakSound;
    block.kind = shared;
    if (kind.material) {
      auto& look = o.AddComponentUnheld<Engine::MeshRenderer>();
      look.SetMesh(Engine::Mesh::Cube());
      look.SetSharedMaterial(kind.material);
    }
  };
  return t;
}

Engine::Ref<Engine::GameObject> MakeGround(Engine::Scene& scene, float size,
                                           std::shared_ptr<Engine::Material> material) {
  auto ground = scene.CreateGameObject("Ground");
  ground->SetTag("Plane");
  // The box is 1 high and centred at 0.495 - 0.5 = -0.005, which puts its top at 0.495.
  ground->transform().SetPosition(Engine::vec3(0, kGroundSurface - 0.5f, 0));
  auto box = ground->AddComponent<Engine::BoxCollider>();
  box->SetSize(Engine::vec3(size, 1.0f, size));
  if (material) {
    auto surface = scene.CreateGameObject("GroundSurface", &ground->transform());
    // Half a unit above the box's centre is its top face: -0.005 + 0.5 = 0.495.
    surface->transform().SetLocalPosition(Engine::vec3(0, 0.5f, 0));
    surface->transform().SetLocalScale(Engine::vec3(size, 1.0f, size));
    // This sets the scale on the material passed in, not on a copy, so other users of that
    // material see it too.
    material->SetTextureScale(Engine::vec2(size));
    auto look = surface->AddComponent<Engine::MeshRenderer>();
    look->SetMesh(Engine::Mesh::Plane());
    look->SetSharedMaterial(material);
  }
  return ground;
}

// Tries the numbered files in turn and stops at the first gap: with build_0, build_1 and build_3
// present, the record holds two clips.
SoundObjectRef LoadSoundRecord(const std::string& folder, const std::string& stem, float minPitch,
                               float maxPitch, float is3d, ClipCache* cache) {
  auto record = std::make_shared<SoundObject>();
  ClipCache local;
  ClipCache& clips = cache ? *cache : local;
  for (int i = 0;; ++i) {
    const std::string path = folder + "/" + stem + "_" + std::to_string(i) + ".wav";
    // The numbers end at the first missing file; a stem without its first file
    // is reported (by the loader, once).
    std::error_code ec;
    const bool present = std::filesystem::exists(path, ec);
    if (!present && i > 0) break;
    // try_emplace adds a null entry for a new path and leaves a known one alone. A file that
    // failed keeps its null, so it isn't loaded again through the same cache.
    auto [it, fresh] = clips.try_emplace(path);
    if (fresh) it->second = Engine::LoadWav(path);
    if (it->second) record->sounds.push_back(it->second);
    // Reached without a file just for number 0, after the loader has had its chance to report it.
    // The record then has no clip from this stem.
    if (!present) break;
  }
  record->minPitch = minPitch;
  record->maxPitch = maxPitch;
  record->is3d = is3d;
  return record;
}

}  // namespace Quarrystead::Scenes
