// Internal to Engine/Physics: what the physics world keeps for each attached
// collider and rigid body, Bullet objects included, and glm/Bullet conversions.
#pragma once

#include "Engine/Core/SmallPool.h"
#include "Engine/Math/Math.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

namespace Engine {

class Collider;
class Component;
class Rigidbody;

namespace detail {

// What must be brought in line with Bullet at the next flush.
enum DirtyFlags : unsigned {
  kDirtyStructure = 1u << 0,  // joined, left, or its partner body/collider changed
  kDirtyShape = 1u << 1,      // size or centre changed
  kDirtyFilter = 1u << 2,     // layer or trigger flag changed
  kDirtyPose = 1u << 3,       // the object (or an ancestor) moved
};

// There is one record of each kind per collider and body, so their fields are
// ordered to leave no padding: the derived records' small fields fill the tail
// of Record, and each record stays within one step of the heap's 16-byte sizes
// (ColliderRecord 88 bytes, BodyRecord 104).
struct Record : Pooled {
  Component* owner = nullptr;
  unsigned dirty = 0;
  int dirtySlot = -1;  // index in the world's dirty list
  std::uint32_t index = 0;  // index in the world's record list
  bool warnedOutside = false;  // told once that it left the world's bounds
};

struct BodyRecord;

struct ColliderRecord : Record {
  bool inWorld = false;                      // `object` stands in Bullet
  bool warnedExtra = false;
  vec3 shapeScale{0.0f};                     // world scale the shape was built for
  Collider* collider = nullptr;
  std::uint64_t id = 0;  // unique for the world's life (contact pairs key on it)
  std::shared_ptr<btCollisionShape> shape;  // shared with colliders of the same shape
  std::unique_ptr<btCollisionObject> object;  // its own static object, when not a body's shape
  BodyRecord* body = nullptr;                // the body this is the shape of
};

struct BodyRecord : Record {
  bool inWorld = false;
  bool loosened = false;  // listed among the bodies loosened since the last flush
  int movingIndex = -1;   // index in the world's list of dynamic bodies
  vec3 centerOffset{0.0f};  // shape centre relative to the object's origin, object-rotated frame
  Rigidbody* rigidbody = nullptr;
  // What stands for it in Bullet: a btRigidBody while it is simulated; while
  // kinematic (it stands where code puts it, and Bullet files it static) a plain
  // collision object, half the size.
  std::unique_ptr<btCollisionObject> object;
  btRigidBody* body() const { return btRigidBody::upcast(object.get()); }
  ColliderRecord* shapeOwner = nullptr;
};

// What only a simulated body needs (most bodies are standing ones): kept
// beside the world's list of them, at the body's `movingIndex`.
struct Motion {
  vec3 lastPosition{0.0f};  // the pose written back after the last step
  quat lastRotation{1, 0, 0, 0};
  vec3 stepStartVelocity{0.0f};
};

inline btVector3 ToBt(vec3 v) { return btVector3(v.x, v.y, v.z); }
inline vec3 ToGlm(const btVector3& v) { return vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline quat ToGlm(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

}  // namespace detail
}  // namespace Engine
