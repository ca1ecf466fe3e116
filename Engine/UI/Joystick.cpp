// Joystick drag: the pressing pointer's position, read from the scene's Input,
// mapped into the area's circle.
#include "Engine/UI/Joystick.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/RectTransformUtility.h"

namespace Engine {

// Turns the position of one pointer into a push kept in input_ and moves the handle to match.
// OnPointerDown claims the stick through pointerId_; after that the first Direction or Update of a
// frame makes Follow aim again, until the pointer lifts, vanishes or the component is disabled and
// Release clears the state. That state is mutable because Direction is const yet may do this work.
// Keys are read directly and change neither input_ nor the handle.
vec2 Joystick::Direction() const {
  if (isHeld() && IsAlive()) {
    Follow();
  } else if (followsKeys && IsAlive()) {
    const Input& in = scene().input();
    vec2 push(in.GetAxisRaw("Horizontal"), in.GetAxisRaw("Vertical"));
    // Two keys at once give (1, 1), of length 1.41, which is cut to about (0.71, 0.71); shorter
    // pushes pass unchanged.
    const float length = glm::length(push);
    return length > 1.0f ? push / length : push;
  }
  return input_;
}

void Joystick::OnPointerDown(const PointerEventData& data) {
  if (isHeld()) return;  // one finger drives it; others are ignored
  pointerId_ = data.pointerId;
  // Counts this frame as followed, so the press position stands until the next frame.
  followedFrame_ = time().frameCount;
  Aim(data.position);
}

void Joystick::OnPointerUp(const PointerEventData& data) {
  if (data.pointerId != pointerId_) return;
  Release();
}

void Joystick::Update() {
  if (isHeld()) Follow();
}

void Joystick::OnDisable() {
  if (isHeld()) Release();
}

// Once a frame: where the pointer is now; gone without a release, it lets go.
void Joystick::Follow() const {
  const int frame = time().frameCount;
  if (frame == followedFrame_) return;
  followedFrame_ = frame;
  const Input* in = &scene().input();
  if (pointerId_ == EventSystem::kMousePointerId) {
    // The frame in which the button comes up still counts as held, which leaves letting go to
    // OnPointerUp.
    if (!in->GetMouseButton(0) && !in->GetMouseButtonUp(0)) {
      Release();
      return;
    }
    Aim(in->mousePosition());
    return;
  }
  const Touch* t = in->FindTouch(pointerId_);
  if (t == nullptr) {
    Release();
    return;
  }
  Aim(t->position);
}

void Joystick::Aim(vec2 screenPoint) const {
  auto area = GetComponent<RectTransform>();
  if (!area) {
    if (!warnedNoArea_) Log::Warning("[ui] Joystick on '{}' needs a RectTransform", gameObject().name());
    warnedNoArea_ = true;
    input_ = vec2(0.0f);
    return;
  }
  vec2 local;
  // When the point cannot be mapped into the rectangle, the last push stays in force.
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area.Get(), screenPoint, local))
    return;
  const Rect r = area->rect();
  const vec2 half = r.size() * 0.5f;
  if (!(half.x > 0.0f) || !(half.y > 0.0f)) {
    input_ = vec2(0.0f);
    return;
  }
  // Each axis is divided by its own half size, so the edge is 1 even in an area that is not
  // square. In a 200x200 area, a pointer 150 right of the centre gives 1.5, cut to 1, and the
  // handle sits 100 out at handleRange 1.
  vec2 push = (local - r.center()) / half;
  const float length = glm::length(push);
  if (length > 1.0f) push /= length;
  // Pushes beyond the dead zone are not rescaled: with 0.2, the push goes from 0 straight to just
  // over 0.2.
  if (length <= deadZone) push = vec2(0.0f);
  input_ = push;
  if (handle) handle->SetAnchoredPosition(push * half * handleRange);
}

void Joystick::Release() const {
  pointerId_ = kNoPointer;
  input_ = vec2(0.0f);
  if (handle) handle->SetAnchoredPosition(vec2(0.0f));
}

}  // namespace Engine
