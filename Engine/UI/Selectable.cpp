// Press state and tint of the pointer-worked controls.
#include "Engine/UI/Selectable.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/Graphic.h"

#include <algorithm>

namespace Engine {

void Selectable::SetInteractable(bool interactable) {
  if (interactable == interactable_) return;
  interactable_ = interactable;
  if (!interactable_) pressedBy_.clear();
  RefreshTint();
}

bool Selectable::IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

void Selectable::OnPointerDown(const PointerEventData& data) {
  if (!IsInteractable()) return;
  if (std::find(pressedBy_.begin(), pressedBy_.end(), data.pointerId) == pressedBy_.end())
    pressedBy_.push_back(data.pointerId);
  RefreshTint();
}

void Selectable::OnPointerUp(const PointerEventData& data) {
  std::erase(pressedBy_, data.pointerId);
  RefreshTint();
}

void Selectable::OnEnable() { RefreshTint(); }

void Selectable::OnDisable() {
  // A hidden control lets go of its pointers (their releases go elsewhere).
  pressedBy_.clear();
  RefreshTint();
}

void Selectable::Start() { RefreshTint(); }

Graphic* Selectable::Target() const {
  if (targetGraphic) return targetGraphic.Get();
  auto own = GetComponent<Graphic>();
  return own ? own.Get() : nullptr;
}

void Selectable::RefreshTint() {
  if (!IsAlive() || !colorTint) return;
  Graphic* g = Target();
  if (g == nullptr) return;
  // The graphic's own colour is taken again whenever someone else wrote it.
  if (g != tinted_ || g->color != written_) baseColor_ = g->color;
  const vec4 tint = !IsInteractable() ? colors.disabled : isPressed() ? colors.pressed : colors.normal;
  g->color = baseColor_ * tint;
  written_ = g->color;
  tinted_ = g;
}

}  // namespace Engine
