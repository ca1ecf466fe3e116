// A rigid body: the object moves under gravity, forces and contacts, or, while
// kinematic, stands where game code puts it. The collider on the same object is
// its shape.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Math.h"

class btCollisionObject;
class btRigidBody;

namespace Engine {

class PhysicsWorld;
namespace detail {
struct BodyRecord;
}

// How AddForce reads its vector: Force acts over the next step, Impulse changes
// momentum at once; Acceleration and VelocityChange are the same two with the
// mass left out.
enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);
  // Linear and angular damping, per second (0 = none).
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  // A kinematic body is moved by code only; switching takes effect at once.
  bool isKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);

  vec3 velocity() const;
  void SetVelocity(vec3 v);
  // Radians per second about each world axis.
  vec3 angularVelocity() const;
  void SetAngularVelocity(vec3 w);
  // The body's centre (its collider's centre) in world space.
  vec3 worldCenterOfMass() const;

  // Pushes at the centre of mass and wakes the body; no effect while kinematic
  // or not in the world.
  void AddForce(vec3 force, ForceMode mode = ForceMode::Force);
  // Pushes away from `center` along (body centre - center), `force` at the
  // centre falling off linearly to nothing at `radius` (radius 0: no fall-off).
  // `upwardsModifier` lowers the centre used for the direction, lifting the push.
  void AddExplosionForce(float force, vec3 center, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  void WakeUp();
  bool IsSleeping() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTransformChanged() override;

 private:
  friend class PhysicsWorld;
  // The scene's world while attached (the world's record of it is rec_); not
  // kept apart, to keep a body within a smaller size.
  PhysicsWorld* world() const;
  // The Bullet body when it is in the world and simulated (pending changes
  // applied first); LiveObject also gives a kinematic body's static object.
  btRigidBody* LiveBody() const;
  btCollisionObject* LiveObject() const;

  // The flags first: they fill the word the component's own flags leave over.
  bool useGravity_ = true;
  bool kinematic_ = false;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  // Velocities kept while the body is out of the world.
  vec3 velocity_{0.0f};
  vec3 angularVelocity_{0.0f};
  detail::BodyRecord* rec_ = nullptr;
};

}  // namespace Engine
