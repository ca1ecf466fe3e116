// Shows and hides an object with one key (help pages, overlays).
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Input/KeyCode.h"

namespace Engine {

class KeyToggle : public Component {
 public:
  KeyCode key = KeyCode::None;
  Ref<GameObject> target;

 protected:
  void Update() override;
};

}  // namespace Engine
