// Internal to Engine/Physics: Bullet shapes shared between colliders whose
// shapes are equal (a world of equal blocks holds one box, not one per block).
// Bullet never changes a shape it is given, so sharing answers every ray,
// overlap and contact exactly as separate copies would.
#pragma once

#include "Engine/Math/Math.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

class btCollisionShape;

namespace Engine::detail {

class ShapeCache;

// A collider's hold on a shared shape, one pointer wide (a record per collider
// keeps one). Each shape also knows the world scale its colliders stood at
// when it was made, so that a collider learns whether its scale changed since
// without keeping the scale itself.
class ShapeHold {
 public:
  ShapeHold() = default;
  ShapeHold(ShapeHold&& o) noexcept : entry_(std::exchange(o.entry_, nullptr)) {}
  ShapeHold& operator=(ShapeHold&& o) noexcept {
    if (this != &o) {
      Release();
      entry_ = std::exchange(o.entry_, nullptr);
    }
    return *this;
  }
  ~ShapeHold() { Release(); }

  explicit operator bool() const { return entry_ != nullptr; }
  btCollisionShape* get() const;
  vec3 scale() const;  // set: the scale it was made for

 private:
  friend class ShapeCache;
  struct Entry;
  explicit ShapeHold(Entry* e) : entry_(e) {}
  void Release();
  Entry* entry_ = nullptr;
};

class ShapeCache {
 public:
  ShapeCache();
  ~ShapeCache();
  ShapeCache(const ShapeCache&) = delete;
  ShapeCache& operator=(const ShapeCache&) = delete;

  // A box of these half extents (margin excluded, as btBoxShape takes them)
  // with this collision margin, for a collider at this world scale.
  ShapeHold Box(vec3 half, float margin, vec3 scale);
  // Distinct shapes held (for tests).
  std::size_t size() const { return entries_.size(); }

 private:
  friend class ShapeHold;
  // The bits of each number: an order for every value, NaN included.
  using Key = std::array<std::uint32_t, 7>;
  std::map<Key, ShapeHold::Entry> entries_;
};

}  // namespace Engine::detail
