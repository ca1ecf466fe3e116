// The capsule mover: Bullet convex sweeps from the capsule's position, moving
// to each hit minus the skin and sliding along the hit plane, a side pass that
// may step up onto a low ledge, a vertical pass, and a short probe for ground.
#include "Engine/Physics/CharacterController.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/PhysicsRecords.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

using detail::ToBt;
using detail::ToGlm;

namespace {

// Sweep-and-slide passes per part of a move.
constexpr int kSlides = 4;
// Penetration pushes at the start of a move.
constexpr int kRecoveries = 4;
// Motions shorter than this are not swept.
constexpr float kMinMove = 1e-5f;
// A stepped move must get this much farther than the plain one to count.
constexpr float kMinStepGain = 1e-3f;
// Normals whose upward part exceeds this touch the capsule from below.
constexpr float kUnder = 0.05f;
// Overlaps shallower than this are contact, not penetration.
constexpr float kPenetrationSlop = 1e-3f;
// Backing off along a grazing motion is capped at skin / this.
constexpr float kMinApproach = 0.25f;
// How far below the skin the ground probe reaches.
constexpr float kGroundReach = 0.02f;

const btVector3 kUpBt(0, 1, 0);

bool Finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What the capsule collides with: solid colliders on the mask, not its own.
bool Solid(const btBroadphaseProxy* proxy, int mask, const Transform& self) {
  if ((proxy->m_collisionFilterGroup & mask) == 0) return false;
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if ((o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0) return false;
  const auto* c = static_cast<const Collider*>(o->getUserPointer());
  return c != nullptr && !c->transform().IsChildOf(self);
}

struct SweepQuery : btCollisionWorld::ConvexResultCallback {
  int mask;
  const Transform& self;
  const btCollisionObject* object = nullptr;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};

  SweepQuery(int m, const Transform& s) : mask(m), self(s) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override { return Solid(proxy, mask, self); }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    // Bullet passes world-space normals for convex casts, pointing at the capsule.
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    object = r.m_hitCollisionObject;
    normal = r.m_hitNormalLocal;
    point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
};

// Every solid collider the capsule overlaps more than the slop, with the
// deepest overlap of each and the way out of it for the capsule.
struct OverlapQuery : btCollisionWorld::ContactResultCallback {
  struct Overlap {
    const btCollisionObject* object;
    float depth;
    btVector3 out;
  };
  const btCollisionObject* capsule;
  int mask;
  const Transform& self;
  std::vector<Overlap> found;

  OverlapQuery(const btCollisionObject* c, int m, const Transform& s) : capsule(c), mask(m), self(s) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override { return Solid(proxy, mask, self); }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    const float d = -cp.getDistance();
    if (d <= kPenetrationSlop) return 0;
    // The normal points from the second object to the first.
    const bool capsuleFirst = w0->getCollisionObject() == capsule;
    const btCollisionObject* other = capsuleFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    const btVector3 out = capsuleFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    if (out.fuzzyZero()) return 0;
    for (Overlap& o : found)
      if (o.object == other) {
        if (d > o.depth) o = {other, d, out.normalized()};
        return 0;
      }
    found.push_back({other, d, out.normalized()});
    return 0;
  }
};

// Whether a face of a box that faces up within the slope limit lies under the
// point (a point on the box's surface, rounded edges included).
bool WalkableBoxFaceAt(const btCollisionObject* o, const btVector3& point, float cosLimit) {
  if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  const auto* box = static_cast<const btBoxShape*>(o->getCollisionShape());
  const btVector3 half = box->getHalfExtentsWithMargin();
  const btScalar tol = box->getMargin() + btScalar(2e-3);
  const btTransform& t = o->getWorldTransform();
  const btVector3 p = t.invXform(point);
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = -1; side <= 1; side += 2) {
      const btVector3 n = t.getBasis().getColumn(axis) * btScalar(side);
      if (n.y() < cosLimit) continue;
      if (std::fabs(p[axis] - side * half[axis]) > tol) continue;
      const int a = (axis + 1) % 3, b = (axis + 2) % 3;
      if (std::fabs(p[a]) <= half[a] + tol && std::fabs(p[b]) <= half[b] + tol) return true;
    }
  }
  return false;
}

// Whether the normal is that of a face of the box (not of an edge or corner).
bool FaceNormalOfBox(const btCollisionObject* o, const btVector3& n) {
  if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
  const btVector3 local = o->getWorldTransform().getBasis().transpose() * n;
  return std::fabs(local.x()) > 0.999f || std::fabs(local.y()) > 0.999f ||
         std::fabs(local.z()) > 0.999f;
}

CollisionFlags Classify(const btVector3& n) {
  if (n.y() > kUnder) return CollisionFlags::Below;
  if (n.y() < -kUnder) return CollisionFlags::Above;
  return CollisionFlags::Sides;
}

// How far to stop short of a hit along `dir` to leave `skin` along the normal.
float BackOff(vec3 dir, const btVector3& n, float skin) {
  const float approach = -glm::dot(dir, ToGlm(n));
  return skin / std::max(approach, kMinApproach);
}

}  // namespace

struct CharacterController::Hit {
  float fraction = 1.0f;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
  const btCollisionObject* object = nullptr;
};

CharacterController::CharacterController() = default;
CharacterController::~CharacterController() = default;

// ---------------------------------------------------------------- settings

void CharacterController::SetHeight(float height) {
  if (!(height > 0.0f) || !std::isfinite(height)) {
    Log::Warning("[physics] CharacterController height must be positive and finite");
    return;
  }
  height_ = height;
  shape_.reset();
}

void CharacterController::SetRadius(float radius) {
  if (!(radius > 0.0f) || !std::isfinite(radius)) {
    Log::Warning("[physics] CharacterController radius must be positive and finite");
    return;
  }
  radius_ = radius;
  shape_.reset();
}

void CharacterController::SetCenter(vec3 center) {
  if (!Finite(center)) {
    Log::Warning("[physics] CharacterController centre must be finite");
    return;
  }
  center_ = center;
}

void CharacterController::SetSkinWidth(float width) {
  if (!(width >= 0.0f) || !std::isfinite(width)) {
    Log::Warning("[physics] CharacterController skin width must be 0 or more");
    return;
  }
  skinWidth_ = width;
}

void CharacterController::SetStepOffset(float offset) {
  if (!(offset >= 0.0f) || !std::isfinite(offset)) {
    Log::Warning("[physics] CharacterController step offset must be 0 or more");
    return;
  }
  stepOffset_ = offset;
}

void CharacterController::SetSlopeLimit(float degrees) {
  if (!(degrees >= 0.0f && degrees <= 180.0f)) {
    Log::Warning("[physics] CharacterController slope limit must be within 0..180 degrees");
    return;
  }
  slopeLimit_ = degrees;
}

vec3 CharacterController::velocity() const {
  return motionDeltaTime_ > 0.0f ? frameMotion_ / motionDeltaTime_ : vec3(0.0f);
}

Bounds CharacterController::bounds() const {
  Bounds b;
  b.center = transform().position() + center_;
  b.extents = vec3(radius_, std::max(height_ * 0.5f, radius_), radius_);
  return b;
}

// ---------------------------------------------------------------- queries

void CharacterController::RebuildShape() {
  // A capsule shorter than its diameter is a sphere.
  const float cylinder = std::max(height_ - 2.0f * radius_, 0.0f);
  shape_ = std::make_unique<btCapsuleShape>(btScalar(radius_), btScalar(cylinder));
  if (!probe_) probe_ = std::make_unique<btCollisionObject>();
  probe_->setCollisionShape(shape_.get());
}

bool CharacterController::Sweep(vec3 from, vec3 to, Hit& hit) {
  if (glm::length(to - from) < kMinMove) return false;
  SweepQuery q(collisionMask, transform());
  const btTransform a(btQuaternion::getIdentity(), ToBt(from));
  const btTransform b(btQuaternion::getIdentity(), ToBt(to));
  world_->convexSweepTest(shape_.get(), a, b, q);
  if (q.object == nullptr) return false;
  hit.fraction = q.m_closestHitFraction;
  hit.normal = q.normal.fuzzyZero() ? -ToBt(glm::normalize(to - from)) : q.normal.normalized();
  hit.point = q.point;
  hit.object = q.object;
  return true;
}

// Ground is what the capsule may stand on: a walkable contact normal, or a
// contact under the capsule on a walkable face (the rounded edge of a block
// counts as its top).
bool CharacterController::IsGround(const Hit& hit) const {
  const float cosLimit = std::cos(glm::radians(slopeLimit_));
  if (hit.normal.y() >= cosLimit - 1e-4f) return true;
  return hit.normal.y() > kUnder && WalkableBoxFaceAt(hit.object, hit.point, cosLimit);
}

// Clears overlaps at the start of a move. Loose bodies that fell or slid into
// the capsule are put back outside it and lose their speed into it, so a block
// dropped on the mover rests on it (the capsule is no body of the world, and
// Bullet cannot push them itself). From anything standing the capsule is
// pushed out, deepest overlap first.
vec3 CharacterController::Recover(vec3 pos) {
  for (int i = 0; i < kRecoveries; ++i) {
    probe_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
    OverlapQuery q(probe_.get(), collisionMask, transform());
    world_->contactTest(probe_.get(), q);
    const OverlapQuery::Overlap* deepest = nullptr;
    bool bodiesMoved = false;
    for (const OverlapQuery::Overlap& o : q.found) {
      if (!o.object->isStaticOrKinematicObject()) {
        auto* c = static_cast<Collider*>(o.object->getUserPointer());
        Ref<Rigidbody> rb = c->attachedRigidbody();
        if (!rb) continue;
        const vec3 away = -ToGlm(o.out);
        rb->transform().SetPosition(rb->transform().position() + away * (o.depth + skinWidth_ * 0.5f));
        const vec3 v = rb->velocity();
        const float into = glm::dot(v, away);
        if (into < 0.0f) rb->SetVelocity(v - away * into);
        bodiesMoved = true;
      } else if (deepest == nullptr || o.depth > deepest->depth) {
        deepest = &o;
      }
    }
    if (bodiesMoved) world_ = &scene().physics().FlushedWorld();
    if (deepest == nullptr) break;
    pos += ToGlm(deepest->out) * (deepest->depth + skinWidth_ * 0.5f);
  }
  return pos;
}

// ---------------------------------------------------------------- passes

// One leg of a slide: sweeps along `remaining`; with no hit (or nothing left to
// move) the leg ends the slide and false comes back. On a hit the capsule stops
// a skin short of it, `remaining` keeps what is left along `dir`, and true
// comes back so the caller can turn along the hit.
bool CharacterController::SweepStep(vec3& pos, vec3& remaining, Hit& h, vec3& dir) {
  const float len = glm::length(remaining);
  if (len < kMinMove) return false;
  if (!Sweep(pos, pos + remaining, h)) {
    pos += remaining;
    return false;
  }
  dir = remaining / len;
  const float advance = std::max(len * h.fraction - BackOff(dir, h.normal, skinWidth_), 0.0f);
  pos += dir * advance;
  remaining = dir * (len - advance);
  return true;
}

vec3 CharacterController::SlideSideways(vec3 pos, vec3 motion, bool& blocked,
                                        CollisionFlags& flags) {
  const float cosLimit = std::cos(glm::radians(slopeLimit_));
  vec3 remaining = motion;
  vec3 planes[kSlides];
  int planeCount = 0;
  for (int i = 0; i < kSlides; ++i) {
    Hit h;
    vec3 dir;
    if (!SweepStep(pos, remaining, h, dir)) break;
    // Walking climbs walkable slopes; anything else (a block's side, its edge
    // below the knee) is a wall: stepping, not sliding, gets over it.
    vec3 n = ToGlm(h.normal);
    if (n.y >= cosLimit && FaceNormalOfBox(h.object, h.normal)) {
      flags |= CollisionFlags::Below;
    } else {
      flags |= n.y < -kUnder ? CollisionFlags::Above : CollisionFlags::Sides;
      blocked = true;
      n.y = 0.0f;
      n = glm::length(n) > 1e-4f ? glm::normalize(n) : -dir;
    }
    remaining -= n * glm::dot(remaining, n);
    planes[planeCount++] = n;
    // In a corner keep to the crease of the two planes, or stop.
    for (int j = 0; j + 1 < planeCount; ++j) {
      if (glm::dot(remaining, planes[j]) >= -1e-6f) continue;
      const vec3 crease = glm::cross(planes[j], n);
      const float cl = glm::length(crease);
      remaining = cl > 1e-4f ? crease / cl * glm::dot(remaining, crease / cl) : vec3(0.0f);
      for (int k = 0; k + 1 < planeCount; ++k)
        if (k != j && glm::dot(remaining, planes[k]) < -1e-6f) remaining = vec3(0.0f);
      break;
    }
    if (glm::dot(remaining, motion) <= 0.0f) break;  // never back along the move
  }
  return pos;
}

vec3 CharacterController::SlideVertically(vec3 pos, vec3 motion, CollisionFlags& flags) {
  vec3 remaining = motion;
  for (int i = 0; i < kSlides; ++i) {
    Hit h;
    vec3 dir;
    if (!SweepStep(pos, remaining, h, dir)) break;
    flags |= Classify(h.normal);
    if (dir.y < 0.0f && IsGround(h)) break;  // standing on it
    const vec3 n = ToGlm(h.normal);
    remaining -= n * glm::dot(remaining, n);  // slides off steep faces and edges
    if (glm::dot(remaining, motion) <= 0.0f) break;
  }
  return pos;
}

// Lifts by up to stepOffset, moves sideways, and comes down again onto ground.
// Taken only when it gets farther than the plain move.
bool CharacterController::StepUpAndOver(vec3 start, vec3 motion, vec3 unstepped, vec3& result,
                                        CollisionFlags& flags) {
  const vec3 up = Math::kUp;
  Hit h;
  float lift = stepOffset_;
  if (Sweep(start, start + up * lift, h)) lift = std::max(lift * h.fraction - skinWidth_, 0.0f);
  if (lift < kMinMove) return false;
  bool blocked = false;
  CollisionFlags stepFlags = CollisionFlags::None;
  const vec3 over = SlideSideways(start + up * lift, motion, blocked, stepFlags);
  const vec3 along = glm::normalize(motion);
  if (glm::dot(over - start, along) <= glm::dot(unstepped - start, along) + kMinStepGain)
    return false;
  const float drop = lift + 2.0f * skinWidth_;
  if (!Sweep(over, over - up * drop, h)) {
    result = over - up * lift;  // over something thin, back at the old height
  } else {
    // Ground no higher above the old footing than the step allows.
    const float footing = start.y - std::max(height_ * 0.5f, radius_);
    if (!IsGround(h) || h.point.y() - footing > stepOffset_) return false;
    const float down = std::max(drop * h.fraction - BackOff(-up, h.normal, skinWidth_), 0.0f);
    result = over - up * down;
    stepFlags |= CollisionFlags::Below;
  }
  flags = stepFlags;
  return true;
}

bool CharacterController::GroundBelow(vec3 pos) {
  Hit h;
  return Sweep(pos, pos - Math::kUp * (2.0f * skinWidth_ + kGroundReach), h) &&
         h.normal.y() > kUnder;
}

// ---------------------------------------------------------------- move

CollisionFlags CharacterController::Move(vec3 offset) {
  if (!isActiveAndEnabled()) {
    if (!warnedInactive_)
      Log::Warning("[physics] Move on the inactive CharacterController of '{}' ignored",
                   gameObject().name());
    warnedInactive_ = true;
    return CollisionFlags::None;
  }
  warnedInactive_ = false;
  if (!Finite(offset)) {
    Log::Warning("[physics] CharacterController.Move needs a finite offset");
    return CollisionFlags::None;
  }
  if (!shape_) RebuildShape();
  world_ = &scene().physics().FlushedWorld();

  const Time& clock = time();
  if (clock.frameCount != motionFrame_) {
    motionFrame_ = clock.frameCount;
    motionDeltaTime_ = clock.deltaTime;
    frameMotion_ = vec3(0.0f);
  }

  const vec3 start = transform().position() + center_;
  vec3 pos = Recover(start);
  CollisionFlags flags = CollisionFlags::None;
  const vec3 sideways(offset.x, 0.0f, offset.z);
  const float vertical = offset.y;

  if (glm::length(sideways) >= kMinMove) {
    bool blocked = false;
    CollisionFlags sideFlags = CollisionFlags::None;
    vec3 moved = SlideSideways(pos, sideways, blocked, sideFlags);
    // Only a walker on the ground steps; a rising one does not.
    if (blocked && grounded_ && stepOffset_ > 0.0f && vertical <= 0.0f) {
      vec3 stepped;
      if (StepUpAndOver(pos, sideways, moved, stepped, sideFlags)) moved = stepped;
    }
    pos = moved;
    flags |= sideFlags;
  }
  if (std::fabs(vertical) >= kMinMove) pos = SlideVertically(pos, vec3(0.0f, vertical, 0.0f), flags);

  // A sideways move keeps to the ground it stands on, but not while the mover
  // is on its way up (a jump past the edge of a block is not a landing).
  if (std::fabs(vertical) >= kMinMove) rising_ = vertical > 0.0f;
  grounded_ = Any(flags & CollisionFlags::Below) || (!rising_ && GroundBelow(pos));
  flags_ = flags;
  world_ = nullptr;
  if (pos != start) {
    transform().SetPosition(pos - center_);
    frameMotion_ += pos - start;
  }
  return flags;
}

}  // namespace Engine
