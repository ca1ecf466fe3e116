// A small block world for tests: ground plane, building manager, one block kind
// with short sounds, and helpers to spawn blocks or place them linked both ways
// to the blocks beside them, as the player's placement does.
#pragma once

#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Scene.h"
#include "Scenes/BlockTemplates.h"
#include "Scenes/BuildingBuilder.h"
#include "Scenes/GroundBuilder.h"
#include "Scripts/BuildSystem/Block.h"
#include "Scripts/BuildSystem/BuildManager.h"
#include "Scripts/CreateSound.h"
#include "Engine/World/StandardServices.h"

#include <set>

namespace Testing {

using Quarrystead::BuildSystem::Block;
using Quarrystead::BuildSystem::BlockRef;

inline SoundObjectRef ShortSound(const std::string& name) {
  auto r = std::make_shared<SoundObject>();
  r->sounds.push_back(Engine::AudioClip::FromSamples(name, 8000, 1, std::vector<float>(400, 0.1f)));
  return r;
}

class BlockWorld {
 public:
  // The game's ground (no sun) and, when asked for, its building manager with
  // no eye to aim through: it keeps the placed list.
  explicit BlockWorld(bool withManager = true) {
    Quarrystead::Scenes::BuildGround(scene, {.sun = false});
    if (withManager)
      manager = Quarrystead::Scenes::BuildBuilding(scene, nullptr, {.progressBar = false, .outlineLook = false})
                    .manager;
    blockTemplate = Quarrystead::Scenes::MakeBlockTemplate(
        {"Stone", false, 0.0f, ShortSound("build_0"), ShortSound("break_0"), nullptr, nullptr, {}});
  }

  // A block that links only through its own start-up search.
  BlockRef Spawn(Engine::vec3 p) {
    auto o = scene.Instantiate(*blockTemplate, p, Engine::Math::kIdentity);
    return o->GetComponent<Block>();
  }

  // A block linked both ways to the placed blocks on its six sides (forward,
  // back, left, right, up, down), added to the manager's list, with its build sound.
  BlockRef Place(Engine::vec3 p) {
    auto b = Spawn(p);
    for (const Engine::vec3& d : Block::directions) {
      const BlockRef other = placedAt(p + d);
      if (!other || other == b || !other->canBuild) continue;
      b->AddNeighbor(other);
      other->AddNeighbor(b);
    }
    placed_.push_back(b);
    if (manager) manager->AddPlacedBlock(b->gameObject().Self());
    b->CreateBuildSound();
    return b;
  }

  void Step(int frames = 1) { scene.Step(frames); }
  std::size_t SoundPlayers() const {
    return scene.FindObjectsOfType<Engine::AudioSource>().size();
  }

  Engine::Scene scene{Engine::StandardServices};
  Engine::Ref<Quarrystead::BuildSystem::BuildManager> manager;
  Engine::TemplateRef blockTemplate;

 private:
  BlockRef placedAt(Engine::vec3 p) const {
    for (const auto& b : placed_)
      if (b && glm::distance(b->transform().position(), p) < 0.5f) return b;
    return nullptr;
  }
  std::vector<BlockRef> placed_;
};

// Blocks by identity: members may be gone, and a freed block's address reused.
using Ids = std::set<const void*>;
inline Ids Members(const BlockRef& b) {
  Ids out;
  b->allBlocksInStructure.ForEach([&](const BlockRef& m) { out.insert(m.Identity()); });
  return out;
}

}  // namespace Testing
