// Moves its object onto the nearest whole-unit point when an event list asks.
#pragma once

#include "Engine/Core/Component.h"

class RoundPosition : public Engine::Component {
 public:
  // Each world coordinate to the nearest whole number (halves to even),
  // clamped to the 32-bit integer range; not-a-number gives 0.
  void Round();
  // The same for one coordinate, as the integer it becomes.
  static int RoundCoordinate(double v);
};
