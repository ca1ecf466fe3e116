// Toggle: an on/off control. A click flips it; every change of the value calls
// the value listeners with the new value, and shows its graphic while on.
#pragma once

#include "Engine/UI/PointerEvents.h"
#include "Engine/UI/Selectable.h"

namespace Engine {

class Graphic;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Event<bool> onValueChanged;
  // Shown (enabled) while on, hidden while off; may be none.
  Ref<Graphic> graphic;

  bool isOn() const { return isOn_; }
  // Sets the value; the listeners hear of a change only.
  void SetIsOn(bool on);
  // Sets the value without calling the listeners (scene set-up).
  void SetIsOnWithoutNotify(bool on);

  // A click from code (a scenario's click command): flips it when interactable.
  void Click();

  void OnPointerClick(const PointerEventData& data) override;

 protected:
  void Start() override;

 private:
  void ShowGraphic();
  bool isOn_ = true;
};

}  // namespace Engine
