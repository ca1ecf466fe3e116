// Whole-unit snapping of an object's world position.
#include "Scripts/RoundPosition.h"

#include "Engine/Core/GameObject.h"

#include <cmath>
#include <cstdint>
#include <limits>

// Round passes each axis through RoundCoordinate, so an object at (2.5, -1.2, 3.5) lands on (2,
// -1, 4).
int RoundPosition::RoundCoordinate(double v) {
  if (std::isnan(v)) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  const double r = std::nearbyint(v);
  // Both limits are tested before the cast, because converting a double outside the int range is
  // undefined behaviour. Not-a-number would fail both tests, hence the earlier return.
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<int>(r);
}

void RoundPosition::Round() {
  const Engine::vec3 p = transform().position();
  transform().SetPosition(Engine::vec3(static_cast<float>(RoundCoordinate(p.x)),
                                       static_cast<float>(RoundCoordinate(p.y)),
                                       static_cast<float>(RoundCoordinate(p.z))));
}
