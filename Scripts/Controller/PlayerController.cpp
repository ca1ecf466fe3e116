// One frame of the player: grounded flag, footstep cooldown, fly controls, then
// look and walk by the control scheme, then gravity. Everything runs on the
// scaled clock, so a paused game neither moves nor turns the player.
#include "Scripts/Controller/PlayerController.h"

#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Scripts/InternetChecker.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Quarrystead::Controller {

using Engine::vec2;
using Engine::vec3;

void PlayerController::Start() {
  if (platformOverride)
    isMobile = *platformOverride == Engine::PlatformKind::Phone;
  else if (const Engine::Application* app = Engine::Application::Current())
    isMobile = app->isMobilePlatform();
  else
    isMobile = false;

  // Taken once: a turned screen keeps the first middle line.
  halfScreenWidth = static_cast<float>(scene().input().screen().width / 2);

  // The buttons may outlive the player: a listener does nothing once it is gone.
  const Engine::Ref<PlayerController> self = Self<PlayerController>();
  if (jumpButton)
    jumpButton->onClick.AddListener([self] {
      if (self) self->Jump();
    });
  if (toggleFlyModeButton)
    toggleFlyModeButton->onClick.AddListener([self] {
      if (self) self->ToggleFlyMode();
    });
}


void PlayerController::Update() {
  isGrounded = characterController && characterController->isGrounded();
  _coolDown -= time().deltaTime;

  if (flyMode) FlyControls();

  if (isMobile) {
    ReadTouches();
    if (rightFingerId != -1) Look();
    if (moveJoystick) Walk(moveJoystick->Horizontal(), moveJoystick->Vertical(), true);
  } else {
    const Engine::Input& input = scene().input();
    MouseLook();
    Walk(input.GetAxis("Horizontal"), input.GetAxis("Vertical"), false);
    if (input.GetKeyDown(Engine::KeyCode::Space)) Jump();
  }

  ApplyGravity();
}

// A pointer's movement in a frame already grows with the frame's length, so
// the look takes it times one reference frame, not times the frame time: a drag
// turns the view as far at any frame rate, and exactly as far as the frame
// time would at 60 a second. A stopped clock still turns nothing.
float PlayerController::LookFrame() const {
  constexpr float kReferenceFrame = 1.0f / 60.0f;
  return time().deltaTime > 0.0f ? kReferenceFrame : 0.0f;
}

void PlayerController::ReadTouches() {
  const float dt = LookFrame();
  for (const Engine::Touch& touch : scene().input().touches()) {
    const bool isLookFinger = rightFingerId != -1 && touch.fingerId == rightFingerId;
    switch (touch.phase) {
      case Engine::TouchPhase::Began:
        // Only the right half looks, one finger at a time, and only online.
        if (touch.position.x > halfScreenWidth && rightFingerId == -1 &&
            InternetChecker::IsInternetAvailable())
          rightFingerId = touch.fingerId;
        break;
      case Engine::TouchPhase::Moved:
        if (isLookFinger) lookInput = touch.deltaPosition * cameraSensitivity * dt;
        break;
      case Engine::TouchPhase::Stationary:
        if (isLookFinger) lookInput = vec2(0.0f);
        break;
      case Engine::TouchPhase::Ended:
      case Engine::TouchPhase::Canceled:
        if (isLookFinger) rightFingerId = -1;
        break;
    }
  }
}

void PlayerController::Look() {
  cameraPitch = std::clamp(cameraPitch - lookInput.y, -90.0f, 90.0f);
  if (cameraTransform) cameraTransform->transform().SetLocalRotation(Engine::Math::Euler(cameraPitch, 0, 0));
  transform().SetLocalRotation(transform().localRotation() *
                               Engine::Math::AngleAxis(lookInput.x, Engine::Math::kUp));
}

void PlayerController::MouseLook() {
  const Engine::Input& input = scene().input();
  if (!lookWithoutButton && !input.GetMouseButton(0)) return;
  const float sensitivity = cameraSensitivityPC * 30.0f;
  const float dt = LookFrame();
  lookInput = vec2(input.GetAxis("Mouse X") * sensitivity * dt, input.GetAxis("Mouse Y") * sensitivity * dt);
  Look();
}

void PlayerController::Walk(float h, float v, bool fromJoystick) {
  // Full speed however far the stick or key is pushed.
  vec3 direction(h, 0.0f, v);
  const float length = glm::length(direction);
  direction = length > 0.00001f ? direction / length : vec3(0.0f);
  const vec3 step = direction * moveSpeed * time().deltaTime;
  MoveBody(transform().right() * step.x + transform().forward() * step.z);

  const bool strongEnough =
      fromJoystick ? glm::length(vec2(h, v)) > 0.1f : glm::length(step) > 0.1f;
  if (_coolDown <= 0.0f && isGrounded && strongEnough) {
    _coolDown = coolDown;
    if (walkSound) walkSound->Create();
  }
}

void PlayerController::Jump() {
  if (!isGrounded) return;
  // A jump height and gravity of the same sign have no real take-off speed:
  // no jump, rather than a NaN velocity that would carry the body off the world.
  const float squaredSpeed = jumpHeight * -2.0f * gravity;
  if (!(squaredSpeed > 0.0f)) return;
  verticalVelocity = std::sqrt(squaredSpeed);
}

void PlayerController::FlyControls() {
  const float rise = moveSpeed * time().deltaTime;
  if (flyUpButton && flyUpButton->IsPressed()) MoveBody(vec3(0.0f, rise, 0.0f));
  if (flyDownButton && flyDownButton->IsPressed()) MoveBody(vec3(0.0f, -rise, 0.0f));
}

void PlayerController::ToggleFlyMode() {
  flyMode = !flyMode;
  if (jumpButton) jumpButton->gameObject().SetActive(!flyMode);
  if (flyUpButton) flyUpButton->gameObject().SetActive(flyMode);
  if (flyDownButton) flyDownButton->gameObject().SetActive(flyMode);
  if (flyModeEnableCheck) flyModeEnableCheck->SetActive(flyMode);
  if (flyModeDisableCheck) flyModeDisableCheck->SetActive(!flyMode);
}

void PlayerController::ApplyGravity() {
  // Fly mode holds the body in the air and keeps the stored velocity for later.
  if (flyMode) return;
  if (!isGrounded)
    verticalVelocity += gravity * time().deltaTime;
  else if (verticalVelocity < 0.0f)
    verticalVelocity = -2.0f;  // keeps the mover pressed onto the ground
  MoveBody(vec3(0.0f, verticalVelocity * time().deltaTime, 0.0f));
}

void PlayerController::MoveBody(vec3 offset) {
  if (characterController) characterController->Move(offset);
}

void PlayerController::SetView(float yaw, float pitch) {
  if (!std::isfinite(yaw) || !std::isfinite(pitch)) return;
  cameraPitch = std::clamp(pitch, -90.0f, 90.0f);
  transform().SetRotation(Engine::Math::Euler(0, yaw, 0));
  if (cameraTransform) cameraTransform->transform().SetLocalRotation(Engine::Math::Euler(cameraPitch, 0, 0));
}

void PlayerController::PutAt(vec3 position) {
  transform().SetPosition(position);
  verticalVelocity = 0.0f;
}

}  // namespace Quarrystead::Controller
