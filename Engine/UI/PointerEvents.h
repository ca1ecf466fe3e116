// Pointer events of user-interface controls: what a press or release tells the
// control, and the small interfaces a component implements to receive them.
#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"

namespace Engine {

class GameObject;

struct PointerEventData {
  // The finger id of a touch, or EventSystem::kMousePointerId for the mouse.
  int pointerId = 0;
  // Screen pixels, origin bottom-left.
  vec2 position{0.0f};
  vec2 pressPosition{0.0f};
  // The object the press went to (the one with the handler), and the element hit.
  Ref<GameObject> pointerPress;
  Ref<GameObject> rawPointerPress;
  // The topmost element under the pointer now (none when over nothing).
  Ref<GameObject> pointerCurrentRaycast;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};

// Called on the control that got the press, wherever the pointer is lifted.
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};

// Called when a pointer is lifted over the control it was pressed on.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

}  // namespace Engine
