// Ordered list with tombstones, first-occurrence index and cell index.
#include "Scripts/BuildSystem/PlacedBlockList.h"

#include <algorithm>
#include <cmath>

namespace Quarrystead::BuildSystem {

using Engine::vec3;

namespace {
constexpr float kCellLimit = 1.0e6f;  // cells beyond this are not indexed
}

bool PlacedBlockList::KeyOf(vec3 cell, CellKey& key) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(cell[i]) || std::fabs(cell[i]) > kCellLimit) return false;
  auto part = [](float v) {
    return static_cast<CellKey>(static_cast<std::int64_t>(v) + (1 << 20)) & 0x1FFFFF;
  };
  key = part(cell.x) | (part(cell.y) << 21) | (part(cell.z) << 42);
  return true;
}

void PlacedBlockList::IndexSlot(Slot slot) {
  nextInCell_.push_back(kNoSlot);
  // A block destroyed while listed is never found again: nothing to index.
  if (!slots_[slot]) return;
  const vec3 p = slots_[slot]->transform().position();
  const vec3 cell = Engine::Math::SnapToGrid(p);
  CellKey key;
  if (!KeyOf(cell, key)) {
    unindexed_.push_back(slot);
    return;
  }
  if (p != cell) allOnGrid_ = false;
  auto [cellSlots, fresh] = cells_.TryEmplace(key, CellSlots{slot, slot});
  if (fresh) return;
  nextInCell_[cellSlots->tail] = slot;
  cellSlots->tail = slot;
}

void PlacedBlockList::Add(const Engine::Ref<Engine::GameObject>& block) {
  if (block.IsNull()) return;
  const Slot slot = static_cast<Slot>(slots_.size());
  auto [occurrences, fresh] = first_.TryEmplace(IdentityKey(block), Occurrences{slot, 0});
  ++occurrences->count;
  slots_.push_back(block);
  IndexSlot(slot);
  ++live_;
}

bool PlacedBlockList::Remove(const Engine::Ref<Engine::GameObject>& block) {
  Occurrences* occurrences = first_.Find(IdentityKey(block));
  if (occurrences == nullptr) return false;
  // The cell lists keep the slot; a null slot is skipped by every query.
  slots_[occurrences->first].Reset();
  --live_;
  if (--occurrences->count == 0) {
    first_.Erase(IdentityKey(block));
  } else {
    Slot i = occurrences->first + 1;
    while (!(slots_[i] == block)) ++i;
    occurrences->first = i;
  }
  if (slots_.size() > 64 && live_ < slots_.size() / 2) Compact();
  return true;
}

void PlacedBlockList::Compact() {
  std::vector<Engine::Ref<Engine::GameObject>> kept;
  kept.reserve(live_);
  for (auto& b : slots_)
    if (!b.IsNull()) kept.push_back(std::move(b));
  slots_ = std::move(kept);
  first_.Clear();
  cells_.Clear();
  std::vector<Slot>().swap(nextInCell_);
  nextInCell_.reserve(slots_.size());
  std::vector<Slot>().swap(unindexed_);
  allOnGrid_ = true;
  for (Slot i = 0; i < slots_.size(); ++i) {
    auto [occurrences, fresh] = first_.TryEmplace(IdentityKey(slots_[i]), Occurrences{i, 0});
    ++occurrences->count;
    IndexSlot(i);
  }
}

Engine::Ref<Engine::GameObject> PlacedBlockList::FirstWithin(vec3 point, float radius) const {
  // A block closer than half a unit lies at most one cell away on each axis;
  // when every block sits on a grid point and so does `point`, only its own cell.
  const vec3 centre = Engine::Math::SnapToGrid(point);
  const int reach = (allOnGrid_ && centre == point && radius <= 0.5f) ? 0 : 1;
  std::size_t best = slots_.size();
  auto consider = [&](Slot slot) {
    if (slot >= best) return;
    const auto& b = slots_[slot];
    if (!b) return;  // removed, or destroyed without being handed back
    if (glm::distance(b->transform().position(), point) < radius) best = slot;
  };
  for (int dx = -reach; dx <= reach; ++dx)
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dz = -reach; dz <= reach; ++dz) {
        CellKey key;
        if (!KeyOf(centre + vec3(dx, dy, dz), key)) continue;
        CellSlots* cell = cells_.Find(key);
        if (cell == nullptr) continue;
        Slot before = kNoSlot;
        for (Slot slot = cell->head; slot != kNoSlot;) {
          const Slot next = nextInCell_[slot];
          if (slots_[slot]) {
            consider(slot);
            before = slot;
          } else {
            // Removed or destroyed: no query can find it again.
            (before == kNoSlot ? cell->head : nextInCell_[before]) = next;
            if (cell->tail == slot) cell->tail = before;
          }
          slot = next;
        }
        if (cell->head == kNoSlot) cells_.Erase(key);
      }
  for (Slot slot : unindexed_) consider(slot);
  return best < slots_.size() ? slots_[best] : nullptr;
}

std::vector<Engine::Ref<Engine::GameObject>> PlacedBlockList::ToVector() const {
  std::vector<Engine::Ref<Engine::GameObject>> out;
  out.reserve(live_);
  for (const auto& b : slots_)
    if (!b.IsNull()) out.push_back(b);
  return out;
}

}  // namespace Quarrystead::BuildSystem
