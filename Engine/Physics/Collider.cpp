// A collider's life in the physics world: it joins while enabled and reports
// every change that could alter what queries and contacts see.
#include "Engine/Physics/Collider.h"

#include "Engine/Core/Scene.h"
#include "Engine/Physics/PhysicsRecords.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"

namespace Engine {

Collider::~Collider() {
  if (world_ != nullptr) world_->DetachCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  if (world_ != nullptr) world_->ColliderChanged(*this, detail::kDirtyFilter);
}

Ref<Rigidbody> Collider::attachedRigidbody() const {
  auto rb = GetComponent<Rigidbody>();
  return rb && rb->enabled() ? rb : nullptr;
}

void Collider::Awake() { ListenToTransform(); }

void Collider::OnEnable() { scene().physics().AttachCollider(*this); }

void Collider::OnDisable() {
  if (world_ != nullptr) world_->DetachCollider(*this);
}

void Collider::OnTransformChanged() {
  // The world's own pose write-back of a moving body is already known to Bullet.
  if (world_ != nullptr && !world_->IsWritingBack(gameObject()))
    world_->ColliderChanged(*this, detail::kDirtyPose);
}

void Collider::OnLayerChanged() {
  if (world_ != nullptr) world_->ColliderChanged(*this, detail::kDirtyFilter);
}

void Collider::ShapeChanged() {
  if (world_ != nullptr) world_->ColliderChanged(*this, detail::kDirtyShape);
}

}  // namespace Engine
