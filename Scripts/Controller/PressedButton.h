// Turns an on-screen control into a hold control: the fly buttons and the fire
// button poll whether a pointer is held down on it.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/UI/PointerEvents.h"

namespace Quarrystead::UI {

class PressedButton : public Engine::Component,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerUpHandler {
 public:
  // A pointer went down on the control and no pointer has come up from it since.
  // One flag for all pointers: the first release ends the hold, and hiding the
  // control leaves the flag as it was.
  bool IsPressed() const { return isPressed; }

  void OnPointerDown(const Engine::PointerEventData& data) override;
  void OnPointerUp(const Engine::PointerEventData& data) override;

 private:
  bool isPressed = false;
};

}  // namespace Quarrystead::UI
