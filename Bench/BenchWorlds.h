// Worlds the benchmarks share: a linked slab of standing blocks, the body a
// broken block becomes, and the loose lattice such bodies are released from.
#pragma once

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Template.h"
#include "Engine/Math/Math.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Support/BlockWorld.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <tuple>
#include <vector>

namespace Bench {

// A square slab of n blocks at height y on the ground, linked both ways and
// recorded, in row order.
inline std::vector<Testing::BlockRef> LinkedSlab(Testing::BlockWorld& w, int n, float y = 1.0f) {
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  std::vector<Testing::BlockRef> blocks;
  std::vector<Testing::BlockRef> grid(std::size_t(side) * side);
  for (int i = 0; i < n; ++i) {
    const int x = i % side, z = i / side;
    auto b = w.Spawn(Engine::vec3(x, y, z));
    // Links made before anything is recorded cost no structure updates.
    if (x > 0) {
      b->AddNeighbor(grid[std::size_t(i - 1)]);
      grid[std::size_t(i - 1)]->AddNeighbor(b);
    }
    if (z > 0) {
      b->AddNeighbor(grid[std::size_t(i - side)]);
      grid[std::size_t(i - side)]->AddNeighbor(b);
    }
    grid[std::size_t(i)] = b;
    blocks.push_back(b);
  }
  w.Step(2);
  return blocks;
}

// A solid box of w × h × w blocks whose lowest layer stands at height
// base + 1, linked both ways on all six sides, in x, then z, then y order.
inline std::vector<Testing::BlockRef> LinkedBox(Testing::BlockWorld& world, int w, int h, int base) {
  std::vector<Testing::BlockRef> grid(std::size_t(w) * w * h);
  auto at = [w](int x, int y, int z) { return (std::size_t(y) * w + z) * w + x; };
  for (int y = 0; y < h; ++y)
    for (int z = 0; z < w; ++z)
      for (int x = 0; x < w; ++x) {
        auto b = world.Spawn(Engine::vec3(x, y + base + 1, z));
        // Links made before anything is recorded cost no structure updates.
        for (auto [dx, dy, dz] : {std::tuple{1, 0, 0}, std::tuple{0, 1, 0}, std::tuple{0, 0, 1}}) {
          const int px = x - dx, py = y - dy, pz = z - dz;
          if (px < 0 || py < 0 || pz < 0) continue;
          const Testing::BlockRef& other = grid[at(px, py, pz)];
          b->AddNeighbor(other);
          other->AddNeighbor(b);
        }
        grid[at(x, y, z)] = b;
      }
  return grid;
}

// A loose block as a broken one is: a box body of mass 1 with a little drag.
inline Engine::TemplateRef LooseBlock() {
  auto t = std::make_shared<Engine::Template>();
  t->name = "Loose";
  t->build = [](Engine::GameObject& o) {
    o.SetTag("Block");
    o.AddComponent<Engine::BoxCollider>();
    auto rb = o.AddComponent<Engine::Rigidbody>();
    rb->SetMass(1.0f);
    rb->SetDrag(0.1f);
  };
  return t;
}

// The i-th point of a lattice `side` wide and deep, 1.3 apart, from 3 up.
inline Engine::vec3 LatticePoint(int i, int side) {
  const int x = i % side, z = (i / side) % side, y = i / (side * side);
  return Engine::vec3(x * 1.3f, 3.0f + y * 1.3f, z * 1.3f);
}

}  // namespace Bench
