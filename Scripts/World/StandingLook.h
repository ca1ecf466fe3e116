// StandingLook: hands a standing block's looks to its scene's WorldMesh while
// the block stands in a whole-unit cell in quarter turns with its kind's
// shared material, and takes them back (its own renderer drawing again) when
// the block breaks, moves, goes, or its renderer's look is changed.
#pragma once

#include "Engine/Core/Component.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace Engine {
class Mesh;
class MeshRenderer;
}  // namespace Engine

namespace Quarrystead::BuildSystem {
class Block;
}

namespace Quarrystead::World {

class WorldMesh;

class StandingLook : public Engine::Component {
 public:
  // The world mesh to join; a block in another scene (an icon's) draws itself.
  Engine::Ref<WorldMesh> world;

  // Drawn by the world mesh now.
  bool inWorldMesh() const { return joined_; }

  // ---- called by the world mesh
  // The block's faces are in a chunk mesh: its own renderer stops drawing.
  void DrawnByChunk();
  // A see-through block shows only these faces of its cube.
  void ShowFaces(std::uint8_t mask);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTransformChanged() override;

 private:
  void Join();
  void Leave();

  Engine::Ref<Engine::MeshRenderer> renderer_;
  Engine::Ref<BuildSystem::Block> block_;
  glm::ivec3 cell_{0};
  bool joined_ : 1 = false;
  bool hidOwnRenderer_ : 1 = false;
  bool seeThrough_ : 1 = false;
  // Once its look was changed by someone else, the block draws itself for good.
  bool drawsItself_ : 1 = false;
  bool applying_ : 1 = false;  // the world mesh is changing the renderer
  std::uint64_t breakListener_ = 0;  // on the block's break events
};

}  // namespace Quarrystead::World
