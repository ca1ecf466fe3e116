// One key, one object, on and off.
#include "Engine/UI/KeyToggle.h"

#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"

namespace Engine {

void KeyToggle::Update() {
  const Input* input = &scene().input();
  if (target && input->GetKeyDown(key)) target->SetActive(!target->activeSelf());
}

}  // namespace Engine
