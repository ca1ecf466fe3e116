// Sparse chunked cell storage.
#include "Scripts/World/BlockGrid.h"

namespace Quarrystead::World {

namespace {
int FloorDiv(int a) { return a >= 0 ? a / BlockGrid::kSide : -((-a + BlockGrid::kSide - 1) / BlockGrid::kSide); }
int Local(int a) { return a - FloorDiv(a) * BlockGrid::kSide; }
int Index(glm::ivec3 cell) { return (Local(cell.z) * BlockGrid::kSide + Local(cell.y)) * BlockGrid::kSide + Local(cell.x); }
}  // namespace

glm::ivec3 BlockGrid::ChunkOf(glm::ivec3 cell) { return {FloorDiv(cell.x), FloorDiv(cell.y), FloorDiv(cell.z)}; }

std::uint64_t BlockGrid::Key(glm::ivec3 chunk) {
  // 21 bits an axis: chunks a million cells either side of the origin.
  auto part = [](int v) { return std::uint64_t(std::uint32_t(v + (1 << 20)) & 0x1FFFFF); };
  return part(chunk.x) | part(chunk.y) << 21 | part(chunk.z) << 42;
}

const BlockGrid::Chunk* BlockGrid::Find(glm::ivec3 chunk) const {
  auto it = chunks_.find(Key(chunk));
  return it == chunks_.end() ? nullptr : it->second.get();
}

BlockGrid::Id BlockGrid::Get(glm::ivec3 cell) const {
  const Chunk* c = Find(ChunkOf(cell));
  return c ? c->ids[std::size_t(Index(cell))] : 0;
}

void BlockGrid::Set(glm::ivec3 cell, Id id) {
  const std::uint64_t key = Key(ChunkOf(cell));
  auto it = chunks_.find(key);
  if (it == chunks_.end()) {
    if (id == 0) return;
    it = chunks_.emplace(key, std::make_unique<Chunk>()).first;
  }
  Chunk& c = *it->second;
  Id& slot = c.ids[std::size_t(Index(cell))];
  c.count += (slot == 0) - (id == 0);
  slot = id;
  if (c.count == 0) chunks_.erase(it);
}

int BlockGrid::Count(glm::ivec3 chunk) const {
  const Chunk* c = Find(chunk);
  return c ? c->count : 0;
}

void BlockGrid::Padded(glm::ivec3 chunk, std::vector<Id>& out) const {
  out.assign(std::size_t(kPadded) * kPadded * kPadded, 0);
  // The 27 chunks the padded block overlaps, looked up once each.
  const Chunk* around[27];
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        around[(dz + 1) * 9 + (dy + 1) * 3 + (dx + 1)] = Find(chunk + glm::ivec3(dx, dy, dz));
  auto part = [](int v) { return v < 0 ? 0 : (v >= kSide ? 2 : 1); };
  auto wrap = [](int v) { return v < 0 ? v + kSide : (v >= kSide ? v - kSide : v); };
  for (int z = -1; z <= kSide; ++z)
    for (int y = -1; y <= kSide; ++y)
      for (int x = -1; x <= kSide; ++x) {
        const Chunk* c = around[part(z) * 9 + part(y) * 3 + part(x)];
        if (c == nullptr) continue;
        out[std::size_t(PaddedIndex(x, y, z))] =
            c->ids[std::size_t((wrap(z) * kSide + wrap(y)) * kSide + wrap(x))];
      }
}

}  // namespace Quarrystead::World
