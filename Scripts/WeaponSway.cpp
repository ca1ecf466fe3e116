// Gun sway from the mouse (desktop) or the first touch (phones).
#include "Scripts/WeaponSway.h"

#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"

#include <algorithm>

namespace Quarrystead {

using Engine::vec2;
using Engine::vec3;

// The rest position is taken once, and each target is built from it, so sway offsets do not add up
// over time.
void WeaponSway::Start() {
  initialPosition = transform().localPosition();
  screenSize = static_cast<float>(scene().input().screen().width / 2);
}

vec2 WeaponSway::SwayInput() {
  const Engine::Input& input = scene().input();
  if (!playerController->isMobile && input.GetMouseButton(0))
    return -vec2(input.GetAxis("Mouse X"), input.GetAxis("Mouse Y")) * swayAmount;
  if (input.touchCount() == 0) return vec2(0.0f);

  const Engine::Touch touch = input.GetTouch(0);
  switch (touch.phase) {
    case Engine::TouchPhase::Began:
      if (touch.position.x > screenSize) {
        touchStartPosition = touch.position;
        currentTouchId = touch.fingerId;
        isTouching = true;
      }
      return vec2(0.0f);
    // The drag is measured from where the touch began, as a share of half the screen: 320 pixels
    // right with a half width of 640 and a swayAmount of 0.02 gives -0.01.
    case Engine::TouchPhase::Moved:
      // With no known screen width the drag has no scale to be measured by.
      if (isTouching && touch.fingerId == currentTouchId && screenSize > 0.0f)
        return -(touch.position - touchStartPosition) / screenSize * swayAmount;
      return vec2(0.0f);
    case Engine::TouchPhase::Ended:
    case Engine::TouchPhase::Canceled:
      isTouching = false;
      return vec2(0.0f);
    default:
      return vec2(0.0f);
  }
}

void WeaponSway::Update() {
  if (!playerController) return;
  const vec2 sway = SwayInput();
  // A negative maximum counts as zero, because std::clamp needs its lower bound not to exceed the
  // upper.
  const float limit = std::max(maxSwayAmount, 0.0f);
  const vec3 target = initialPosition + vec3(std::clamp(sway.x, -limit, limit),
                                             std::clamp(sway.y, -limit, limit), 0.0f);
  // The share of the remaining distance covered this frame: at 60 frames a second and a
  // smoothAmount of 6 it is a tenth. The cap at 1 keeps a long frame from carrying the model past
  // its target.
  const float t = std::clamp(time().deltaTime * smoothAmount, 0.0f, 1.0f);
  transform().SetLocalPosition(glm::mix(transform().localPosition(), target, t));
}

}  // namespace Quarrystead
