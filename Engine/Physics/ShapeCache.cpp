// Shared Bullet shapes, kept while some collider holds them.
#include "Engine/Physics/ShapeCache.h"

#include "Engine/Physics/PhysicsRecords.h"

#include <iterator>

namespace Engine::detail {

std::shared_ptr<btCollisionShape> ShapeCache::Box(vec3 half, float margin) {
  const std::array<float, 4> key{half.x, half.y, half.z, margin};
  auto& slot = boxes_[key];
  if (auto shape = slot.lock()) return shape;
  std::shared_ptr<btCollisionShape> shape(new btBoxShape(ToBt(half)));
  shape->setMargin(margin);
  slot = shape;
  if (boxes_.size() >= pruneAt_) {
    for (auto it = boxes_.begin(); it != boxes_.end();)
      it = it->second.expired() ? boxes_.erase(it) : std::next(it);
    pruneAt_ = 2 * boxes_.size() + 64;
  }
  return shape;
}

}  // namespace Engine::detail
