// The scene's Bullet world: keeps Bullet in step with the colliders and bodies
// (lazily, flushed before each query and step), answers ray and sphere queries
// exactly for boxes, and turns new contacts into OnCollisionEnter calls.
#include "Engine/Physics/PhysicsWorld.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/VectorSlack.h"
#include "Engine/Physics/AxisRays.h"
#include "Engine/Physics/BulletHeap.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/PhysicsRecords.h"
#include "Engine/Physics/PreparedAxisRays.h"
#include "Engine/Physics/RayTests.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/ShapeCache.h"
#include "Engine/Physics/TreeBuild.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <random>

namespace Engine {

using detail::BodyRecord;
using detail::BoxHalf;
using detail::ColliderOf;
using detail::IsBox;
using detail::IsTrigger;
using detail::RayBox;
using detail::ColliderRecord;
using detail::Motion;
using detail::Record;
using detail::ToBt;
using detail::ToGlm;

namespace {

// Bullet's island passes visit every collision object each step, writing the
// same values into static ones every time (island -1, companion -2, hit
// fraction 1). After one full pass that has seen them, this walks only the
// objects that are not filed as static, in the world's order, so the islands
// come out numbered exactly as the full pass numbers them. An object leaving
// is struck from that list (see Left); any object joining or changing kind
// sends the next step through the full pass.
class MovingIslands : public btSimulationIslandManager {
 public:
  bool dirty = true;

  // The object at `index` has just left `world`, which put its last object in
  // that place (Bullet's removal).
  void Left(int index, const btCollisionObjectArray& objects) {
    const int last = objects.size();  // where the moved object was
    if (dirty || seenSize_ != last + 1 || index < 0 || index > last) {
      dirty = true;
      return;
    }
    seenSize_ = last;
    auto at = std::lower_bound(moving_.begin(), moving_.end(), index);
    if (at != moving_.end() && *at == index) moving_.erase(at);
    if (index == last || moving_.empty() || moving_.back() != last) return;
    moving_.pop_back();
    moving_.insert(std::lower_bound(moving_.begin(), moving_.end(), index), index);
  }

  // The objects not filed as static, in the world's order, while that list is
  // still current (null when something joined, left or changed kind since).
  const std::vector<int>* MovingIfCurrent(const btCollisionWorld& world) const {
    return dirty || world.getCollisionObjectArray().size() != seenSize_ ? nullptr : &moving_;
  }

  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
    const btCollisionObjectArray& objects = world->getCollisionObjectArray();
    full_ = dirty || objects.size() != seenSize_;
    if (full_) {
      moving_.clear();
      for (int i = 0; i < objects.size(); ++i)
        if (!objects[i]->isStaticObject()) moving_.push_back(i);
      seenSize_ = objects.size();
      dirty = false;
      btSimulationIslandManager::updateActivationState(world, dispatcher);
      return;
    }
    int index = 0;
    for (int i : moving_) {
      btCollisionObject* o = objects[i];
      if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
      o->setCompanionId(-1);
      o->setHitFraction(btScalar(1));
    }
    initUnionFind(index);
    findUnions(dispatcher, world);
  }

  void storeIslandActivationState(btCollisionWorld* world) override {
    if (full_) {
      btSimulationIslandManager::storeIslandActivationState(world);
      return;
    }
    const btCollisionObjectArray& objects = world->getCollisionObjectArray();
    int index = 0;
    for (int i : moving_) {
      btCollisionObject* o = objects[i];
      if (!o->isStaticOrKinematicObject()) {
        o->setIslandTag(getUnionFind().find(index));
        getUnionFind().getElement(index).m_sz = i;
        o->setCompanionId(-1);
        ++index;
      } else {
        o->setIslandTag(-1);
        o->setCompanionId(-2);
      }
    }
  }

 private:
  std::vector<int> moving_;  // indices of the objects not filed as static
  int seenSize_ = -1;
  bool full_ = true;
};

// Lets a standing body start moving without leaving the world (removing an
// object costs a pass over every contact pair, which a collapse of thousands of
// blocks cannot afford): its static object is swapped for a rigid body in place.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c)
      : btDiscreteDynamicsWorld(d, b, s, c) {
    // Replaces the island manager the base made (and owns, and frees).
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    void* mem = btAlignedAlloc(sizeof(MovingIslands), 16);
    islands_ = new (mem) MovingIslands();
    m_islandManager = islands_;
  }
  // `body` takes over the broadphase proxy and the place in the world's order
  // of `old`, which leaves the world.
  void Replace(btCollisionObject* old, btRigidBody* body) {
    const int index = old->getWorldArrayIndex();
    m_collisionObjects[index] = body;
    body->setWorldArrayIndex(index);
    old->setWorldArrayIndex(-1);
    btBroadphaseProxy* proxy = old->getBroadphaseHandle();
    proxy->m_clientObject = body;
    body->setBroadphaseHandle(proxy);
    old->setBroadphaseHandle(nullptr);
    if (!body->isStaticObject()) m_nonStaticRigidBodies.push_back(body);
    KindsChanged();
  }
  // A body's mass or kind changed in place.
  void KindsChanged() { islands_->dirty = true; }
  // Takes a moving body out of the world as removeRigidBody does, with its
  // place in Bullet's list of moving bodies known (checked; searched for from
  // the front, as Bullet always does, when wrong), so the list comes out the
  // same without the search.
  void RemoveMoving(btRigidBody* body, int place) {
    if (place >= 0 && place < m_nonStaticRigidBodies.size() && m_nonStaticRigidBodies[place] == body)
      m_nonStaticRigidBodies.removeAtIndex(place);
    else
      m_nonStaticRigidBodies.remove(body);
    RemoveObject(body);
  }
  // Room for `more` objects after those listed.
  void Reserve(std::size_t more) { m_collisionObjects.reserve(m_collisionObjects.size() + int(more)); }
  // Puts `o` last in the world's order as addCollisionObject does, for a caller
  // that gives it its broadphase proxy itself.
  void List(btCollisionObject* o) {
    KindsChanged();
    o->setWorldArrayIndex(m_collisionObjects.size());
    m_collisionObjects.push_back(o);
  }

  // Static objects here are always asleep (Bullet files them so, and the world
  // puts its fixed colliders to sleep), so these passes have nothing to do for
  // them: walking the others in the world's order does the same work in the
  // same order.
  void saveKinematicState(btScalar timeStep) override {
    const std::vector<int>* moving = islands_->MovingIfCurrent(*this);
    if (moving == nullptr) return btDiscreteDynamicsWorld::saveKinematicState(timeStep);
    for (int i : *moving)
      if (btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
          body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
        body->saveKinematicState(timeStep);
  }
  void updateAabbs() override {
    const std::vector<int>* moving = islands_->MovingIfCurrent(*this);
    if (moving == nullptr || m_forceUpdateAllAabbs) return btDiscreteDynamicsWorld::updateAabbs();
    for (int i : *moving)
      if (m_collisionObjects[i]->isActive()) updateSingleAabb(m_collisionObjects[i]);
  }

  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    KindsChanged();
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
  }
  void removeCollisionObject(btCollisionObject* o) override {
    if (btRigidBody* body = btRigidBody::upcast(o))
      RemoveMoving(body, -1);
    else
      RemoveObject(o);
  }
  void addRigidBody(btRigidBody* body) override {
    KindsChanged();
    btDiscreteDynamicsWorld::addRigidBody(body);
  }
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    KindsChanged();
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  }
  void removeRigidBody(btRigidBody* body) override { RemoveMoving(body, -1); }

 private:
  void RemoveObject(btCollisionObject* o) {
    const int index = o->getWorldArrayIndex();
    btCollisionWorld::removeCollisionObject(o);
    islands_->Left(index, m_collisionObjects);
  }

  MovingIslands* islands_ = nullptr;
};


// Below these speeds for two seconds a body falls asleep (Bullet's defaults,
// 0.8 and 1.0, put slow sliding blocks to sleep).
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// Rays asked to reach "infinitely" far are cut here.
constexpr float kLongestRay = 1.0e5f;
// How far ahead a pass over many objects asks for the next ones' memory, and
// where in a collision object the fields lie that Bullet's add writes (its
// broadphase handle and its place in the world's list share one line).
constexpr std::size_t kAhead = 8;
constexpr std::size_t kListedFields = 192;
// A flush that adds this many standing objects settles them at once.
constexpr int kSettleBatch = 256;
// Standing objects added together from this many on go into Bullet in bulk.
constexpr std::size_t kBulkBatch = 256;

int LayerBit(int layer) { return static_cast<int>(1u << (layer & 31)); }

bool Finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Standing objects (static or kinematic) never pair with each other: neighbouring
// blocks overlap by their margins, and a pair each would cost every step.
// Layers are the proxies' filter groups; every layer collides with every other.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
        (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0)
      return false;
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    return !(oa->isStaticOrKinematicObject() && ob->isStaticOrKinematicObject());
  }
};

// Bullet's pair cache, knowing the broadphase proxies that objects taken out
// of the world left behind (they name one of two stand-in objects): the
// world drops their pairs itself, in one pass for all of them, so Bullet's
// passes over every pair for each proxy it frees have nothing to do.
class LeftPairCache : public btHashedOverlappingPairCache {
 public:
  LeftPairCache(const btCollisionObject* waking, const btCollisionObject* quiet)
      : waking_(waking), quiet_(quiet) {}
  bool Left(const btBroadphaseProxy* p) const {
    return p->m_clientObject == waking_ || p->m_clientObject == quiet_;
  }
  bool Wakes(const btBroadphaseProxy* p) const { return p->m_clientObject == waking_; }

  void cleanProxyFromPairs(btBroadphaseProxy* p, btDispatcher* d) override {
    if (!Left(p)) btHashedOverlappingPairCache::cleanProxyFromPairs(p, d);
  }
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher* d) override {
    if (!Left(p)) btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(p, d);
  }

 private:
  const btCollisionObject* waking_;
  const btCollisionObject* quiet_;
};

// Exact sphere against an oriented box (touching counts).
bool SphereBox(const btTransform& t, const btVector3& half, const btVector3& center,
               btScalar radius) {
  const btVector3 c = t.invXform(center);
  btVector3 closest = c;
  for (int i = 0; i < 3; ++i) closest[i] = std::clamp(c[i], -half[i], half[i]);
  return (c - closest).length2() <= radius * radius;
}

struct RayQuery : btCollisionWorld::RayResultCallback {
  btVector3 from, dir;
  btScalar length;
  int layerMask;
  bool hitTriggers;
  const btCollisionObject* best = nullptr;
  btScalar bestT = 0;
  btVector3 bestNormal{0, 0, 0};

  RayQuery(btVector3 f, btVector3 d, btScalar len, int mask, bool triggers)
      : from(f), dir(d), length(len), layerMask(mask), hitTriggers(triggers) {}

  void Keep(const btCollisionObject* o, btScalar t, const btVector3& n) {
    best = o;
    bestT = t;
    bestNormal = n;
    m_closestHitFraction = t / length;
    m_collisionObject = o;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if ((proxy->m_collisionFilterGroup & layerMask) == 0) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (ColliderOf(o) == nullptr) return false;
    if (!hitTriggers && IsTrigger(o)) return false;
    if (!IsBox(o)) return true;  // other shapes go through Bullet's own ray test
    btScalar t;
    btVector3 n;
    if (RayBox(o->getWorldTransform(), BoxHalf(o), from, dir, length, t, n) &&
        (best == nullptr || t < bestT))
      const_cast<RayQuery*>(this)->Keep(o, t, n);
    return false;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btScalar t = r.m_hitFraction * length;
    if (t <= 0 || (best != nullptr && t >= bestT)) return m_closestHitFraction;
    const btVector3 n = normalInWorldSpace
                            ? r.m_hitNormalLocal
                            : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Keep(r.m_collisionObject, t, n);
    return m_closestHitFraction;
  }
};

struct SphereQuery : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe;
  btVector3 center;
  btScalar radius;
  int layerMask;
  bool hitTriggers;
  std::vector<const btCollisionObject*> found;

  SphereQuery(const btCollisionObject* p, btVector3 c, btScalar r, int mask, bool triggers)
      : probe(p), center(c), radius(r), layerMask(mask), hitTriggers(triggers) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if ((proxy->m_collisionFilterGroup & layerMask) == 0) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (ColliderOf(o) == nullptr) return false;
    if (!hitTriggers && IsTrigger(o)) return false;
    if (!IsBox(o)) return true;  // other shapes go through Bullet's contact test
    if (SphereBox(o->getWorldTransform(), BoxHalf(o), center, radius))
      const_cast<SphereQuery*>(this)->found.push_back(o);
    return false;
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > 0) return 0;
    const btCollisionObject* o = w0->getCollisionObject() == probe ? w1->getCollisionObject()
                                                                   : w0->getCollisionObject();
    if (std::find(found.begin(), found.end(), o) == found.end()) found.push_back(o);
    return 0;
  }
};

btTransform PoseOf(const Transform& t, vec3 localCenter) {
  return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(localCenter)));
}

}  // namespace

// ---------------------------------------------------------------- hits

// A hit on a collider destroyed since counts as none.
Ref<GameObject> RaycastHit::gameObject() const {
  if (!collider) return nullptr;
  return collider->gameObject().Self();
}

Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

Ref<Rigidbody> RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}

// ---------------------------------------------------------------- world

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
  detail::UseHeapForBullet();  // already done at load; links it into every program
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  leftWaking_ = std::make_unique<btCollisionObject>();
  leftQuiet_ = std::make_unique<btCollisionObject>();
  pairCache_ = std::make_unique<LeftPairCache>(leftWaking_.get(), leftQuiet_.get());
  auto dbvt = std::make_unique<detail::CountingBroadphase>(pairCache_.get());
  dbvt_ = dbvt.get();
  broadphase_ = std::move(dbvt);
  pairFilter_ = std::make_unique<PairFilter>();
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter_.get());
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                           config_.get());
  world_->setGravity(ToBt(gravity_));
  // Only awake objects get their bounds refreshed each step; standing ones are
  // refreshed when they are moved.
  world_->setForceUpdateAllAabbs(false);
  emptyShape_ = std::make_unique<btEmptyShape>();
  shapes_ = std::make_unique<detail::ShapeCache>();
  probeShape_ = std::make_unique<btSphereShape>(btScalar(1));
  probe_ = std::make_unique<btCollisionObject>();
  probe_->setCollisionShape(probeShape_.get());
}

PhysicsWorld::~PhysicsWorld() {
  // The scene frees every object before its services, so every collider and
  // body has left (each record went with it).
  if (colliderCount_ != 0 || bodyCount_ != 0)
    Log::Error("[physics] {} colliders and {} bodies outlive their world", colliderCount_, bodyCount_);
  // With every pair and moving body gone the rest leave in constant time.
  EmptyForTeardown();
  world_.reset();
  replaced_.clear();
  probe_.reset();
  solver_.reset();
  broadphase_.reset();
  pairCache_.reset();
  pairFilter_.reset();
  dispatcher_.reset();
  config_.reset();
}

std::size_t PhysicsWorld::BodyCount() const {
  return static_cast<std::size_t>(world_->getNumCollisionObjects());
}

void PhysicsWorld::SetGravity(vec3 g) {
  if (!Finite(g)) {
    Log::Warning("[physics] gravity must be finite");
    return;
  }
  gravity_ = g;
  world_->setGravity(ToBt(g));
  for (BodyRecord* b : moving_) b->body()->activate(true);
}

// ---------------------------------------------------------------- records

void PhysicsWorld::MarkDirty(Record& r, unsigned flags) {
  r.dirty = static_cast<std::uint8_t>(r.dirty | flags);
  if (r.dirtySlot >= 0) return;
  r.dirtySlot = static_cast<int>(dirty_.size());
  dirty_.push_back(&r);
}

void PhysicsWorld::Unlist(Record& r) {
  if (r.dirtySlot >= 0) dirty_[static_cast<std::size_t>(r.dirtySlot)] = nullptr;
  r.dirtySlot = -1;
  r.dirty = 0;
}

void PhysicsWorld::CountPart(GameObject& o) {
  if (o.physicsParts_ != 255) ++o.physicsParts_;
}

void PhysicsWorld::AttachCollider(Collider& c) {
  if (c.rec_ != nullptr) return;
  auto* rec = new ColliderRecord();
  rec->owner = &c;
  rec->id = nextId_++;
  c.rec_ = rec;
  ++colliderCount_;
  if (!c.physicsCollider_) {
    c.physicsCollider_ = true;
    CountPart(c.gameObject());
  }
  MarkDirty(*c.rec_, detail::kDirtyStructure);
  ++queryVersion_;
}

void PhysicsWorld::DetachCollider(Collider& c) {
  ColliderRecord* r = c.rec_;
  if (r == nullptr) return;
  FileLoosened();
  Unlist(*r);
  if (r->inWorld) RemoveStatic(*r);
  if (BodyRecord* b = r->body()) {
    // The body loses its shape; it is rebuilt at the next flush.
    if (b->inWorld) RemoveBody(*b);
    b->object->setCollisionShape(emptyShape_.get());
    b->object->setUserPointer(nullptr);
    b->shapeOwner = nullptr;
    MarkDirty(*b, detail::kDirtyStructure);
  }
  c.rec_ = nullptr;
  delete r;
  --colliderCount_;
  ++queryVersion_;
}

void PhysicsWorld::ColliderChanged(Collider& c, unsigned flags) {
  if (c.rec_ == nullptr) return;
  MarkDirty(*c.rec_, flags);
  ++queryVersion_;
}

void PhysicsWorld::AttachBody(Rigidbody& rb) {
  if (rb.rec_ != nullptr) return;
  for (auto& other : rb.gameObject().components()) {
    auto* o = dynamic_cast<Rigidbody*>(other.get());
    if (o != nullptr && o != &rb && o->rec_ != nullptr) {
      Log::Warning("[physics] '{}' already has a Rigidbody; the second one is ignored",
                   rb.gameObject().name());
      return;
    }
  }
  auto* rec = new BodyRecord();
  rec->owner = &rb;
  Embody(*rec, !rb.kinematic_);
  rb.rec_ = rec;
  ++bodyCount_;
  if (!rb.physicsBody_) {
    rb.physicsBody_ = true;
    CountPart(rb.gameObject());
  }
  MarkDirty(*rb.rec_, detail::kDirtyStructure);
}

void PhysicsWorld::DetachBody(Rigidbody& rb) {
  BodyRecord* b = rb.rec_;
  if (b == nullptr) return;
  FileLoosened();
  if (const btRigidBody* body = b->body()) {
    rb.velocity_ = ToGlm(body->getLinearVelocity());
    rb.angularVelocity_ = ToGlm(body->getAngularVelocity());
  }
  if (b->inWorld) RemoveBody(*b);
  Unlist(*b);
  if (ColliderRecord* c = b->shapeOwner) {
    // Its collider stands on as a static object from the next flush.
    c->SetBody(nullptr);
    MarkDirty(*c, detail::kDirtyStructure);
  }
  rb.rec_ = nullptr;
  delete b;
  --bodyCount_;
}

void PhysicsWorld::BodyMoved(Rigidbody& rb) {
  if (rb.rec_ != nullptr) MarkDirty(*rb.rec_, detail::kDirtyPose);
}

void PhysicsWorld::BodyPropertiesChanged(Rigidbody& rb) {
  BodyRecord* b = rb.rec_;
  // Applied when it joins, or (kinematic) when it starts moving.
  if (b == nullptr || !b->inWorld || b->body() == nullptr) return;
  static_cast<DynamicsWorld*>(world_.get())->KindsChanged();
  ApplyMass(*b);
  ApplyDamping(*b);
  ApplyGravity(*b);
  if (!rb.kinematic_) b->body()->activate(true);
}

void PhysicsWorld::KinematicChanged(Rigidbody& rb) {
  BodyRecord* b = rb.rec_;
  if (b == nullptr || !b->inWorld) return;  // built with the right kind at the next flush
  auto* world = static_cast<DynamicsWorld*>(world_.get());
  if (rb.kinematic_) {
    FileLoosened();
    // Out as a rigid body, in again as a static object where it is now.
    TakeOut(b->object.get(), false, b->movingIndex());
    UnlistMoving(*b);
    const std::unique_ptr<btCollisionObject> old = Embody(*b, false);
    rb.velocity_ = vec3(0.0f);
    rb.angularVelocity_ = vec3(0.0f);
    btCollisionObject* obj = b->object.get();
    obj->setCollisionFlags(old->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
    world_->addCollisionObject(obj, LayerBit(rb.gameObject().layer()), kAllLayers);
    obj->forceActivationState(ISLAND_SLEEPING);
    return;
  }
  // Set moving in place (see DynamicsWorld): the new rigid body takes over the
  // static object's proxy; the old object is kept until the next step, as the
  // contact manifolds of its pairs still name it.
  std::unique_ptr<btCollisionObject> old = Embody(*b, true);
  if (old == nullptr) return;  // already simulated (cannot be while in the world)
  btRigidBody* body = b->body();
  body->setCollisionFlags(old->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                       btCollisionObject::CF_KINEMATIC_OBJECT));
  ApplyMass(*b);
  ApplyDamping(*b);
  world->Replace(old.get(), body);
  replaced_.emplace_back(std::move(old), body);
  ++static_cast<detail::CountingBroadphase*>(dbvt_)->changes;  // the axis-ray index named the old one
  body->forceActivationState(ACTIVE_TAG);
  body->setDeactivationTime(0);
  ApplyGravity(*b);
  // Standing objects never paired with it. Bullet looks for its pairs in the
  // next step, when it refreshes the bounds of every awake body; before
  // then no pair of it can matter (the bodies it would wake are awake or
  // standing). Its broadphase leaf leaves the tree of resting objects before
  // that step, with every other body loosened until then.
  if (body->getBroadphaseHandle() != nullptr && !b->loosened) {
    b->loosened = true;
    loosened_.push_back(b);
  }
  ListMoving(*b);
  KeepPose(*b, body->getWorldTransform(), CenterOffset(*b));
}

btCollisionObject* PhysicsWorld::LiveObject(const Rigidbody& rb) {
  if (rb.rec_ != nullptr && rb.rec_->dirty != 0) Flush();
  DropLeftProxies();  // the bodies an object's leaving wakes read awake
  BodyRecord* b = rb.rec_;
  return b != nullptr && b->inWorld ? b->object.get() : nullptr;
}

// Gives the record the Bullet object of its kind (a rigid body when simulated,
// else a plain static object) if it has not got it, carrying over the shape,
// pose and velocities; returns the object it had, which must be out of the world.
std::unique_ptr<btCollisionObject> PhysicsWorld::Embody(BodyRecord& b, bool simulated) {
  if (b.object && (b.body() != nullptr) == simulated) return nullptr;
  Rigidbody& rb = *b.rigidbody();
  std::unique_ptr<btCollisionObject> made;
  if (simulated) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, emptyShape_.get());
    auto body = std::make_unique<btRigidBody>(info);
    body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    body->setLinearVelocity(ToBt(rb.velocity_));
    body->setAngularVelocity(ToBt(rb.angularVelocity_));
    made = std::move(body);
  } else {
    made = std::make_unique<btCollisionObject>();
    made->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  if (btCollisionObject* old = b.object.get()) {
    if (const btRigidBody* body = b.body()) {
      rb.velocity_ = ToGlm(body->getLinearVelocity());
      rb.angularVelocity_ = ToGlm(body->getAngularVelocity());
    }
    made->setCollisionShape(old->getCollisionShape());
    made->setUserPointer(old->getUserPointer());
    made->setUserIndex2(old->getUserIndex2());  // its place among the moving, if any
    made->setWorldTransform(old->getWorldTransform());
    made->setInterpolationWorldTransform(old->getInterpolationWorldTransform());
  } else {
    made->setCollisionShape(emptyShape_.get());
  }
  std::swap(made, b.object);
  return made;
}

// ---------------------------------------------------------------- sync

void PhysicsWorld::Flush() {
  if (flushing_) return;
  FileLoosened();
  DropLeftProxies();
  if (dirty_.empty()) return;
  flushing_ = true;
  if (dirty_.size() >= kBulkBatch) staged_.reserve(dirty_.size());  // at most one each
  for (std::size_t i = 0; i < dirty_.size(); ++i)
    if (Record* r = dirty_[i]) Reconcile(r->owner->gameObject());
  dirty_.clear();
  ReleaseSlack(dirty_);  // a large placement's list is not kept for ever
  CommitStanding();
  flushing_ = false;
  DropLeftProxies();
  if (standingAdded_ >= kSettleBatch) SettleStanding();
  standingAdded_ = 0;
}

// Brings everything of one object in line with its components: a Rigidbody
// takes the first collider as its shape (or none), any further collider on it is
// left out; without a Rigidbody each collider is a static object.
void PhysicsWorld::Reconcile(GameObject& o) {
  BodyRecord* b = nullptr;
  unsigned bodyFlags = 0;
  using Item = ColliderChange;
  std::vector<Item>& cols = changes_;
  cols.clear();
  unsigned anyFlags = 0;
  // Past the last component marked as the physics world's there is nothing
  // to find (after a large placement, each component read is a cache miss).
  const std::size_t parts = o.physicsParts_ == 255 ? o.components().size() : o.physicsParts_;
  std::size_t seen = 0;
  for (auto& comp : o.components()) {
    if (seen == parts) break;
    seen += comp->physicsCollider_ || comp->physicsBody_ ? 1 : 0;
    if (comp->physicsCollider_) {
      auto* c = static_cast<Collider*>(comp.get());
      if (c->rec_ == nullptr) continue;
      cols.push_back({c->rec_, c->rec_->dirty, false});
      anyFlags |= c->rec_->dirty;
      Unlist(*c->rec_);
    } else if (comp->physicsBody_) {
      auto* rb = static_cast<Rigidbody*>(comp.get());
      if (rb->rec_ == nullptr) continue;
      b = rb->rec_;
      bodyFlags = b->dirty;
      anyFlags |= b->dirty;
      Unlist(*b);
    }
  }
  const vec3 scale = o.transform().lossyScale();
  ColliderRecord* shapeCol = (b != nullptr && !cols.empty()) ? cols.front().rec : nullptr;
  bool rebuildBody = false;
  if (b != nullptr) {
    rebuildBody = !b->inWorld || b->shapeOwner != shapeCol ||
                  (bodyFlags & (detail::kDirtyStructure | detail::kDirtyFilter)) != 0;
  }
  for (Item& it : cols) {
    it.newShape = !it.rec->shape || (it.flags & detail::kDirtyShape) != 0 ||
                  it.rec->shape.scale() != scale;
    if (it.rec == shapeCol &&
        (it.newShape || (it.flags & (detail::kDirtyStructure | detail::kDirtyFilter)) != 0))
      rebuildBody = true;
  }

  // Take out of Bullet whatever changes kind, shape or filter. (Standing
  // objects waiting to go in go first, so that Bullet sees every change in the
  // order they come.)
  if (rebuildBody && b->inWorld) {
    CommitStanding();
    RemoveBody(*b);
  }
  if (b != nullptr && b->shapeOwner != nullptr && b->shapeOwner != shapeCol) {
    b->shapeOwner->SetBody(nullptr);
    b->shapeOwner = nullptr;
  }
  for (Item& it : cols) {
    ColliderRecord& c = *it.rec;
    const bool wantStatic = b == nullptr;
    if (c.inWorld && (!wantStatic || it.newShape ||
                      (it.flags & (detail::kDirtyStructure | detail::kDirtyFilter)) != 0)) {
      CommitStanding();
      RemoveStatic(c);
    }
    if (!wantStatic) c.DropObject();
    if (it.newShape) {
      if (rebuildBody && b != nullptr) b->object->setCollisionShape(emptyShape_.get());
      c.shape = c.collider()->MakeShape(scale, *shapes_);
    }
  }

  // Put back what belongs in, and move what only moved.
  for (Item& it : cols) {
    ColliderRecord& c = *it.rec;
    if (b == nullptr) {
      c.warnedExtra = false;
      if (!c.inWorld) {
        AddStatic(c);
      } else if ((anyFlags & detail::kDirtyPose) != 0) {
        CommitStanding();
        PlaceStatic(c);
      }
    } else if (&c != shapeCol && !c.warnedExtra) {
      c.warnedExtra = true;
      ++queryVersion_;
      Log::Warning("[physics] '{}' has more than one collider on its Rigidbody; only the first counts",
                   o.name());
    }
  }
  if (b != nullptr) {
    b->shapeOwner = shapeCol;
    if (shapeCol != nullptr) shapeCol->SetBody(b);
    if (rebuildBody) {
      AddBody(*b);
    } else if ((anyFlags & detail::kDirtyPose) != 0) {
      CommitStanding();
      PlaceBody(*b);
    }
  }
}

// Whether the shape at that pose lies within the world's bounds; the first time
// it does not, one warning.
bool PhysicsWorld::Inside(Record& r, const btCollisionShape* shape, const btTransform& pose,
                          StandingBounds* bounds) {
  btVector3 lo, hi;
  shape->getAabb(pose, lo, hi);
  if (bounds != nullptr) {
    std::memcpy(bounds->lo, &lo, sizeof(bounds->lo));
    std::memcpy(bounds->hi, &hi, sizeof(bounds->hi));
  }
  bool inside = true;
  for (int i = 0; i < 3; ++i)  // false for NaN too
    inside = inside && std::abs(lo[i]) <= kWorldLimit && std::abs(hi[i]) <= kWorldLimit;
  if (!inside && !r.warnedOutside)
    Log::Warning("[physics] '{}' is beyond {} units or not finite; it takes no part in physics there",
                 r.owner->gameObject().name(), kWorldLimit);
  r.warnedOutside = !inside;
  return inside;
}

void PhysicsWorld::AddStatic(ColliderRecord& c) {
  btCollisionObject* obj = &c.MakeObject();
  const btTransform pose = PoseOf(c.collider()->transform(), c.collider()->LocalCenter());
  StandingBounds bounds;
  if (!Inside(c, c.shape.get(), pose, &bounds)) return;
  obj->setCollisionShape(c.shape.get());
  obj->setUserPointer(c.collider());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.collider()->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj->setCollisionFlags(flags);
  obj->setWorldTransform(pose);
  // Standing objects sleep: Bullet then skips them in its per-step bound refresh.
  obj->forceActivationState(ISLAND_SLEEPING);
  c.inWorld = true;
  StageStanding(obj, LayerBit(c.collider()->gameObject().layer()), bounds);
}

void PhysicsWorld::RemoveStatic(ColliderRecord& c) {
  btCollisionObject* obj = c.object();
  TakeOut(obj, !IsTrigger(obj), -1);
  c.inWorld = false;
}

void PhysicsWorld::PlaceStatic(ColliderRecord& c) {
  btCollisionObject* obj = c.object();
  const btTransform pose = PoseOf(c.collider()->transform(), c.collider()->LocalCenter());
  if (!Inside(c, c.shape.get(), pose)) {
    RemoveStatic(c);
    return;
  }
  obj->setWorldTransform(pose);
  world_->updateSingleAabb(obj);
  if (!IsTrigger(obj)) WakePartners(obj);
}

void PhysicsWorld::AddBody(BodyRecord& b) {
  Rigidbody& rb = *b.rigidbody();
  Embody(b, !rb.kinematic_);
  btCollisionObject* obj = b.object.get();
  btRigidBody* body = b.body();
  ColliderRecord* sc = b.shapeOwner;
  obj->setCollisionShape(sc != nullptr ? sc->shape.get() : emptyShape_.get());
  obj->setUserPointer(sc != nullptr ? sc->collider() : nullptr);
  int flags = obj->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (rb.kinematic_) flags |= btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT;
  if (sc != nullptr && sc->collider()->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj->setCollisionFlags(flags);
  if (body != nullptr) {
    ApplyMass(b);
    ApplyDamping(b);
  }
  const Transform& t = rb.transform();
  const vec3 localCenter = sc != nullptr ? sc->collider()->LocalCenter() : vec3(0.0f);
  const btTransform pose = PoseOf(t, localCenter);
  StandingBounds bounds;
  if (!Inside(b, obj->getCollisionShape(), pose, &bounds)) return;
  obj->setWorldTransform(pose);
  obj->setInterpolationWorldTransform(pose);
  const int group = LayerBit(rb.gameObject().layer());
  if (body == nullptr) {
    rb.velocity_ = vec3(0.0f);
    rb.angularVelocity_ = vec3(0.0f);
    obj->forceActivationState(ISLAND_SLEEPING);  // as Bullet files a static body
    StageStanding(obj, group, bounds);
  } else {
    CommitStanding();
    body->forceActivationState(ACTIVE_TAG);
    body->setDeactivationTime(0);
    world_->addRigidBody(body, group, kAllLayers);
    ApplyGravity(b);
    KeepTreeShallow(0);
  }
  b.inWorld = true;
  if (body != nullptr) ListMoving(b);
  KeepPose(b, pose, localCenter * t.lossyScale());
  if (body != nullptr && !IsTrigger(obj)) WakePartners(obj);
}

void PhysicsWorld::RemoveBody(BodyRecord& b) {
  btCollisionObject* obj = b.object.get();
  TakeOut(obj, !IsTrigger(obj), b.movingIndex());
  b.inWorld = false;
  UnlistMoving(b);
}

// The world's list of simulated bodies (in the order Bullet lists them, see
// DynamicsWorld::RemoveMoving): the last one takes a leaver's place, as in Bullet.
void PhysicsWorld::ListMoving(BodyRecord& b) {
  if (b.movingIndex() >= 0) return;
  b.SetMovingIndex(static_cast<int>(moving_.size()));
  moving_.push_back(&b);
  motion_.emplace_back();
}

void PhysicsWorld::UnlistMoving(BodyRecord& b) {
  if (b.movingIndex() < 0) return;
  const auto i = static_cast<std::size_t>(b.movingIndex());
  BodyRecord* last = moving_.back();
  moving_[i] = last;
  motion_[i] = motion_.back();
  last->SetMovingIndex(b.movingIndex());
  moving_.pop_back();
  motion_.pop_back();
  b.SetMovingIndex(-1);
}

void PhysicsWorld::KeepPose(const BodyRecord& b, const btTransform& pose, vec3 centerOffset) {
  if (b.movingIndex() < 0) return;  // read only while it is simulated
  Motion& m = motion_[static_cast<std::size_t>(b.movingIndex())];
  m.lastPosition = ToGlm(pose.getOrigin());
  m.lastRotation = ToGlm(pose.getRotation());
  m.centerOffset = centerOffset;
}

// Where the shape's centre lies from the object's origin, as the body was last
// placed in Bullet: a change since (of scale or centre) is pending and places
// it again before the next write-back reads this.
vec3 PhysicsWorld::CenterOffset(const BodyRecord& b) {
  const vec3 localCenter = b.shapeOwner != nullptr ? b.shapeOwner->collider()->LocalCenter() : vec3(0.0f);
  return localCenter * b.rigidbody()->transform().lossyScale();
}

void PhysicsWorld::PlaceBody(BodyRecord& b) {
  Rigidbody& rb = *b.rigidbody();
  btCollisionObject* obj = b.object.get();
  const Transform& t = rb.transform();
  const vec3 localCenter = b.shapeOwner != nullptr ? b.shapeOwner->collider()->LocalCenter() : vec3(0.0f);
  const btTransform pose = PoseOf(t, localCenter);
  if (!Inside(b, obj->getCollisionShape(), pose)) {
    RemoveBody(b);
    return;
  }
  obj->setWorldTransform(pose);
  obj->setInterpolationWorldTransform(pose);
  world_->updateSingleAabb(obj);
  if (!rb.kinematic_) obj->activate(true);
  KeepPose(b, pose, localCenter * t.lossyScale());
  if (!IsTrigger(obj)) WakePartners(obj);
}

// Mass, damping and gravity of a simulated body.
void PhysicsWorld::ApplyMass(BodyRecord& b) {
  btRigidBody* body = b.body();
  const btScalar m = b.rigidbody()->mass_;
  btVector3 inertia(m / 6, m / 6, m / 6);  // a unit cube's, for a body without a shape
  if (body->getCollisionShape() != emptyShape_.get())
    body->getCollisionShape()->calculateLocalInertia(m, inertia);
  body->setMassProps(m, inertia);
  body->updateInertiaTensor();
}

void PhysicsWorld::ApplyDamping(BodyRecord& b) {
  // Drag d removes the share 1 - e^-d of the velocity per second.
  b.body()->setDamping(btScalar(1) - std::exp(-b.rigidbody()->drag_),
                       btScalar(1) - std::exp(-b.rigidbody()->angularDrag_));
}

void PhysicsWorld::ApplyGravity(BodyRecord& b) {
  btRigidBody* body = b.body();
  if (b.rigidbody()->useGravity_) {
    body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(ToBt(gravity_));
  } else {
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(btVector3(0, 0, 0));
  }
}

// Bullet's bounding-volume trees do not rebalance on insertion: a large batch
// (a scene or a building) comes out deep, and every query and insertion slow.
// Rebuild a tree whenever it has doubled since it was last rebuilt.
void PhysicsWorld::KeepTreeShallow(int set) {
  btDbvt& tree = dbvt_->m_sets[set];
  int& balanced = balancedLeaves_[set];
  balanced = std::min(balanced, tree.m_leaves);
  if (tree.m_leaves <= 2 * balanced + 256) return;
  tree.optimizeTopDown(4);
  balanced = tree.m_leaves;
}

namespace {

// Bullet's stage lists of broadphase proxies, doubly linked through links[0..1].
void Unlink(btDbvtProxy* p, btDbvtProxy*& list) {
  if (p->links[0] != nullptr)
    p->links[0]->links[1] = p->links[1];
  else
    list = p->links[1];
  if (p->links[1] != nullptr) p->links[1]->links[0] = p->links[0];
}

void LinkFirst(btDbvtProxy* p, btDbvtProxy*& list) {
  p->links[0] = nullptr;
  p->links[1] = list;
  if (list != nullptr) list->links[0] = p;
  list = p;
}

}  // namespace

// Bullet moves a proxy that has stood still for two steps from its first tree
// into its second, one insertion at a time in the order they came; after a
// large batch that makes the second tree deep and that step slow. Move a large
// batch of standing proxies at once, in a scattered (fixed) order, and rebuild.
void PhysicsWorld::SettleStanding() {
  std::vector<btDbvtProxy*> staged;
  for (int s = 0; s < btDbvtBroadphase::STAGECOUNT; ++s)
    for (btDbvtProxy* p = dbvt_->m_stageRoots[s]; p != nullptr; p = p->links[1])
      if (static_cast<const btCollisionObject*>(p->m_clientObject)->isStaticOrKinematicObject())
        staged.push_back(p);
  std::minstd_rand order(20240601u);
  std::shuffle(staged.begin(), staged.end(), order);
  btDbvtProxy*& fixed = dbvt_->m_stageRoots[btDbvtBroadphase::STAGECOUNT];
  for (btDbvtProxy* p : staged) {
    Unlink(p, dbvt_->m_stageRoots[p->stage]);
    LinkFirst(p, fixed);
    dbvt_->m_sets[0].remove(p->leaf);
    p->leaf = dbvt_->m_sets[1].insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
    p->stage = btDbvtBroadphase::STAGECOUNT;
  }
  for (int s = 0; s < 2; ++s) {
    dbvt_->m_sets[s].optimizeTopDown(4);
    balancedLeaves_[s] = dbvt_->m_sets[s].m_leaves;
  }
  dbvt_->m_fixedleft = 0;  // just rebuilt: no incremental passes needed
}

// Moves the broadphase leaves of the bodies loosened since the last call out of
// Bullet's tree of resting objects, as its bounds update would move each one in
// the next step, but in a scattered order: one by one in the order a collapse
// loosens them they would make a deep tree, and that step slow. Bullet finds
// their pairs in that step (a leaf in the moving tree is paired as soon as its
// bounds grow, and they grow by the contact margin at once).
void PhysicsWorld::FileLoosened() {
  if (loosened_.empty()) return;
  std::vector<btDbvtProxy*> fixed;
  for (BodyRecord* b : loosened_) {
    b->loosened = false;
    auto* proxy = static_cast<btDbvtProxy*>(b->object->getBroadphaseHandle());
    if (proxy == nullptr || proxy->stage != btDbvtBroadphase::STAGECOUNT) continue;
    Unlink(proxy, dbvt_->m_stageRoots[btDbvtBroadphase::STAGECOUNT]);
    proxy->stage = dbvt_->m_stageCurrent;
    LinkFirst(proxy, dbvt_->m_stageRoots[dbvt_->m_stageCurrent]);
    fixed.push_back(proxy);
  }
  loosened_.clear();
  std::minstd_rand order(20240601u);
  std::shuffle(fixed.begin(), fixed.end(), order);
  for (btDbvtProxy* p : fixed) {
    dbvt_->m_sets[1].remove(p->leaf);
    p->leaf = dbvt_->m_sets[0].insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
  }
  if (!fixed.empty()) dbvt_->m_needcleanup = true;
  // Leaves inserted in a scattered order make a shallow tree by themselves:
  // when they are most of it, it need not be rebuilt.
  const int leaves = dbvt_->m_sets[0].m_leaves;
  if (2 * fixed.size() >= std::size_t(leaves))
    balancedLeaves_[0] = leaves;
  else
    KeepTreeShallow(0);
}

void PhysicsWorld::StageStanding(btCollisionObject* o, int group, const StandingBounds& bounds) {
  staged_.push_back({o, group, bounds});
  if (!flushing_) CommitStanding();
}

void PhysicsWorld::CommitStanding() {
  if (staged_.empty()) return;
  if (staged_.size() >= kBulkBatch) {
    AddStandingInBulk();
  } else {
    for (const StagedStanding& s : staged_) {
      world_->addCollisionObject(s.object, s.group, kAllLayers);
      KeepTreeShallow(0);
      ++standingAdded_;
      if (!IsTrigger(s.object)) WakePartners(s.object);
    }
  }
  staged_.clear();
  ReleaseSlack(staged_, kBulkBatch);  // a large batch's list goes back to the heap
}

namespace {

// Pairs each leaf of the standing objects just filed (their ids from
// `firstNew` on) that a moving object's leaf overlaps with it, through the
// pair cache and its filter, as Bullet pairs a new proxy with what it overlaps.
struct NewStandingPairs : btDbvt::ICollide {
  btDbvtBroadphase* broadphase = nullptr;
  btDbvtProxy* mover = nullptr;
  int firstNew = 0;
  bool wake = false;  // a solid one was paired with it

  void Process(const btDbvtNode* leaf) override {
    auto* p = static_cast<btDbvtProxy*>(leaf->data);
    if (p->m_uniqueId < firstNew) return;
    ++broadphase->m_newpairs;
    if (broadphase->m_paircache->addOverlappingPair(mover, p) != nullptr &&
        !IsTrigger(static_cast<const btCollisionObject*>(p->m_clientObject)))
      wake = true;
  }
};

}  // namespace

// What adding each object of a large batch and settling them after would do,
// done once for the batch: every object is listed in the world in order and
// gets its proxy (and its id) as Bullet's own add would give it, filed at once
// in the tree of resting objects, with the standing objects still in the
// moving tree; that tree is built again over all its leaves (when the batch is
// a good share of it); then each moving body is paired with the new objects
// its leaf overlaps and woken by a solid one, as each add would have done.
void PhysicsWorld::AddStandingInBulk() {
  auto* world = static_cast<DynamicsWorld*>(world_.get());
  btDbvtProxy*& fixedList = dbvt_->m_stageRoots[btDbvtBroadphase::STAGECOUNT];
  const int firstNew = dbvt_->m_gid + 1;
  std::vector<btDbvtNode*> leaves;
  leaves.reserve(staged_.size());
  world->Reserve(staged_.size());
  detail::BulletBlocks proxies(sizeof(btDbvtProxy), staged_.size()), leafBlocks(sizeof(btDbvtNode), staged_.size());
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    // The objects were made long before (their fields Bullet's add writes are
    // far out of cache by now): ask for them a few ahead.
    if (i + kAhead < staged_.size())
      __builtin_prefetch(reinterpret_cast<const char*>(staged_[i + kAhead].object) + kListedFields, 1);
    const StagedStanding& s = staged_[i];
    btCollisionObject* o = s.object;
    world->List(o);
    btVector3 lo, hi;
    std::memcpy(&lo, s.bounds.lo, sizeof(s.bounds.lo));
    std::memcpy(&hi, s.bounds.hi, sizeof(s.bounds.hi));
    auto* proxy = new (proxies.Next()) btDbvtProxy(lo, hi, o, s.group, kAllLayers);
    proxy->m_uniqueId = ++dbvt_->m_gid;
    proxy->stage = btDbvtBroadphase::STAGECOUNT;
    LinkFirst(proxy, fixedList);
    proxy->leaf = detail::NewLeaf(proxy, leafBlocks.Next());
    leaves.push_back(proxy->leaf);
    o->setBroadphaseHandle(proxy);
  }
  // Each of them is a new proxy the axis-ray index must see.
  static_cast<detail::CountingBroadphase*>(dbvt_)->changes += staged_.size();
  bool settled = false;
  for (int s = 0; s < btDbvtBroadphase::STAGECOUNT; ++s)
    for (btDbvtProxy* p = dbvt_->m_stageRoots[s]; p != nullptr;) {
      btDbvtProxy* next = p->links[1];
      if (static_cast<const btCollisionObject*>(p->m_clientObject)->isStaticOrKinematicObject()) {
        Unlink(p, dbvt_->m_stageRoots[s]);
        LinkFirst(p, fixedList);
        p->stage = btDbvtBroadphase::STAGECOUNT;
        dbvt_->m_sets[0].remove(p->leaf);
        p->leaf = detail::NewLeaf(p);
        leaves.push_back(p->leaf);
        settled = true;
      }
      p = next;
    }
  if (settled) {
    dbvt_->m_sets[0].optimizeTopDown(4);
    balancedLeaves_[0] = dbvt_->m_sets[0].m_leaves;
  }
  btDbvt& fixed = dbvt_->m_sets[1];
  if (4 * leaves.size() >= std::size_t(fixed.m_leaves)) {
    detail::RebuildWith(fixed, leaves);
    balancedLeaves_[1] = fixed.m_leaves;
    dbvt_->m_fixedleft = 0;  // just built: no incremental passes needed
  } else {
    // A small share of a large tree: inserted in a scattered order, it stays shallow.
    std::minstd_rand order(20240601u);
    std::shuffle(leaves.begin(), leaves.end(), order);
    for (btDbvtNode* leaf : leaves) {
      auto* p = static_cast<btDbvtProxy*>(leaf->data);
      const btDbvtVolume volume = leaf->volume;
      btAlignedFree(leaf);
      p->leaf = fixed.insert(volume, p);
    }
    KeepTreeShallow(1);
  }
  NewStandingPairs pairs;
  pairs.broadphase = dbvt_;
  pairs.firstNew = firstNew;
  for (BodyRecord* b : moving_) {
    auto* proxy = static_cast<btDbvtProxy*>(b->object->getBroadphaseHandle());
    if (proxy == nullptr || proxy->leaf == nullptr || fixed.m_root == nullptr) continue;
    pairs.mover = proxy;
    pairs.wake = false;
    fixed.collideTV(fixed.m_root, proxy->leaf->volume, pairs);
    if (pairs.wake) b->object->activate(true);
  }
}

void PhysicsWorld::EmptyForTeardown() {
  btOverlappingPairCache* cache = broadphase_->getOverlappingPairCache();
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  // From the back: Bullet fills a removed pair's place with the last one.
  while (pairs.size() > 0) {
    const btBroadphasePair& last = pairs[pairs.size() - 1];
    cache->removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, dispatcher_.get());
  }
  // Then the moving bodies leave (each in constant time: see TakeOut), and
  // the proxies left behind with them and before.
  while (!moving_.empty()) RemoveBody(*moving_.back());
  DropLeftProxies();
}

// Takes `o` out of Bullet's lists at once (a moving body's place among the
// moving ones is `movingIndex`, kept in step with Bullet's list), but leaves
// its broadphase proxy and pairs behind, the proxy naming a stand-in that no
// filter lets pair. DropLeftProxies forgets them, before anything reads the
// pairs or the broadphase again: one pass over the pairs for every object
// that left in between, where Bullet's removal makes two for each.
void PhysicsWorld::TakeOut(btCollisionObject* o, bool wakesPartners, int movingIndex) {
  if (btBroadphaseProxy* p = o->getBroadphaseHandle()) {
    p->m_clientObject = wakesPartners ? leftWaking_.get() : leftQuiet_.get();
    p->m_collisionFilterGroup = 0;
    p->m_collisionFilterMask = 0;
    o->setBroadphaseHandle(nullptr);
    left_.push_back(p);
  }
  if (btRigidBody* body = btRigidBody::upcast(o))
    static_cast<DynamicsWorld*>(world_.get())->RemoveMoving(body, movingIndex);
  else
    world_->removeCollisionObject(o);
}

// The pairs of the proxies left behind go (their contact manifolds with
// them), waking the moving bodies that a solid object's leaving wakes, as
// Bullet's removal of each would have dropped them; then the proxies.
void PhysicsWorld::DropLeftProxies() {
  if (left_.empty()) return;
  auto* cache = static_cast<LeftPairCache*>(pairCache_.get());
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  for (int i = 0; i < pairs.size();) {
    btBroadphaseProxy* a = pairs[i].m_pProxy0;
    btBroadphaseProxy* b = pairs[i].m_pProxy1;
    const bool aLeft = cache->Left(a);
    const bool bLeft = cache->Left(b);
    if (!aLeft && !bLeft) {
      ++i;
      continue;
    }
    if (aLeft != bLeft && cache->Wakes(aLeft ? a : b)) {
      auto* stays = static_cast<btCollisionObject*>((aLeft ? b : a)->m_clientObject);
      if (!stays->isStaticOrKinematicObject()) stays->activate(true);
    }
    cache->removeOverlappingPair(a, b, dispatcher_.get());  // the last pair takes place i
  }
  for (btBroadphaseProxy* p : left_) broadphase_->destroyProxy(p, dispatcher_.get());
  left_.clear();
  if (left_.capacity() > 4096) std::vector<btBroadphaseProxy*>().swap(left_);  // after a teardown
}

// Bullet does not wake bodies when something they rest on appears, moves or
// goes; do it for the bodies paired with `o`.
void PhysicsWorld::WakePartners(const btCollisionObject* o) {
  const btBroadphaseProxy* p = o->getBroadphaseHandle();
  if (p == nullptr) return;
  btBroadphasePairArray& pairs = broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    const btBroadphasePair& pair = pairs[i];
    const btBroadphaseProxy* other =
        pair.m_pProxy0 == p ? pair.m_pProxy1 : (pair.m_pProxy1 == p ? pair.m_pProxy0 : nullptr);
    if (other == nullptr) continue;
    auto* co = static_cast<btCollisionObject*>(other->m_clientObject);
    if (!co->isStaticOrKinematicObject()) co->activate(true);
  }
}

// Contact manifolds of pairs that a standing object had when a body set moving
// took its place name the old object: they move over to the new one (keeping
// their contact points, as the body's own switch would), and the old objects go.
void PhysicsWorld::RepointManifolds() {
  if (replaced_.empty()) return;
  std::sort(replaced_.begin(), replaced_.end(),
            [](const auto& a, const auto& b) { return a.first.get() < b.first.get(); });
  auto successor = [&](const btCollisionObject* o) -> const btCollisionObject* {
    auto it = std::lower_bound(replaced_.begin(), replaced_.end(), o,
                               [](const auto& r, const btCollisionObject* p) { return r.first.get() < p; });
    return it != replaced_.end() && it->first.get() == o ? it->second : o;
  };
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* a = successor(m->getBody0());
    const btCollisionObject* b = successor(m->getBody1());
    if (a != m->getBody0() || b != m->getBody1()) m->setBodies(a, b);
  }
  replaced_.clear();
}

// ---------------------------------------------------------------- step

void PhysicsWorld::Step(float fixedDt) {
  if (!(fixedDt > 0.0f) || !std::isfinite(fixedDt)) {
    Log::Warning("[physics] step of {} seconds ignored", fixedDt);
    return;
  }
  Flush();
  ReleaseIdleAxisRays();
  RepointManifolds();
  for (std::size_t i = 0; i < moving_.size(); ++i)
    motion_[i].stepStartVelocity = ToGlm(moving_[i]->body()->getLinearVelocity());
  world_->stepSimulation(fixedDt, 0);
  // Bullet moves objects that stopped moving into its second tree.
  KeepTreeShallow(1);
  WriteBack();
  CollectContacts();
}

void PhysicsWorld::WriteBack() {
  bool moved = false;
  for (std::size_t i = 0; i < moving_.size(); ++i) {
    BodyRecord* b = moving_[i];
    Motion& m = motion_[i];
    const btRigidBody* body = b->body();
    if (!body->isActive()) continue;
    const btTransform& t = body->getWorldTransform();
    if (!Inside(*b, body->getCollisionShape(), t)) {
      // It would leave the world (or the step went wrong): it stops where it was.
      const btTransform last(ToBt(m.lastRotation), ToBt(m.lastPosition));
      btRigidBody* stopped = b->body();
      stopped->setWorldTransform(last);
      stopped->setInterpolationWorldTransform(last);
      stopped->setLinearVelocity(btVector3(0, 0, 0));
      stopped->setAngularVelocity(btVector3(0, 0, 0));
      world_->updateSingleAabb(stopped);
      continue;
    }
    const vec3 p = ToGlm(t.getOrigin());
    const quat q = glm::normalize(ToGlm(t.getRotation()));
    if (p == m.lastPosition && q == m.lastRotation) continue;
    m.lastPosition = p;
    m.lastRotation = q;
    moved = true;
    GameObject& o = b->rigidbody()->gameObject();
    writingBack_ = &o;
    o.transform().SetPoseFrom(b->rigidbody(), p - q * m.centerOffset, q);
    writingBack_ = nullptr;
  }
  if (moved) ++queryVersion_;
}

namespace {

struct BegunContact {
  Ref<Collider> collider[2];
  Ref<Rigidbody> body[2];
  vec3 velocity[2];
  std::vector<ContactPoint> contacts;  // normals face side 0
};

}  // namespace

void PhysicsWorld::Deliver(GameObject& o, const Collision& c) {
  if (!o.IsAlive()) return;
  // By index: a handler may add components.
  for (std::size_t i = 0; i < o.components().size(); ++i) {
    Component* comp = o.components()[i].get();
    if (comp->IsAlive()) comp->OnCollisionEnter(c);
  }
}

void PhysicsWorld::CollectContacts() {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> now;
  std::vector<BegunContact> begun;
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if (IsTrigger(a) || IsTrigger(b)) continue;
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) continue;
    Collider* ca = ColliderOf(a);
    Collider* cb = ColliderOf(b);
    if (ca == nullptr || cb == nullptr || ca->rec_ == nullptr || cb->rec_ == nullptr) continue;
    const std::pair<std::uint64_t, std::uint64_t> key =
        std::minmax(ca->rec_->id, cb->rec_->id);
    if (std::binary_search(touching_.begin(), touching_.end(), key)) {
      now.push_back(key);  // still touching while Bullet keeps contact points
      continue;
    }
    btScalar closest = std::numeric_limits<btScalar>::infinity();
    for (int j = 0; j < points; ++j) closest = std::min(closest, m->getContactPoint(j).getDistance());
    if (closest > 0) continue;  // near, not yet touching
    now.push_back(key);
    BegunContact& e = begun.emplace_back();
    const Collider* sides[2] = {ca, cb};
    for (int s = 0; s < 2; ++s) {
      e.collider[s] = sides[s]->Self<Collider>();
      BodyRecord* br = sides[s]->rec_->body();
      if (br != nullptr) {
        e.body[s] = br->rigidbody()->Self<Rigidbody>();
        e.velocity[s] = br->movingIndex() >= 0 ? motion_[std::size_t(br->movingIndex())].stepStartVelocity : vec3(0.0f);
      } else {
        e.velocity[s] = vec3(0.0f);
      }
    }
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      e.contacts.push_back({ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                            ToGlm(pt.m_normalWorldOnB)});
    }
  }
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  touching_.swap(now);

  // Handlers run after Bullet is done: they may add, remove or move anything.
  for (BegunContact& e : begun) {
    for (int s = 0; s < 2; ++s) {
      const int other = 1 - s;
      Collision c;
      c.collider = e.collider[other];
      c.gameObject = e.collider[other]->gameObject().Self();
      c.rigidbody = e.body[other];
      c.relativeVelocity = e.velocity[other] - e.velocity[s];
      c.contacts = e.contacts;
      if (s == 1)
        for (ContactPoint& p : c.contacts) p.normal = -p.normal;
      Deliver(e.collider[s]->gameObject(), c);
    }
  }
}

// ---------------------------------------------------------------- queries

btCollisionWorld& PhysicsWorld::FlushedWorld() {
  Flush();
  return *world_;
}

bool PhysicsWorld::Raycast(vec3 origin, vec3 direction, RaycastHit* hit, float maxDistance,
                           int layerMask, QueryTriggerInteraction triggers) {
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance)) {
    Log::Warning("[physics] Raycast needs a finite origin and direction and a distance");
    return false;
  }
  const float len = glm::length(direction);
  if (!(len > 1e-12f)) {
    Log::Warning("[physics] Raycast direction is zero");
    return false;
  }
  if (!(maxDistance > 0.0f)) return false;
  maxDistance = std::min(maxDistance, kLongestRay);
  const vec3 dir = direction / len;
  Flush();
  const bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                           (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
  RayQuery q(ToBt(origin), ToBt(dir), maxDistance, layerMask, hitTriggers);
  world_->rayTest(ToBt(origin), ToBt(origin + dir * maxDistance), q);
  if (q.best == nullptr) return false;
  if (hit != nullptr) {
    hit->collider = ColliderOf(q.best)->Self<Collider>();
    hit->distance = q.bestT;
    hit->point = origin + dir * q.bestT;
    hit->normal = glm::normalize(ToGlm(q.bestNormal));
  }
  return true;
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(vec3 center, float radius, int layerMask,
                                                       QueryTriggerInteraction triggers) {
  std::vector<Ref<Collider>> out;
  if (!Finite(center) || !std::isfinite(radius) || radius < 0.0f) {
    Log::Warning("[physics] OverlapSphere needs a finite centre and a radius of 0 or more");
    return out;
  }
  Flush();
  const bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                           (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
  probeShape_->setUnscaledRadius(radius);
  probe_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  SphereQuery q(probe_.get(), ToBt(center), radius, layerMask, hitTriggers);
  world_->contactTest(probe_.get(), q);
  out.reserve(q.found.size());
  for (const btCollisionObject* o : q.found) out.push_back(ColliderOf(o)->Self<Collider>());
  return out;
}

}  // namespace Engine
