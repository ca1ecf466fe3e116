// Shared Bullet shapes, kept while some collider holds them.
#include "Engine/Physics/ShapeCache.h"

#include "Engine/Physics/PhysicsRecords.h"

#include <bit>

namespace Engine::detail {

struct ShapeHold::Entry {
  std::unique_ptr<btCollisionShape> shape;
  vec3 scale{0.0f};
  std::uint32_t holders = 0;
  ShapeCache* cache = nullptr;
  // Map iterators stay valid while other entries come and go, so the last holder can erase its
  // entry without looking the key up.
  std::map<ShapeCache::Key, Entry>::iterator self;
};

btCollisionShape* ShapeHold::get() const { return entry_ != nullptr ? entry_->shape.get() : nullptr; }

// Only for a set hold; an empty one has no entry to read.
vec3 ShapeHold::scale() const { return entry_->scale; }

void ShapeHold::Release() {
  if (entry_ == nullptr) return;
  Entry* e = std::exchange(entry_, nullptr);
  // Erasing destroys the entry and its shape, so e must not be used afterwards. The cache has to
  // outlive its holds.
  if (--e->holders == 0) e->cache->entries_.erase(e->self);
}

ShapeCache::ShapeCache() = default;
ShapeCache::~ShapeCache() = default;

ShapeHold ShapeCache::Box(vec3 half, float margin, vec3 scale) {
  // Scale is part of the key, so equal boxes at different scales stay apart and scale() is right
  // for each holder.
  const Key key{std::bit_cast<std::uint32_t>(half.x),  std::bit_cast<std::uint32_t>(half.y),
                std::bit_cast<std::uint32_t>(half.z),  std::bit_cast<std::uint32_t>(margin),
                std::bit_cast<std::uint32_t>(scale.x), std::bit_cast<std::uint32_t>(scale.y),
                std::bit_cast<std::uint32_t>(scale.z)};
  auto [it, made] = entries_.try_emplace(key);
  ShapeHold::Entry& e = it->second;
  if (made) {
    e.shape = std::make_unique<btBoxShape>(ToBt(half));
    e.shape->setMargin(margin);
    e.scale = scale;
    e.cache = this;
    e.self = it;
  }
  ++e.holders;
  return ShapeHold(&e);
}

}  // namespace Engine::detail
