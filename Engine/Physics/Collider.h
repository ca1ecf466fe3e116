// Base of every shape that takes part in physics. While enabled it stands in
// the scene's physics world: as a static object, or as the shape of the
// Rigidbody on the same object.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Bounds.h"
#include "Engine/Math/Math.h"

#include <memory>

class btCollisionShape;

namespace Engine {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderRecord;
class ShapeCache;
class ShapeHold;
}

class Collider : public Component {
 public:
  ~Collider() override;

  // A trigger is hit by queries (as they choose) but bodies pass through it.
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  // The enabled Rigidbody of this object, if any; it moves this collider.
  Ref<Rigidbody> attachedRigidbody() const;
  // World-space box around the collider at the object's current pose.
  virtual Bounds bounds() const = 0;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTransformChanged() override;
  void OnLayerChanged() override;

  // The Bullet shape at the given world scale, from the world's shared shapes
  // (colliders of equal shapes at equal scales hold the same one).
  virtual detail::ShapeHold MakeShape(vec3 lossyScale, detail::ShapeCache& shapes) const = 0;
  // Centre of the shape in the object's local space.
  virtual vec3 LocalCenter() const { return vec3(0.0f); }
  // Subclasses call this when their size or centre changed.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  // The scene's world while attached (the world clears the record if it goes
  // first); not kept apart, to keep a box collider within a smaller heap step.
  PhysicsWorld* world() const;
  bool isTrigger_ = false;
  detail::ColliderRecord* rec_ = nullptr;
};

}  // namespace Engine
