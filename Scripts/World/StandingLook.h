// StandingLook: a standing block's place in its scene's WorldMesh. While the
// block stands in a whole-unit cell in quarter turns with its kind's shared
// material, the world mesh draws it and its own renderer is off; the block
// takes its look back (its own renderer drawing again) when it breaks, moves,
// goes or is switched off, or when its renderer's look is changed by anyone
// else. Held inside the block and told by it, so it costs a block a few bytes.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace Engine {
class MeshRenderer;
}

namespace Quarrystead::BuildSystem {
class Block;
}

namespace Quarrystead::World {

class StandingLook {
 public:
  // Drawn by the world mesh now.
  bool inWorldMesh() const { return joined_; }

  // ---- told by the block
  // Its components are all there: from now on it hears of its renderer's look
  // changes. True when the block should tell it of moves too.
  bool Awake(BuildSystem::Block& block);
  void Join(BuildSystem::Block& block);
  void Leave(BuildSystem::Block& block);
  // A moved block takes its new cell (or draws itself off the grid).
  void Moved(BuildSystem::Block& block);

  // ---- called by the world mesh
  // The block's faces are in a chunk mesh: its own renderer stops drawing.
  void DrawnByChunk(Engine::MeshRenderer& renderer);
  // A see-through block shows only these faces of its cube.
  void ShowFaces(BuildSystem::Block& block, std::uint8_t mask);

 private:
  static void RendererLookChanged(Engine::MeshRenderer& renderer);

  glm::ivec3 cell_{0};
  bool joined_ : 1 = false;
  bool hidOwnRenderer_ : 1 = false;
  bool seeThrough_ : 1 = false;
  // Once its look was changed by someone else, the block draws itself for good.
  bool drawsItself_ : 1 = false;
  bool applying_ : 1 = false;  // the world mesh is changing the renderer
};

}  // namespace Quarrystead::World
