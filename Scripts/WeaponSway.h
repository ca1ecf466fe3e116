// Makes the gun model in view lag behind the player's look movements: it leans
// against a mouse drag or a look touch on the right half of the screen, within
// a limit per axis, and eases back to rest.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Math.h"
#include "Scripts/Controller/PlayerController.h"

namespace Quarrystead {

class WeaponSway : public Engine::Component {
 public:
  WeaponSway() = default;

  // Its isMobile chooses between mouse and touch sway.
  Engine::Ref<Controller::PlayerController> playerController;
  float swayAmount = 0.02f;
  float maxSwayAmount = 0.06f;  // largest offset per axis, units
  float smoothAmount = 6.0f;    // how fast the model follows its target

  // Read-only view for tools and tests.
  Engine::vec3 restPosition() const { return initialPosition; }

 protected:
  void Start() override;
  void Update() override;

 private:
  Engine::vec2 SwayInput();

  Engine::vec2 touchStartPosition{0.0f};
  bool isTouching = false;
  int currentTouchId = 0;
  float screenSize = 0.0f;  // half the screen width, whole pixels
  Engine::vec3 initialPosition{0.0f};
};

}  // namespace Quarrystead
