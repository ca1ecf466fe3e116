// Button clicks: only an interactable, active button calls its listeners.
#include "Engine/UI/Button.h"

namespace Engine {

void Button::Click() {
  if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) { Click(); }

}  // namespace Engine
