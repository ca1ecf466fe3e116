// Rigid body settings and pushes; the physics world does the Bullet side.
#include "Engine/Physics/Rigidbody.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Physics/PhysicsRecords.h"
#include "Engine/Physics/PhysicsWorld.h"

#include <cmath>

namespace Engine {

using detail::ToBt;
using detail::ToGlm;

namespace {

// One NaN or infinity let into Bullet would spread through the body's motion, so vectors from
// callers are tested here before use.
bool Finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

Rigidbody::~Rigidbody() {
  if (PhysicsWorld* w = world()) w->DetachBody(*this);
}

// A null rec_ means not attached, and then the scene is not asked at all. The property setters
// rely on this: with no world they only store the value.
PhysicsWorld* Rigidbody::world() const { return rec_ != nullptr ? &scene().physics() : nullptr; }

void Rigidbody::Awake() { ListenToTransform(); }

void Rigidbody::OnEnable() { scene().physics().AttachBody(*this); }

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = world()) w->DetachBody(*this);
}

void Rigidbody::OnTransformChanged() {
  PhysicsWorld* w = world();
  // The world's own writing of simulated poses to the transform also ends up here. Without this
  // test that result would be taken for a move made by game code.
  if (w != nullptr && !w->IsWritingBack(gameObject())) w->BodyMoved(*this);
}

btRigidBody* Rigidbody::LiveBody() const {
  btCollisionObject* o = LiveObject();
  // The upcast gives null for anything but a rigid body, such as the static object of a kinematic
  // one, so callers need a null check even when LiveObject finds something.
  return o != nullptr ? btRigidBody::upcast(o) : nullptr;
}

btCollisionObject* Rigidbody::LiveObject() const {
  PhysicsWorld* w = world();
  return w != nullptr ? w->LiveObject(*this) : nullptr;
}

void Rigidbody::SetMass(float mass) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too;
  // infinity needs its own test. Zero is refused because Bullet reads zero mass as a body that
  // never moves.
  if (!(mass > 0.0f) || !std::isfinite(mass)) {
    Log::Warning("[physics] mass of '{}' must be positive, not {}", gameObject().name(), mass);
    return;
  }
  mass_ = mass;
  if (PhysicsWorld* w = world()) w->BodyPropertiesChanged(*this);
}

void Rigidbody::SetDrag(float drag) {
  if (!(drag >= 0.0f) || !std::isfinite(drag)) {
    Log::Warning("[physics] drag of '{}' must be 0 or more, not {}", gameObject().name(), drag);
    return;
  }
  drag_ = drag;
  if (PhysicsWorld* w = world()) w->BodyPropertiesChanged(*this);
}

void Rigidbody::SetAngularDrag(float drag) {
  if (!(drag >= 0.0f) || !std::isfinite(drag)) {
    Log::Warning("[physics] angular drag of '{}' must be 0 or more, not {}", gameObject().name(),
                 drag);
    return;
  }
  angularDrag_ = drag;
  if (PhysicsWorld* w = world()) w->BodyPropertiesChanged(*this);
}

void Rigidbody::SetUseGravity(bool use) {
  if (use == useGravity_) return;
  useGravity_ = use;
  if (PhysicsWorld* w = world()) w->BodyPropertiesChanged(*this);
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  if (PhysicsWorld* w = world()) w->KinematicChanged(*this);
}

// The velocities live in the Bullet body while there is one (a kinematic body
// has none), and here otherwise.
vec3 Rigidbody::velocity() const {
  // Reads the record directly instead of through LiveBody, so asking for a velocity does not force
  // pending changes to be applied.
  const btRigidBody* body = rec_ != nullptr ? rec_->body() : nullptr;
  return body != nullptr ? ToGlm(body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(vec3 v) {
  if (!Finite(v)) {
    Log::Warning("[physics] velocity of '{}' must be finite", gameObject().name());
    return;
  }
  btRigidBody* body = rec_ != nullptr ? rec_->body() : nullptr;
  if (body == nullptr) {
    velocity_ = v;
    return;
  }
  body->setLinearVelocity(ToBt(v));
  // Setting a velocity does not wake a sleeping Bullet body, which would otherwise keep the new
  // value and stand still.
  if (rec_->inWorld && !kinematic_) body->activate(true);
}

vec3 Rigidbody::angularVelocity() const {
  const btRigidBody* body = rec_ != nullptr ? rec_->body() : nullptr;
  return body != nullptr ? ToGlm(body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(vec3 w) {
  if (!Finite(w)) {
    Log::Warning("[physics] angular velocity of '{}' must be finite", gameObject().name());
    return;
  }
  btRigidBody* body = rec_ != nullptr ? rec_->body() : nullptr;
  if (body == nullptr) {
    angularVelocity_ = w;
    return;
  }
  body->setAngularVelocity(ToBt(w));
  if (rec_->inWorld && !kinematic_) body->activate(true);
}

vec3 Rigidbody::worldCenterOfMass() const {
  // LiveObject rather than LiveBody, so a kinematic body answers too. With no object in the world,
  // the transform's position stands in, which need not be the collider's centre.
  if (const btCollisionObject* o = LiveObject()) return ToGlm(o->getWorldTransform().getOrigin());
  return transform().position();
}

void Rigidbody::AddForce(vec3 force, ForceMode mode) {
  if (!Finite(force)) {
    Log::Warning("[physics] force on '{}' must be finite", gameObject().name());
    return;
  }
  btRigidBody* body = LiveBody();
  if (body == nullptr || kinematic_) return;
  switch (mode) {
    case ForceMode::Force:
      body->applyCentralForce(ToBt(force));
      break;
    case ForceMode::Acceleration:
      // Bullet divides a force by the mass when it steps, so multiplying first cancels it: at mass
      // 4, an acceleration of 3 becomes a force of 12 and still speeds the body up by 3 per
      // second.
      body->applyCentralForce(ToBt(force * mass_));
      break;
    case ForceMode::Impulse:
      body->applyCentralImpulse(ToBt(force));
      break;
    case ForceMode::VelocityChange:
      // Added to the velocity directly, so mass plays no part; an impulse of 6 on a mass of 2
      // would add 3.
      body->setLinearVelocity(body->getLinearVelocity() + ToBt(force));
      break;
  }
  body->activate(true);  // Bullet's pushes do not wake a sleeping body
}

void Rigidbody::AddExplosionForce(float force, vec3 center, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!std::isfinite(force) || !Finite(center) || !std::isfinite(radius) ||
      !std::isfinite(upwardsModifier)) {
    Log::Warning("[physics] explosion on '{}' needs finite values", gameObject().name());
    return;
  }
  btRigidBody* body = LiveBody();
  if (body == nullptr || kinematic_) return;
  const vec3 at = ToGlm(body->getWorldTransform().getOrigin());
  // Measured from the real centre, not the lowered one used for the direction below: the upwards
  // modifier tilts the push without weakening it.
  const float distance = glm::length(at - center);
  float share = 1.0f;
  if (radius > 0.0f) {
    // Past the radius the share would turn negative and pull the body inwards. Inside, a distance
    // of 4 with radius 10 leaves a share of 0.6.
    if (distance >= radius) return;
    share = 1.0f - distance / radius;
  }
  // With the body at (3, 0, 0), the centre at the origin and a modifier of 4, this is (3, 4, 0),
  // giving the direction (0.6, 0.8, 0).
  const vec3 away = at - (center - vec3(0.0f, upwardsModifier, 0.0f));
  const float len = glm::length(away);
  // A body right at the centre has no direction away from it, and dividing by a zero length would
  // give NaN; it is pushed straight up instead.
  const vec3 dir = len > 1e-6f ? away / len : Math::kUp;
  AddForce(dir * (force * share), mode);
}

void Rigidbody::WakeUp() {
  btRigidBody* body = LiveBody();
  if (body != nullptr && !kinematic_) body->activate(true);
}

bool Rigidbody::IsSleeping() const {
  const btCollisionObject* o = LiveObject();
  return o != nullptr && o->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace Engine
