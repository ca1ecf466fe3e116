// Shortcut presses and releases delivered as pointer events.
#include "Engine/UI/KeyBinding.h"

#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/PointerEvents.h"
#include "Engine/UI/RectTransform.h"

namespace Engine {

void KeyBinding::Send(bool down, bool click) {
  PointerEventData data;
  data.pointerId = kPointerId;
  if (auto rect = GetComponent<RectTransform>()) {
    const Rect r = rect->screenRect();
    data.position = data.pressPosition = r.min() + r.size() * 0.5f;
  }
  data.pointerPress = data.rawPointerPress = data.pointerCurrentRaycast = gameObject().Self();
  // Handlers may change the object's components; walk a copy of the list.
  std::vector<Component*> targets;
  for (auto& c : gameObject().components()) targets.push_back(c.get());
  for (Component* c : targets) {
    if (!c->IsAlive()) continue;
    if (down) {
      if (auto* h = dynamic_cast<IPointerDownHandler*>(c)) h->OnPointerDown(data);
    } else {
      if (auto* h = dynamic_cast<IPointerUpHandler*>(c)) h->OnPointerUp(data);
      if (auto* h = dynamic_cast<IPointerClickHandler*>(c); h && click) h->OnPointerClick(data);
    }
  }
}

void KeyBinding::Update() {
  const Input& input = scene().input();
  bool downNow = false, upNow = false;
  switch (trigger) {
    case Trigger::Key:
      downNow = input.GetKeyDown(key) &&
                (!withControl || input.GetKey(KeyCode::LeftControl) || input.GetKey(KeyCode::RightControl));
      // Let go this frame, or while the control was hidden (its release was missed).
      upNow = input.GetKeyUp(key) || (held_ && !input.GetKey(key));
      break;
    case Trigger::MouseButton:
      downNow = input.GetMouseButtonDown(mouseButton);
      upNow = input.GetMouseButtonUp(mouseButton) || (held_ && !input.GetMouseButton(mouseButton));
      break;
    case Trigger::WheelUp:
    case Trigger::WheelDown: {
      // A wheel step is a press and release in one frame.
      const float y = input.mouseScrollDelta().y;
      downNow = upNow = trigger == Trigger::WheelUp ? y > 0.0f : y < 0.0f;
      break;
    }
  }
  if (downNow && !held_) {
    held_ = true;
    Send(true, false);
  }
  if (upNow && held_) {
    held_ = false;
    Send(false, true);
  }
}

}  // namespace Engine
