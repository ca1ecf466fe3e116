// Block kinds as templates (cube collider, kinematic body, tag "Block", the
// blocks' layer, the Block component with its sounds, and its looks), and the
// ground plane.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Core/Template.h"
#include "Scripts/SoundObject.h"

#include <functional>
#include <map>
#include <memory>

#include <string>

namespace Engine {
class Material;
}
namespace Quarrystead::World {
class WorldMesh;
}

namespace Quarrystead::Scenes {

inline constexpr int kBlockLayer = 6;

struct BlockKind {
  std::string name;
  bool isTransparent = false;
  float yaw = 0.0f;  // the template's own turn about +y
  SoundObjectRef buildSound;
  SoundObjectRef breakSound;
  // How it looks; none draws nothing (tests and tools).
  std::shared_ptr<Engine::Material> material;
  // What is told when a block of this kind breaks (a burst of dust); may be empty.
  std::function<void(Engine::vec3)> onBreak;
  // Draws the blocks while they stand (chunk meshes of their visible faces);
  // none: each block draws itself.
  Engine::Ref<World::WorldMesh> worldMesh;
};

Engine::TemplateRef MakeBlockTemplate(const BlockKind& kind);

// Just under the half: a ray hit on the ground lands a hair above or below its
// surface, and at exactly 0.5 the grid rounding would send about one ground tap
// in eight a cell up. 0.005 down keeps every hit in the cell at height 0 and the
// surface well within the 0.51 under a block's centre that counts as touching.
inline constexpr float kGroundSurface = 0.495f;

// A wide ground box tagged "Plane" whose top surface is at y = kGroundSurface,
// so a block standing on it sits at y = 1 and counts as touching the ground.
// With a material, its top surface is drawn with it, the texture repeating once a unit.
Engine::Ref<Engine::GameObject> MakeGround(Engine::Scene& scene, float size = 200.0f,
                                           std::shared_ptr<Engine::Material> material = nullptr);

// Clips already read, by file path (null for a file that failed), so records
// that name the same files share one copy and a bad file is reported once.
using ClipCache = std::map<std::string, std::shared_ptr<Engine::AudioClip>>;

// Loads WAV clips `stem_0`, `stem_1`, ... from a folder into one sound record.
SoundObjectRef LoadSoundRecord(const std::string& folder, const std::string& stem, float minPitch,
                               float maxPitch, float is3d, ClipCache* cache = nullptr);

}  // namespace Quarrystead::Scenes
