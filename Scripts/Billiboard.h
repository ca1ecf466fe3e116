// Turns its object, after all per-frame calls, to face the main camera or to
// look the way it looks, holding the chosen rotation axes at the angles they
// had when the component was created.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Math.h"

enum class BillboardType { LookAtCamera = 0, CameraForward = 1 };

class Billboard : public Engine::Component {
 public:
  Billboard() = default;

  BillboardType billboardType = BillboardType::LookAtCamera;
  bool lockX = false;
  bool lockY = false;
  bool lockZ = false;
  // Euler angles in degrees (each in 0..360) at creation; locked axes keep them.
  Engine::vec3 originalRotation{0.0f};

 protected:
  void Awake() override;
  void LateUpdate() override;
};
