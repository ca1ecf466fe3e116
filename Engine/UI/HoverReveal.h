// Shows an object (a name label, a hint) while the mouse pointer rests over
// this control's rectangle, and hides it otherwise.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"

namespace Engine {

class HoverReveal : public Component {
 public:
  Ref<GameObject> target;

 protected:
  void Update() override;
  void OnDisable() override;
};

}  // namespace Engine
