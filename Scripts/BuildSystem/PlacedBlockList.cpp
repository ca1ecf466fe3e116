// Ordered list with tombstones and an index of first occurrences.
#include "Scripts/BuildSystem/PlacedBlockList.h"

namespace Quarrystead::BuildSystem {

void PlacedBlockList::Add(const Engine::Ref<Engine::GameObject>& block) {
  if (block.IsNull()) return;
  auto [it, inserted] = first_.try_emplace(block.Get(), Entry{slots_.size(), 0});
  ++it->second.count;
  slots_.push_back(block);
  ++live_;
}

bool PlacedBlockList::Remove(const Engine::GameObject* block) {
  auto it = first_.find(block);
  if (it == first_.end()) return false;
  slots_[it->second.index].Reset();
  --live_;
  if (--it->second.count == 0) {
    first_.erase(it);
  } else {
    std::size_t i = it->second.index + 1;
    while (!slots_[i].Is(block)) ++i;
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
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    auto [it, inserted] = first_.try_emplace(slots_[i].Get(), Entry{i, 0});
    ++it->second.count;
  }
}

std::vector<Engine::Ref<Engine::GameObject>> PlacedBlockList::ToVector() const {
  std::vector<Engine::Ref<Engine::GameObject>> out;
  out.reserve(live_);
  for (const auto& b : slots_)
    if (!b.IsNull()) out.push_back(b);
  return out;
}

}  // namespace Quarrystead::BuildSystem
