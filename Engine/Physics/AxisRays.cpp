// Short rays along the world axes, answered from a cell index with the same
// answers as the world's ray cast.
//
// Why the answers are the same. Raycast hands Bullet the segment from the
// origin to origin + dir * length; Bullet walks its two trees and, for every
// leaf whose bounds pass its slab test (btRayAabb2, with the inverse direction,
// signs and reach its ray callback works out), asks the query about that
// object; the query keeps the nearest box entry (RayBox), the first one met
// on a tie, and stops once one is at distance 0. A parent's bounds hold its
// children's, and that test only gets easier for larger bounds, so the objects
// tested are exactly those whose own leaf passes. For a ray along an axis whose
// length is a power of two and whose far end is exact, every one of Bullet's
// inputs is exact (direction +-1, inverse +-1 and 1e18, reach = length), so the
// test below, on the same leaf bounds, decides as Bullet does. Every leaf that
// passes reaches into the segment grown by a hair, so the index offers it. With
// one nearest box the order does not matter; a tie, a shape other than a box,
// or any ray outside those terms goes to Raycast itself.
#include "Engine/Physics/AxisRays.h"

#include "Engine/Physics/RayTests.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/ParallelRanges.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/PhysicsRecords.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/PreparedAxisRays.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace detail {

namespace {

std::uint64_t Splitmix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

std::uint64_t AxisRayIndex::Key(long x, long y, long z) {
  const auto u = [](long v) { return static_cast<std::uint64_t>(v + (1L << 20)); };
  return u(x) | (u(y) << 21) | (u(z) << 42);
}

std::size_t AxisRayIndex::Hash(std::uint64_t key) { return static_cast<std::size_t>(Splitmix(key)); }

const AxisRayIndex::Slot* AxisRayIndex::Find(std::uint64_t key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.key == key) return &s;
    if (s.key == kEmpty) return nullptr;
  }
}

AxisRayIndex::Slot* AxisRayIndex::Find(std::uint64_t key) {
  return const_cast<Slot*>(static_cast<const AxisRayIndex*>(this)->Find(key));
}

AxisRayIndex::Slot& AxisRayIndex::Insert(std::uint64_t key) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.key == key) return s;
    if (s.key == kEmpty) {
      s.key = key;
      return s;
    }
  }
}

void AxisRayIndex::Clear() {
  // Gives the memory back (assigning {} would keep it).
  std::vector<Slot>().swap(slots_);
  std::vector<std::uint32_t>().swap(starts_);
  filed_.reset();
  filedCount_ = 0;
  std::vector<Entry>().swap(large_);
  builtAt = Stamp{};
}

AxisRayIndex::Entry AxisRayIndex::EntryOf(const btCollisionObject* o) {
  const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
  const btDbvtVolume& v = proxy->leaf->volume;
  Entry entry{{v.Mins(), v.Maxs()}, btTransform::getIdentity(), btVector3(0, 0, 0), o, nullptr, 0, false, false};
  if (o->isStaticOrKinematicObject() && IsBox(o)) {
    entry.pose = o->getWorldTransform();
    entry.half = BoxHalf(o);
    entry.collider = ColliderOf(o);
    entry.group = proxy->m_collisionFilterGroup;
    entry.standingBox = true;
    entry.trigger = IsTrigger(o);
  }
  return entry;
}

void AxisRayIndex::Build(const btCollisionWorld& world) {
  Clear();
  const btCollisionObjectArray& objects = world.getCollisionObjectArray();
  // Cells and objects first, in parts on several threads (each object's leaf
  // is a cache miss in a large world); the parts join in object order, so the
  // filing is as one pass would make it. The entries are made once, in their
  // final place.
  const auto count = static_cast<std::size_t>(objects.size());
  constexpr std::size_t kPart = 8192;
  const std::size_t parts = std::max<std::size_t>(1, (count + kPart - 1) / kPart);
  std::vector<Filing> filings(parts);
  std::vector<std::vector<const btCollisionObject*>> larges(parts);
  ParallelChunks(parts, 1, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t part = first; part < last; ++part) {
      filings[part].reserve(kPart + 64);
      for (std::size_t n = part * kPart; n < std::min(count, (part + 1) * kPart); ++n)
        FileCells(objects[int(n)], filings[part], larges[part]);
    }
  });
  Filing filing;
  std::size_t filed = 0;
  for (const Filing& f : filings) filed += f.size();
  filing.reserve(filed);
  for (std::size_t part = 0; part < parts; ++part) {
    filing.insert(filing.end(), filings[part].begin(), filings[part].end());
    for (const btCollisionObject* o : larges[part]) large_.push_back(EntryOf(o));
  }
  if (!FileDense(filing)) FileHashed(filing);
}

void AxisRayIndex::FileCells(const btCollisionObject* o, Filing& filing,
                             std::vector<const btCollisionObject*>& large) {
  const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
  if (proxy == nullptr || proxy->leaf == nullptr) return;
  const btDbvtVolume& v = proxy->leaf->volume;
  double lo[3], hi[3];
  bool finite = true;
  for (int i = 0; i < 3; ++i) {
    lo[i] = v.Mins()[i];
    hi[i] = v.Maxs()[i];
    finite = finite && std::isfinite(lo[i]) && std::isfinite(hi[i]);
  }
  if (!finite) {
    large.push_back(o);
    return;
  }
  long cell[3];
  bool inOne = true;
  for (int i = 0; i < 3; ++i) {
    cell[i] = CellFloor((lo[i] + hi[i]) * 0.5 + 0.5);
    inOne = inOne && lo[i] >= double(cell[i]) - 0.5 - kSlack && hi[i] <= double(cell[i]) + 0.5 + kSlack;
  }
  if (inOne) {
    filing.emplace_back(Key(cell[0], cell[1], cell[2]), o);
    return;
  }
  // Every cell whose own span the bounds touch.
  long from[3], to[3], cells = 1;
  for (int i = 0; i < 3; ++i) {
    from[i] = CellCeil(lo[i] - 0.5);
    to[i] = CellFloor(hi[i] + 0.5);
    cells *= to[i] - from[i] + 1;
    if (cells > kMaxCells) break;
  }
  if (cells > kMaxCells) {
    large.push_back(o);
    return;
  }
  for (long x = from[0]; x <= to[0]; ++x)
    for (long y = from[1]; y <= to[1]; ++y)
      for (long z = from[2]; z <= to[2]; ++z) filing.emplace_back(Key(x, y, z), o);
}

namespace {

long CellOfKey(std::uint64_t key, int axis) {
  return static_cast<long>((key >> (21 * axis)) & ((1u << 21) - 1)) - (1L << 20);
}

}  // namespace

bool AxisRayIndex::FileDense(const Filing& filing) {
  if (filing.empty()) return false;
  long lo[3], hi[3];
  for (int i = 0; i < 3; ++i) lo[i] = hi[i] = CellOfKey(filing.front().first, i);
  for (const auto& f : filing)
    for (int i = 0; i < 3; ++i) {
      const long c = CellOfKey(f.first, i);
      lo[i] = std::min(lo[i], c);
      hi[i] = std::max(hi[i], c);
    }
  // Worth it while the table costs no more than a few words per filed entry.
  const double cells = double(hi[0] - lo[0] + 1) * double(hi[1] - lo[1] + 1) * double(hi[2] - lo[2] + 1);
  if (cells > 4.0 * double(filing.size()) + 4096.0) return false;
  for (int i = 0; i < 3; ++i) {
    low_[i] = lo[i];
    size_[i] = hi[i] - lo[i] + 1;
  }
  const auto cellOf = [&](std::uint64_t key) {
    return CellIndex(CellOfKey(key, 0), CellOfKey(key, 1), CellOfKey(key, 2));
  };
  starts_.assign(static_cast<std::size_t>(cells) + 1, 0);
  for (const auto& f : filing) ++starts_[cellOf(f.first) + 1];
  for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
  filed_.reset(new Entry[filing.size()]);
  filedCount_ = filing.size();
  // Each cell's entries in filing order (`next` counts them in); then the
  // entries, each read from its object, on several threads.
  std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
  std::vector<std::uint32_t> at(filing.size());
  for (std::size_t i = 0; i < filing.size(); ++i) at[i] = next[cellOf(filing[i].first)]++;
  ParallelChunks(filing.size(), 2048, 4096, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) filed_[at[i]] = EntryOf(filing[i].second);
  });
  return true;
}

void AxisRayIndex::FileHashed(const Filing& filing) {
  std::size_t size = 16;
  while (size < 2 * filing.size()) size *= 2;
  slots_.assign(size, Slot{kEmpty, 0, 0});
  for (const auto& f : filing) ++Insert(f.first).count;
  std::uint32_t next = 0;
  for (Slot& s : slots_) {
    s.begin = next;
    next += s.count;
    s.count = 0;
  }
  filed_.reset(new Entry[filing.size()]);
  filedCount_ = filing.size();
  for (const auto& f : filing) {
    Slot& s = *Find(f.first);
    filed_[s.begin + s.count++] = EntryOf(f.second);
  }
}

}  // namespace detail

namespace {

bool FiniteVec(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The axis a direction lies along (two components exactly zero), or -1.
int AxisOf(vec3 d) {
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) continue;
    if (axis >= 0) return -1;
    axis = i;
  }
  return axis;
}

// Longest ray the index answers, and the shortest (its square must stay exact).
constexpr float kLongestAxisRay = 1024.0f;
constexpr float kShortestAxisRay = 1.0f / 1048576.0f;

}  // namespace

namespace detail {

bool AxisRayTerms(vec3 origin, vec3 direction, float maxDistance, AxisRay& ray) {
  AxisRayDirection d;
  return AxisRayDirectionTerms(direction, maxDistance, d) && AxisRayFrom(d, origin, ray);
}

bool AxisRayDirectionTerms(vec3 direction, float maxDistance, AxisRayDirection& d) {
  const int axis = AxisOf(direction);
  if (axis < 0 || !FiniteVec(direction) || !(maxDistance >= kShortestAxisRay) || !(maxDistance <= kLongestAxisRay))
    return false;
  int exponent = 0;
  if (std::frexp(maxDistance, &exponent) != 0.5f) return false;
  // As Raycast works them out.
  const float len = glm::length(direction);
  if (!(len > 1e-12f)) return false;
  d.dir = direction / len;
  if (std::fabs(d.dir[axis]) != 1.0f) return false;
  d.length = maxDistance;
  d.axis = axis;
  return true;
}

bool AxisRayFrom(const AxisRayDirection& d, vec3 origin, AxisRay& ray) {
  if (!FiniteVec(origin)) return false;
  const vec3 dir = d.dir;
  const float maxDistance = d.length;
  const int axis = d.axis;
  const vec3 end = origin + dir * maxDistance;
  if (end[axis] - origin[axis] != dir[axis] * maxDistance) return false;
  ray.origin = origin;
  ray.dir = dir;
  ray.length = maxDistance;
  ray.axis = axis;
  // The segment, grown by far more than any rounding in the slab test.
  const double grow = (1.0 + maxDistance) / 1048576.0;
  for (int i = 0; i < 3; ++i) {
    ray.lo[i] = std::min(double(origin[i]), double(end[i])) - grow;
    ray.hi[i] = std::max(double(origin[i]), double(end[i])) + grow;
  }
  return true;
}

AxisAnswer IndexedAxisRay(const AxisRayIndex& index, const AxisRay& ray, int layerMask, bool hitTriggers,
                          bool wantPoint) {
  AxisAnswer answer;
  const int axis = ray.axis;
  // Bullet's ray inputs: exact for these rays.
  const btVector3 from = ToBt(ray.origin);
  const btVector3 btDir = ToBt(ray.dir);
  btVector3 inverse(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  inverse[axis] = ray.dir[axis];  // +-1
  unsigned signs[3] = {0, 0, 0};
  signs[axis] = ray.dir[axis] < 0.0f ? 1u : 0u;
  const btScalar reach = ray.length;
  const btCollisionObject* best = nullptr;
  const AxisRayIndex::Entry* bestEntry = nullptr;
  Collider* bestCollider = nullptr;
  btScalar bestT = 0;
  btVector3 bestNormal(0, 0, 0);
  bool tie = false, needsBullet = false;
  index.ForEachNear(ray.lo, ray.hi, [&](const AxisRayIndex::Entry& e) {
    if (needsBullet) return;
    btScalar tmin = 1;
    if (!btRayAabb2(from, inverse, signs, e.bounds, tmin, 0, reach)) return;
    const btCollisionObject* o = e.object;
    btScalar t;
    btVector3 n;
    if (e.standingBox) {
      // The same tests on the same values as below, without reading the object.
      if ((e.group & layerMask) == 0 || e.collider == nullptr || (!hitTriggers && e.trigger)) return;
      if (!RayBox(e.pose, e.half, from, btDir, reach, t, n)) return;
    } else {
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      if ((proxy->m_collisionFilterGroup & layerMask) == 0) return;
      if (ColliderOf(o) == nullptr) return;
      if (!hitTriggers && IsTrigger(o)) return;
      if (!IsBox(o)) {
        needsBullet = true;
        return;
      }
      if (!RayBox(o->getWorldTransform(), BoxHalf(o), from, btDir, reach, t, n)) return;
    }
    if (best == nullptr || t < bestT) {
      best = o;
      bestEntry = &e;
      bestCollider = e.standingBox ? e.collider : ColliderOf(o);
      bestT = t;
      bestNormal = n;
      tie = false;
    } else if (t == bestT && o != best) {
      tie = true;
    }
  });
  if (needsBullet || tie) return answer;
  if (best == nullptr) {
    answer.kind = AxisAnswer::kMiss;
    return answer;
  }
  answer.kind = AxisAnswer::kHit;
  answer.collider = bestCollider;
  answer.entry = bestEntry;
  if (wantPoint) {
    answer.distance = bestT;
    answer.point = ray.origin + ray.dir * bestT;
    answer.normal = glm::normalize(ToGlm(bestNormal));
  }
  return answer;
}

}  // namespace detail

detail::AxisRayIndex* PhysicsWorld::ReadyAxisIndex(std::uint64_t rays) {
  Flush();
  auto* broadphase = static_cast<detail::CountingBroadphase*>(dbvt_);
  if (!axisRays_) axisRays_ = std::make_unique<detail::AxisRayIndex>();
  detail::AxisRayIndex& index = *axisRays_;
  const detail::AxisRayIndex::Stamp stamp = detail::AxisRayIndex::StampOf(*broadphase);
  if (!(index.builtAt == stamp)) {
    if (!(index.seen == stamp)) {
      index.seen = stamp;
      index.askedSinceChange = 0;
      if (!index.empty()) index.Clear();
    }
    // Building costs about as much as a few plain rays per object: worth it
    // once that many come between two changes.
    const auto objects = static_cast<std::uint64_t>(world_->getNumCollisionObjects());
    index.askedSinceChange += rays;
    if (index.askedSinceChange < 64 + objects / 16) return nullptr;
    index.Build(*world_);
    index.builtAt = stamp;
  }
  index.usedSinceStep = true;
  return &index;
}

bool PhysicsWorld::HitsTriggers(QueryTriggerInteraction triggers) const {
  return triggers == QueryTriggerInteraction::Collide ||
         (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

detail::AxisAnswer PhysicsWorld::AxisRayFromIndex(vec3 origin, vec3 direction, float maxDistance, int layerMask,
                                                  QueryTriggerInteraction triggers, bool wantPoint) {
  detail::AxisRay ray;
  if (!detail::AxisRayTerms(origin, direction, maxDistance, ray)) return {};
  const detail::AxisRayIndex* index = ReadyAxisIndex(1);
  if (index == nullptr) return {};
  const detail::AxisAnswer a = detail::IndexedAxisRay(*index, ray, layerMask, HitsTriggers(triggers), wantPoint);
  if (a.kind != detail::AxisAnswer::kAskBullet) ++axisRaysIndexed_;
  return a;
}

bool PhysicsWorld::AxisRaycast(vec3 origin, vec3 direction, RaycastHit* hit, float maxDistance,
                               int layerMask, QueryTriggerInteraction triggers) {
  using detail::AxisAnswer;
  const AxisAnswer a = AxisRayFromIndex(origin, direction, maxDistance, layerMask, triggers, true);
  if (a.kind == AxisAnswer::kAskBullet) return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
  if (a.kind == AxisAnswer::kMiss) return false;
  if (hit != nullptr) {
    hit->collider = a.collider->Self<Collider>();
    hit->distance = a.distance;
    hit->point = a.point;
    hit->normal = a.normal;
  }
  return true;
}

Collider* PhysicsWorld::AxisRaycastCollider(vec3 origin, vec3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
  using detail::AxisAnswer;
  const AxisAnswer a = AxisRayFromIndex(origin, direction, maxDistance, layerMask, triggers, false);
  if (a.kind == AxisAnswer::kHit) return a.collider;
  if (a.kind == AxisAnswer::kMiss) return nullptr;
  return PlainRayCollider(origin, direction, maxDistance, layerMask, triggers);
}

Collider* PhysicsWorld::PlainRayCollider(vec3 origin, vec3 direction, float maxDistance, int layerMask,
                                         QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, &hit, maxDistance, layerMask, triggers) ? hit.collider.Get() : nullptr;
}

void PhysicsWorld::ReleaseIdleAxisRays() {
  preparedRays_.reset();  // for the searches of one frame
  if (!axisRays_) return;
  if (!axisRays_->usedSinceStep && !axisRays_->empty()) axisRays_->Clear();
  axisRays_->usedSinceStep = false;
}

}  // namespace Engine
