// CharacterController: an upright capsule moved by code, not by forces. Move
// sweeps it through the physics world and slides it along what it meets, climbs
// ledges no higher than stepOffset, and reports whether it stands on the ground.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Math.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Layers.h"

#include <memory>

class btCapsuleShape;
class btCollisionObject;
class btCollisionWorld;

namespace Engine {

// Which parts of the capsule touched something during a Move.
enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool Any(CollisionFlags f) { return f != CollisionFlags::None; }

// The capsule is not an object of the physics world: nothing else collides
// with it and ray casts never hit it. It only sweeps. Solid for it are the
// solid colliders on `collisionMask` (static, kinematic and dynamic alike);
// triggers and the colliders of its own object and children are passed through.
class CharacterController : public Component {
 public:
  CharacterController();
  ~CharacterController() override;

  // Total height (at least 2 * radius) and radius of the capsule, world units.
  float height() const { return height_; }
  void SetHeight(float height);
  float radius() const { return radius_; }
  void SetRadius(float radius);
  // Centre of the capsule relative to the object's position (world axes; the
  // capsule stays upright whatever the object's rotation).
  vec3 center() const { return center_; }
  void SetCenter(vec3 center);
  // Gap kept between the capsule and what it touches.
  float skinWidth() const { return skinWidth_; }
  void SetSkinWidth(float width);
  // Highest ledge a grounded Move walks up onto.
  float stepOffset() const { return stepOffset_; }
  void SetStepOffset(float offset);
  // Steepest ground, in degrees, the capsule stands on instead of sliding down.
  float slopeLimit() const { return slopeLimit_; }
  void SetSlopeLimit(float degrees);
  // Layers the capsule collides with.
  int collisionMask = kAllLayers;

  // Moves by `offset` (world units), stopping at and sliding along solid
  // colliders. Returns where the capsule touched them.
  CollisionFlags Move(vec3 offset);

  // The last Move ended on ground: it touched ground below, or ground lies
  // within a hair under the capsule and the last Move with an up or down part
  // went down.
  bool isGrounded() const { return grounded_; }
  CollisionFlags collisionFlags() const { return flags_; }
  // How far the Moves of the current frame took the capsule, per second of
  // frame time (zero in a frame of no time).
  vec3 velocity() const;
  // World-space box around the capsule.
  Bounds bounds() const;

 private:
  struct Hit;
  void RebuildShape();
  bool Sweep(vec3 from, vec3 to, Hit& hit);
  bool IsGround(const Hit& hit) const;
  vec3 Recover(vec3 pos);
  bool SweepStep(vec3& pos, vec3& remaining, Hit& h, vec3& dir);
  vec3 SlideSideways(vec3 pos, vec3 motion, bool& blocked, CollisionFlags& flags);
  vec3 SlideVertically(vec3 pos, vec3 motion, CollisionFlags& flags);
  bool StepUpAndOver(vec3 start, vec3 motion, vec3 unstepped, vec3& result, CollisionFlags& flags);
  bool GroundBelow(vec3 pos);

  float height_ = 2.0f;
  float radius_ = 0.5f;
  vec3 center_{0.0f};
  float skinWidth_ = 0.02f;
  float stepOffset_ = 0.3f;
  float slopeLimit_ = 45.0f;

  bool grounded_ = false;
  bool rising_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
  vec3 frameMotion_{0.0f};
  int motionFrame_ = -1;
  float motionDeltaTime_ = 0.0f;
  bool warnedInactive_ = false;

  std::unique_ptr<btCapsuleShape> shape_;
  std::unique_ptr<btCollisionObject> probe_;
  btCollisionWorld* world_ = nullptr;  // set during a Move
};

}  // namespace Engine
