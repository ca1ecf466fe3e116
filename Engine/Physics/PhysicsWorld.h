// The physics world of a scene, over a Bullet discrete dynamics world: rigid
// bodies and colliders, ray casts and sphere overlaps, and the contact calls
// made after each fixed step. The scene owns it and steps it.
#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"
#include "Engine/Physics/Collision.h"
#include "Engine/Physics/Layers.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class btBroadphaseInterface;
struct btBroadphaseProxy;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btCollisionWorld;
struct btDbvtBroadphase;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btOverlappingPairCache;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btSphereShape;
class btTransform;
struct btOverlapFilterCallback;

namespace Engine {

class Collider;
class GameObject;
class Rigidbody;
class Scene;
class Transform;

namespace detail {
struct Record;
struct ColliderRecord;
struct BodyRecord;
struct Motion;
class ShapeCache;
class AxisRayIndex;
struct AxisAnswer;
struct PreparedAxisRays;
}  // namespace detail

// Whether a query reports trigger colliders: as the world's setting says, or not, or yes.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Ref<Collider> collider;
  vec3 point{0.0f};
  vec3 normal{0.0f};  // surface normal at the point, facing the ray's origin side
  float distance = 0.0f;

  Ref<GameObject> gameObject() const;
  Transform* transform() const;  // null without a collider
  Ref<Rigidbody> rigidbody() const;
};

class PhysicsWorld {
 public:
  // How far from the origin anything may stand, in units. Past it (or at a
  // coordinate that is not finite) Bullet's bounds overflow and its trees break,
  // so such a collider or body takes no part in physics until it comes back,
  // and a simulated body that would leave stops where it was.
  static constexpr float kWorldLimit = 1e6f;

  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Whether queries that say UseGlobal report trigger colliders.
  bool queriesHitTriggers = true;

  // One fixed step: pending changes, simulation, poses written back to the
  // objects, then OnCollisionEnter on every live component (switched on or off)
  // of both objects of each pair of solid colliders that began touching.
  void Step(float fixedDt);

  // Nearest collider along the ray within maxDistance on the mask's layers.
  // A collider the ray starts inside is not reported. `hit` may be null.
  bool Raycast(vec3 origin, vec3 direction, RaycastHit* hit, float maxDistance,
               int layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Raycast's answer, the same in every case. Rays along a world axis with a
  // length that is a power of two (up to 1024), when many are asked while
  // nothing comes, goes or moves, are answered from an index of the objects by
  // unit cell instead of a walk of Bullet's trees (a block's neighbour search).
  bool AxisRaycast(vec3 origin, vec3 direction, RaycastHit* hit, float maxDistance,
                   int layerMask = kDefaultRaycastLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // AxisRaycast's collider alone, without making a handle to it (null for no
  // hit): for searches that look at many hits and keep few. The pointer is
  // good until the collider leaves.
  Collider* AxisRaycastCollider(vec3 origin, vec3 direction, float maxDistance,
                                int layerMask = kDefaultRaycastLayers,
                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // AxisRaycastCollider along each of `directions` from one origin: hits[i]
  // for directions[i] (a block's search of its sides).
  void AxisRaycastColliders(vec3 origin, std::span<const vec3> directions, float maxDistance,
                            std::span<Collider*> hits, int layerMask = kDefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Works out ahead, on several threads, what AxisRaycastColliders will answer
  // from each of `origins` (up to 8 directions), for searches about to be made
  // one by one in about that order (a burst of new blocks'). The answers serve
  // while nothing comes, goes or moves, until the next step; they are the same
  // as without them.
  // `reader`, when given, is what each search will read of each hit: it is
  // worked out with the answers, on the same threads, so it must only read
  // (nothing changes meanwhile), and PreparedAxisRayReads hands it out.
  using AxisHitReader = const void* (*)(const Collider& hit);
  void PrepareAxisRays(std::span<const vec3> origins, std::span<const vec3> directions, float maxDistance,
                       int layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                       AxisHitReader reader = nullptr);
  // When the last AxisRaycastColliders was answered from a batch prepared with
  // `reader`: fills reads[i] with what it read of hits[i] then (null for no
  // hit) and returns true. What the reader read may have changed since only
  // if the caller changed it; false otherwise.
  bool PreparedAxisRayReads(AxisHitReader reader, std::span<const void*> reads) const;
  // Prepared searches not asked yet, while their answers still serve (for tests).
  std::size_t PreparedAxisRaysWaiting() const;
  // AxisRaycast calls answered from the index so far (for tests).
  std::uint64_t AxisRaysIndexed() const { return axisRaysIndexed_; }
  // Every collider on the mask's layers whose shape reaches into the sphere.
  std::vector<Ref<Collider>> OverlapSphere(vec3 center, float radius, int layerMask = kAllLayers,
                                           QueryTriggerInteraction triggers =
                                               QueryTriggerInteraction::UseGlobal);

  // Changes whenever a query could answer differently (a body moved in a step, a
  // collider came, went, moved, or changed size, layer or trigger flag). Caches
  // of query results key on it.
  std::uint64_t QueryVersion() const { return queryVersion_; }

  // For a world whose objects are all about to leave (the scene is ending):
  // forgets every pair of overlapping objects and takes the moving bodies out
  // of Bullet, each in constant time, so that no object's leaving costs a pass
  // over every pair or every moving body. Not for a world that goes on.
  void EmptyForTeardown();

  vec3 gravity() const { return gravity_; }
  void SetGravity(vec3 g);

  // Colliders currently standing in the world (for diagnostics and tests).
  std::size_t ColliderCount() const { return colliderCount_; }
  // Collision objects standing in Bullet (bodies and colliders of their own),
  // as of the last step or query.
  std::size_t BodyCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterController;

  // The Bullet world with every pending change applied, for the character
  // mover's own capsule sweeps and contact tests.
  btCollisionWorld& FlushedWorld();

  // ---- called by the components ----
  void AttachCollider(Collider& c);
  void DetachCollider(Collider& c);
  void ColliderChanged(Collider& c, unsigned flags);
  void AttachBody(Rigidbody& rb);
  void DetachBody(Rigidbody& rb);
  void BodyMoved(Rigidbody& rb);
  void KinematicChanged(Rigidbody& rb);
  void BodyPropertiesChanged(Rigidbody& rb);
  // What stands for the body in Bullet, after applying pending changes.
  btCollisionObject* LiveObject(const Rigidbody& rb);
  bool IsWritingBack(const GameObject& o) const { return writingBack_ == &o; }

  // ---- synchronisation with Bullet ----
  void MarkDirty(detail::Record& r, unsigned flags);
  void Unlist(detail::Record& r);
  void Flush();
  void Reconcile(GameObject& o);
  void AddStatic(detail::ColliderRecord& c);
  void RemoveStatic(detail::ColliderRecord& c);
  void PlaceStatic(detail::ColliderRecord& c);
  std::unique_ptr<btCollisionObject> Embody(detail::BodyRecord& b, bool simulated);
  // Counts a component just marked as this world's collider or body on its object.
  static void CountPart(GameObject& o);
  void AddBody(detail::BodyRecord& b);
  // A standing object's bounds as Bullet's broadphase files them (the two
  // btVector3 of getAabb, every lane kept), worked out while it is at hand.
  struct StandingBounds {
    alignas(16) float lo[4];
    alignas(16) float hi[4];
  };
  // Standing objects a flush adds go into Bullet together, when the flush ends
  // or before anything else of Bullet's changes: one by one as Bullet adds them,
  // or, for a large batch, straight into its tree of resting objects built once.
  void StageStanding(btCollisionObject* o, int group, const StandingBounds& bounds);
  void CommitStanding();
  void AddStandingInBulk();
  void RemoveBody(detail::BodyRecord& b);
  void ListMoving(detail::BodyRecord& b);
  void UnlistMoving(detail::BodyRecord& b);
  // A simulated body's pose as it now stands in Bullet (what the next write-back
  // compares with), and where its shape's centre lies from its object's origin.
  void KeepPose(const detail::BodyRecord& b, const btTransform& pose, vec3 centerOffset);
  static vec3 CenterOffset(const detail::BodyRecord& b);
  void PlaceBody(detail::BodyRecord& b);
  void ApplyMass(detail::BodyRecord& b);
  void ApplyGravity(detail::BodyRecord& b);
  void ApplyDamping(detail::BodyRecord& b);
  void WakePartners(const btCollisionObject* o);
  void TakeOut(btCollisionObject* o, bool wakesPartners, int movingIndex);
  void DropLeftProxies();
  void FileLoosened();
  void RepointManifolds();
  bool Inside(detail::Record& r, const btCollisionShape* shape, const btTransform& pose,
              StandingBounds* bounds = nullptr);
  void KeepTreeShallow(int set);
  void SettleStanding();
  void WriteBack();
  void CollectContacts();
  // An axis ray's answer from the index (counted), or word that Raycast must answer it.
  detail::AxisAnswer AxisRayFromIndex(vec3 origin, vec3 direction, float maxDistance, int layerMask,
                                      QueryTriggerInteraction triggers, bool wantPoint);
  // The index, flushed and up to date, once enough rays have come since the
  // last change to be worth building it (`rays`: how many this call asks); null until then.
  detail::AxisRayIndex* ReadyAxisIndex(std::uint64_t rays);
  bool HitsTriggers(QueryTriggerInteraction triggers) const;
  Collider* PlainRayCollider(vec3 origin, vec3 direction, float maxDistance, int layerMask,
                             QueryTriggerInteraction triggers);
  // A prepared row for this search, copied into hits; false if there is none.
  bool ServePreparedAxisRays(vec3 origin, std::span<const vec3> directions, float maxDistance,
                             std::span<Collider*> hits, int layerMask, QueryTriggerInteraction triggers);
  // Lets the axis-ray index go when no ray used it since the last step.
  void ReleaseIdleAxisRays();
  static void Deliver(GameObject& o, const Collision& c);

  Scene& scene_;
  vec3 gravity_{0.0f, -9.81f, 0.0f};
  std::uint64_t queryVersion_ = 1;
  std::uint64_t nextId_ = 1;

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btOverlappingPairCache> pairCache_;  // the broadphase's (see TakeOut)
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  btDbvtBroadphase* dbvt_ = nullptr;  // the same broadphase
  int balancedLeaves_[2] = {0, 0};
  int standingAdded_ = 0;  // standing objects added one by one in the current flush
  struct StagedStanding {
    btCollisionObject* object;
    int group;
    StandingBounds bounds;
  };
  std::vector<StagedStanding> staged_;  // see StageStanding
  struct ColliderChange {
    detail::ColliderRecord* rec;
    unsigned flags;
    bool newShape;
  };
  std::vector<ColliderChange> changes_;  // Reconcile's list for one object
  std::unique_ptr<btOverlapFilterCallback> pairFilter_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btCollisionShape> emptyShape_;
  std::unique_ptr<detail::ShapeCache> shapes_;
  std::unique_ptr<btSphereShape> probeShape_;
  std::unique_ptr<btCollisionObject> probe_;
  std::unique_ptr<detail::AxisRayIndex> axisRays_;  // see AxisRaycast
  std::unique_ptr<detail::PreparedAxisRays> preparedRays_;  // see PrepareAxisRays
  std::uint64_t axisRaysIndexed_ = 0;

  // Each collider's and body's record is its component's (reached through
  // it), made when it joins and deleted when it leaves.
  std::size_t colliderCount_ = 0;
  std::size_t bodyCount_ = 0;
  std::vector<detail::BodyRecord*> moving_;  // dynamic bodies in Bullet
  std::vector<detail::Motion> motion_;       // theirs, at the same places
  // Bodies switched from kinematic to dynamic in place since the last flush.
  std::vector<detail::BodyRecord*> loosened_;
  std::vector<detail::Record*> dirty_;       // null where a record left
  // Broadphase proxies of objects taken out of Bullet since the last flush,
  // with their pairs still listed; each now names one of the two stand-ins,
  // by whether its leaving wakes the bodies it was paired with.
  std::vector<btBroadphaseProxy*> left_;
  std::unique_ptr<btCollisionObject> leftWaking_;
  std::unique_ptr<btCollisionObject> leftQuiet_;
  // Static objects that a body set moving replaced in place since the last
  // step, beside their successors: contact manifolds may still name them.
  std::vector<std::pair<std::unique_ptr<btCollisionObject>, btCollisionObject*>> replaced_;
  // Collider pairs (by record id) touching after the last step, sorted.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> touching_;
  const GameObject* writingBack_ = nullptr;
  bool flushing_ = false;
};

}  // namespace Engine
