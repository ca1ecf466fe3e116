// WorldMesh: draws the standing blocks of its scene from one static mesh per
// chunk and material holding only the faces that can be seen, with shaded
// corners. A chunk is rebuilt in the frame a block in or beside it comes or
// goes; see-through blocks keep their own renderers, showing only the faces
// that are not against a block that hides them or a pane of their own kind.
#pragma once

#include "Engine/Core/Component.h"
#include "Scripts/World/BlockGrid.h"
#include "Scripts/World/ChunkMesher.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Engine {
class GameObject;
class MeshRenderer;
}  // namespace Engine

namespace Quarrystead::World {

}  // namespace Quarrystead::World

namespace Quarrystead::BuildSystem {
class Block;
}

namespace Quarrystead::World {

class WorldMesh : public Engine::Component {
 public:
  // Takes a standing block's look into `cell`. False, with nothing recorded,
  // when another block holds the cell (that block then draws itself).
  bool Add(BuildSystem::Block& who, Engine::MeshRenderer& renderer, glm::ivec3 cell, const BlockLook& look);
  void Remove(glm::ivec3 cell);

  const BlockGrid& grid() const { return grid_; }
  // Chunk meshes (one per chunk and material) and the triangles they hold.
  std::size_t partCount() const;
  std::size_t triangleCount() const;
  // Rebuilds every touched chunk now (otherwise done late in the frame).
  void Rebuild();

  // The cube with only the faces in `mask` (bit f: the cube mesh's face f);
  // it keeps all the cube's corners, so its bounds are the cube's.
  static const std::shared_ptr<Engine::Mesh>& CubeFaces(std::uint8_t mask);

 protected:
  void LateUpdate() override;

 private:
  struct Part {
    Engine::Ref<Engine::GameObject> object;
    std::shared_ptr<Engine::Mesh> mesh;
    Engine::Ref<Engine::MeshRenderer> renderer;
    std::size_t triangles = 0;
  };
  BlockGrid::Id LookId(const BlockLook& look);
  void Touch(glm::ivec3 cell);
  // Puts a chunk's fresh mesh parts (none when it is empty) in its renderers.
  void ShowChunk(glm::ivec3 chunk, std::vector<ChunkPart> fresh);

  std::vector<BlockLook> looks_;
  BlockGrid grid_;
  std::vector<glm::ivec3> dirty_;
  std::unordered_set<std::uint64_t> dirtyKeys_;
  std::unordered_map<std::uint64_t, std::vector<Part>> parts_;  // by chunk
  // See-through blocks by cell: their faces follow their neighbours.
  struct Pane {
    glm::ivec3 cell;
    Engine::Ref<BuildSystem::Block> block;
  };
  std::unordered_map<std::uint64_t, Pane> seeThrough_;
  // Opaque blocks added since the last rebuild: their own renderers go off
  // once their chunk draws them.
  struct Joined {
    Engine::Ref<BuildSystem::Block> block;
    Engine::Ref<Engine::MeshRenderer> renderer;
  };
  std::vector<Joined> joined_;
};

}  // namespace Quarrystead::World
