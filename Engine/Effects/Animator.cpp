// The procedural clip: evaluated at the clip time and layered onto the pose as a
// change from what it added last frame.
#include "Engine/Effects/Animator.h"

#include "Engine/Core/Scene.h"
#include "Engine/Core/Transform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// Samples a clip and layers it onto the local transform as a difference. Each frame Update picks
// the clock, Advance scales the seconds by speed into clipTime_, and Apply evaluates the curve and
// the spin at that time. Apply takes off what it remembers adding last time before it adds the new
// values, so movement by other code survives.
float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (t <= keys.front().x) return keys.front().y;
  if (t >= keys.back().x) return keys.back().y;
  auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const vec2& k) { return v < k.x; });
  auto lo = hi - 1;
  const float span = hi->x - lo->x;
  return span > 0.0f ? glm::mix(lo->y, hi->y, (t - lo->x) / span) : hi->y;
}

void Animator::Update() {
  const Time& t = time();
  Advance(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

void Animator::Advance(float seconds) {
  if (speed == 0.0f || seconds == 0.0f) return;  // frozen where it is
  clipTime_ += seconds * speed;
  Apply();
}

void Animator::Rewind() {
  Transform& t = transform();
  t.SetLocalPosition(t.localPosition() - appliedOffset_);
  t.SetLocalRotation(t.localRotation() * glm::inverse(appliedRotation_));
  appliedOffset_ = vec3(0.0f);
  appliedRotation_ = quat(1.0f, 0.0f, 0.0f, 0.0f);
  clipTime_ = 0.0f;
}

void Animator::Apply() {
  const float len = clip.offsetCurve.length();
  float ct = clipTime_;
  // floor, unlike fmod, also wraps backward play into the curve: with len 2, a clip time of -0.5
  // becomes 1.5.
  if (clip.loop && len > 0.0f) ct = ct - len * std::floor(ct / len);
  const vec3 offset = clip.offsetDirection * clip.offsetCurve.Evaluate(ct);

  quat spin(1.0f, 0.0f, 0.0f, 0.0f);
  if (clip.spinDegreesPerSecond != 0.0f && glm::dot(clip.spinAxis, clip.spinAxis) > 0.0f) {
    // The spin uses the unwrapped clipTime_, so it does not jump when the offset curve repeats.
    const float degrees = std::fmod(clip.spinDegreesPerSecond * clipTime_, 360.0f);
    spin = Math::AngleAxis(degrees, glm::normalize(clip.spinAxis));
  }
  Transform& t = transform();
  if (offset != appliedOffset_) t.SetLocalPosition(t.localPosition() - appliedOffset_ + offset);
  // Normalised because quaternion products repeated every frame drift off unit length.
  if (spin != appliedRotation_)
    t.SetLocalRotation(glm::normalize(t.localRotation() * glm::inverse(appliedRotation_) * spin));
  appliedOffset_ = offset;
  appliedRotation_ = spin;
}

}  // namespace Engine
