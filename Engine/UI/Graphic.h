// Graphic: the base of visible user-interface elements (colour, whether the
// pointer can hit it); Image is the first of them.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"

namespace Engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  // Red, green, blue, alpha in 0..1.
  vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  // Whether pointers hit this element (and so count as over the user interface).
  bool raycastTarget = true;

  Ref<RectTransform> rectTransform() const;
  // The nearest canvas at or above this element, or none.
  Ref<Canvas> canvas() const;
  // True when a screen point lies within this element's rectangle (rotation and
  // scale of the element and its parents included).
  bool ContainsScreenPoint(vec2 screenPoint) const;
};

}  // namespace Engine
