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

void PlacedBlockList::IndexSlot(std::size_t slot) {
  const vec3 p = slots_[slot]->transform().position();
  const vec3 cell = Engine::Math::SnapToGrid(p);
  CellKey key;
  if (!KeyOf(cell, key)) {
    unindexed_.push_back(slot);
    return;
  }
  if (p != cell) allOnGrid_ = false;
  cells_[key].push_back(slot);
}

void PlacedBlockList::Add(const Engine::Ref<Engine::GameObject>& block) {
  if (block.IsNull()) return;
  auto [it, inserted] = first_.try_emplace(block.Identity(), Entry{slots_.size(), 0});
  ++it->second.count;
  slots_.push_back(block);
  IndexSlot(slots_.size() - 1);
  ++live_;
}

bool PlacedBlockList::Remove(const Engine::Ref<Engine::GameObject>& block) {
  auto it = first_.find(block.Identity());
  if (it == first_.end()) return false;
  // The cell lists keep the slot; a null slot is skipped by every query.
  slots_[it->second.index].Reset();
  --live_;
  if (--it->second.count == 0) {
    first_.erase(it);
  } else {
    std::size_t i = it->second.index + 1;
    while (!(slots_[i] == block)) ++i;
    it->second.index = i;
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
  first_.clear();
  cells_.clear();
  unindexed_.clear();
  allOnGrid_ = true;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    auto [it, inserted] = first_.try_emplace(slots_[i].Identity(), Entry{i, 0});
    ++it->second.count;
    IndexSlot(i);
  }
}

Engine::Ref<Engine::GameObject> PlacedBlockList::FirstWithin(vec3 point, float radius) const {
  // A block closer than half a unit lies at most one cell away on each axis;
  // when every block sits on a grid point and so does `point`, only its own cell.
  const vec3 centre = Engine::Math::SnapToGrid(point);
  const int reach = (allOnGrid_ && centre == point && radius <= 0.5f) ? 0 : 1;
  std::size_t best = slots_.size();
  auto consider = [&](std::size_t slot) {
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
        auto it = cells_.find(key);
        if (it == cells_.end()) continue;
        for (std::size_t slot : it->second) consider(slot);
      }
  for (std::size_t slot : unindexed_) consider(slot);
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
