// Free-look movement on the unscaled clock, so the view works while paused.
#include "Scripts/Controller/FreeLookCamera.h"

#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"

#include <algorithm>

using Engine::vec3;

void FreeLookCamera::Start() {
  const vec3 e = transform().eulerAngles();
  yaw = e.y;
  // An angle past 180 becomes its negative equal, so 350 turns into -10; left at 350, the first
  // drag would clamp it to 89.
  pitch = e.x > 180.0f ? e.x - 360.0f : e.x;
}

void FreeLookCamera::Look(float yawDegrees, float pitchDegrees) {
  yaw = yawDegrees;
  pitch = std::clamp(pitchDegrees, -89.0f, 89.0f);
  Apply();
}

void FreeLookCamera::Apply() { transform().SetRotation(Engine::Math::Euler(pitch, yaw, 0)); }

void FreeLookCamera::Update() {
  const auto& input = Engine::Input::Of(scene());
  if (input.GetMouseButton(1)) {
    yaw += input.GetAxis("Mouse X") * lookSpeed;
    // Subtracted because positive pitch looks down; the mouse delta already covers the whole
    // frame, so no dt here.
    pitch = std::clamp(pitch - input.GetAxis("Mouse Y") * lookSpeed, -89.0f, 89.0f);
    Apply();
  }
  const float dt = time().unscaledDeltaTime;
  // Follows the pitched view, so moving forward while looking down also descends; E and Q add
  // world-vertical movement.
  vec3 move = transform().forward() * input.GetAxis("Vertical") +
              transform().right() * input.GetAxis("Horizontal");
  if (input.GetKey(Engine::KeyCode::E)) move.y += 1.0f;
  if (input.GetKey(Engine::KeyCode::Q)) move.y -= 1.0f;
  // Skips normalizing a zero vector, which would give NaN; otherwise diagonals and partial axis
  // values all move at moveSpeed.
  if (glm::dot(move, move) > 0.0f) {
    vec3 p = transform().position() + glm::normalize(move) * moveSpeed * dt;
    p.y = std::max(p.y, 1.0f);  // stay above the ground
    transform().SetPosition(p);
  }
}
