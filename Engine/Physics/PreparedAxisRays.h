// Internal to Engine/Physics: axis-ray answers worked out ahead for searches a
// caller said it would make, one row per origin in the order it will most
// likely ask them. Good while the index they came from stands.
#pragma once

#include "Engine/Physics/AxisRays.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine::detail {

struct PreparedAxisRays {
  AxisRayIndex::Stamp stamp;
  std::vector<glm::vec3> directions;
  float maxDistance = 0.0f;
  int layerMask = 0;
  bool hitTriggers = false;
  std::vector<glm::vec3> origins;
  // Made without clearing: the preparing threads write every row, and are the
  // first to touch its memory.
  std::unique_ptr<Collider*[]> answers;  // origins.size() rows of directions.size()
  const void* (*reader)(const Collider&) = nullptr;
  std::unique_ptr<const void*[]> reads;  // the reader's, per answer
  std::size_t lastServed = ~std::size_t(0);
  std::unique_ptr<std::uint8_t[]> indexed;  // per row, a bit per answer the index gave
  std::size_t next = 0;               // the row the next search most likely asks
};

}  // namespace Engine::detail
