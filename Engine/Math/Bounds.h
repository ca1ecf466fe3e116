// Bounds: an axis-aligned box (colliders, meshes and renderers report theirs).
#pragma once

#include "Engine/Math/Math.h"

namespace Engine {

// An axis-aligned box in world space.
struct Bounds {
  vec3 center{0.0f};
  vec3 extents{0.0f};  // half the size
  vec3 min() const { return center - extents; }
  vec3 max() const { return center + extents; }
  vec3 size() const { return extents * 2.0f; }
  bool Contains(vec3 p) const {
    const vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
  }
};

}  // namespace Engine
