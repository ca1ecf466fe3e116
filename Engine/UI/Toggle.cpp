// Toggle value changes, their listeners, and the on-graphic.
#include "Engine/UI/Toggle.h"

#include "Engine/UI/Graphic.h"

namespace Engine {

// Clicks and code changes pass through here; an unchanged value stops early, otherwise value and
// graphic are updated before the listeners run, so a listener reading the toggle sees the new
// state.
void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowGraphic();
}

void Toggle::Click() {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(const PointerEventData&) { Click(); }

void Toggle::Start() {
  Selectable::Start();
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (graphic) graphic->SetEnabled(isOn_);
}

}  // namespace Engine
