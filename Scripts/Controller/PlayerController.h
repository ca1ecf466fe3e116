// The player's first-person body: look, walk, jump, fall and fly, with the touch
// scheme (look finger, joystick, on-screen buttons) on phones and the mouse and
// keyboard scheme elsewhere. The capsule mover moves the body.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Math/Math.h"
#include "Engine/Physics/CharacterController.h"
#include "Engine/Platform/Application.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Joystick.h"
#include "Scripts/Controller/PressedButton.h"
#include "Scripts/CreateSound.h"

#include <optional>

namespace Quarrystead::Controller {

class PlayerController : public Engine::Component {
 public:
  // Looking and moving
  Engine::Ref<Engine::GameObject> cameraTransform;  // a child of the body; only its pitch is written
  Engine::Ref<Engine::CharacterController> characterController;
  float cameraSensitivity = 12.0f;   // touch: 60ths of a degree per pixel
  float cameraSensitivityPC = 4.0f;  // mouse: used times 30, per 60 units of "Mouse X"/"Mouse Y"
  float moveSpeed = 5.0f;            // units per second, walking and flying up or down
  float jumpHeight = 2.0f;
  float gravity = -9.81f;
  Engine::Ref<CreateSound> walkSound;

  // Controls
  Engine::Ref<Engine::Joystick> moveJoystick;  // may be empty: no touch walking then
  Engine::Ref<Engine::Button> jumpButton;
  Engine::Ref<UI::PressedButton> flyUpButton;
  Engine::Ref<UI::PressedButton> flyDownButton;
  Engine::Ref<Engine::Button> toggleFlyModeButton;
  Engine::Ref<Engine::GameObject> flyModeEnableCheck;   // shown while fly mode is on
  Engine::Ref<Engine::GameObject> flyModeDisableCheck;  // shown while it is off

  // Chosen at start from the platform; the weapon sway reads it.
  bool isMobile = false;
  // The platform kind when the scene fixes it (headless runs, --mobile, tests);
  // empty: the open application's, or desktop when there is none.
  std::optional<Engine::PlatformKind> platformOverride;

  // Desktop look with a held, hidden cursor: every mouse movement turns the
  // view, not only drags with the left button down.
  bool lookWithoutButton = false;

  // Seconds between two footsteps.
  float coolDown = 0.25f;

  // Switches fly mode and the controls that go with it (a click listener of
  // the fly-mode button).
  void ToggleFlyMode();
  // Points the view at once: the body turns to `yaw`, the camera to `pitch`
  // (clamped to -90..90; positive looks down). The console's `look`.
  void SetView(float yaw, float pitch);
  // Puts the body's feet at `position` at rest: no fall carried over.
  void PutAt(Engine::vec3 position);

  // Run-time state, for tools and tests.
  int lookFingerId() const { return rightFingerId; }
  float screenHalfWidth() const { return halfScreenWidth; }
  Engine::vec2 look() const { return lookInput; }
  float pitch() const { return cameraPitch; }
  float currentVerticalVelocity() const { return verticalVelocity; }
  bool grounded() const { return isGrounded; }
  bool isFlying() const { return flyMode; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void ReadTouches();
  void Look();
  void MouseLook();
  float LookFrame() const;
  void Walk(float h, float v, bool fromJoystick);
  void Jump();
  void FlyControls();
  void ApplyGravity();
  void MoveBody(Engine::vec3 offset);

  int rightFingerId = -1;
  float halfScreenWidth = 0.0f;
  Engine::vec2 lookInput{0.0f};
  float cameraPitch = 0.0f;
  float verticalVelocity = 0.0f;
  bool isGrounded = false;
  bool flyMode = false;
  float _coolDown = 0.0f;
};

}  // namespace Quarrystead::Controller
