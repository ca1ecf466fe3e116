// Rect: an axis-aligned rectangle in screen pixels (user-interface layout, glyphs).
#pragma once

#include "Engine/Math/Math.h"

namespace Engine {

// An axis-aligned rectangle: corner (x, y) at the bottom left, y up.
struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

  vec2 min() const { return {x, y}; }
  vec2 max() const { return {x + width, y + height}; }
  vec2 size() const { return {width, height}; }
  vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Left and bottom edges inside, right and top edges outside.
  bool Contains(vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  static Rect MinMax(vec2 lo, vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
  bool operator==(const Rect&) const = default;
};

}  // namespace Engine
