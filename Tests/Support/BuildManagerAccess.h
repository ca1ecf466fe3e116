// Single steps of the building manager for benchmarks: one placement, one aim.
#pragma once

#include "Scripts/BuildSystem/BuildManager.h"

namespace Quarrystead::BuildSystem {

struct BuildManagerAccess {
  static void TryPlaceBlock(BuildManager& m, Engine::vec3 cell) { m.TryPlaceBlock(cell); }
  static void Aim(BuildManager& m, Engine::vec2 pixel) { m.HandleRaycastAndBlockBreaking(pixel); }
};

}  // namespace Quarrystead::BuildSystem
