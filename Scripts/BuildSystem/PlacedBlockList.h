// The building manager's list of placed blocks: kept in placing order, with
// removal of a block's first occurrence in constant time (breaks in a collapse
// hand back thousands of blocks in one frame).
#pragma once

#include "Engine/Core/GameObject.h"

#include <unordered_map>
#include <vector>

namespace Quarrystead::BuildSystem {

class PlacedBlockList {
 public:
  void Add(const Engine::Ref<Engine::GameObject>& block);
  // Removes the first occurrence of `block`; false when it is not listed.
  bool Remove(const Engine::GameObject* block);
  bool Contains(const Engine::GameObject* block) const { return first_.count(block) != 0; }
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  // Calls f(const Ref<GameObject>&) for each listed block in placing order; stops
  // early when f returns true. Returns whether it stopped early.
  template <class F>
  bool AnyOf(F&& f) const {
    for (const auto& b : slots_)
      if (!b.IsNull() && f(b)) return true;
    return false;
  }
  std::vector<Engine::Ref<Engine::GameObject>> ToVector() const;

 private:
  void Compact();

  std::vector<Engine::Ref<Engine::GameObject>> slots_;  // null where removed
  struct Entry {
    std::size_t index;  // of the first occurrence
    int count;
  };
  std::unordered_map<const Engine::GameObject*, Entry> first_;
  std::size_t live_ = 0;
};

}  // namespace Quarrystead::BuildSystem
