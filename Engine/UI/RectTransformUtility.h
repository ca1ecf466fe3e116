// Conversions between screen pixels and user-interface rectangles on canvases
// drawn over the screen (no camera).
#pragma once

#include "Engine/Math/Math.h"

namespace Engine {

class RectTransform;

namespace RectTransformUtility {

// The screen point in the local space of `rect` (origin at its pivot, the units
// of its parent canvas). False, with (0, 0), when `rect` is null (logged) or
// lies edge-on to the screen
// or is scaled to nothing.
bool ScreenPointToLocalPointInRectangle(RectTransform* rect, vec2 screenPoint, vec2& localPoint);
// True when the screen point falls within `rect` (false for null, logged).
bool RectangleContainsScreenPoint(RectTransform* rect, vec2 screenPoint);

}  // namespace RectTransformUtility
}  // namespace Engine
