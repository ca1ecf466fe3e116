// Internal to Engine/Physics: a cell index over the broadphase's objects that
// finds, for a short ray along a world axis, every object Bullet's tree walk
// would test for that ray (and a few more), and the broadphase that counts the
// changes which make such an index stale.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {
class Collider;
}

namespace Engine::detail {

// Bullet's tree broadphase, counting every object that comes, goes or gets new
// bounds (its tree's leaves only shrink otherwise, when Bullet settles them).
class CountingBroadphase : public btDbvtBroadphase {
 public:
  using btDbvtBroadphase::btDbvtBroadphase;

  std::uint64_t changes = 0;

  btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* user,
                                 int group, int mask, btDispatcher* d) override {
    ++changes;
    return btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, d);
  }
  void destroyProxy(btBroadphaseProxy* p, btDispatcher* d) override {
    ++changes;
    btDbvtBroadphase::destroyProxy(p, d);
  }
  void setAabb(btBroadphaseProxy* p, const btVector3& lo, const btVector3& hi, btDispatcher* d) override {
    ++changes;
    btDbvtBroadphase::setAabb(p, lo, hi, d);
  }
};

// Objects filed by unit cell (cell i spans [i - 0.5, i + 0.5] on each axis).
// An object whose bounds lie within its centre's cell grown by kSlack is filed
// there once; a larger one in every cell its bounds touch; one touching more
// than kMaxCells cells goes on a list every query walks. When the filed cells
// fill a good part of the box around them (a built world), the cells are a
// dense table with x varying fastest, then z, then y, and the entries lie in
// that order: a search over neighbouring blocks reads memory mostly in sequence.
// Otherwise a hash table finds the cells.
class AxisRayIndex {
 public:
  static constexpr double kSlack = 1.0 / 16.0;
  static constexpr long kMaxCells = 64;

  // Files every object standing in `world`, by its tree leaf's bounds.
  void Build(const btCollisionWorld& world);
  void Clear();
  bool empty() const { return slots_.empty() && starts_.empty() && large_.empty(); }
  // Every object filed in cells has an entry of its own (one in each cell it
  // is filed in), numbered from 0 to filedEntries() - 1.
  std::size_t filedEntries() const { return filedCount_; }

  // An object with its tree leaf's bounds as they were at Build and, for a
  // standing (static or kinematic) box, what a ray test reads of it: the
  // physics world changes none of that for a standing object without giving it
  // new bounds in the broadphase (and Bullet never does).
  struct Entry {
    btVector3 bounds[2];
    btTransform pose;  // a standing box's, as are the fields below
    btVector3 half;    // with the margin
    const btCollisionObject* object;
    Collider* collider;
    int group;
    bool standingBox;
    bool trigger;
  };

  // Calls f(entry) for every object whose bounds at Build reach into the box
  // [lo, hi]; some may come more than once, and some that do not reach in too.
  template <class F>
  void ForEachNear(const double lo[3], const double hi[3], F&& f) const;

  // What the broadphase looked like at Build: its change count and how many
  // leaves its settled tree held (Bullet settling a leaf, which shrinks its
  // bounds to the object's own, raises that). While both stay, every leaf has
  // the bounds kept here.
  struct Stamp {
    std::uint64_t changes = ~std::uint64_t(0);
    int settled = -1;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(const CountingBroadphase& b) { return {b.changes, b.m_sets[1].m_leaves}; }
  Stamp builtAt;
  // Fast-path queries asked since the stamp last changed (the index is built
  // once enough of them come).
  Stamp seen;
  std::uint64_t askedSinceChange = 0;
  bool usedSinceStep = false;

 private:
  struct Slot {
    std::uint64_t key;
    std::uint32_t begin;
    std::uint32_t count;
  };
  static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);

  static std::uint64_t Key(long x, long y, long z);
  static std::size_t Hash(std::uint64_t key);
  Slot* Find(std::uint64_t key);
  const Slot* Find(std::uint64_t key) const;
  Slot& Insert(std::uint64_t key);
  // Each cell an object is filed in, by key.
  using Filing = std::vector<std::pair<std::uint64_t, const btCollisionObject*>>;
  static Entry EntryOf(const btCollisionObject* o);
  // Files `o` by the cells its leaf's bounds touch, or on `large`.
  static void FileCells(const btCollisionObject* o, Filing& filing, std::vector<const btCollisionObject*>& large);
  void FileHashed(const Filing& filing);
  bool FileDense(const Filing& filing);
  // The dense table's cell number of a cell inside its box.
  std::size_t CellIndex(long x, long y, long z) const {
    return (static_cast<std::size_t>(y - low_[1]) * static_cast<std::size_t>(size_[2]) +
            static_cast<std::size_t>(z - low_[2])) * static_cast<std::size_t>(size_[0]) +
           static_cast<std::size_t>(x - low_[0]);
  }

  std::vector<Slot> slots_;  // open addressing, power-of-two size
  // The dense table: cell c's entries are filed_[starts_[c], starts_[c + 1]).
  std::vector<std::uint32_t> starts_;
  long low_[3] = {0, 0, 0};
  long size_[3] = {0, 0, 0};
  // Made without clearing (the filing writes every entry), so that the
  // threads writing them are the first to touch its pages.
  std::unique_ptr<Entry[]> filed_;
  std::size_t filedCount_ = 0;
  std::vector<Entry> large_;

 public:
  // The number of an entry filed in cells, or filedEntries() for one that is not.
  std::size_t EntryNumber(const Entry* e) const {
    const std::size_t n = filed_ && e >= filed_.get() ? std::size_t(e - filed_.get()) : filedCount_;
    return n < filedCount_ ? n : filedCount_;
  }
};

// Cells beyond the world's bounds fold onto its edge (the same way for objects
// and queries, so what meets still meets). Exact: within those bounds a double
// converts to a whole number without rounding (and no call to floor is made,
// which is most of a ray's cost otherwise).
inline constexpr double kCellLimit = double((1L << 20) - 1);
// (Written so as to compile without branches; NaN folds onto the low edge.)
inline double ClampToCells(double v) {
  v = v > -kCellLimit ? v : -kCellLimit;
  return v < kCellLimit ? v : kCellLimit;
}
inline long CellFloor(double v) {
  v = ClampToCells(v);
  const long i = static_cast<long>(v);  // towards zero
  return i - long(double(i) > v);
}
inline long CellCeil(double v) {
  v = ClampToCells(v);
  const long i = static_cast<long>(v);
  return i + long(double(i) < v);
}

// A ray the index can answer, in the terms the world's ray cast works out.
struct AxisRay {
  glm::vec3 origin, dir;
  float length = 0.0f;
  int axis = 0;
  double lo[3], hi[3];  // the segment's bounds, grown a hair
};
// False for a ray the index cannot answer (not along an axis, or a length
// that is not a power of two from 2^-20 to 1024).
bool AxisRayTerms(glm::vec3 origin, glm::vec3 direction, float maxDistance, AxisRay& ray);
// The same in two parts, for many origins with the same directions: what does
// not depend on the origin, worked out once (false: no ray along it can be
// answered), then each origin's ray.
struct AxisRayDirection {
  glm::vec3 dir{0.0f};
  float length = 0.0f;
  int axis = 0;
};
bool AxisRayDirectionTerms(glm::vec3 direction, float maxDistance, AxisRayDirection& d);
bool AxisRayFrom(const AxisRayDirection& d, glm::vec3 origin, AxisRay& ray);

// An axis ray's answer from the index, or word that the ray cast must answer it.
struct AxisAnswer {
  enum Kind { kAskBullet, kMiss, kHit } kind = kAskBullet;
  Collider* collider = nullptr;
  const AxisRayIndex::Entry* entry = nullptr;  // the hit's
  float distance = 0.0f;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
};
// Reads the index and the objects it names, and changes nothing: rays may be
// answered on several threads at once while nothing else runs. wantPoint:
// also the distance, point and normal (else only the collider).
AxisAnswer IndexedAxisRay(const AxisRayIndex& index, const AxisRay& ray, int layerMask, bool hitTriggers,
                          bool wantPoint);

template <class F>
void AxisRayIndex::ForEachNear(const double lo[3], const double hi[3], F&& f) const {
  // Cells that, grown by kSlack, reach into the box.
  long from[3], to[3];
  for (int i = 0; i < 3; ++i) {
    from[i] = CellCeil(lo[i] - 0.5 - kSlack);
    to[i] = CellFloor(hi[i] + 0.5 + kSlack);
  }
  if (!starts_.empty()) {
    for (int i = 0; i < 3; ++i) {
      from[i] = std::max(from[i], low_[i]);
      to[i] = std::min(to[i], low_[i] + size_[i] - 1);
    }
    for (long y = from[1]; y <= to[1]; ++y)
      for (long z = from[2]; z <= to[2]; ++z)
        for (long x = from[0]; x <= to[0]; ++x) {
          const std::size_t c = CellIndex(x, y, z);
          for (std::uint32_t i = starts_[c]; i < starts_[c + 1]; ++i) f(filed_[i]);
        }
  } else if (!slots_.empty()) {
    for (long x = from[0]; x <= to[0]; ++x)
      for (long y = from[1]; y <= to[1]; ++y)
        for (long z = from[2]; z <= to[2]; ++z)
          if (const Slot* s = Find(Key(x, y, z)))
            for (std::uint32_t i = 0; i < s->count; ++i) f(filed_[s->begin + i]);
  }
  for (const Entry& e : large_) f(e);
}

}  // namespace Engine::detail
