// Face culling and corner shading over a padded copy of the chunk.
#include "Scripts/World/ChunkMesher.h"

#include <glm/geometric.hpp>

#include <algorithm>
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

// A look's six faces in world terms, worked out once per mesh: the step to the
// cell each face looks into and, per corner, the steps to the three cells that
// crowd it, all as offsets into the padded copy of the chunk.
struct Face {
  int front = 0;
  Engine::Vertex corners[4];
  int sides[4][3];  // side one, side two, the diagonal
};
struct PreparedLook {
  Face faces[6];
};

int Step(glm::ivec3 d) { return (d.z * BlockGrid::kPadded + d.y) * BlockGrid::kPadded + d.x; }

PreparedLook Prepare(const BlockLook& look) {
  const auto& cv = Engine::Mesh::Cube()->vertices();
  PreparedLook p;
  for (int f = 0; f < 6; ++f) {
    Face& face = p.faces[f];
    const glm::ivec3 n = Whole(look.rotation * cv[std::size_t(f) * 4].normal);
    face.front = Step(n);
    for (int k = 0; k < 4; ++k) {
      const Engine::Vertex& v = cv[std::size_t(f * 4 + k)];
      const glm::vec3 offset = look.rotation * v.position;
      face.corners[k] = {offset, look.rotation * v.normal, v.uv, glm::vec4(1.0f)};
      // The corner's two directions across the face.
      const glm::ivec3 s = Whole(glm::sign(offset)) * (glm::ivec3(1) - glm::abs(n));
      glm::ivec3 s1(0), s2(0);
      for (int axis = 0, found = 0; axis < 3; ++axis) {
        if (s[axis] == 0) continue;
        (found++ == 0 ? s1 : s2)[axis] = s[axis];
      }
      face.sides[k][0] = Step(n + s1);
      face.sides[k][1] = Step(n + s2);
      face.sides[k][2] = Step(n + s1 + s2);
    }
  }
  return p;
}

}  // namespace

std::vector<ChunkPart> MeshChunk(const BlockGrid& grid, glm::ivec3 chunk, const std::vector<BlockLook>& looks) {
  std::vector<ChunkPart> parts;
  static thread_local std::vector<Id> ids;
  // Per cell: the faces it shows (bit f for face f), found before any vertex is
  // written so that each part's buffers are sized once.
  static thread_local std::vector<std::uint8_t> shows;
  grid.Padded(chunk, ids);
  shows.resize(std::size_t(BlockGrid::kCells));
  // Per look id: whether it hides, its faces, and its part.
  std::vector<char> hides(looks.size() + 1, 0);
  std::vector<PreparedLook> prepared;
  std::vector<int> partOf(looks.size() + 1, -1);
  prepared.reserve(looks.size());
  for (std::size_t i = 0; i < looks.size(); ++i) {
    hides[i + 1] = looks[i].hides;
    prepared.push_back(Prepare(looks[i]));
  }
  // Plain pointers: the byte-wide writes below could otherwise alias the
  // vectors' own fields, and every read would load them again.
  const Id* const cells = ids.data();
  const char* const hide = hides.data();
  std::uint8_t* const shown = shows.data();
  std::vector<std::size_t> faceCount;
  for (int z = 0, cell = 0; z < BlockGrid::kSide; ++z)
    for (int y = 0; y < BlockGrid::kSide; ++y)
      for (int x = 0; x < BlockGrid::kSide; ++x, ++cell) {
        shown[cell] = 0;
        const int at = BlockGrid::PaddedIndex(x, y, z);
        const Id id = cells[at];
        if (id == 0) continue;
        const BlockLook& look = looks[id - 1];
        if (look.seeThrough) continue;
        // An opaque block's face shows unless the block before it hides it
        // (as FaceShows has it for a look that is not see-through).
        const Face* faces = prepared[id - 1].faces;
        unsigned mask = 0, count = 0;
        for (int f = 0; f < 6; ++f) {
          const unsigned open = hide[cells[at + faces[f].front]] == 0;
          mask |= open << f;
          count += open;
        }
        if (mask == 0) continue;
        shown[cell] = std::uint8_t(mask);
        if (partOf[id] < 0) {
          const auto same = std::find_if(parts.begin(), parts.end(),
                                         [&](const ChunkPart& p) { return p.material == look.material.get(); });
          partOf[id] = int(same - parts.begin());
          if (same == parts.end()) {
            parts.push_back({look.material.get(), {}, {}});
            faceCount.push_back(0);
          }
        }
        faceCount[std::size_t(partOf[id])] += count;
      }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i].vertices.reserve(4 * faceCount[i]);
    parts[i].indices.reserve(6 * faceCount[i]);
  }
  const glm::ivec3 origin = chunk * BlockGrid::kSide;
  for (int z = 0, cell = 0; z < BlockGrid::kSide; ++z)
    for (int y = 0; y < BlockGrid::kSide; ++y)
      for (int x = 0; x < BlockGrid::kSide; ++x, ++cell) {
        const std::uint8_t mask = shown[cell];
        if (mask == 0) continue;
        const int at = BlockGrid::PaddedIndex(x, y, z);
        const Id id = cells[at];
        ChunkPart& part = parts[std::size_t(partOf[id])];
        const glm::vec3 centre = glm::vec3(origin + glm::ivec3(x, y, z));
        for (int f = 0; f < 6; ++f) {
          if ((mask & (1u << f)) == 0) continue;
          const Face& face = prepared[id - 1].faces[f];
          const auto base = std::uint32_t(part.vertices.size());
          int crowd[4];
          for (int k = 0; k < 4; ++k) {
            const int* s = face.sides[k];
            const bool a = hide[cells[at + s[0]]], b = hide[cells[at + s[1]]];
            // Both sides filled close the corner whatever the diagonal holds.
            crowd[k] = a && b ? 3 : int(a) + int(b) + int(hide[cells[at + s[2]]]);
            // Filled in place: a copy built on the stack and stored whole makes
            // the processor wait for its own partial writes.
            Engine::Vertex& v = part.vertices.emplace_back(face.corners[k]);
            v.position += centre;
            const float shade = kCornerShade[crowd[k]];
            v.color = glm::vec4(shade, shade, shade, 1.0f);
          }
          // Split the quad along the diagonal through the more crowded corners,
          // so a lone dark corner fades evenly over both triangles.
          const std::uint32_t first = crowd[0] + crowd[2] >= crowd[1] + crowd[3] ? base : base + 1;
          const std::uint32_t quad[4] = {first, first + 1, first + 2, first == base ? base + 3 : base};
          for (int i : {0, 1, 2, 0, 2, 3}) part.indices.push_back(quad[i]);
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
