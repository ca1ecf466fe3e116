// Internal to Engine/Physics: the exact tests behind the world's ray queries,
// shared by the ray cast and its axis-ray index so that both answer alike.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <limits>
#include <utility>

namespace Engine {

class Collider;

namespace detail {

inline bool IsTrigger(const btCollisionObject* o) {
  return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

inline Collider* ColliderOf(const btCollisionObject* o) {
  return static_cast<Collider*>(o->getUserPointer());
}

// Exact ray against an oriented box; reports only an entry at or after the
// origin (a ray starting inside never hits the box it starts in).
inline bool RayBox(const btTransform& t, const btVector3& half, const btVector3& origin,
                   const btVector3& dir, btScalar maxT, btScalar& tHit, btVector3& normal) {
  const btVector3 o = t.invXform(origin);
  const btVector3 d = t.getBasis().transpose() * dir;
  btScalar tNear = -std::numeric_limits<btScalar>::infinity();
  btScalar tFar = std::numeric_limits<btScalar>::infinity();
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < btScalar(1e-12)) {
      if (o[i] < -half[i] || o[i] > half[i]) return false;
      continue;
    }
    const btScalar inv = btScalar(1) / d[i];
    btScalar t1 = (-half[i] - o[i]) * inv;
    btScalar t2 = (half[i] - o[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tNear) {
      tNear = t1;
      axis = i;
      sign = d[i] > 0 ? btScalar(-1) : btScalar(1);
    }
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return false;
  }
  if (axis < 0 || tNear < 0 || tNear > maxT) return false;
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  tHit = tNear;
  normal = t.getBasis() * n;
  return true;
}

inline bool IsBox(const btCollisionObject* o) {
  return o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
}

inline btVector3 BoxHalf(const btCollisionObject* o) {
  return static_cast<const btBoxShape*>(o->getCollisionShape())->getHalfExtentsWithMargin();
}

}  // namespace detail
}  // namespace Engine
