// Sparse chunked cell storage.
#include "Scripts/World/BlockGrid.h"

#include <algorithm>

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
  out.resize(std::size_t(kPadded) * kPadded * kPadded);
  // The 27 chunks the padded block overlaps, looked up once each.
  const Chunk* around[27];
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        around[(dz + 1) * 9 + (dy + 1) * 3 + (dx + 1)] = Find(chunk + glm::ivec3(dx, dy, dz));
  auto part = [](int v) { return v < 0 ? 0 : (v >= kSide ? 2 : 1); };
  auto wrap = [](int v) { return v < 0 ? v + kSide : (v >= kSide ? v - kSide : v); };
  // Row by row: a padded row is the last cell of the row before it in x, the
  // chunk's own row, and the first cell of the one after (empty where no chunk is).
  for (int z = -1; z <= kSide; ++z)
    for (int y = -1; y <= kSide; ++y) {
      const Chunk* const* row = around + part(z) * 9 + part(y) * 3;
      const std::size_t from = std::size_t((wrap(z) * kSide + wrap(y)) * kSide);
      Id* to = out.data() + PaddedIndex(-1, y, z);
      to[0] = row[0] != nullptr ? row[0]->ids[from + kSide - 1] : 0;
      if (row[1] != nullptr)
        std::copy_n(row[1]->ids.data() + from, kSide, to + 1);
      else
        std::fill_n(to + 1, kSide, Id(0));
      to[kSide + 1] = row[2] != nullptr ? row[2]->ids[from] : 0;
    }
}

}  // namespace Quarrystead::World
