// Keyboard closing of panels.
#include "Engine/UI/CloseOnKeys.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"

namespace Engine {

void CloseOnKeys::OnEnable() {
  openedFrame_ = time().frameCount;
  opener_ = KeyCode::None;
  const Input* input = &scene().input();
  // A shortcut clicks its control when the key comes up: the opening key is
  // the one down or up in this frame.
  for (KeyCode k : openers)
    if (input->GetKeyDown(k) || input->GetKeyUp(k)) opener_ = k;
}

void CloseOnKeys::LateUpdate() {
  if (time().frameCount == openedFrame_) return;  // the press that opened it
  const Input* input = &scene().input();
  bool close = closeOnEscape && input->GetKeyDown(KeyCode::Escape);
  // Openers act as their release clicks the control, so this comes after the
  // click that would show the panel again has been and gone.
  for (KeyCode k : openers) {
    if (!input->GetKeyUp(k)) continue;
    // The opening key again closes; another of them takes its place (the
    // panel now serves what that key chose).
    if (k == opener_) close = true;
    else opener_ = k;
  }
  if (close) gameObject().SetActive(false);
}

}  // namespace Engine
