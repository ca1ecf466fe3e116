// Button: a control that calls its click listeners when a pointer that went
// down on it comes up over it, while it is interactable.
#pragma once

#include "Engine/UI/PointerEvents.h"
#include "Engine/UI/Selectable.h"

namespace Engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;

  // A click from code (a scenario's click command): the same as a pointer's,
  // so nothing happens while the button is not interactable.
  void Click();

  void OnPointerClick(const PointerEventData& data) override;
};

}  // namespace Engine
