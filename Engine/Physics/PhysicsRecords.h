// Internal to Engine/Physics: what the physics world keeps for each attached
// collider and rigid body, Bullet objects included, and glm/Bullet conversions.
#pragma once

#include "Engine/Core/SmallPool.h"
#include "Engine/Math/Math.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/ShapeCache.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

namespace Engine {

namespace detail {

// What must be brought in line with Bullet at the next flush.
enum DirtyFlags : unsigned {
  kDirtyStructure = 1u << 0,  // joined, left, or its partner body/collider changed
  kDirtyShape = 1u << 1,      // size or centre changed
  kDirtyFilter = 1u << 2,     // layer or trigger flag changed
  kDirtyPose = 1u << 3,       // the object (or an ancestor) moved
};

// There is one record of each kind per collider and body (a standing block
// has both), so their fields are ordered to leave no padding: the derived
// records' small fields fill the tail of Record (ColliderRecord 40 bytes,
// BodyRecord 32). What a record can ask of its component (the collider or
// body itself) is not kept again.
struct Record : Pooled {
  Component* owner = nullptr;
  int dirtySlot = -1;  // index in the world's dirty list
  std::uint8_t dirty = 0;   // DirtyFlags
  bool warnedOutside = false;  // told once that it left the world's bounds
};

struct BodyRecord;

struct ColliderRecord : Record {
  bool inWorld = false;                      // it stands in Bullet (see `object`)
  bool warnedExtra = false;
  std::uint64_t id = 0;  // unique for the world's life (contact pairs key on it)
  ShapeHold shape;       // shared with colliders of the same shape and scale
  Collider* collider() const { return static_cast<Collider*>(owner); }

  // It stands either as a static object of its own or as the shape of one
  // body, never both, so one word says which: the object it owns, or the body.
  btCollisionObject* object() const { return IsBody() ? nullptr : reinterpret_cast<btCollisionObject*>(standing_); }
  BodyRecord* body() const { return IsBody() ? reinterpret_cast<BodyRecord*>(standing_ & ~kBody) : nullptr; }
  // Its own object, made if it has none (it is no body's shape then).
  btCollisionObject& MakeObject();
  void DropObject();
  // Becomes the shape of `b` (its own object, if any, goes) or of no body.
  void SetBody(BodyRecord* b);

  ColliderRecord() = default;
  ColliderRecord(const ColliderRecord&) = delete;
  ColliderRecord& operator=(const ColliderRecord&) = delete;
  ~ColliderRecord() { DropObject(); }

 private:
  static constexpr std::uintptr_t kBody = 1;  // both kinds are at least 8-aligned
  bool IsBody() const { return (standing_ & kBody) != 0; }
  std::uintptr_t standing_ = 0;
};

struct BodyRecord : Record {
  bool inWorld = false;
  bool loosened = false;  // listed among the bodies loosened since the last flush
  Rigidbody* rigidbody() const { return static_cast<Rigidbody*>(owner); }
  // What stands for it in Bullet: a btRigidBody while it is simulated; while
  // kinematic (it stands where code puts it, and Bullet files it static) a plain
  // collision object, half the size.
  std::unique_ptr<btCollisionObject> object;
  btRigidBody* body() const { return btRigidBody::upcast(object.get()); }
  // Its index in the world's list of dynamic bodies, -1 when not listed: kept
  // in the Bullet object's spare user index (the record has none to spare),
  // carried over when the object is replaced.
  int movingIndex() const { return object->getUserIndex2(); }
  void SetMovingIndex(int i) { object->setUserIndex2(i); }
  ColliderRecord* shapeOwner = nullptr;
};

inline btCollisionObject& ColliderRecord::MakeObject() {
  if (btCollisionObject* o = object()) return *o;
  auto* made = new btCollisionObject();
  standing_ = reinterpret_cast<std::uintptr_t>(made);
  return *made;
}

inline void ColliderRecord::DropObject() {
  if (IsBody()) return;
  delete object();
  standing_ = 0;
}

inline void ColliderRecord::SetBody(BodyRecord* b) {
  DropObject();
  standing_ = b != nullptr ? reinterpret_cast<std::uintptr_t>(b) | kBody : 0;
}

// What only a simulated body needs (most bodies are standing ones): kept
// beside the world's list of them, at the body's `movingIndex`.
struct Motion {
  vec3 lastPosition{0.0f};  // the pose written back after the last step
  quat lastRotation{1, 0, 0, 0};
  vec3 stepStartVelocity{0.0f};
  vec3 centerOffset{0.0f};  // shape centre relative to the object's origin, object-rotated frame
};

inline btVector3 ToBt(vec3 v) { return btVector3(v.x, v.y, v.z); }
inline vec3 ToGlm(const btVector3& v) { return vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline quat ToGlm(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

}  // namespace detail
}  // namespace Engine
