// The ears of the scene: its object's world position and rotation place the mixer's listener
// (a sound to the object's right is heard on the right).
#pragma once

#include "Engine/Core/Component.h"

namespace Engine {

class AudioListener : public Component {
 protected:
  void OnEnable() override { Apply(); }
  void LateUpdate() override { Apply(); }

 private:
  void Apply();
};

}  // namespace Engine
