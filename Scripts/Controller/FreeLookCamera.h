// A simple free-look camera for building: hold the right mouse button and drag
// to look, W/A/S/D (or the arrows) to move, Q/E to sink and rise.
#pragma once

#include "Engine/Core/Component.h"

class FreeLookCamera : public Engine::Component {
 public:
  float moveSpeed = 6.0f;     // units per second
  float lookSpeed = 2.0f;     // degrees per unit of "Mouse X"/"Mouse Y"
  float yaw = 0.0f;           // degrees, 0 along +z, 90 along +x
  float pitch = 0.0f;         // degrees, positive looks down

  // Points the camera at once (the console's `look`).
  void Look(float yawDegrees, float pitchDegrees);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Apply();
};
