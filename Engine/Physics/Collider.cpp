// A collider's life in the physics world: it joins while enabled and reports
// every change that could alter what queries and contacts see.
#include "Engine/Physics/Collider.h"

#include "Engine/Core/Scene.h"
#include "Engine/Physics/PhysicsRecords.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"

namespace Engine {

Collider::~Collider() {
  if (PhysicsWorld* w = world()) w->DetachCollider(*this);
}

PhysicsWorld* Collider::world() const { return rec_ != nullptr ? &scene().physics() : nullptr; }

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  if (PhysicsWorld* w = world()) w->ColliderChanged(*this, detail::kDirtyFilter);
}

Ref<Rigidbody> Collider::attachedRigidbody() const {
  auto rb = GetComponent<Rigidbody>();
  return rb && rb->enabled() ? rb : nullptr;
}

void Collider::Awake() { ListenToTransform(); }

void Collider::OnEnable() { scene().physics().AttachCollider(*this); }

void Collider::OnDisable() {
  if (PhysicsWorld* w = world()) w->DetachCollider(*this);
}

void Collider::OnTransformChanged() {
  // The world's own pose write-back of a moving body is already known to Bullet.
  PhysicsWorld* w = world();
  if (w != nullptr && !w->IsWritingBack(gameObject())) w->ColliderChanged(*this, detail::kDirtyPose);
}

void Collider::OnLayerChanged() {
  if (PhysicsWorld* w = world()) w->ColliderChanged(*this, detail::kDirtyFilter);
}

void Collider::ShapeChanged() {
  if (PhysicsWorld* w = world()) w->ColliderChanged(*this, detail::kDirtyShape);
}

}  // namespace Engine
