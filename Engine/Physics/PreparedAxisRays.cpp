// Searches of several axis rays from one origin, and a large batch of them
// worked out ahead on several threads (a burst of new blocks, each searching
// its six sides when it starts).
#include "Engine/Physics/PreparedAxisRays.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/ParallelRanges.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace Engine {

namespace {

// Fewer rows than this are not worth a thread of their own.
constexpr std::size_t kRowsPerThread = 1024;
// The rows a thread takes at a time.
constexpr std::size_t kRowsPerChunk = 512;
// How far ahead of the row expected a search's origin is looked for.
constexpr std::size_t kLookAhead = 8;

bool SameVec(const vec3& a, const vec3& b) { return std::memcmp(&a, &b, sizeof(vec3)) == 0; }

bool SameDirections(std::span<const vec3> a, const std::vector<vec3>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameVec);
}

}  // namespace

void PhysicsWorld::PrepareAxisRays(std::span<const vec3> origins, std::span<const vec3> directions,
                                   float maxDistance, int layerMask, QueryTriggerInteraction triggers,
                                   AxisHitReader reader) {
  preparedRays_.reset();
  if (origins.empty() || directions.empty() || directions.size() > 8) return;
  const detail::AxisRayIndex* index = ReadyAxisIndex(origins.size() * directions.size());
  if (index == nullptr) return;
  auto p = std::make_unique<detail::PreparedAxisRays>();
  p->stamp = index->builtAt;
  p->directions.assign(directions.begin(), directions.end());
  p->maxDistance = maxDistance;
  p->layerMask = layerMask;
  p->hitTriggers = HitsTriggers(triggers);
  p->origins.assign(origins.begin(), origins.end());
  const std::size_t rows = origins.size(), width = directions.size();
  p->answers.reset(new Collider*[rows * width]);
  p->reader = reader;
  if (reader != nullptr) p->reads.reset(new const void*[rows * width]);
  p->indexed.reset(new std::uint8_t[rows]);
  // What depends only on the directions, once.
  std::array<detail::AxisRayDirection, 8> terms;
  std::uint8_t usable = 0;
  for (std::size_t d = 0; d < width; ++d)
    if (detail::AxisRayDirectionTerms(directions[d], maxDistance, terms[d])) usable |= std::uint8_t(1u << d);
  // What the reader reads of a collider cannot change meanwhile, so each
  // object hit is read once, by whichever thread hits it first: a block is hit
  // by up to six neighbours, often on other threads. Kept as the read plus
  // one (0: not read yet).
  const std::size_t entries = index->filedEntries();
  std::unique_ptr<std::uintptr_t[], decltype(&std::free)> entryReads(
      reader != nullptr ? static_cast<std::uintptr_t*>(std::calloc(std::max<std::size_t>(entries, 1),
                                                                   sizeof(std::uintptr_t)))
                        : nullptr,
      &std::free);
  const auto readOf = [&](const detail::AxisAnswer& a) -> const void* {
    const std::size_t e = index->EntryNumber(a.entry);
    if (e >= entries || !entryReads) return reader(*a.collider);
    std::atomic_ref<std::uintptr_t> slot(entryReads[e]);
    std::uintptr_t kept = slot.load(std::memory_order_relaxed);
    if (kept == 0) {
      kept = reinterpret_cast<std::uintptr_t>(reader(*a.collider)) + 1;
      slot.store(kept, std::memory_order_relaxed);
    }
    return reinterpret_cast<const void*>(kept - 1);
  };
  // Rows go out a range at a time to whichever thread is free; each answers
  // its rows from the index, which nothing changes meanwhile.
  const auto answerRows = [&](std::size_t from, std::size_t to) {
    for (std::size_t r = from; r < to; ++r) {
      std::uint8_t bits = 0;
      for (std::size_t d = 0; d < width; ++d) {
        const std::size_t at = r * width + d;
        p->answers[at] = nullptr;
        if (reader != nullptr) p->reads[at] = nullptr;
        detail::AxisRay ray;
        if ((usable & (1u << d)) == 0 || !detail::AxisRayFrom(terms[d], origins[r], ray)) continue;
        const detail::AxisAnswer a = detail::IndexedAxisRay(*index, ray, layerMask, p->hitTriggers, false);
        if (a.kind == detail::AxisAnswer::kAskBullet) continue;
        bits |= std::uint8_t(1u << d);
        p->answers[at] = a.collider;
        if (reader != nullptr && a.collider != nullptr) p->reads[at] = readOf(a);
      }
      p->indexed[r] = bits;
    }
  };
  ParallelChunks(rows, kRowsPerChunk, kRowsPerThread, answerRows);
  // What the index could not answer, Bullet answers here, one ray at a time.
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t d = 0; d < width; ++d)
      if ((p->indexed[r] & (1u << d)) == 0)
        if (Collider* c = PlainRayCollider(origins[r], directions[d], maxDistance, layerMask, triggers)) {
          p->answers[r * width + d] = c;
          if (reader != nullptr) p->reads[r * width + d] = reader(*c);
        }
  preparedRays_ = std::move(p);
}

bool PhysicsWorld::ServePreparedAxisRays(vec3 origin, std::span<const vec3> directions, float maxDistance,
                                         std::span<Collider*> hits, int layerMask,
                                         QueryTriggerInteraction triggers) {
  detail::PreparedAxisRays& p = *preparedRays_;
  // Any change since made the flush before this call known to the broadphase.
  if (!axisRays_ || !(axisRays_->builtAt == p.stamp) ||
      !(detail::AxisRayIndex::StampOf(*static_cast<detail::CountingBroadphase*>(dbvt_)) == p.stamp)) {
    preparedRays_.reset();
    return false;
  }
  if (maxDistance != p.maxDistance || layerMask != p.layerMask || HitsTriggers(triggers) != p.hitTriggers ||
      !SameDirections(directions, p.directions))
    return false;
  const std::size_t rows = p.origins.size(), width = p.directions.size();
  std::size_t row = p.next;
  while (row < rows && row < p.next + kLookAhead && !SameVec(p.origins[row], origin)) ++row;
  if (row >= rows || !SameVec(p.origins[row], origin)) return false;
  std::copy_n(p.answers.get() + row * width, std::min(width, hits.size()), hits.begin());
  p.lastServed = row;
  axisRaysIndexed_ += std::uint64_t(std::popcount(p.indexed[row]));
  axisRays_->usedSinceStep = true;
  p.next = row + 1;
  return true;
}

bool PhysicsWorld::PreparedAxisRayReads(AxisHitReader reader, std::span<const void*> reads) const {
  const detail::PreparedAxisRays* p = preparedRays_.get();
  if (p == nullptr || reader == nullptr || p->reader != reader || p->lastServed >= p->origins.size()) return false;
  const std::size_t width = p->directions.size();
  std::copy_n(p->reads.get() + p->lastServed * width, std::min(width, reads.size()), reads.begin());
  return true;
}

std::size_t PhysicsWorld::PreparedAxisRaysWaiting() const {
  return preparedRays_ ? preparedRays_->origins.size() - preparedRays_->next : 0;
}

void PhysicsWorld::AxisRaycastColliders(vec3 origin, std::span<const vec3> directions, float maxDistance,
                                        std::span<Collider*> hits, int layerMask,
                                        QueryTriggerInteraction triggers) {
  Flush();
  if (preparedRays_) {
    if (ServePreparedAxisRays(origin, directions, maxDistance, hits, layerMask, triggers)) return;
    if (preparedRays_) preparedRays_->lastServed = ~std::size_t(0);
  }
  for (std::size_t i = 0; i < directions.size() && i < hits.size(); ++i)
    hits[i] = AxisRaycastCollider(origin, directions[i], maxDistance, layerMask, triggers);
}

}  // namespace Engine
