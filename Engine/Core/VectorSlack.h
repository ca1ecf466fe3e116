// Lists that swell for one burst (thousands of objects made in one frame) and
// then empty out give the memory back once they are mostly unused. Shrinking
// only below a quarter of the capacity keeps the cost of growing amortised.
#pragma once

#include <cstddef>

namespace Engine {

template <class Vector>
void ReleaseSlack(Vector& v, std::size_t keep = 64) {
  if (v.capacity() > keep && v.size() < v.capacity() / 4) v.shrink_to_fit();
}

}  // namespace Engine
