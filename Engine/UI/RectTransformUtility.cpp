// Screen point to rectangle space: a ray straight into the screen meets the
// rectangle's plane, and that point is brought into the rectangle's local space.
#include "Engine/UI/RectTransformUtility.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/UI/RectTransform.h"

#include <cmath>

namespace Engine::RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(RectTransform* rect, vec2 screenPoint, vec2& localPoint) {
  localPoint = vec2(0.0f);
  if (rect == nullptr) {
    Log::Error("[ui] ScreenPointToLocalPointInRectangle without a rectangle");
    return false;
  }
  rect->Layout();
  const Transform& t = rect->transform();
  const vec3 normal = t.forward();
  const vec3 origin(screenPoint, 0.0f), dir(0.0f, 0.0f, 1.0f);
  const float denom = glm::dot(dir, normal);
  if (std::fabs(denom) < 1e-6f) return false;
  const float d = glm::dot(t.position() - origin, normal) / denom;
  const vec2 local(t.InverseTransformPoint(origin + dir * d));
  // A rectangle scaled to nothing has no local space.
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
  localPoint = local;
  return true;
}

bool RectangleContainsScreenPoint(RectTransform* rect, vec2 screenPoint) {
  if (rect == nullptr) {
    Log::Error("[ui] RectangleContainsScreenPoint without a rectangle");
    return false;
  }
  vec2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, local)) return false;
  return rect->rect().Contains(local);
}

}  // namespace Engine::RectTransformUtility
