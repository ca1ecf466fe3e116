// ChunkMesher: the faces of one chunk's standing blocks that something could
// see, as one mesh per material, with each corner darkened by the blocks that
// crowd it (ambient occlusion baked into the vertex colour).
#pragma once

#include "Engine/Render/Mesh.h"
#include "Scripts/World/BlockGrid.h"

#include <glm/mat3x3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {
class Material;
}

namespace Quarrystead::World {

// How the blocks of one kind in one orientation look.
struct BlockLook {
  std::shared_ptr<Engine::Material> material;
  glm::mat3 rotation{1.0f};  // quarter turns only: every entry 0, 1 or -1
  // Covers whatever lies behind its faces (opaque, no cut-out texels).
  bool hides = true;
  // Drawn blended after the opaque pass, by its own renderer.
  bool seeThrough = false;
};

struct ChunkPart {
  const Engine::Material* material = nullptr;  // of the looks in `looks`
  std::vector<Engine::Vertex> vertices;
  std::vector<std::uint32_t> indices;
};

// Brightness of a corner with 0 to 3 crowding blocks.
inline constexpr float kCornerShade[4] = {1.0f, 0.8f, 0.66f, 0.54f};

// The visible faces of the chunk's opaque looks (looks[id - 1] for grid id),
// one part per material, in the order the materials were first met.
std::vector<ChunkPart> MeshChunk(const BlockGrid& grid, glm::ivec3 chunk, const std::vector<BlockLook>& looks);

// Which faces of the unit cube (bit f for the cube mesh's face f) a see-through
// block at `cell` shows: not those against a block that hides, nor those
// against a block of its own material.
std::uint8_t SeeThroughFaces(const BlockGrid& grid, glm::ivec3 cell, const std::vector<BlockLook>& looks);

}  // namespace Quarrystead::World
