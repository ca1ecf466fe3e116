// BlockGrid: which look stands in each whole-unit cell of the world, kept in
// sparse chunks of 16 x 16 x 16 cells so that meshing a chunk reads memory
// that lies together, and an empty region costs nothing.
#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Quarrystead::World {

class BlockGrid {
 public:
  static constexpr int kSide = 32;
  static constexpr int kCells = kSide * kSide * kSide;
  // Cells of a chunk with a border of one on every side, x fastest, then y, then z.
  static constexpr int kPadded = kSide + 2;
  using Id = std::uint16_t;  // 0: empty

  Id Get(glm::ivec3 cell) const;
  // 0 empties the cell; a chunk left empty is freed.
  void Set(glm::ivec3 cell, Id id);

  static glm::ivec3 ChunkOf(glm::ivec3 cell);
  static std::uint64_t Key(glm::ivec3 chunk);
  // Cells in use in a chunk.
  int Count(glm::ivec3 chunk) const;
  std::size_t chunkCount() const { return chunks_.size(); }

  // The chunk's cells and the one-cell border around them, kPadded³ ids.
  void Padded(glm::ivec3 chunk, std::vector<Id>& out) const;
  static int PaddedIndex(int x, int y, int z) { return ((z + 1) * kPadded + (y + 1)) * kPadded + (x + 1); }

 private:
  struct Chunk {
    std::array<Id, kCells> ids{};
    int count = 0;
  };
  const Chunk* Find(glm::ivec3 chunk) const;
  std::unordered_map<std::uint64_t, std::unique_ptr<Chunk>> chunks_;
};

}  // namespace Quarrystead::World
