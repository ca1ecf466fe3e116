// Hover: the mouse position against the control's rectangle, every frame.
#include "Engine/UI/HoverReveal.h"

#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/RectTransformUtility.h"

namespace Engine {

// Tests the mouse against this control's rectangle and switches the target only when its state
// differs; without a RectTransform the pointer counts as outside.
void HoverReveal::Update() {
  if (!target) return;
  auto rect = GetComponent<RectTransform>();
  const Input* input = &scene().input();
  const bool over = rect && RectTransformUtility::RectangleContainsScreenPoint(rect.Get(), input->mousePosition());
  if (target->activeSelf() != over) target->SetActive(over);
}

// Update no longer runs once this is disabled, so a target still showing has to be hidden here.
void HoverReveal::OnDisable() {
  if (target && target->activeSelf()) target->SetActive(false);
}

}  // namespace Engine
