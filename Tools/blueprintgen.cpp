// Writes the shipped blueprints of Assets/Blueprints: each building is drawn
// here as boxes and shells of block kinds, so the large ones stay easy to change.
// Usage: blueprintgen OUTPUT_FOLDER
#include "Scripts/BuildSystem/BlueprintFile.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

using Quarrystead::BuildSystem::Blueprint;
using Quarrystead::BuildSystem::BlueprintFileName;
using Quarrystead::BuildSystem::BlueprintText;

namespace {

// Cells by (y, x, z), so files list the blocks course by course.
struct Drawing {
  std::map<std::tuple<int, int, int>, std::string> cells;

  void Set(int x, int y, int z, const std::string& kind) { cells[{y, x, z}] = kind; }
  void Clear(int x, int y, int z) { cells.erase({y, x, z}); }
  // Every cell of the box from (x0, y0, z0) to (x1, y1, z1), both ends included.
  void Box(int x0, int y0, int z0, int x1, int y1, int z1, const std::string& kind) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) Set(x, y, z, kind);
  }
  // The walls of the box: its cells on the outside in x or z.
  void Shell(int x0, int y0, int z0, int x1, int y1, int z1, const std::string& kind) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
          if (x == x0 || x == x1 || z == z0 || z == z1) Set(x, y, z, kind);
  }
  void Hole(int x0, int y0, int z0, int x1, int y1, int z1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) Clear(x, y, z);
  }
  Blueprint Named(const std::string& name) const {
    Blueprint b{name, {}};
    for (const auto& [cell, kind] : cells) {
      const auto [y, x, z] = cell;
      b.blocks.push_back({kind, {x, y, z}});
    }
    return b;
  }
};

Blueprint SmallHut() {
  Drawing d;
  d.Shell(-2, 1, -2, 2, 3, 2, "Planks");
  d.Hole(0, 1, -2, 0, 2, -2);  // the door
  d.Box(-2, 4, -2, 2, 4, 2, "Brick");
  return d.Named("Small Hut");
}

Blueprint Watchtower() {
  Drawing d;
  d.Shell(-1, 1, -1, 2, 10, 2, "Stone");
  d.Hole(0, 1, -1, 1, 2, -1);  // the way in
  d.Box(-2, 11, -2, 3, 11, 3, "Planks");
  d.Shell(-2, 12, -2, 3, 12, 3, "Planks");
  for (int x = -1; x <= 2; x += 3)
    for (int z = -1; z <= 2; z += 3) d.Set(x, 13, z, "Planks");  // posts for the roof
  d.Box(-2, 14, -2, 3, 14, 3, "Brick");
  return d.Named("Watchtower");
}

Blueprint GateWall() {
  Drawing d;
  d.Box(-7, 1, 0, 7, 5, 0, "Stone");
  d.Hole(-1, 1, 0, 1, 3, 0);  // the gate
  for (int x = -7; x <= 7; x += 2) d.Set(x, 6, 0, "Stone");  // battlements
  d.Box(-2, 4, -1, 2, 4, -1, "Brick");  // the lintel's face over the gate
  return d.Named("Gate Wall");
}

Blueprint Bridge() {
  Drawing d;
  d.Box(-6, 1, -1, -5, 4, 1, "Stone");  // the piers: the only contact with the ground
  d.Box(5, 1, -1, 6, 4, 1, "Stone");
  d.Box(-6, 5, -1, 6, 5, 1, "Planks");  // the deck
  for (int x = -6; x <= 6; ++x) {
    d.Set(x, 6, -1, "Planks");
    d.Set(x, 6, 1, "Planks");
  }
  return d.Named("Bridge");
}

Blueprint GlassHouse() {
  Drawing d;
  d.Shell(-4, 1, -3, 4, 4, 3, "Brick");
  d.Hole(0, 1, -3, 0, 2, -3);  // the door
  for (int x : {-3, -2, 2, 3}) {  // windows front and back
    d.Set(x, 2, -3, "Glass");
    d.Set(x, 3, -3, "Glass");
    d.Set(x, 2, 3, "Glass");
    d.Set(x, 3, 3, "Glass");
  }
  for (int z : {-1, 0, 1}) {  // windows at the sides
    d.Set(-4, 3, z, "Glass");
    d.Set(4, 3, z, "Glass");
  }
  d.Box(-3, 1, -2, 3, 1, 2, "Planks");  // the floor
  for (int step = 0; step < 4; ++step)  // a stepped roof
    d.Box(-4 + step, 5 + step, -3 + step, 4 - step, 5 + step, 3 - step, "Planks");
  return d.Named("Glass House");
}

Blueprint Castle() {
  Drawing d;
  d.Shell(-10, 1, -10, 10, 8, 10, "Stone");  // the curtain wall
  d.Hole(-1, 1, -10, 1, 4, -10);             // the gate
  for (int x = -10; x <= 10; x += 2) {       // battlements along the walls
    d.Set(x, 9, -10, "Stone");
    d.Set(x, 9, 10, "Stone");
    d.Set(-10, 9, x, "Stone");
    d.Set(10, 9, x, "Stone");
  }
  for (int cx : {-10, 10})  // corner towers
    for (int cz : {-10, 10}) {
      d.Shell(cx - 2, 1, cz - 2, cx + 2, 12, cz + 2, "Brick");
      d.Box(cx - 2, 13, cz - 2, cx + 2, 13, cz + 2, "Planks");
    }
  d.Shell(-4, 1, -4, 4, 10, 4, "Brick");  // the keep
  d.Hole(0, 1, -4, 0, 2, -4);
  for (int y : {4, 7}) d.Box(-3, y, -3, 3, y, 3, "Planks");  // its floors
  for (int x : {-2, 2}) d.Set(x, 8, -4, "Glass");
  d.Box(-4, 11, -4, 4, 11, 4, "Stone");
  return d.Named("Castle");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  for (const Blueprint& b : {SmallHut(), Watchtower(), GateWall(), Bridge(), GlassHouse(), Castle()}) {
    const std::string path = std::string(argv[1]) + "/" + BlueprintFileName(b.name) + ".json";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << BlueprintText(b);
    if (!out) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu blocks\n", path.c_str(), b.blocks.size());
  }
  return 0;
}
