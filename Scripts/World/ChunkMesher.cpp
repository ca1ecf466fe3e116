// Face culling and corner shading over a padded copy of the chunk.
#include "Scripts/World/ChunkMesher.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace Quarrystead::World {

namespace {

using Id = BlockGrid::Id;

glm::ivec3 Whole(glm::vec3 v) { return glm::ivec3(glm::round(v)); }

// Whether a face of `self` shows against the block `other` beside it.
bool FaceShows(const BlockLook& self, Id other, const std::vector<BlockLook>& looks) {
  if (other == 0) return true;
  const BlockLook& o = looks[other - 1];
  if (o.hides) return false;
  // Two panes of one see-through kind make one pane.
  return !(self.seeThrough && o.seeThrough && o.material == self.material);
}

struct Padded {
  std::vector<Id> ids;
  Id At(glm::ivec3 local) const { return ids[std::size_t(BlockGrid::PaddedIndex(local.x, local.y, local.z))]; }
};

// Corner shading: the two side neighbours and the diagonal one in the layer the
// face looks into. Both sides filled hide the diagonal (the corner is closed).
int Crowding(const Padded& p, const std::vector<BlockLook>& looks, glm::ivec3 front, glm::ivec3 side1,
             glm::ivec3 side2) {
  auto hides = [&](glm::ivec3 c) {
    const Id id = p.At(c);
    return id != 0 && looks[id - 1].hides;
  };
  const bool a = hides(front + side1), b = hides(front + side2);
  if (a && b) return 3;
  return int(a) + int(b) + int(hides(front + side1 + side2));
}

}  // namespace

std::vector<ChunkPart> MeshChunk(const BlockGrid& grid, glm::ivec3 chunk, const std::vector<BlockLook>& looks) {
  std::vector<ChunkPart> parts;
  static thread_local Padded p;
  grid.Padded(chunk, p.ids);
  const auto& cube = *Engine::Mesh::Cube();
  const auto& cv = cube.vertices();
  const glm::ivec3 origin = chunk * BlockGrid::kSide;
  auto partFor = [&](const Engine::Material* m) -> ChunkPart& {
    for (ChunkPart& part : parts)
      if (part.material == m) return part;
    parts.push_back({m, {}, {}});
    return parts.back();
  };
  for (int z = 0; z < BlockGrid::kSide; ++z)
    for (int y = 0; y < BlockGrid::kSide; ++y)
      for (int x = 0; x < BlockGrid::kSide; ++x) {
        const glm::ivec3 local(x, y, z);
        const Id id = p.At(local);
        if (id == 0) continue;
        const BlockLook& look = looks[id - 1];
        if (look.seeThrough) continue;
        ChunkPart* part = nullptr;
        for (std::size_t f = 0; f < cv.size() / 4; ++f) {
          const glm::ivec3 n = Whole(look.rotation * cv[f * 4].normal);
          if (!FaceShows(look, p.At(local + n), looks)) continue;
          if (part == nullptr) part = &partFor(look.material.get());
          const glm::vec3 centre = glm::vec3(origin + local);
          const auto base = std::uint32_t(part->vertices.size());
          int crowd[4];
          for (int k = 0; k < 4; ++k) {
            const Engine::Vertex& v = cv[f * 4 + std::size_t(k)];
            const glm::vec3 offset = look.rotation * v.position;
            // The corner's two directions across the face.
            const glm::ivec3 s = Whole(glm::sign(offset)) * (glm::ivec3(1) - glm::abs(n));
            glm::ivec3 s1(0), s2(0);
            for (int axis = 0, found = 0; axis < 3; ++axis) {
              if (s[axis] == 0) continue;
              (found++ == 0 ? s1 : s2)[axis] = s[axis];
            }
            crowd[k] = Crowding(p, looks, local + n, s1, s2);
            const float shade = kCornerShade[crowd[k]];
            part->vertices.push_back(
                {centre + offset, look.rotation * v.normal, v.uv, glm::vec4(shade, shade, shade, 1.0f)});
          }
          // Split the quad along the diagonal through the more crowded corners,
          // so a lone dark corner fades evenly over both triangles.
          if (crowd[0] + crowd[2] >= crowd[1] + crowd[3])
            part->indices.insert(part->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
          else
            part->indices.insert(part->indices.end(),
                                 {base + 1, base + 2, base + 3, base + 1, base + 3, base});
        }
      }
  return parts;
}

std::uint8_t SeeThroughFaces(const BlockGrid& grid, glm::ivec3 cell, const std::vector<BlockLook>& looks) {
  const Id id = grid.Get(cell);
  if (id == 0) return 0x3F;
  const BlockLook& look = looks[id - 1];
  const auto& cv = Engine::Mesh::Cube()->vertices();
  std::uint8_t mask = 0;
  for (std::size_t f = 0; f < cv.size() / 4; ++f) {
    const glm::ivec3 n = Whole(look.rotation * cv[f * 4].normal);
    if (FaceShows(look, grid.Get(cell + n), looks)) mask |= std::uint8_t(1u << f);
  }
  return mask;
}

}  // namespace Quarrystead::World
