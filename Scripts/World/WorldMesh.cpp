// Chunk bookkeeping: which chunks a change touches, and their meshes as
// renderers of the scene (one static mesh each, drawn with the kind's material).
#include "Scripts/World/WorldMesh.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/ParallelRanges.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/VectorSlack.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Texture.h"
#include "Scripts/BuildSystem/Block.h"

#include <algorithm>
#include <array>

namespace Quarrystead::World {

namespace {

// Whether every pixel of the material is solid in the opaque pass (which drops
// those below half opacity, letting what is behind show).
bool Solid(const Engine::Material& m) {
  if (m.isTransparent() || m.color().a < 0.5f) return false;
  const auto& texture = m.mainTexture();
  if (!texture) return true;
  const auto& rgba = texture->pixels().rgba;
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (float(rgba[i]) / 255.0f * m.color().a < 0.5f) return false;
  return true;
}

}  // namespace

const std::shared_ptr<Engine::Mesh>& WorldMesh::CubeFaces(std::uint8_t mask) {
  static std::array<std::shared_ptr<Engine::Mesh>, 64> made;
  auto& slot = made[mask & 0x3F];
  if (!slot) {
    const auto& cube = *Engine::Mesh::Cube();
    std::vector<std::uint32_t> indices;
    for (std::size_t f = 0; f < 6; ++f)
      if (mask & (1u << f))
        indices.insert(indices.end(), cube.indices().begin() + std::ptrdiff_t(f * 6),
                       cube.indices().begin() + std::ptrdiff_t(f * 6 + 6));
    slot = std::make_shared<Engine::Mesh>("CubeFaces", cube.vertices(), std::move(indices));
  }
  return slot;
}

BlockGrid::Id WorldMesh::LookId(const BlockLook& look) {
  for (std::size_t i = 0; i < looks_.size(); ++i)
    if (looks_[i].material == look.material && looks_[i].rotation == look.rotation) return BlockGrid::Id(i + 1);
  BlockLook l = look;
  l.hides = !l.seeThrough && Solid(*l.material);
  looks_.push_back(l);
  return BlockGrid::Id(looks_.size());
}

bool WorldMesh::Add(BuildSystem::Block& who, Engine::MeshRenderer& renderer, glm::ivec3 cell,
                    const BlockLook& look) {
  if (grid_.Get(cell) != 0 || looks_.size() >= 0xFFFF) return false;
  grid_.Set(cell, LookId(look));
  if (look.seeThrough)
    seeThrough_[BlockGrid::Key(cell)] = {cell, who.Self<BuildSystem::Block>()};
  else
    joined_.push_back({who.Self<BuildSystem::Block>(), renderer.Self<Engine::MeshRenderer>()});
  Touch(cell);
  return true;
}

void WorldMesh::Remove(glm::ivec3 cell) {
  if (grid_.Get(cell) == 0) return;
  grid_.Set(cell, 0);
  seeThrough_.erase(BlockGrid::Key(cell));
  Touch(cell);
}

void WorldMesh::Touch(glm::ivec3 cell) {
  // A cell shapes the faces and corners of the cells around it: every chunk
  // whose padded copy holds it is rebuilt.
  const glm::ivec3 lo = BlockGrid::ChunkOf(cell - 1), hi = BlockGrid::ChunkOf(cell + 1);
  for (int z = lo.z; z <= hi.z; ++z)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int x = lo.x; x <= hi.x; ++x)
        if (dirtyKeys_.insert(BlockGrid::Key({x, y, z})).second) dirty_.emplace_back(x, y, z);
}

void WorldMesh::LateUpdate() { Rebuild(); }

void WorldMesh::Rebuild() {
  if (dirty_.empty()) return;
  // A chunk's mesh comes from the grid alone, which nothing changes meanwhile:
  // the many chunks of a large placement are meshed on several threads, each
  // taking the next chunk when done with one (full and empty chunks differ a
  // lot), then handed to their renderers here, in order.
  std::vector<std::vector<ChunkPart>> fresh(dirty_.size());
  Engine::ParallelChunks(dirty_.size(), 1, 4, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (grid_.Count(dirty_[i]) != 0) fresh[i] = MeshChunk(grid_, dirty_[i], looks_);
  });
  for (std::size_t i = 0; i < dirty_.size(); ++i) ShowChunk(dirty_[i], std::move(fresh[i]));
  for (auto& [_, pane] : seeThrough_)
    if (pane.block && dirtyKeys_.count(BlockGrid::Key(BlockGrid::ChunkOf(pane.cell))))
      pane.block->standingLook().ShowFaces(*pane.block, SeeThroughFaces(grid_, pane.cell, looks_));
  for (auto& [block, renderer] : joined_)
    if (block && renderer) block->standingLook().DrawnByChunk(*renderer);
  // A large placement's lists go once it is drawn.
  joined_.clear();
  Engine::ReleaseSlack(joined_);
  dirty_.clear();
  Engine::ReleaseSlack(dirty_);
  dirtyKeys_.clear();
}

void WorldMesh::ShowChunk(glm::ivec3 chunk, std::vector<ChunkPart> fresh) {
  const std::uint64_t key = BlockGrid::Key(chunk);
  std::vector<Part>& parts = parts_[key];
  std::vector<Part> kept;
  for (ChunkPart& f : fresh) {
    auto same = std::find_if(parts.begin(), parts.end(), [&](const Part& p) {
      return p.renderer && p.renderer->sharedMaterial().get() == f.material;
    });
    Part part;
    if (same != parts.end()) {
      part = std::move(*same);
      parts.erase(same);
    } else {
      auto material = std::find_if(looks_.begin(), looks_.end(),
                                   [&](const BlockLook& l) { return l.material.get() == f.material; });
      part.object = scene().CreateGameObject("Chunk", &transform());
      part.mesh = std::make_shared<Engine::Mesh>("Chunk", std::vector<Engine::Vertex>{},
                                                 std::vector<std::uint32_t>{});
      part.renderer = part.object->AddComponent<Engine::MeshRenderer>();
      part.renderer->SetSharedMaterial(material->material);
    }
    part.triangles = f.indices.size() / 3;
    part.mesh->SetData(std::move(f.vertices), std::move(f.indices));
    // Joining again measures the new shape for culling.
    part.renderer->SetMesh(part.mesh);
    kept.push_back(std::move(part));
  }
  for (Part& gone : parts)
    if (gone.object) scene().Destroy(*gone.object);
  if (kept.empty())
    parts_.erase(key);
  else
    parts = std::move(kept);
}

std::size_t WorldMesh::partCount() const {
  std::size_t n = 0;
  for (const auto& [_, parts] : parts_) n += parts.size();
  return n;
}

std::size_t WorldMesh::triangleCount() const {
  std::size_t n = 0;
  for (const auto& [_, parts] : parts_)
    for (const Part& p : parts) n += p.triangles;
  return n;
}


}  // namespace Quarrystead::World
