// Hit test of a user-interface element against a screen point.
#include "Engine/UI/Graphic.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/RectTransformUtility.h"

namespace Engine {

Ref<RectTransform> Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Ref<Canvas> Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

bool Graphic::ContainsScreenPoint(vec2 screenPoint) const {
  auto rt = rectTransform();
  if (!rt) return false;
  return RectTransformUtility::RectangleContainsScreenPoint(rt.Get(), screenPoint);
}

}  // namespace Engine
