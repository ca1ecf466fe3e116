// Lists that swell for one burst (thousands of objects made in one frame) and
// then empty out give the memory back once they are mostly unused. Shrinking
// only below a quarter of the capacity keeps the cost of growing amortised.
#pragma once

#include <cstddef>
#include <utility>

namespace Engine {

template <class Vector>
void ReleaseSlack(Vector& v, std::size_t keep = 64) {
  if (v.capacity() > keep && v.size() < v.capacity() / 4) v.shrink_to_fit();
}

// For a list that lives on at its size after a burst doubled it (the scene's
// objects after many short-lived ones went): once under half used, it keeps a
// quarter above its size. Growing back past that costs a copy, as does the
// next trim, each only after a change of a quarter of the size.
template <class Vector>
void TrimSlack(Vector& v, std::size_t keep = 64) {
  if (v.capacity() <= keep || v.size() >= v.capacity() / 2) return;
  Vector kept;
  kept.reserve(v.size() + v.size() / 4);
  for (auto& x : v) kept.push_back(std::move(x));
  v.swap(kept);
}

}  // namespace Engine
