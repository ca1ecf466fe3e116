// Shrink on press, restore on release; each change is its own real-time
// animation, so overlapping ones end with the target of the last one started.
#include "Scripts/UI/ButtonScale.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Toggle.h"

#include <algorithm>

namespace Quarrystead::UI {

void ButtonScale::Start() {
  if (uiType == UIElementType::Toggle)
    uiElement = GetComponent<Engine::Toggle>();
  else
    uiElement = GetComponent<Engine::Button>();
  if (!uiElement) {
    Engine::Log::Error("No UI element component found!");
    SetEnabled(false);  // the event system skips disabled handlers
    return;
  }
  originalScale = transform().localScale();
}

void ButtonScale::OnEnable() {
  // Puts back a control that was hidden mid-animation or while held.
  if (glm::dot(originalScale, originalScale) >= 9.9999994e-11f)
    transform().SetLocalScale(originalScale);
}

bool ButtonScale::Interactable() const {
  // Before set-up (a press in the very frame the control appeared) there is no
  // resting size to scale from yet, and a destroyed control takes nothing.
  return uiElement && uiElement->interactable();
}

void ButtonScale::OnPointerDown(const Engine::PointerEventData&) {
  if (!Interactable()) return;
  isPressed = true;
  StartRoutine(ScaleTo(originalScale * scaleAmount));
}

void ButtonScale::OnPointerUp(const Engine::PointerEventData&) {
  if (!Interactable() || !isPressed) return;
  isPressed = false;
  StartRoutine(ScaleTo(originalScale));
}

Engine::Routine ButtonScale::ScaleTo(Engine::vec3 target) {
  const Engine::vec3 start = transform().localScale();
  float timer = 0.0f;
  while (timer < scaleDuration) {
    timer += time().unscaledDeltaTime;
    const float t = std::clamp(timer / scaleDuration, 0.0f, 1.0f);
    transform().SetLocalScale(glm::mix(start, target, t));
    co_await Engine::NextFrame{};
  }
  transform().SetLocalScale(target);
}

}  // namespace Quarrystead::UI
