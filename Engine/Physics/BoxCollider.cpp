// Box collider geometry: the Bullet box at the object's world scale, and its
// world bounds.
#include "Engine/Physics/BoxCollider.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Physics/PhysicsRecords.h"
#include "Engine/Physics/ShapeCache.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Bullet cannot take a box of no thickness; flat boxes get this half extent.
constexpr float kThinnest = 1.0e-4f;
// Bullet's usual margin, smaller on small boxes so that it never exceeds the box.
constexpr float kMargin = 0.04f;

bool Finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void BoxCollider::SetCenter(vec3 center) {
  if (!Finite(center)) {
    Log::Warning("[physics] BoxCollider centre must be finite");
    return;
  }
  if (center == center_) return;
  center_ = center;
  ShapeChanged();
}

void BoxCollider::SetSize(vec3 size) {
  if (!Finite(size)) {
    Log::Warning("[physics] BoxCollider size must be finite");
    return;
  }
  if (size == size_) return;
  size_ = size;
  ShapeChanged();
}

Bounds BoxCollider::bounds() const {
  const Transform& t = transform();
  const vec3 half = glm::abs(size_ * t.lossyScale()) * 0.5f;
  const glm::mat3 r = glm::mat3_cast(t.rotation());
  Bounds b;
  b.center = t.TransformPoint(center_);
  for (int i = 0; i < 3; ++i)
    b.extents += glm::abs(r[i]) * half[i];  // column i: where local axis i points
  return b;
}

detail::ShapeHold BoxCollider::MakeShape(vec3 lossyScale, detail::ShapeCache& shapes) const {
  const vec3 half = glm::max(glm::abs(size_ * lossyScale) * 0.5f, vec3(kThinnest));
  return shapes.Box(half, std::min(kMargin, 0.2f * std::min({half.x, half.y, half.z})), lossyScale);
}

}  // namespace Engine
