// Hold state of an on-screen control, from the pointer events the event system
// delivers (the release comes back to the pressed control wherever it is lifted).
#include "Scripts/Controller/PressedButton.h"

namespace Quarrystead::UI {

void PressedButton::OnPointerDown(const Engine::PointerEventData&) { isPressed = true; }

void PressedButton::OnPointerUp(const Engine::PointerEventData&) { isPressed = false; }

}  // namespace Quarrystead::UI
