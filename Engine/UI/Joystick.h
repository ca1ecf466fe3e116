// Joystick: a fixed on-screen stick. A pointer pressed on its area drags it;
// Horizontal and Vertical give the push in -1..1 (the area's edge is 1), and
// both return to 0 when the pointer lifts.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"
#include "Engine/UI/PointerEvents.h"

namespace Engine {

class RectTransform;

// Lives on the object of the stick's area (a RectTransform with a Graphic that
// takes pointer hits). The handle, if any, is a child anchored at the area's
// centre; it is placed to show the push.
class Joystick : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  // How far the handle travels, as a share of the area's half size.
  float handleRange = 1.0f;
  // Pushes shorter than this (0..1) count as none.
  float deadZone = 0.0f;
  Ref<RectTransform> handle;
  // A desktop shortcut: while no pointer holds the stick, the "Horizontal" and
  // "Vertical" keys (W/A/S/D, arrows) push it, a diagonal no further than 1.
  bool followsKeys = false;

  // The push of the current frame, following the pressing pointer (read at
  // once, so callers see this frame's position whatever the update order).
  float Horizontal() const { return Direction().x; }
  float Vertical() const { return Direction().y; }
  vec2 Direction() const;
  bool isHeld() const { return pointerId_ != kNoPointer; }

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  static constexpr int kNoPointer = -1000;
  void Follow() const;
  void Aim(vec2 screenPoint) const;
  void Release() const;

  mutable int pointerId_ = kNoPointer;
  mutable vec2 input_{0.0f};
  mutable int followedFrame_ = -1;
  mutable bool warnedNoArea_ = false;
};

}  // namespace Engine
