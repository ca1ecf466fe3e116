// Internal to Engine/Physics: Bullet shapes shared between colliders whose
// shapes are equal (a world of equal blocks holds one box, not one per block).
// Bullet never changes a shape it is given, so sharing answers every ray,
// overlap and contact exactly as separate copies would.
#pragma once

#include "Engine/Math/Math.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>

class btCollisionShape;

namespace Engine::detail {

class ShapeCache {
 public:
  // A box of these half extents (margin excluded, as btBoxShape takes them)
  // with this collision margin.
  std::shared_ptr<btCollisionShape> Box(vec3 half, float margin);

 private:
  std::map<std::array<float, 4>, std::weak_ptr<btCollisionShape>> boxes_;
  std::size_t pruneAt_ = 64;  // drop the entries of shapes gone once there are this many
};

}  // namespace Engine::detail
